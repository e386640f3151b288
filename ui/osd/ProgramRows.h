#pragma once
// The rows of the programme list: what a row shows, copied from its
// programme under the box's model lock (the EPG thread replaces the
// programmes), how it is drawn, and the order of the rows. GUI thread only
// for the painting.

#include <QRect>
#include <QString>
#include <vector>

#include "Channel.h"
#include "DateTime.h"
#include "NoVScrolllistbox.h"

class QPainter;
class TChannelProgram;

// A date-time in a QDateTime format in the program's locale ("ddd" the
// short day name, "MMM" the short month name); empty for an invalid one.
QString OSDDateText(TDateTime Value, const QString& Format);

struct TProgramRow {
  QString Start;     // "ddd hh:nn   dd. mmm"
  QString Duration;  // "[<minutes> min]"
  QString Title;
  bool HasTimer = false;
};

// The caller holds the box's model lock.
TProgramRow ProgramRowOf(const TChannelProgram& Program);

// Draws Row into Rect: navy, or green when selected; start, duration and
// title in white, the timer dot in red (full screen a bullet in the list
// font, windowed a round dot), and a focus frame when the row has the
// focus. Texts are drawn as they are: markup stays literal.
void PaintProgramRow(QPainter& Painter, const QRect& Rect, const TProgramRow& Row,
                     bool FullScreen, TNoVScrolllistbox::TRowState State);

// The positions of Programs in the order of the rows: by start, or by title
// (case-insensitive in the program's locale; equal titles by start). The
// list itself is not changed. The caller holds the box's model lock.
std::vector<int> ProgramRowOrder(const TPrograms& Programs, bool ByTitle);
