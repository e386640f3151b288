// What the info bar shows, as plain functions: the stream line, the minute
// texts, the bitrate box with the lost-audio gauge, the progress bar and the
// icons.

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "BoxStatus.h"
#include "Channel.h"
#include "FrmOSD.h"
#include "FrmOSD_Info.h"
#include "TextHelpers.h"

namespace {

// Fill colour of the elapsed part of the progress bar.
constexpr QColor kProgressBlue{0x00, 0x00, 0xFF};

// Draws a one-pixel outline inside Rect with four fills; QRect's right() and bottom() are the last
// pixel column and row, so the frame never leaves Rect.
void Frame(QPainter& Painter, const QRect& Rect, const QColor& Colour) {
  Painter.fillRect(QRect(Rect.left(), Rect.top(), Rect.width(), 1), Colour);
  Painter.fillRect(QRect(Rect.left(), Rect.bottom(), Rect.width(), 1), Colour);
  Painter.fillRect(QRect(Rect.left(), Rect.top(), 1, Rect.height()), Colour);
  Painter.fillRect(QRect(Rect.right(), Rect.top(), 1, Rect.height()), Colour);
}

}  // namespace

// The whole text must be one decimal integer, else the result is 0: "45" gives 45, while "", "45
// ", " 45" or a value beyond long long all give 0.
long long InfoNumber(const std::string& Text) {
  long long value = 0;
  const char* end = Text.data() + Text.size();
  const auto [ptr, ec] = std::from_chars(Text.data(), end, value);
  return ec == std::errc() && ptr == end ? value : 0;
}

// Example: a TV channel with "16:9", "720x576", two audio PIDs and names "Deutsch,English" gives
// "16:9 | 720x576 | Deutsch/English"; a radio channel with mode "Stereo" gives "Stereo |
// Deutsch/English", and with an empty mode just "Deutsch/English".
std::string InfoStreamLine(const TChannel& Channel) {
  const TStreamInfo& info = Channel.StreamInfo;
  std::string line;
  // On radio the box's aspect ratio and resolution are still those of the
  // last TV channel (its video decoder keeps them): a radio stream's line
  // is its sound, the audio mode first.
  const bool tv = Channel.TV();
  if (tv && !info.AspectRatio.empty()) line = info.AspectRatio;
  if (tv && !info.Resolution.empty()) line += " | " + info.Resolution;
  if (!tv) line = info.AudioMode;
  // Only the first AudioPIDCount names are read; an empty name adds nothing.
  for (int position = 1; position <= info.AudioPIDCount; ++position) {
    const std::string name = GetField(info.AudioNames, ",", position);
    if (name.empty()) continue;
    const bool first = position == 1;
    if (first && !tv && line.empty())
      line = name;
    else
      line += (first ? " | " : "/") + name;
  }
  return line;
}

// When either text is empty the outputs are left as they were and the answer is false. Example:
// duration "90" and elapsed "30" give "30/60 min" and "90 min"; a text that is not a number counts
// as 0.
bool InfoMinutes(const TChannelProgram& Program, std::string& Elapsed, std::string& Duration) {
  if (Program.DurationMin.empty() || Program.ElapsedMin.empty()) return false;
  const long long duration = InfoNumber(Program.DurationMin);
  const long long elapsed = InfoNumber(Program.ElapsedMin);
  Elapsed = std::to_string(elapsed) + "/" + std::to_string(duration - elapsed) + " min";
  Duration = std::to_string(duration) + " min";
  return true;
}

void PaintBitrateBox(QPainter& Painter, const QRect& Rect, const TVLCStats& Stats) {
  Painter.fillRect(Rect, kOSDDarkGrey);
  const QString text = QString::fromStdString(BitrateText(Stats.f_demux_bitrate) + "kb/s");
  const QFontMetrics metrics = Painter.fontMetrics();
  // The text is centred on the box, then moved 8 pixels left; its baseline sits one pixel below
  // the top plus the font's ascent.
  const int x = (Rect.width() - metrics.horizontalAdvance(text)) / 2 + Rect.left() - 8;
  Painter.setPen(Qt::white);
  Painter.drawText(x, Rect.top() + 1 + metrics.ascent(), text);
  // The gauge's frame and bar, and the bar's colour, come from GaugeShape for the count of lost
  // audio buffers; the frame is drawn before the bar.
  const TGaugeShape gauge = GaugeShape(Rect, Stats.i_lost_abuffers);
  Frame(Painter, gauge.Frame, Qt::black);
  Painter.fillRect(gauge.Bar, gauge.BarColour);
}

// Example: a 200 px bar, TotalSec 3600 and ElapsedSec 900 fill 200/3600*900 = 50 px, plus one, so
// 51 px are blue. A negative elapsed time counts as 0 (1 px), one beyond the total as the total
// (200 px). With no total only the silver frame shows.
void PaintProgress(QPainter& Painter, const QRect& Rect, long long TotalSec,
                   long long ElapsedSec) {
  Painter.fillRect(Rect, kOSDSilver);
  Frame(Painter, Rect, Qt::black);
  if (TotalSec <= 0) return;
  const long long elapsed = std::clamp(ElapsedSec, 0LL, TotalSec);
  const long long filled =
      std::llround(static_cast<double>(Rect.width()) / static_cast<double>(TotalSec) *
                   static_cast<double>(elapsed));
  // One pixel of blue even at the start; never beyond the frame.
  const int width = static_cast<int>(std::min<long long>(1 + filled, Rect.width()));
  Painter.fillRect(QRect(Rect.left(), Rect.top(), width, Rect.height()), kProgressBlue);
}

// A red disc with a one-pixel white outline, inset by one pixel, on a transparent square of Size
// by Size.
QPixmap RecordIcon(int Size) {
  QPixmap pixmap(Size, Size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 1));
  painter.setBrush(QColor(0xE0, 0x00, 0x00));
  painter.drawEllipse(QRectF(1, 1, Size - 2, Size - 2));
  return pixmap;
}

// A white speaker on a transparent square; on, two sound arcs from -60 to +60 degrees (Qt counts
// angles in sixteenths of a degree); off, a red cross. Both pens grow with Size but stay at least
// one pixel wide.
QPixmap SoundIcon(int Size, bool On) {
  QPixmap pixmap(Size, Size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = Size;
  QPainterPath speaker;
  speaker.moveTo(0.1 * s, 0.35 * s);
  speaker.lineTo(0.3 * s, 0.35 * s);
  speaker.lineTo(0.55 * s, 0.1 * s);
  speaker.lineTo(0.55 * s, 0.9 * s);
  speaker.lineTo(0.3 * s, 0.65 * s);
  speaker.lineTo(0.1 * s, 0.65 * s);
  speaker.closeSubpath();
  painter.fillPath(speaker, Qt::white);
  if (On) {
    painter.setPen(QPen(Qt::white, std::max(1.0, s / 12)));
    painter.drawArc(QRectF(0.45 * s, 0.3 * s, 0.3 * s, 0.4 * s), -60 * 16, 120 * 16);
    painter.drawArc(QRectF(0.45 * s, 0.15 * s, 0.5 * s, 0.7 * s), -60 * 16, 120 * 16);
  } else {
    painter.setPen(QPen(QColor(0xE0, 0x00, 0x00), std::max(1.0, s / 10)));
    painter.drawLine(QPointF(0.65 * s, 0.3 * s), QPointF(0.95 * s, 0.7 * s));
    painter.drawLine(QPointF(0.65 * s, 0.7 * s), QPointF(0.95 * s, 0.3 * s));
  }
  return pixmap;
}
