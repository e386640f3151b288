#pragma once
// The channel combo's items: the text of a channel with its current
// programme, the programme's progress, and the painting of one item (in the
// open list and in the closed field alike). Plain functions of the values;
// the caller copies them from the model under the box's lock. GUI thread
// (painting); the texts on any.

#include <QColor>
#include <QString>
#include <string>

class QPainter;
class QRect;
class TChannel;
class TChannelProgram;

// The width of the progress box's blue bar (0 to 34 pixels): the elapsed
// part of P's duration in seconds. 0 for a duration of "0", empty, below 0
// or no number; the elapsed seconds are clamped to 0..duration.
int ChannelComboProgress(const TChannelProgram& P);

// The text the open list's width is measured by: name, title, elapsed and
// left minutes. Empty when P has neither elapsed nor duration minutes.
std::string ChannelComboWidthText(const TChannel& Channel, const TChannelProgram& P);

// One item: R filled with Background, the progress box from X 4 to 40 with
// Progress pixels of blue, the text at X 49 (sub-channels) or 43 in
// TextColour, ending in "…" before R's right edge when it is wider.
struct TComboItemLook {
  QString Text;
  bool SubChannel = false;
  int Progress = 0;
  QColor Background, TextColour;
};
void PaintChannelComboItem(QPainter& Painter, const QRect& R, const TComboItemLook& Look);
