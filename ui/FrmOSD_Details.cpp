/*
 * Details OSD of one programme. ShowDetails stores the channel and programme position, then shows
 * through the base form.
 */
#include "FrmOSD_Details.h"

#include "Channel.h"

// Skeleton: filled by the details' work.
TFrmOSD_Details::TFrmOSD_Details(QWidget* OwnerPanel, TBoxWindowBase* Window)
    : TFrmOSD(OwnerPanel, Window) {}

void TFrmOSD_Details::ShowDetails(TKelbo* BoxArg, std::shared_ptr<TChannel> ChannelArg,
                                  int ProgramIndexArg, bool AutoHideArg, bool FullScreenArg) {
  // A null box or channel returns before anything is stored, so the previous channel and
  // ProgramIndex stay and nothing is shown.
  if (!BoxArg || !ChannelArg) return;
  Channel = std::move(ChannelArg);
  // The index is stored as given, without a check against the channel's programmes.
  ProgramIndex = ProgramIndexArg;
  ShowOSD(BoxArg, AutoHideArg, FullScreenArg);
}
void TFrmOSD_Details::ShowProgram(const std::shared_ptr<TChannel>&, int) {}
void TFrmOSD_Details::CloseOSD() { HideOSD(); }
bool TFrmOSD_Details::HandleKey(const TKeyPress&) { return false; }
void TFrmOSD_Details::HandleWheel(bool) {}
void TFrmOSD_Details::LblAddTimerClick() {}
void TFrmOSD_Details::PnlEpgPrevClick() {}
void TFrmOSD_Details::PnlEpgNextClick() {}
void TFrmOSD_Details::PnlEpgChanUp() {}
void TFrmOSD_Details::PnlEpgChanDown() {}
