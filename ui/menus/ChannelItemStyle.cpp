/*
 * A proxy style draws channel menu items whose text packs the channel name, the current programme
 * and the next programme, joined by kSeparator. For such items the size is the widest of the bold
 * name and the plain programme lines plus margins, and the drawing shows only the name in bold. A
 * ticked item is painted blue with white text, and an enabled selected one in the palette's
 * highlight. Other elements, and menu items that are not normal or default items, go to the base
 * style.
 */
#include "ChannelItemStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <algorithm>

#include "Log.h"

namespace {

// Room left and right of the name (the check column is not drawn).
constexpr int kMargin = 6;

// Separators, submenu entries and other item types fail this check and keep the base style's look.
bool ChannelItem(const QStyleOption* Option, const QStyleOptionMenuItem*& Item) {
  Item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
  return Item && (Item->menuItemType == QStyleOptionMenuItem::Normal ||
                  Item->menuItemType == QStyleOptionMenuItem::DefaultItem);
}

QFont Bold(QFont Font) {
  Font.setBold(true);
  return Font;
}

}  // namespace

QString TChannelItemStyle::ChannelItemText(const QString& Name, const QString& Current,
                                           const QString& Next) {
  // The name must come first, because drawControl draws section 0 of this text.
  return Name + kSeparator + Current + kSeparator + Next;
}

QSize TChannelItemStyle::sizeFromContents(ContentsType Type, const QStyleOption* Option,
                                          const QSize& Size, const QWidget* Widget) const {
  const QStyleOptionMenuItem* item = nullptr;
  if (Type != CT_MenuItem || !ChannelItem(Option, item))
    return QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
  const QStringList parts = item->text.split(kSeparator);
  const QFontMetrics bold(Bold(item->font)), normal(item->font);
  int width = bold.horizontalAdvance(parts.value(0));
  for (int i = 1; i < parts.size(); ++i)
    width = std::max(width, normal.horizontalAdvance(parts[i]));
  return {width + 2 * kMargin, std::max(kMinHeight, bold.height() + 2)};
}

void TChannelItemStyle::drawControl(ControlElement Element, const QStyleOption* Option,
                                    QPainter* Painter, const QWidget* Widget) const {
  const QStyleOptionMenuItem* item = nullptr;
  if (Element != CE_MenuItem || !ChannelItem(Option, item)) {
    QProxyStyle::drawControl(Element, Option, Painter, Widget);
    return;
  }
  // An item of these types without the separator is logged and left undrawn.
  if (!item->text.contains(kSeparator)) {
    Log(lcFunc, "ERROR: Channels1DrawItem() -> Channel = nil");
    return;
  }
  const QRect r = item->rect;
  const bool selected = item->state & State_Selected;
  QColor text = item->palette.color(QPalette::Text);
  // Saving and restoring keeps the font and pen set here from leaking into the next item painted
  // with this painter.
  Painter->save();
  // A ticked item stays blue even while selected; only the disabled check below overrides its text
  // colour.
  if (item->checked) {
    Painter->fillRect(r, QColor(0, 0, 255));
    text = Qt::white;
  } else if (selected && (item->state & State_Enabled)) {
    Painter->fillRect(r, item->palette.highlight());
    text = item->palette.color(QPalette::HighlightedText);
  } else {
    Painter->fillRect(r, item->palette.window());
  }
  if (!(item->state & State_Enabled)) text = item->palette.color(QPalette::Disabled, QPalette::Text);
  Painter->setFont(Bold(item->font));
  Painter->setPen(text);
  // The text starts 1 + kMargin px in from the left edge and 1 px below the top.
  const QRect place(r.left() + 1 + kMargin, r.top() + 1, r.width() - 2 - kMargin, r.height() - 1);
  Painter->drawText(place, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    item->text.section(kSeparator, 0, 0));
  Painter->restore();
}
