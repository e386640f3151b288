#pragma once
// What a row of the channel list shows, copied from its channel under the
// box's model lock (the EPG thread replaces programmes), and how it is
// drawn. The texts themselves: ChannelRowNowLine and ChannelRowNextLine
// (FrmOSD_Channels.h). GUI thread only for the painting.

#include <QImage>
#include <QRect>
#include <string>

#include "NoVScrolllistbox.h"

class QPainter;
class TChannel;

struct TChannelRow {
  std::string Name, NowLine, NextLine;
  // The progress bar: seconds of the current programme and elapsed; Bar
  // false (no duration) draws the empty bar.
  bool Bar = false;
  long long TotalSec = 0, ElapsedSec = 0;
  QImage Logo;  // null: none drawn
};

// The caller holds the box's model lock.
TChannelRow ChannelRowOf(const TChannel& Channel);

// Where the elements of a row go, for the full-screen or the windowed list.
struct TChannelRowPlaces {
  QPoint Name, NowLine, NextLine, Logo;  // offsets from the row's top left
  int BarLeft = 0;      // in the list's coordinates
  int BarTop = 3;       // offset from the row's top
  int BarWidth = 0;
  int BarBottomCut = 0;  // the bar ends this far above the row's bottom
};
// BarLeft: the form's width - 213 in full screen, the windowed panel's width
// - 83 in the window.
TChannelRowPlaces ChannelRowPlaces(bool FullScreen, int BarLeft);

// Draws Row into Rect: navy, or green when selected; name, now and next line
// in the painter's font (white), the progress bar, the logo (a bitmap
// without alpha transparent in the colour of its bottom-left pixel), and a
// focus frame when the row has the focus.
void PaintChannelRow(QPainter& Painter, const QRect& Rect, const TChannelRow& Row,
                     const TChannelRowPlaces& Places, TNoVScrolllistbox::TRowState State);

// The fill and frame every list row shares: navy or green, a dotted white
// frame when focused. Text drawn after it has no background.
void PaintRowBackground(QPainter& Painter, const QRect& Rect, TNoVScrolllistbox::TRowState State);
void PaintRowFocus(QPainter& Painter, const QRect& Rect, TNoVScrolllistbox::TRowState State);
// Text with its top left at At (as a list box writes it), in white.
void PaintRowText(QPainter& Painter, QPoint At, const QString& Text);
// A row of a list of plain texts (bouquets, audio tracks): the shared
// background, the item's text Indent pixels from the row's left and 2 from
// its top in the list's font, the focus frame.
void PaintTextRow(QPainter& Painter, const TNoVScrolllistbox& List, int Row, const QRect& Rect,
                  int Indent, TNoVScrolllistbox::TRowState State);
