/*
 * Works out a record timer's state against the box clock, turns that state into a text colour, and
 * paints the timer grid's cells with it. The delegate asks its StateOf callback for the row's
 * state on every paint. It then fills the cell's background and draws the display text in that
 * colour, cut short to fit the cell.
 */
#include "TimerGridDelegate.h"

#include <QFontMetrics>
#include <QPainter>

#include "SettingsItems.h"

namespace {

const QColor kLime{0x00, 0xFF, 0x00};
const QColor kGrey{0x80, 0x80, 0x80};
const QColor kRed{0xFF, 0x00, 0x00};

constexpr int kTextInset = 2;

}  // namespace

TTimerCellState TimerCellState(const TRecTimer& Timer, TDateTime BoxNow) {
  if (Timer.Active) return TTimerCellState::Active;
  // A timer is past only when BoxNow lies after both its start and its stop. Because Active is
  // checked first, a running timer never turns grey, and a past timer with Error shows grey rather
  // than red.
  if (BoxNow > Timer.start_datetime && BoxNow > Timer.stopp_datetime)
    return TTimerCellState::Past;
  if (Timer.Error) return TTimerCellState::Faulty;
  return TTimerCellState::Plain;
}

QColor TimerCellColor(TTimerCellState State, bool Selected, const QColor& HighlightText) {
  switch (State) {
    case TTimerCellState::Active:
      return kLime;
    case TTimerCellState::Past:
      return kGrey;
    case TTimerCellState::Faulty:
      return kRed;
    case TTimerCellState::Plain:
      break;
  }
  // Only plain timers depend on the selection: they take the highlight text colour when selected
  // and black otherwise.
  return Selected ? HighlightText : QColor(Qt::black);
}

TTimerGridDelegate::TTimerGridDelegate(TStateOf StateOf, QObject* Parent)
    : QStyledItemDelegate(Parent), FStateOf(std::move(StateOf)) {}

void TTimerGridDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                               const QModelIndex& Index) const {
  const bool selected = Option.state.testFlag(QStyle::State_Selected);
  // Without a callback every row paints as plain.
  const TTimerCellState state = FStateOf ? FStateOf(Index.row()) : TTimerCellState::Plain;
  Painter->save();
  Painter->fillRect(Option.rect, Option.palette.brush(selected ? QPalette::Highlight
                                                               : QPalette::Base));
  Painter->setFont(Option.font);
  Painter->setPen(TimerCellColor(state, selected, Option.palette.color(QPalette::HighlightedText)));
  // A text wider than its column (the dates at their stored widths) ends in
  // "…" clear of the column's edge.
  const QRect text = Option.rect.adjusted(kTextInset, kTextInset, -kTextInset, 0);
  const QString shown = QFontMetrics(Option.font).elidedText(
      Index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width());
  // The clip keeps glyphs that overhang the elided text inside the cell.
  Painter->setClipRect(Option.rect);
  Painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
  Painter->restore();
}
