/*
 * Showing passes the box and both flags straight to the base form's ShowOSD, and closing hides it;
 * keys are never taken, the wheel, paging, delete and toggle do nothing, and every timer row gets
 * white.
 */
#include "FrmOSD_Timerlist.h"

#include "NoVScrolllistbox.h"
#include "SettingsItems.h"

// Skeleton: filled by the timer list's work.
TFrmOSD_Timerlist::TFrmOSD_Timerlist(QWidget* OwnerPanelArg, TBoxWindowBase* WindowArg)
    : TFrmOSD(OwnerPanelArg, WindowArg) {}

void TFrmOSD_Timerlist::ShowTimerlist(TKelbo* BoxArg, bool AutoHideArg, bool FullScreenArg) {
  ShowOSD(BoxArg, AutoHideArg, FullScreenArg);
}
void TFrmOSD_Timerlist::CloseOSD() { HideOSD(); }
bool TFrmOSD_Timerlist::HandleKey(const TKeyPress&) { return false; }
void TFrmOSD_Timerlist::HandleWheel(bool) {}
void TFrmOSD_Timerlist::DeleteSelected() {}
void TFrmOSD_Timerlist::ToggleSelected() {}
void TFrmOSD_Timerlist::PageList(bool) {}

QColor TimerRowColor(const TRecTimer&, TDateTime) { return Qt::white; }
