// The record timer page's grid: one row per timer with the cell texts and
// colours of its state, the popup and the page commands.
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTableWidget>
#include <QToolTip>

#include <string>

#include "DateTime.h"
#include "EventHook.h"
#include "FrmOptions.h"
#include "GridColumns.h"
#include "Kelbo.h"
#include "Options.h"
#include "ProgramRows.h"
#include "RecTimerValidation.h"
#include "SettingsLists.h"
#include "TextHelpers.h"
#include "TimerGridDelegate.h"
#include "TimerRows.h"

namespace {

// Row height in pixels, set as both the minimum and the default section size so rows can neither
// shrink below it nor start at another height.
constexpr int kRowHeight = 16;
// Default column width before the grid fits columns to their texts.
constexpr int kColumnWidth = 54;
// How long a faulty row's error text stays on screen.
constexpr int kTimerHintMs = 5000;

// Passed to OSDDateText for the "Start Time" and "End Time" cells: the date, then hours and
// minutes, then the weekday's name.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy, hh:mm, dddd");

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// Maps event_typ 0 and 1 to the captions that CmbTimerTyp lists in the same order; any other value
// leaves the "Typ" cell empty.
QString TimerTypeName(int32_t Type) {
  if (Type == 0) return QStringLiteral("Rec. Lumivo");
  if (Type == 1) return QStringLiteral("Switch Channel");
  return {};
}

// A repeating timer that still has a date to come: the validation leaves
// such a timer in the past only while it records or is faulty, and it is
// not the user's finished timer.
bool HasRunsLeft(const TRecTimer& Timer) {
  // A once-only timer or one with a negative count never has runs left; otherwise AdvanceTimerOnce
  // works on a copy, so the listed timer keeps its dates and only its boolean result is used.
  if (Timer.repeat <= trOnce || Timer.repeat_count < 0) return false;
  TRecTimer next = Timer;
  return AdvanceTimerOnce(next);
}

// CompareByTimerStart's negative result puts A first, so the list ends up in ascending start
// order.
void SortTimers(TRecTimers& Timers) {
  Timers.Sort([](const TRecTimer& A, const TRecTimer& B) { return CompareByTimerStart(A, B) < 0; });
}

// Null when there are no options or no current box; callers pass it on as the box argument.
TKelbo* CurrentBox() { return Options ? Options->CurrentBox().get() : nullptr; }

}  // namespace

void TFrmOptions::BuildTimerGrid() {
  Timerlist = new QTableWidget(TabTimerlist);
  Timerlist->setObjectName(QStringLiteral("Timerlist"));
  Timerlist->verticalHeader()->setVisible(false);
  Timerlist->verticalHeader()->setMinimumSectionSize(kRowHeight);
  Timerlist->verticalHeader()->setDefaultSectionSize(kRowHeight);
  Timerlist->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
  Timerlist->horizontalHeader()->setSectionsMovable(true);
  Timerlist->horizontalHeader()->setHighlightSections(false);
  Timerlist->setSelectionBehavior(QAbstractItemView::SelectRows);
  Timerlist->setSelectionMode(QAbstractItemView::SingleSelection);
  Timerlist->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Timerlist->setWordWrap(false);
  Timerlist->setMouseTracking(true);
  // The delegate asks per row, so each repaint colours a row by its timer's state at box time; a
  // row whose timer is gone paints Plain.
  Timerlist->setItemDelegate(new TTimerGridDelegate(
      [this](int Row) {
        const std::shared_ptr<TRecTimer> timer = TimerAtRow(Row);
        return timer ? TimerCellState(*timer, TimerBoxNow()) : TTimerCellState::Plain;
      },
      Timerlist));

  TimerlistPopup = new QMenu(Timerlist);
  TimerlistPopup->setObjectName(QStringLiteral("TimerlistPopup"));
  // Adds one popup action: Name becomes its object name, and a null Handler leaves the action
  // unconnected.
  const auto item = [this](const char* Name, const char* Caption, void (TFrmOptions::*Handler)()) {
    QAction* action = TimerlistPopup->addAction(QString::fromLatin1(Caption));
    action->setObjectName(QString::fromLatin1(Name));
    if (Handler) connect(action, &QAction::triggered, this, Handler);
    return action;
  };
  item("NewTimer1", "New Timer", &TFrmOptions::BtnTimerAddClick);
  item("DeleteTimer1", "Delete Timer", &TFrmOptions::BtnTimerDeleteClick);
  item("DeleteInactivetimers1", "Delete Inactive Timers", &TFrmOptions::DeleteInactivetimers1Click);
  TimerlistPopup->addSeparator();
  item("AutoResizeColumns1", "Auto Size Columns", &TFrmOptions::AutoResizeColumns1Click);
  // Hidden, but its handler stays connected.
  item("AutoSort1", "Auto Sort", &TFrmOptions::AutoSort1Click)->setVisible(false);
  item("GetTimerlistfromKelbo1", "Get Timerlist from Kelbo", nullptr)->setEnabled(false);
  // The request gives viewport coordinates, so the popup maps from the viewport, not from the
  // grid.
  Timerlist->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Timerlist, &QWidget::customContextMenuRequested, this, [this](const QPoint& Position) {
    TimerlistPopup->popup(Timerlist->viewport()->mapToGlobal(Position));
  });

  // A click or a key that selects another row shows its timer (once the
  // selection has moved: the current cell changes before it).
  connect(Timerlist, &QTableWidget::itemSelectionChanged, this, &TFrmOptions::TimerlistClick);
  // Delete on the grid deletes the selected timer and swallows the key; every other event goes on
  // to the grid.
  new TEventHook(Timerlist, [this](QObject*, QEvent* Event) {
    if (Event->type() != QEvent::KeyPress ||
        static_cast<QKeyEvent*>(Event)->key() != Qt::Key_Delete)
      return false;
    BtnTimerDeleteClick();
    return true;
  });
  // Feeds the error hint on each mouse move; returning false leaves the move to the grid as well.
  new TEventHook(Timerlist->viewport(), [this](QObject*, QEvent* Event) {
    if (Event->type() == QEvent::MouseMove)
      TimerlistMouseMove(static_cast<QMouseEvent*>(Event)->position().toPoint());
    return false;
  });
}

