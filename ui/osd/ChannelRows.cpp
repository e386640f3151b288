/*
 * Builds the copy of a channel that one list row paints, and draws the rows. ChannelRowOf copies
 * the name, the now and next lines, the progress seconds and the logo into a TChannelRow.
 * ChannelRowPlaces gives the pixel offsets for the full-screen or windowed list. PaintChannelRow
 * and PaintTextRow then draw through the shared background, text and focus helpers, each clipped
 * to its row and between save and restore, so painting never touches the channel itself.
 */
#include "ChannelRows.h"

#include <QPainter>
#include <limits>

#include "Channel.h"
#include "ChannelLogo.h"
#include "FrmOSD_Channels.h"
#include "FrmOSD_Info.h"  // PaintProgress
#include "Numbers.h"
#include "OSDListPanel.h"
#include "TextHelpers.h"

namespace {

// The title of a programme without real data: the now line stops before the song and minutes, and
// the next line before its duration.
constexpr std::string_view kPlaceholder = "...";

// A minute or second text as a number; a text that is none counts as 0.
long long NumberOr0(std::string_view Text) {
  int64_t value = 0;
  // Half the int64 range on each side, so the difference of two parsed values taken in
  // ChannelRowNowLine cannot overflow.
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 2;
  return ParseWhole(Text, value, -kLimit, kLimit, {TBlanks::White}) ? value : 0;
}

// The song of a radio programme: the first line of its description without
// the "Titel: " the box puts before it.
std::string Song(const std::string& Info2) {
  // Without "\r\n", find gives npos and substr keeps the whole text; every "Titel: " is removed,
  // e.g. "Titel: Song A\r\nBand" gives "Song A".
  return ReplaceAll(std::string_view(Info2).substr(0, Info2.find("\r\n")), "Titel: ", "");
}

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// A logo bitmap drawn transparent: without an alpha channel of its own, the
// colour of its bottom-left pixel is left out (as a list box draws a
// transparent bitmap).
QImage TransparentLogo(const QImage& Logo) {
  // A logo with its own alpha is drawn as it is.
  if (Logo.hasAlphaChannel()) return Logo;
  QImage out = Logo.convertToFormat(QImage::Format_ARGB32);
  // Every pixel of exactly this colour becomes fully transparent, including any inside the
  // picture.
  const QRgb key = out.pixel(0, out.height() - 1);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if (line[x] == key) line[x] = 0;
  }
  return out;
}

}  // namespace

std::string ChannelRowNowLine(const TChannel& Channel) {
  const TChannelProgram& now = Channel.CurrentProgram;
  // E.g. start "20:15", title "News", 15 min long, 5 elapsed: "20:15 News (5/10 min)"; a radio
  // channel adds " - " and the song after the title.
  std::string line = now.StartTime + " " + now.Title;
  if (now.Title == kPlaceholder) return line;
  if (!Channel.TV()) line += " - " + Song(now.Info2);
  // Remaining is computed from the parsed numbers and shown as 0 when elapsed exceeds the
  // duration, while the elapsed part is printed as its original text.
  const long long remaining = NumberOr0(now.DurationMin) - NumberOr0(now.ElapsedMin);
  return line + " (" + now.ElapsedMin + "/" + IntText(remaining > 0 ? remaining : 0) + " min)";
}

std::string ChannelRowNextLine(const TChannel& Channel) {
  // Radio rows have no next line; the empty text is skipped by PaintRowText.
  if (!Channel.TV()) return {};
  const TChannelProgram& next = Channel.NextProgram;
  std::string line = next.StartTime + " " + next.Title;
  if (next.Title != kPlaceholder) line += " (" + next.DurationMin + " min)";
  return line;
}

TChannelRow ChannelRowOf(const TChannel& Channel) {
  TChannelRow row;
  row.Name = Channel.Name;
  row.NowLine = ChannelRowNowLine(Channel);
  row.NextLine = ChannelRowNextLine(Channel);
  const TChannelProgram& now = Channel.CurrentProgram;
  // The test is on the text: only an empty or exactly "0" duration leaves the bar empty.
  row.Bar = !now.DurationMin.empty() && now.DurationMin != "0";
  if (row.Bar) {
    row.TotalSec = NumberOr0(now.DurationSec);
    row.ElapsedSec = NumberOr0(now.ElapsedSec);
  }
  // A channel without a logo leaves row.Logo null, and no logo is drawn.
  if (Channel.Logo) row.Logo = Channel.Logo->Picture;
  return row;
}

