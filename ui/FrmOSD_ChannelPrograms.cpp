/*
 * Programme list OSD of one channel. It keeps the channel it was asked for, then shows through the
 * base form with the box and flags. Its update timer uses its own interval rather than the base
 * form's.
 */
#include "FrmOSD_ChannelPrograms.h"

#include <QTimer>

#include "Channel.h"
#include "NoVScrolllistbox.h"

// Skeleton: filled by the programme list's work.
TFrmOSD_ChannelPrograms::TFrmOSD_ChannelPrograms(QWidget* OwnerPanelArg,
                                                 TBoxWindowBase* WindowArg)
    : TFrmOSD(OwnerPanelArg, WindowArg) {
  // The base constructor has already made TimerUpdate with kUpdateInterval. This replaces only its
  // interval, and the timeout connection is kept.
  TimerUpdate->setInterval(kProgramsUpdateInterval);
}

void TFrmOSD_ChannelPrograms::ShowChannelPrograms(TKelbo* BoxArg, std::shared_ptr<TChannel> ChannelArg,
                                                  bool AutoHideArg, bool FullScreenArg) {
  // The channel is stored before ShowOSD, so the show and later updates see the new channel.
  // Moving it avoids another shared-pointer copy.
  Channel = std::move(ChannelArg);
  ShowOSD(BoxArg, AutoHideArg, FullScreenArg);
}
void TFrmOSD_ChannelPrograms::CloseOSD() { HideOSD(); }
void TFrmOSD_ChannelPrograms::SetHeader(const QString&) {}
bool TFrmOSD_ChannelPrograms::HandleKey(const TKeyPress&) { return false; }
void TFrmOSD_ChannelPrograms::HandleWheel(bool) {}
void TFrmOSD_ChannelPrograms::StepChannel(bool) {}
void TFrmOSD_ChannelPrograms::LblAddTimerClick() {}
void TFrmOSD_ChannelPrograms::LblSortClick() {}
void TFrmOSD_ChannelPrograms::ShowSelectedDetails() {}
void TFrmOSD_ChannelPrograms::PageList(bool) {}
int TFrmOSD_ChannelPrograms::SelectedProgram() const { return -1; }