// --- Rows and cells

void TFrmOptions::FillTimerGrid(TKelbo*) {
  // Loading is raised so the selection changes while clearing and refilling don't reach
  // TimerlistClick, and it is restored rather than cleared so a caller that already set it keeps
  // it.
  if (!Options) return;
  const bool loading = Loading;
  Loading = true;
  const TRecTimers& timers = Options->Recording.Timers;
  Timerlist->clearContents();
  Timerlist->setRowCount(timers.Count());
  int row = 0;
  for (const auto& entry : timers) {
    const TRecTimer& timer = *entry.Object;
    // Each cell's text is picked by its column's header caption, so moved columns still show the
    // right values.
    for (int column = 0; column < Timerlist->columnCount(); ++column) {
      const QTableWidgetItem* header = Timerlist->horizontalHeaderItem(column);
      auto* cell = new QTableWidgetItem(header ? TimerCellText(timer, header->text()) : QString());
      cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
      // Column 0 carries the timer's Id: TimerAtRow and SelectTimerRow find timers through it, not
      // through the row number.
      if (column == 0) cell->setData(Qt::UserRole, timer.Id);
      Timerlist->setItem(row, column, cell);
    }
    ++row;
  }
  if (PnlTimerCtrls) PnlTimerCtrls->setEnabled(!timers.Empty());
  // Without stored widths the columns fit their texts.
  bool sized = false;
  // Any positive width in field column + 1 of the comma-separated timerlist_colsize counts; for
  // example "0,0,120" has the third column sized, so no auto-size runs.
  for (int column = 0; column < Timerlist->columnCount() && !sized; ++column)
    sized = GetFieldInt(Options->timerlist_colsize, ",", column + 1) > 0;
  if (!sized) AutoSizeGridColumns(Timerlist);
  Loading = loading;
}

