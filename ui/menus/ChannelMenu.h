#pragma once
// TChannelMenu: a menu of channel items (a bouquet of "Bouquets", or
// "SubChannels"), drawn and measured by TChannelItemStyle. Each item keeps
// the channel's name as it is drawn (the item's text doubles "&" so that no
// mnemonic appears) and its two programme lines for its width
// (SetChannelTexts); its tooltip is the current programme. GUI thread only.

#include <QMenu>

class TChannelItemStyle;

class TChannelMenu : public QMenu {
  Q_OBJECT

 public:
  TChannelMenu(const QString& Title, TChannelItemStyle* Style, QWidget* Parent);

  // Item's channel name and the current and the next programme's lines.
  static void SetChannelTexts(QAction* Item, const QString& Name, const QString& Current,
                              const QString& Next);

 protected:
  void initStyleOption(QStyleOptionMenuItem* Option, const QAction* Action) const override;
};
