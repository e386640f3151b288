/*
 * Builds what one channel combo item shows and draws it. ChannelComboText gives an item's text,
 * ChannelComboWidthText gives a text used only to measure the open list's width, and
 * ChannelComboProgress gives the progress bar's length in pixels. PaintChannelComboItem draws a
 * TComboItemLook that the caller has filled from these, so nothing here touches the channel while
 * painting.
 */
#include "ChannelComboItems.h"

#include <QPainter>
#include <QRect>
#include <algorithm>
#include <cmath>

#include "BoxControl.h"
#include "Channel.h"
#include "ChannelProgram.h"
#include "FrmOSD.h"
#include "FrmOSD_Info.h"  // InfoNumber

namespace {

// The box spans item x 4 to 39 (36 pixels) including its frame, so kBarWidth is the 34 pixels
// inside the frame that a full programme fills.
constexpr int kBoxLeft = 4, kBoxRight = 40, kBarWidth = 34;
// Sub-channel texts start 6 pixels further right than other channels' texts.
constexpr int kTextLeftSub = 49, kTextLeft = 43, kTextTop = 2;
// What a text cut short with "…" leaves free at the item's right edge.
constexpr int kTextRightGap = 2;
constexpr QColor kProgressBlue{0x00, 0x00, 0xFF};

// The first line of Text (lines end with CR LF).
std::string FirstLine(const std::string& Text) { return Text.substr(0, Text.find("\r\n")); }

// Erases each occurrence of Part; the next search starts where the erased one began.
std::string WithoutAll(std::string Text, const std::string& Part) {
  for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at))
    Text.erase(at, Part.size());
  return Text;
}

}  // namespace

// Sub-channels show "->Name, Title" and non-TV channels show the title plus Info2's first line
// with "Titel: " removed. For TV with elapsed 25 and duration 90 minutes the text is "Name, Title
// (25/65min)"; past the end the minutes left stay at 0.
std::string ChannelComboText(const TChannel& Channel, const TChannelProgram& P) {
  if (Channel.IsSubChannel) return "->" + Channel.Name + ", " + P.Title;
  if (!Channel.TV())
    return Channel.Name + ", " + P.Title + " - " + WithoutAll(FirstLine(P.Info2), "Titel: ");
  if (P.Title == "...") return Channel.Name + ", ...";
  const long long elapsed = InfoNumber(P.ElapsedMin);
  const long long left = InfoNumber(P.DurationMin) - elapsed;
  return Channel.Name + ", " + P.Title + " (" + std::to_string(elapsed) + "/" +
         std::to_string(std::max(0LL, left)) + "min)";
}

// The bar length is elapsed/duration of 34 pixels, rounded: 900 s of 3600 gives 8.5, which becomes
// 9. Elapsed is clamped to 0..duration, and a duration of 0 or less gives no bar.
int ChannelComboProgress(const TChannelProgram& P) {
  const long long duration = InfoNumber(P.DurationSec);
  if (duration <= 0) return 0;
  const long long elapsed = std::clamp(InfoNumber(P.ElapsedSec), 0LL, duration);
  return static_cast<int>(std::lround(static_cast<double>(kBarWidth) / duration * elapsed));
}

// Empty when both minute fields are empty, so the drop-down skips the channel. Every channel kind
// gets the TV format with unclamped minutes left, because this text is only measured.
std::string ChannelComboWidthText(const TChannel& Channel, const TChannelProgram& P) {
  if (P.ElapsedMin.empty() && P.DurationMin.empty()) return {};
  const long long elapsed = InfoNumber(P.ElapsedMin);
  return Channel.Name + ", " + P.Title + " (" + std::to_string(elapsed) + "/" +
         std::to_string(InfoNumber(P.DurationMin) - elapsed) + "min)";
}

void PaintChannelComboItem(QPainter& Painter, const QRect& R, const TComboItemLook& Look) {
  Painter.fillRect(R, Look.Background);
  Painter.setPen(Look.TextColour);
  const int x = R.left() + (Look.SubChannel ? kTextLeftSub : kTextLeft);
  // The text runs from x to 2 pixels before the right edge: for R 0..299 and x 43 that is 255
  // pixels, and never less than 0.
  const int width = std::max(0, R.right() - kTextRightGap - x + 1);
  const QString shown = Painter.fontMetrics().elidedText(Look.Text, Qt::ElideRight, width);
  Painter.drawText(QRect(x, R.top() + kTextTop, width, R.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
  // The box: silver inside a black frame, one pixel in from the item's top
  // and bottom; the bar one more pixel in.
  const QRect box(QPoint(R.left() + kBoxLeft, R.top() + 1),
                  QPoint(R.left() + kBoxRight - 1, R.bottom() - 1));
  Painter.fillRect(box, kOSDSilver);
  Painter.setPen(Qt::black);
  Painter.setBrush(Qt::NoBrush);
  Painter.drawRect(box.adjusted(0, 0, -1, -1));
  // A progress of 0 draws only the silver box.
  if (Look.Progress > 0)
    Painter.fillRect(QRect(box.left() + 1, box.top() + 1, Look.Progress, box.height() - 2),
                     kProgressBlue);
}
