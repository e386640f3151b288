/*
 * Builds and paints the rows of the recording-timer list. TimerRowOf turns a TRecTimer into four
 * display texts and a colour chosen by TimerRowColor, and PaintTimerRow draws them in the
 * full-screen or windowed layout. Every text goes through Text, which cuts it with an ellipsis at
 * a right limit. That way the left texts stop kGap before the right ones, and those stop kEdgeGap
 * before the row's edge.
 */
#include "TimerRows.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "ChannelRows.h"
#include "ProgramRows.h"
#include "SettingsItems.h"

namespace {

const QColor kLime{0x00, 0xFF, 0x00};
const QColor kGrey{0x80, 0x80, 0x80};
const QColor kRed{0xFF, 0x00, 0x00};

// What a row's left text keeps free before the text to its right, and what
// the texts on the right keep free before the row's right edge.
constexpr int kGap = 6, kEdgeGap = 2;

// Value at At, shortened with "…" to end before End.
void Text(QPainter& Painter, QPoint At, const QString& Value, int End) {
  // An empty value draws nothing and skips the eliding.
  if (Value.isEmpty()) return;
  const QFontMetrics metrics = Painter.fontMetrics();
  // The width is End minus the start x, clamped to 0 so no negative width reaches elidedText.
  const QString shown = metrics.elidedText(Value, Qt::ElideRight, std::max(0, End - At.x()));
  Painter.drawText(At.x(), At.y() + metrics.ascent(), shown);
}

}  // namespace

QString TimerRepeatName(int32_t Repeat) {
  static const char* const kNames[] = {"once",       "daily",   "weekly",  "twoweekly",
                                       "fourweekly", "monthly", "weekdays"};
  // Values outside 0..6 give an empty name, so the kind then reads " (/<type>)".
  if (Repeat < 0 || Repeat >= static_cast<int32_t>(std::size(kNames))) return {};
  return QString::fromLatin1(kNames[Repeat]);
}

QColor TimerRowColor(const TRecTimer& Timer, TDateTime BoxNow) {
  // The order of the tests decides the colour: an active timer is lime even after its start, and a
  // timer that has already started is grey even with Error set.
  if (Timer.Active) return kLime;
  if (Timer.start_datetime < BoxNow) return kGrey;
  if (Timer.Error) return kRed;
  return Qt::white;
}

TTimerRow TimerRowOf(const TRecTimer& Timer, TDateTime BoxNow) {
  const QString format = QStringLiteral("ddd hh:mm, dd. MMM");
  TTimerRow row;
  row.Span = OSDDateText(Timer.start_datetime, format) + QStringLiteral(" - ") +
             OSDDateText(Timer.stopp_datetime, format);
  std::string length = FormatDateTime("hh:nn", Timer.stopp_datetime - Timer.start_datetime);
  // An empty formatted length falls back to "00:00", so the bracket never reads "[ min]".
  if (length.empty()) length = "00:00";
  row.Length = QStringLiteral("[") + QString::fromStdString(length) + QStringLiteral(" min]");
  row.Name = QString::fromStdString(Timer.name) + QStringLiteral(", ") +
             QString::fromStdString(Timer.channel_name);
  row.Kind = QStringLiteral(" (") + TimerRepeatName(Timer.repeat) + QStringLiteral("/") +
             QString::number(Timer.event_typ) + QStringLiteral(")");
  row.Color = TimerRowColor(Timer, BoxNow);
  return row;
}

void PaintTimerRow(QPainter& Painter, const QRect& Rect, const TTimerRow& Row, bool FullScreen,
                   TNoVScrolllistbox::TRowState State) {
  Painter.save();
  Painter.setClipRect(Rect);
  PaintRowBackground(Painter, Rect, State);
  // One pen serves all four texts; the restore at the end returns the previous pen.
  Painter.setPen(Row.Color);
  const int l = Rect.left(), t = Rect.top(), r = Rect.right();
  // The span and the name end before the length and the kind, and these
  // before the row's right edge.
  const int edge = r - kEdgeGap;
  if (FullScreen) {
    Text(Painter, {l + 10, t + 5}, Row.Span, l + r - 150 - kGap);
    Text(Painter, {l + r - 150, t + 10}, Row.Length, edge);
    Text(Painter, {l + 25, t + 30}, Row.Name, l + r - 133 - kGap);
    Text(Painter, {l + r - 133, t + 33}, Row.Kind, edge);
  } else {
    Text(Painter, {l + 5, t + 5}, Row.Span, l + r - 85 - kGap);
    Text(Painter, {l + r - 85, t + 5}, Row.Length, edge);
    Text(Painter, {l + 10, t + 18}, Row.Name, l + r - 80 - kGap);
    Text(Painter, {l + r - 80, t + 18}, Row.Kind, edge);
  }
  PaintRowFocus(Painter, Rect, State);
  Painter.restore();
}
