/*
 * Rows are painted by a delegate that hands each one to the owning OSD's DrawItem at the fixed
 * ItemHeight, and each row can carry its channel in a role of its own. Scrolling is per item, so
 * the vertical scroll bar's value serves as the top row. Left and Right become the SideKey signal,
 * and typing does not search. The geometry table and SetUpOSDList place the list on the panel of
 * the active set at each show.
 */
#include "NoVScrolllistbox.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "Anchors.h"
#include "Channel.h"
#include "FrmOSD.h"

// Lets a QVariant hold the shared channel pointer kept in kChannelRole.
Q_DECLARE_METATYPE(std::shared_ptr<TChannel>)

namespace {

// Each row's channel, in a role of its own.
constexpr int kChannelRole = Qt::UserRole + 1;

// Draws every row through the list's DrawItem, at the list's fixed height.
class TRowDelegate : public QStyledItemDelegate {
 public:
  // The list is the delegate's parent, so the delegate is deleted with it.
  explicit TRowDelegate(TNoVScrolllistbox* List) : QStyledItemDelegate(List), FList(List) {}

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override {
    // Without a DrawItem the row is painted the standard way.
    if (!FList->DrawItem) {
      QStyledItemDelegate::paint(Painter, Option, Index);
      return;
    }
    TNoVScrolllistbox::TRowState state;
    state.Selected = Option.state.testFlag(QStyle::State_Selected);
    state.Focused = Option.state.testFlag(QStyle::State_HasFocus);
    // Saving and restoring keeps DrawItem's pen, brush and clip changes from reaching the next
    // row.
    Painter->save();
    Painter->setFont(FList->font());
    FList->DrawItem(*Painter, Index.row(), Option.rect, state);
    Painter->restore();
  }

  // Every row has the list's ItemHeight; only the width comes from the default hint.
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return {QStyledItemDelegate::sizeHint(Option, Index).width(), FList->ItemHeight()};
  }

 private:
  TNoVScrolllistbox* FList;
};

// One kind's geometry for each presentation.
struct TListRow {
  TOSDListKind Kind;
  TOSDListGeometry FullScreen, Windowed;
};

// Item height, width margin, height margin, left, top, font points.
constexpr TListRow kListTable[] = {
    {TOSDListKind::Channels, {91, 56, 84, 9, 43, 16}, {47, 40, 51, 6, 25, 8}},
    {TOSDListKind::Programs, {70, 56, 84, 9, 43, 16}, {40, 40, 51, 6, 25, 8}},
    {TOSDListKind::Timerlist, {70, 56, 54, 9, 43, 16}, {40, 40, 51, 6, 25, 8}},
    {TOSDListKind::Bouquets, {30, 56, 54, 9, 43, 16}, {18, 40, 51, 6, 25, 8}},
    {TOSDListKind::Audio, {30, 56, 84, 9, 43, 16}, {18, 40, 34, 6, 25, 8}},
};

}  // namespace

TNoVScrolllistbox::TNoVScrolllistbox(QWidget* Parent) : QListWidget(Parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setUniformItemSizes(true);
  // Per-item scrolling makes the scroll bar's value a row index, which TopIndex relies on.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setItemDelegate(new TRowDelegate(this));
}

std::shared_ptr<TChannel> TNoVScrolllistbox::ChannelAt(int Row) const {
  const QListWidgetItem* it = item(Row);
  // A row outside the list gives null, and so does a text row, whose role holds an empty variant.
  return it ? it->data(kChannelRole).value<std::shared_ptr<TChannel>>() : nullptr;
}

void TNoVScrolllistbox::AddRow(const QString& Text, std::shared_ptr<TChannel> Channel) {
  auto* it = new QListWidgetItem(Text, this);
  // Text rows leave the channel role unset.
  if (Channel) it->setData(kChannelRole, QVariant::fromValue(std::move(Channel)));
}

int TNoVScrolllistbox::TopIndex() const {
  // Scrolling is per item: the scroll bar's value is the first row shown.
  const_cast<TNoVScrolllistbox*>(this)->executeDelayedItemsLayout();
  return verticalScrollBar()->value();
}

void TNoVScrolllistbox::SetTopIndex(int Row) {
  // The range is that of the laid-out rows: lay out what is pending first.
  executeDelayedItemsLayout();
  // A negative Row becomes 0, and one past the scroll bar's maximum becomes the maximum.
  verticalScrollBar()->setValue(std::clamp(Row, 0, verticalScrollBar()->maximum()));
}

// Example: a 300 px viewport with 70 px rows holds 4 rows; a zero height still counts as one row.
int TNoVScrolllistbox::PageRows() const {
  return std::max(1, viewport()->height() / std::max(1, FItemHeight));
}

void TNoVScrolllistbox::SetItemHeight(int Height) {
  // A height below 1 becomes 1, which keeps PageRows from dividing by zero.
  FItemHeight = std::max(1, Height);
  // The delegate's size changed for every row.
  doItemsLayout();
}

void TNoVScrolllistbox::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Left || Event->key() == Qt::Key_Right) {
    // The key is consumed here, so the list's own Left and Right handling never runs.
    emit SideKey(Event->key() == Qt::Key_Right);
    Event->accept();
    return;
  }
  QListWidget::keyPressEvent(Event);
}

// Empty, so typed letters never move the selection.
void TNoVScrolllistbox::keyboardSearch(const QString&) {}

TOSDListGeometry OSDListGeometry(TOSDListKind Kind, bool FullScreen) {
  for (const TListRow& row : kListTable)
    if (row.Kind == Kind) return FullScreen ? row.FullScreen : row.Windowed;
  // A kind missing from the table gets all-zero geometry.
  return {};
}

void SetUpOSDList(TNoVScrolllistbox& List, QWidget& Panel, TOSDListKind Kind, bool FullScreen) {
  const TOSDListGeometry g = OSDListGeometry(Kind, FullScreen);
  // Moving to a new parent hides a Qt widget, which is one reason show() comes at the end.
  if (List.parentWidget() != &Panel) List.setParent(&Panel);
  List.SetItemHeight(g.ItemHeight);
  // Example: the timer list in full screen on a 1280 by 720 panel sits at (9, 43) and is 1224 by
  // 666 pixels.
  const QRect rect(g.Left, g.Top, Panel.width() - g.WidthMargin, Panel.height() - g.HeightMargin);
  Anchor(&List, rect, Panel.size(), kAnchorAll);
  List.unsetCursor();
  List.setFrameShape(QFrame::NoFrame);
  List.setFont(OSDFont(PointsToPixels(g.FontPoints)));
  List.setSelectionMode(QAbstractItemView::SingleSelection);
  QPalette palette = List.palette();
  // Base and Window are both set, so the rows and the area around them share the navy.
  for (auto role : {QPalette::Base, QPalette::Window})
    palette.setColor(role, kOSDNavy);
  palette.setColor(QPalette::Text, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::white);
  List.setPalette(palette);
  List.setAutoFillBackground(true);
  List.setEnabled(true);
  List.show();
  List.raise();
}
