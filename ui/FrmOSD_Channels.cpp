/*
 * Channel list OSD. It shows through the base form with the box and flags, hides through the base
 * form, and refreshes at its own update interval.
 */
#include "FrmOSD_Channels.h"

#include <QTimer>

#include "Channel.h"
#include "NoVScrolllistbox.h"

// Skeleton: filled by the channel list's work.
TFrmOSD_Channels::TFrmOSD_Channels(QWidget* OwnerPanel, TBoxWindowBase* Window)
    : TFrmOSD(OwnerPanel, Window) {
  // Replaces the interval set by the base constructor. The timer and its connection stay as they
  // are.
  TimerUpdate->setInterval(kChannelsUpdateInterval);
}

void TFrmOSD_Channels::ShowChannels(TKelbo* BoxArg, bool AutoHideArg, bool FullScreenArg) {
  ShowOSD(BoxArg, AutoHideArg, FullScreenArg);
}
void TFrmOSD_Channels::CloseOSD() { HideOSD(); }
// Hiding goes straight to the base form, which hides the panel.
void TFrmOSD_Channels::HideOSD() { TFrmOSD::HideOSD(); }
void TFrmOSD_Channels::SetHeader(const QString&) {}
bool TFrmOSD_Channels::HandleKey(const TKeyPress&) { return false; }
void TFrmOSD_Channels::HandleWheel(bool) {}

std::string ChannelRowNowLine(const TChannel&) { return {}; }
std::string ChannelRowNextLine(const TChannel&) { return {}; }
