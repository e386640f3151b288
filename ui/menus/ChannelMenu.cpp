/*
 * Keeps each channel item's name and programme lines as dynamic properties on its QAction.
 * Whenever QMenu builds a style option for a plain item, it packs them into the option's text with
 * TChannelItemStyle::ChannelItemText, so the style can split, measure and draw them.
 */
#include "ChannelMenu.h"

#include <QStyleOptionMenuItem>

#include "ChannelItemStyle.h"

namespace {
// Property keys: SetChannelTexts writes these three and initStyleOption reads the same three.
constexpr const char* kName = "channelName";
constexpr const char* kCurrentLine = "currentLine";
constexpr const char* kNextLine = "nextLine";
}  // namespace

TChannelMenu::TChannelMenu(const QString& Title, TChannelItemStyle* Style, QWidget* Parent)
    : QMenu(Title, Parent) {
  setStyle(Style);
  setToolTipsVisible(true);
}

void TChannelMenu::SetChannelTexts(QAction* Item, const QString& Name, const QString& Current,
                                   const QString& Next) {
  Item->setProperty(kName, Name);
  Item->setProperty(kCurrentLine, Current);
  Item->setProperty(kNextLine, Next);
}

void TChannelMenu::initStyleOption(QStyleOptionMenuItem* Option, const QAction* Action) const {
  QMenu::initStyleOption(Option, Action);
  // Separators and submenu entries keep QMenu's own text; an item never given texts gets empty
  // parts, since an absent property converts to an empty string.
  if (!Action || Action->isSeparator() || Action->menu()) return;
  Option->text = TChannelItemStyle::ChannelItemText(Action->property(kName).toString(),
                                                    Action->property(kCurrentLine).toString(),
                                                    Action->property(kNextLine).toString());
}