// An unknown header yields an empty cell; "Bouquet" shows the stored index, not a name.
QString TFrmOptions::TimerCellText(const TRecTimer& Timer, const QString& Header) const {
  if (Header == QLatin1String("Start Time")) return OSDDateText(Timer.start_datetime, kDateFormat);
  if (Header == QLatin1String("End Time")) return OSDDateText(Timer.stopp_datetime, kDateFormat);
  if (Header == QLatin1String("Name")) return Q(Timer.name);
  if (Header == QLatin1String("Channel")) return Q(Timer.channel_name);
  if (Header == QLatin1String("Bouquet")) return QString::number(Timer.bouquet_index);
  if (Header == QLatin1String("Box")) {
    // A kelbo index outside the box list shows an empty "Box" cell.
    const std::shared_ptr<TKelbo> box = Options ? Options->Boxes.Get(Timer.kelbo) : nullptr;
    return box ? Q(box->name) : QString();
  }
  if (Header == QLatin1String("Typ")) return TimerTypeName(Timer.event_typ);
  if (Header == QLatin1String("Offset Time")) return QString::number(Timer.offset);
  if (Header == QLatin1String("Audio")) return QString::number(Timer.audio_option);
  if (Header == QLatin1String("Preset")) {
    // A preset deleted from the list names nothing any more.
    const bool listed =
        Timer.recpreset && Options && Options->Recording.RecPresets.IndexOf(Timer.recpreset.get()) >= 0;
    return listed ? Q(Timer.recpreset->name) : QString();
  }
  if (Header == QLatin1String("Repeat")) return TimerRepeatName(Timer.repeat);
  if (Header == QLatin1String("Repeat Count")) return QString::number(Timer.repeat_count);
  if (Header == QLatin1String("Repeat Weekdays")) return Q(Timer.repeat_weekdays);
  return {};
}

// Goes by the stored Id, so after the list is re-sorted a row still names its own timer until the
// next fill, and a timer removed since then gives null; the search is linear over all timers.
std::shared_ptr<TRecTimer> TFrmOptions::TimerAtRow(int Row) const {
  if (!Options || Row < 0 || Row >= Timerlist->rowCount()) return nullptr;
  const QTableWidgetItem* first = Timerlist->item(Row, 0);
  if (!first) return nullptr;
  const int id = first->data(Qt::UserRole).toInt();
  for (const auto& entry : Options->Recording.Timers)
    if (entry.Object->Id == id) return entry.Object;
  return nullptr;
}

std::shared_ptr<TRecTimer> TFrmOptions::SelectedTimer() const {
  const int row = Timerlist->currentRow();
  // The current row can outlive its selection, so the row must also be selected to count.
  if (row < 0 || !Timerlist->selectionModel()->isRowSelected(row, QModelIndex())) return nullptr;
  return TimerAtRow(row);
}

int TFrmOptions::SelectedTimerIndex() const {
  const std::shared_ptr<TRecTimer> timer = SelectedTimer();
  // The timer's position in the list, which differs from its row once the list has been re-sorted.
  return timer && Options ? Options->Recording.Timers.IndexOf(timer.get()) : -1;
}

void TFrmOptions::SelectTimerRow(int Id) {
  for (int row = 0; row < Timerlist->rowCount(); ++row) {
    const QTableWidgetItem* first = Timerlist->item(row, 0);
    if (!first || first->data(Qt::UserRole).toInt() != Id) continue;
    // Selecting is not a click: the caller loads the panel when it wants.
    const bool loading = Loading;
    Loading = true;
    // Loading keeps itemSelectionChanged from loading the panel; the current column is kept, or
    // column 0 is used when none is set; an Id not in the grid selects nothing.
    Timerlist->setCurrentCell(row, std::max(Timerlist->currentColumn(), 0));
    Timerlist->scrollToItem(Timerlist->item(row, 0));
    Loading = loading;
    return;
  }
}

void TFrmOptions::ShowTimerRow(TKelbo* Box, int Row) {
  if (!Options) return;
  const int rows = Timerlist->rowCount();
  // Clamps into the grid: with 3 rows, 5 becomes 2 and -1 becomes 0; with no rows, 0 finds no
  // timer, so index 0 of an empty list gives LoadTimerEditor no timer.
  if (Row >= rows) Row = rows - 1;
  if (Row < 0) Row = 0;
  const std::shared_ptr<TRecTimer> timer = TimerAtRow(Row);
  if (timer) SelectTimerRow(timer->Id);
  // Without timers the panel shows a new timer's defaults.
  LoadTimerEditor(Box ? Box : CurrentBox(),
                  timer ? Options->Recording.Timers.IndexOf(timer.get()) : 0);
}

void TFrmOptions::ShowTimer(TKelbo* Box, const TRecTimer* Timer, int Row) {
  // The timer's current list position is used as its row, since FillTimerGrid lays rows out in
  // list order; a null or vanished timer falls back to Row.
  const int position = Timer && Options ? Options->Recording.Timers.IndexOf(Timer) : -1;
  ShowTimerRow(Box, position >= 0 ? position : Row);
}

