#include "ComboBoxLumivo.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QWheelEvent>

#include "FrmOSD.h"
#include "VirtualKeys.h"

namespace {

// Virtual-key codes of the keys the combo leaves to the hotkeys.
constexpr int kVk1 = 49, kVk9 = 57, kVkNumpad1 = 97, kVkNumpad9 = 105, kVkLeft = 37,
              kVkDown = 40;

// The open list's items, painted by the combo's owner with a fixed height
// and no focus frame.
class TItemDelegate : public QStyledItemDelegate {
 public:
  explicit TItemDelegate(TComboBoxLumivo* Combo) : QStyledItemDelegate(Combo), FCombo(Combo) {}

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override {
    if (!FCombo->DrawItem) return;
    Painter->save();
    const bool selected = Option.state.testFlag(QStyle::State_Selected) ||
                          Option.state.testFlag(QStyle::State_MouseOver);
    FCombo->DrawItem(*Painter, Index.row(), Option.rect, selected, true);
    Painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return {QStyledItemDelegate::sizeHint(Option, Index).width(), TComboBoxLumivo::kItemHeight};
  }

 private:
  TComboBoxLumivo* FCombo;
};

// The list opens under the field (or over it at the screen's bottom),
// kVisibleItems rows high with a scroll bar for the rest: never as tall as
// the screen with its last row cut at the edge, as the popup lists of some
// styles are.
class TListUnderFieldStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                QStyleHintReturn* Return) const override {
    if (Hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(Hint, Option, Widget, Return);
  }
};

}  // namespace

TComboBoxLumivo::TComboBoxLumivo(QWidget* Parent) : QComboBox(Parent) {
  setObjectName(QStringLiteral("CmbChannels"));
  // Owned by the parent when there is one: it goes after the combo.
  auto* style = new TListUnderFieldStyle;
  style->setParent(Parent ? static_cast<QObject*>(Parent) : this);
  setStyle(style);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(PointsToPixels(kFontPoints));
  font.setBold(true);
  setFont(font);
  setMaxVisibleItems(kVisibleItems);
  // No tab stop: a click or the program gives it the focus.
  setFocusPolicy(Qt::ClickFocus);
  setItemDelegate(new TItemDelegate(this));
  view()->setFont(font);
  // After the combo's own filter on the list: this one sees the keys first.
  view()->installEventFilter(this);
}

void TComboBoxLumivo::SetDroppedWidth(int Width) {
  FDroppedWidth = Width;
  view()->setMinimumWidth(Width);
}

bool TComboBoxLumivo::ListShown() const { return view()->isVisible(); }

void TComboBoxLumivo::showPopup() {
  if (DropDown) DropDown();
  QComboBox::showPopup();
}

bool TComboBoxLumivo::LeftToHotkeys(const QKeyEvent& Key) const {
  // Keys the program posts itself pass.
  if (!Key.spontaneous()) return false;
  const int vk = VirtualKeyOf(Key);
  if (vk >= kVk1 && vk <= kVk9) return true;
  if (vk >= kVkNumpad1 && vk <= kVkNumpad9) return true;
  return !ListShown() && vk >= kVkLeft && vk <= kVkDown;
}

bool TComboBoxLumivo::OfferKey(const QKeyEvent& Key) {
  if (LeftToHotkeys(Key)) return true;
  return KeyDown && KeyDown(VirtualKeyOf(Key));
}

void TComboBoxLumivo::keyPressEvent(QKeyEvent* Event) {
  if (OfferKey(*Event)) {
    Event->accept();
    return;
  }
  QComboBox::keyPressEvent(Event);
}

bool TComboBoxLumivo::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == view()) {
    auto& key = static_cast<QKeyEvent&>(*Event);
    // The list closes on Enter already at the shortcut check before the
    // press: the owner is offered Enter there.
    const bool enter = Event->type() == QEvent::ShortcutOverride &&
                       (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter);
    if ((Event->type() == QEvent::KeyPress || enter) && OfferKey(key)) {
      Event->accept();
      return true;
    }
  }
  return QComboBox::eventFilter(Watched, Event);
}

// The window's wheel sets the volume: the event goes on to the parents.
void TComboBoxLumivo::wheelEvent(QWheelEvent* Event) { Event->ignore(); }

void TComboBoxLumivo::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  option.currentIcon = QIcon();
  option.state.setFlag(QStyle::State_HasFocus, false);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (!DrawItem || currentIndex() < 0) return;
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  painter.save();
  painter.setClipRect(field);
  DrawItem(painter, currentIndex(), field, false, false);
  painter.restore();
}
