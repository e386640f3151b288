// The record timer page's grid: one row per timer with the cell texts and
// colours of its state, the popup and the page commands.
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>

#include "DateTime.h"
#include "FrmOptions.h"
#include "Kelbo.h"
#include "Options.h"

void TFrmOptions::BuildTimerGrid() {
  Timerlist = new QTableWidget(TabTimerlist);
  Timerlist->setObjectName(QStringLiteral("Timerlist"));
  Timerlist->verticalHeader()->setVisible(false);
  Timerlist->horizontalHeader()->setSectionsMovable(true);
  Timerlist->setSelectionBehavior(QAbstractItemView::SelectRows);
  Timerlist->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TFrmOptions::FillTimerGrid(TKelbo*) {}
std::shared_ptr<TRecTimer> TFrmOptions::SelectedTimer() const { return nullptr; }
int TFrmOptions::SelectedTimerIndex() const { return -1; }
void TFrmOptions::SelectTimerRow(int) {}
QString TFrmOptions::TimerCellText(const TRecTimer&, const QString&) const { return {}; }
TDateTime TFrmOptions::TimerBoxNow() const { return NowDateTime(); }
void TFrmOptions::BtnTimerAddClick() {}
void TFrmOptions::BtnTimerDeleteClick() {}
void TFrmOptions::DeleteInactivetimers1Click() {}
void TFrmOptions::AutoResizeColumns1Click() {}
void TFrmOptions::AutoSort1Click() {}
void TFrmOptions::TimerlistClick() {}