TDateTime TFrmOptions::TimerBoxNow() const {
  // The active-box hook comes first, then the current box; current keeps that box alive while its
  // offset is read.
  const TKelbo* box = Hooks.ActiveBox ? Hooks.ActiveBox() : nullptr;
  std::shared_ptr<TKelbo> current;
  if (!box && Options) {
    current = Options->CurrentBox();
    box = current.get();
  }
  // Box time: the PC's clock minus the box's offset; the PC's own without
  // a box.
  TDateTime now = NowDateTime();
  if (box) now -= box->ClockOffset.load();
  return now;
}

void TFrmOptions::TimerlistMouseMove(const QPoint& Position) {
  const std::shared_ptr<TRecTimer> timer = TimerAtRow(Timerlist->rowAt(Position.y()));
  const QString hint = timer ? Q(timer->ErrorText) : QString();
  // Unchanged hints are not shown again, so moving within one row leaves the tooltip alone; an
  // empty hint hides it.
  if (hint == Timerlist->toolTip()) return;
  Timerlist->setToolTip(hint);
  if (hint.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(Timerlist->viewport()->mapToGlobal(Position), hint, Timerlist, QRect(),
                       kTimerHintMs);
}

// --- Page commands

void TFrmOptions::BtnTimerAddClick() {
  // A timer needs a bouquet to record from.
  if (!CmbTimerBouquet || CmbTimerBouquet->count() == 0) return;
  // Uses the current box with no given timer.
  AddTimer(CurrentBox(), nullptr);
}

void TFrmOptions::BtnTimerDeleteClick() {
  const int position = SelectedTimerIndex();
  if (position < 0) return;
  // The row is taken before the delete so that the row above it is shown afterwards (row 0 clamps
  // to 0).
  const int row = Timerlist->currentRow();
  TKelbo* box = CurrentBox();
  if (!DeleteTimer(box, nullptr, position)) return;
  ShowTimerRow(box, row - 1);
}

void TFrmOptions::DeleteInactivetimers1Click() {
  if (!Options) return;
  TRecTimers& timers = Options->Recording.Timers;
  // Repeating timers move on to their next date first; what stays in the
  // past is done with.
  ValidateTimers(timers);
  SortTimers(timers);
  const TDateTime now = TimerBoxNow();
  // Walks backwards so each deletion leaves the indexes still to visit unchanged; only timers that
  // are not active, have no runs left, and have both start and stop before box time are deleted.
  for (int i = timers.Count() - 1; i >= 0; --i) {
    const std::shared_ptr<TRecTimer> timer = timers.Get(i);
    if (timer->Active || HasRunsLeft(*timer)) continue;
    if (now > timer->start_datetime && now > timer->stopp_datetime) DeleteRecTimer(*Options, i);
  }
  // A timer flagged for its deleted neighbour is free again (and moves on).
  ValidateTimers(timers);
  SortTimers(timers);
  WriteTimers();
  TKelbo* box = CurrentBox();
  FillTimerGrid(box);
  ShowTimerRow(box, 0);
}

void TFrmOptions::AutoResizeColumns1Click() { AutoSizeGridColumns(Timerlist); }

void TFrmOptions::AutoSort1Click() {
  if (!Options) return;
  // The selection is held as the timer object, so it is found again at its new row after sorting.
  const std::shared_ptr<TRecTimer> selected = SelectedTimer();
  SortTimers(Options->Recording.Timers);
  TKelbo* box = CurrentBox();
  FillTimerGrid(box);
  ShowTimer(box, selected.get(), 0);
}

void TFrmOptions::TimerlistClick() {
  // Ignores selection changes made while the grid is being filled or selected by code.
  if (Loading) return;
  const int position = SelectedTimerIndex();
  if (position >= 0) LoadTimerEditor(CurrentBox(), position);
}

void TFrmOptions::RefreshTimerGridLater() {
  // Calls made before the queued run fold into one refresh; the flag is cleared first, so a
  // request made during the run queues another, and a run skipped because the page is hidden or
  // loading is simply dropped.
  if (FTimerRefreshQueued) return;
  FTimerRefreshQueued = true;
  // After the caller's own work, which may go on with the list as it is.
  QMetaObject::invokeMethod(
      this,
      [this] {
        FTimerRefreshQueued = false;
        if (!isVisible() || Loading || !Options) return;
        const std::shared_ptr<TRecTimer> selected = SelectedTimer();
        const int row = Timerlist->currentRow();
        // The list stays in start order, as the scheduler takes it.
        SortTimers(Options->Recording.Timers);
        TKelbo* box = CurrentBox();
        FillTimerGrid(box);
        ShowTimer(box, selected.get(), row);
      },
      Qt::QueuedConnection);
}