TChannelRowPlaces ChannelRowPlaces(bool FullScreen, int BarLeft) {
  TChannelRowPlaces places;
  places.Name = {3, 2};
  places.BarLeft = BarLeft;
  if (FullScreen) {
    places.NowLine = {90, 31};
    places.NextLine = {90, 57};
    places.Logo = {3, 48};
    places.BarWidth = 100;
    places.BarBottomCut = 68;
  } else {
    places.NowLine = {87, 17};
    places.NextLine = {87, 31};
    places.Logo = {3, 23};
    places.BarWidth = 40;
    places.BarBottomCut = 30;
  }
  return places;
}

void PaintRowBackground(QPainter& Painter, const QRect& Rect, TNoVScrolllistbox::TRowState State) {
  Painter.fillRect(Rect, State.Selected ? kOSDSelected : kOSDNavy);
}

void PaintRowFocus(QPainter& Painter, const QRect& Rect, TNoVScrolllistbox::TRowState State) {
  if (!State.Focused) return;
  Painter.save();
  Painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
  Painter.setBrush(Qt::NoBrush);
  // Shrunk by one pixel so the 1-pixel frame lies inside the row's right and bottom edges.
  Painter.drawRect(Rect.adjusted(0, 0, -1, -1));
  Painter.restore();
}

void PaintRowText(QPainter& Painter, QPoint At, const QString& Text) {
  if (Text.isEmpty()) return;
  Painter.setPen(Qt::white);
  // drawText takes a baseline; adding the ascent puts At at the text's top left.
  Painter.drawText(At.x(), At.y() + Painter.fontMetrics().ascent(), Text);
}

void PaintTextRow(QPainter& Painter, const TNoVScrolllistbox& List, int Row, const QRect& Rect,
                  int Indent, TNoVScrolllistbox::TRowState State) {
  Painter.save();
  // The clip keeps long texts from spilling into the neighbouring rows.
  Painter.setClipRect(Rect);
  Painter.setFont(List.font());
  PaintRowBackground(Painter, Rect, State);
  if (const QListWidgetItem* item = List.item(Row))
    PaintRowText(Painter, Rect.topLeft() + QPoint(Indent, 2), item->text());
  PaintRowFocus(Painter, Rect, State);
  Painter.restore();
}

void PaintChannelRow(QPainter& Painter, const QRect& Rect, const TChannelRow& Row,
                     const TChannelRowPlaces& Places, TNoVScrolllistbox::TRowState State) {
  Painter.save();
  Painter.setClipRect(Rect);
  PaintRowBackground(Painter, Rect, State);
  const QPoint origin = Rect.topLeft();
  PaintRowText(Painter, origin + Places.Name, Q(Row.Name));
  PaintRowText(Painter, origin + Places.NowLine, Q(Row.NowLine));
  PaintRowText(Painter, origin + Places.NextLine, Q(Row.NextLine));

  const int barTop = Rect.top() + Places.BarTop;
  // Windowed, a 40 px row gives a bar from top+3 to top+10, 7 px high; a row no taller than BarTop
  // plus BarBottomCut draws no bar.
  const int barBottom = Rect.top() + Rect.height() - Places.BarBottomCut;
  if (barBottom > barTop)
    PaintProgress(Painter, QRect(Places.BarLeft, barTop, Places.BarWidth, barBottom - barTop),
                  Row.Bar ? Row.TotalSec : 0, Row.Bar ? Row.ElapsedSec : 0);

  // The logo goes over the bar where they overlap, and the focus frame is drawn last, over
  // everything.
  if (!Row.Logo.isNull()) Painter.drawImage(origin + Places.Logo, TransparentLogo(Row.Logo));
  PaintRowFocus(Painter, Rect, State);
  Painter.restore();
}
