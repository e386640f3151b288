// The OSD forms as the box window uses them: the info bar shown after zaps,
// stream switches and on the input's gestures, the channel, bouquet,
// programme and timer lists shown by the hotkeys, and the lists emptied
// when the box's bouquets go or come.
#include <memory>

#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "FrmOSD_Bouquets.h"
#include "FrmOSD_ChannelPrograms.h"
#include "FrmOSD_Channels.h"
#include "FrmOSD_Info.h"
#include "FrmOSD_Timerlist.h"
#include "Kelbo.h"
#include "NoVScrolllistbox.h"
#include "OSDForms.h"

void TBoxWindow::ShowInfoBar(TKelbo* OfBox) {
  TFrmOSD_Info* info = InfoForm(OSD());
  if (!info) return;
  info->SetVolume(FVolumeBar);
  if (!OfBox) return;
  // ReadStats copies the statistics under WindowLock, the lock the
  // statistics thread writes them under; ShowInfo copies that value under
  // the lock again. The lock is not held across the show, which processes
  // events.
  TVLCStats stats{};
  if (OfBox == Box)
    ReadStats(stats);
  else if (OfBox->VLC) {
    std::lock_guard<std::recursive_mutex> lock(WindowLock);
    stats = OfBox->VLC->Stats;
  }
  info->ShowInfo(OfBox, OfBox->HasCurrentChannel() ? OfBox->CurrentChannel() : nullptr, stats,
                 true, FullscreenActive);
}

void TBoxWindow::ShowChannelList() {
  TFrmOSD_Channels* channels = ChannelsForm(OSD());
  if (!channels) return;
  OSD()->HideAll();
  channels->ShowChannels(Box, false, FullscreenActive);
}

void TBoxWindow::ShowBouquetList() {
  TFrmOSD_Bouquets* bouquets = BouquetsForm(OSD());
  if (!bouquets) return;
  OSD()->HideAll();
  bouquets->ShowBouquets(Box, false, FullscreenActive);
}

void TBoxWindow::ShowTimerList() {
  TFrmOSD_Timerlist* timers = TimerlistForm(OSD());
  if (!timers) return;
  OSD()->HideAll();
  timers->ShowTimerlist(Box, false, FullscreenActive);
}

void TBoxWindow::ShowProgramList() {
  TFrmOSD_ChannelPrograms* programs = ChannelProgramsForm(OSD());
  if (!programs) return;
  OSD()->HideAll();
  if (Box && Box->HasCurrentChannel())
    programs->ShowChannelPrograms(Box, Box->CurrentChannel(), false, FullscreenActive);
}

void TBoxWindow::EmptyOSDLists() {
  // The channel list's hide sets the box's current bouquet index back: it
  // goes before the list forgets its channels.
  if (TFrmOSD_Channels* channels = ChannelsForm(OSD())) {
    if (channels->IsShown()) channels->HideOSD();
    if (channels->List) channels->List->clear();
  }
  if (TFrmOSD_Bouquets* bouquets = BouquetsForm(OSD())) {
    if (bouquets->IsShown()) bouquets->HideOSD();
    if (bouquets->List) bouquets->List->clear();
  }
  if (TFrmOSD_ChannelPrograms* programs = ChannelProgramsForm(OSD())) {
    if (programs->IsShown()) programs->HideOSD();
    programs->Channel = nullptr;
    if (programs->List) programs->List->clear();
  }
}
