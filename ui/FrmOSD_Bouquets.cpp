/*
 * Bouquet list OSD. ShowBouquets passes the box and the auto-hide and full-screen flags to the
 * base form's show, and CloseOSD hides it.
 */
#include "FrmOSD_Bouquets.h"

#include "NoVScrolllistbox.h"

// Skeleton: filled by the bouquet list's work.
TFrmOSD_Bouquets::TFrmOSD_Bouquets(QWidget* OwnerPanel, TBoxWindowBase* Window)
    : TFrmOSD(OwnerPanel, Window) {}

void TFrmOSD_Bouquets::ShowBouquets(TKelbo* BoxArg, bool AutoHideArg, bool FullScreenArg) {
  ShowOSD(BoxArg, AutoHideArg, FullScreenArg);
}
void TFrmOSD_Bouquets::CloseOSD() { HideOSD(); }
bool TFrmOSD_Bouquets::HandleKey(const TKeyPress&) { return false; }
void TFrmOSD_Bouquets::HandleWheel(bool) {}
void TFrmOSD_Bouquets::FocusList() {}
