/*
 * Turns a channel's programmes into list rows. OSDDateText formats a box date-time through the
 * locale, and ProgramRowOf copies one programme's start, duration, title and timer flag into a
 * TProgramRow. PaintProgramRow then draws such a row in the full-screen or windowed layout, and
 * ProgramRowOrder returns the positions of the rows sorted by start or by title. Rows hold copies,
 * so painting needs no further access to the programme list.
 */
#include "ProgramRows.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <algorithm>

#include "ChannelProgram.h"
#include "ChannelRows.h"

QString OSDDateText(TDateTime Value, const QString& Format) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  // A date-time that DecodeDateTime cannot split gives an empty text before any QDate is built.
  if (!DecodeDateTime(Value, year, month, day, hour, minute, second, ms)) return {};
  const QDateTime dateTime(QDate(year, month, day), QTime(hour, minute, second));
  // A decoded but impossible date or time makes the QDateTime invalid, so the text is empty too;
  // the milliseconds are dropped.
  if (!dateTime.isValid()) return {};
  return QLocale().toString(dateTime, Format);
}

TProgramRow ProgramRowOf(const TChannelProgram& Program) {
  TProgramRow row;
  row.Start = OSDDateText(Program.Start, QStringLiteral("ddd hh:mm   dd. MMM"));
  // The minutes text is used as stored, so a DurationMin of "45" gives "[45 min]".
  row.Duration = QStringLiteral("[") + QString::fromStdString(Program.DurationMin) +
                 QStringLiteral(" min]");
  row.Title = QString::fromStdString(Program.Title);
  row.HasTimer = Program.HasTimer;
  return row;
}

void PaintProgramRow(QPainter& Painter, const QRect& Rect, const TProgramRow& Row,
                     bool FullScreen, TNoVScrolllistbox::TRowState State) {
  // Saving the state and clipping to Rect keeps pens, brushes and text inside this row; the final
  // restore undoes both.
  Painter.save();
  Painter.setClipRect(Rect);
  PaintRowBackground(Painter, Rect, State);
  const int l = Rect.left(), t = Rect.top(), r = Rect.right();
  PaintRowText(Painter, {l + (FullScreen ? 10 : 5), t + 5}, Row.Start);
  if (Row.HasTimer) {
    Painter.save();
    Painter.setPen(Qt::red);
    if (FullScreen) {
      const QPoint at(l + r - 145, t + 10);
      // drawText takes a baseline, so adding the ascent puts the glyph's top at t + 10.
      Painter.drawText(at.x(), at.y() + Painter.fontMetrics().ascent(), QStringLiteral("\u2022"));
    } else {
      // The symbol font's dot: a round dot in the middle of a glyph cell.
      const int cell = Painter.fontMetrics().height();
      // The dot is half the line height but at least 4 pixels, and (cell - d) / 2 centres it in a
      // cell-sized square; with a 14-pixel line the dot is 7 wide and offset by 3.
      const int d = std::max(4, cell / 2);
      Painter.setRenderHint(QPainter::Antialiasing);
      Painter.setBrush(Qt::red);
      Painter.setPen(Qt::NoPen);
      Painter.drawEllipse(QRect(l + r - 85 + (cell - d) / 2, t + 7 + (cell - d) / 2, d, d));
    }
    Painter.restore();
  }
  if (FullScreen) {
    PaintRowText(Painter, {l + r - 125, t + 10}, Row.Duration);
    PaintRowText(Painter, {l + 25, t + 30}, Row.Title);
  } else {
    PaintRowText(Painter, {l + r - 70, t + 5}, Row.Duration);
    PaintRowText(Painter, {l + 10, t + 18}, Row.Title);
  }
  PaintRowFocus(Painter, Rect, State);
  Painter.restore();
}

std::vector<int> ProgramRowOrder(const TPrograms& Programs, bool ByTitle) {
  std::vector<int> order;
  // Null entries are skipped, so the result can be shorter than Programs and never points at a
  // null programme.
  for (size_t i = 0; i < Programs.size(); ++i)
    if (Programs[i]) order.push_back(static_cast<int>(i));
  const auto byStart = [&](int A, int B) {
    return CompareByProgramStart(*Programs[static_cast<size_t>(A)],
                                 *Programs[static_cast<size_t>(B)]) < 0;
  };
  if (!ByTitle) {
    std::stable_sort(order.begin(), order.end(), byStart);
    return order;
  }
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Titles are converted once, indexed by position, so the comparator does no string conversion;
  // slots of null entries stay empty.
  std::vector<QString> titles(Programs.size());
  for (int i : order) titles[static_cast<size_t>(i)] = QString::fromStdString(Programs[static_cast<size_t>(i)]->Title);
  std::stable_sort(order.begin(), order.end(), [&](int A, int B) {
    const int c = collator.compare(titles[static_cast<size_t>(A)], titles[static_cast<size_t>(B)]);
    // Titles equal apart from case, such as "news" and "News", fall back to start order.
    return c != 0 ? c < 0 : byStart(A, B);
  });
  return order;
}
