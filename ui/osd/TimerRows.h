#pragma once
// The rows of the timer list: what a row shows, its colour and how it is
// drawn. GUI thread only for the painting.

#include <QColor>
#include <QRect>
#include <QString>

#include "DateTime.h"
#include "NoVScrolllistbox.h"

struct TRecTimer;

// The repeat word of a timer's repeat value ("once" ... "weekdays"); empty
// outside the seven.
QString TimerRepeatName(int32_t Repeat);

struct TTimerRow {
  QString Span;    // "ddd hh:nn, dd. mmm - ddd hh:nn, dd. mmm"
  QString Length;  // "[hh:nn min]"
  QString Name;    // "<name>, <channel name>"
  QString Kind;    // " (<repeat word>/<event type>)"
  QColor Color;
};

// Timer's row at BoxNow (the box's clock).
TTimerRow TimerRowOf(const TRecTimer& Timer, TDateTime BoxNow);

// The text colour of Timer's row at BoxNow: lime while Active, grey when it
// started before BoxNow, red with Error, else white.
QColor TimerRowColor(const TRecTimer& Timer, TDateTime BoxNow);

// Draws Row into Rect: navy, or green when selected, the four texts in the
// row's colour (each ending in "…" where the next text or the row's right
// edge would cut it), and a focus frame when the row has the focus.
void PaintTimerRow(QPainter& Painter, const QRect& Rect, const TTimerRow& Row, bool FullScreen,
                   TNoVScrolllistbox::TRowState State);
