#pragma once
// TChannelItemStyle: how the channel items of "Bouquets" and "SubChannels"
// look. The channel's name is written in bold at the item's left; the
// checked item (the running channel) sits on blue. An item is as wide as
// the widest of its name and the two programme lines (start time + " " +
// title of the current and the next programme), so the menu does not
// change its width when the programmes change. TChannelMenu hands the texts
// over in the style option (ChannelItemText). GUI thread only.

#include <QProxyStyle>
#include <QString>

class TChannelItemStyle : public QProxyStyle {
  Q_OBJECT

 public:
  // The item text's parts in the style option, separated by kSeparator.
  static constexpr QChar kSeparator = QChar(0x1f);
  static QString ChannelItemText(const QString& Name, const QString& Current,
                                 const QString& Next);

  // The smallest item height.
  static constexpr int kMinHeight = 14;

  using QProxyStyle::QProxyStyle;

  QSize sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                         const QWidget* Widget) const override;
  void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                   const QWidget* Widget) const override;
};
