#pragma once
// The cells of the record timer grid: the row's timer state picks the text
// colour (lime running, grey past, red faulty, else black; on the selection
// lime, grey, red or the highlight text colour), the text sits 2 pixels in
// from the cell's left and top and ends in "…" 2 pixels before its right
// edge when it is wider. GUI thread only.

#include <QColor>
#include <QStyledItemDelegate>

#include <functional>

#include "DateTime.h"

struct TRecTimer;

enum class TTimerCellState { Plain, Active, Past, Faulty };

// Timer's state at BoxNow (the box's clock): Active while it runs, Past
// once both its start and stop lie before BoxNow, Faulty with Error.
TTimerCellState TimerCellState(const TRecTimer& Timer, TDateTime BoxNow);

// The text colour of a cell in State; Selected cells use HighlightText for
// a plain timer.
QColor TimerCellColor(TTimerCellState State, bool Selected, const QColor& HighlightText);

class TTimerGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // StateOf answers the state of the timer in a row, read at each paint so
  // that a run starting or ending shows without a refill.
  using TStateOf = std::function<TTimerCellState(int Row)>;

  TTimerGridDelegate(TStateOf StateOf, QObject* Parent);

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override;

 private:
  TStateOf FStateOf;
};
