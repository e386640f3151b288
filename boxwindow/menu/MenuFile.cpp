// The File menu: options, UDP stream, EPG data, the cache file and close
// (the mode change is in MenuModeChange.cpp). The hotkeys and the instance
// protocol's switch_streammode call these too.
#include <QAction>
#include <QComboBox>
#include <QTimer>
#include <QWindow>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "Bouquet.h"
#include "BoxControl.h"
#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "BoxWindowParts.h"
#include "Channel.h"
#include "ComboBoxLumivo.h"
#include "EPGCache.h"
#include "FormFS.h"
#include "FrmLumivo.h"
#include "FrmOSD_Info.h"
#include "FrmOptions.h"
#include "FrmSplash.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "MenuClick.h"
#include "OSDForms.h"
#include "Options.h"
#include "SettingsItems.h"
#include "StaysOnTop.h"
#include "SwitchBusy.h"
#include "VLC.h"

using namespace boxwindow_parts;

namespace {

// The captions of "Stop EPG Data" (StartEPG and StopEPG set them).
const QString kStopEPGCaption = QStringLiteral("Stop EPG Data");
const QString kStartEPGCaption = QStringLiteral("Start EPG Data");

// How often the UDP toggle looks whether a switch under way has ended.
constexpr int kTransportZapRetryMs = 100;

bool ComboEmpty(const TBoxWindow& W) { return W.BoxControl->CmbChannels->count() == 0; }

bool CurrentChannelIsTV(const TBoxWindow& W) {
  if (!W.Box || !W.Box->HasCurrentChannel()) return false;
  const std::shared_ptr<TChannel> channel = W.Box->CurrentChannel();
  const auto lock = W.Box->LockModel();
  return channel->TV();
}

}  // namespace

void TBoxMenuCommands::Options1Click() {
  if (!FrmOptions) return;
  const bool onTop = W.IsAlwaysOnTop();
  if (onTop) W.SetTopmost(false);
  // The full-screen window stays on top of everything: the dialog would
  // open behind it. It drops the state without a new native window (a new
  // one would lose the video); the box window waits hidden until full
  // screen ends.
  TFormFS* fullScreen = nullptr;
  if (FullscreenActive && W.Box && W.Box->VLC && W.Box->VLC->VlcPlay)
    fullScreen = W.Box->VLC->VlcPlay->FullScreenForm();
  if (FullscreenActive) {
    W.hide();
    if (fullScreen) SetStaysOnTop(*fullScreen, false);
  }
  if (FrmSplash) FrmSplash->hide();
  PumpMessages();
  FrmOptions->exec();
  if (FullscreenActive) {
    if (fullScreen) SetStaysOnTop(*fullScreen, true);
  } else {
    W.activateWindow();
  }
  if (onTop) W.SetTopmost(true);
}

void TBoxMenuCommands::UDPStream1Click() {
  if (!Options || !W.Box || Options->Recording.Recording || ComboEmpty(W) ||
      !CurrentChannelIsTV(W))
    return;
  // A toggle runs already (it waits below): it keeps the cursor and ends
  // as it began; this one adds nothing.
  if (UDPStreamToggleBusy) return;
  UDPStreamToggleBusy = true;
  const TFinally notBusy([] { UDPStreamToggleBusy = false; });
  const TMenuHourglass hourglass;
  MenuClickWait();
  PumpMessages();

  const bool client = Options->mode == pmClient;
  W.StopStream();
  if (client) {
    // The server toggles its own transport; its answer says nothing more.
    W.SetStatus("switching stream mode...", true);
    if (const std::shared_ptr<TServerItem> server = W.CurrentServer()) {
      std::string url, answer;
      TBoxWindow::BuildControlURL(ServerHostPort(*server), "switch_streammode", "", url);
      W.HttpGet(url, answer);
    }
  } else if (Options->ip_pc.empty()) {
    W.ShowMessageFlat("UDP mode needs following option: General -> IP (PC)!");
    return;
  }

  // The user's choice flips: the tick shows the transport in use, which is
  // HTTP on radio whatever the choice for TV.
  const bool udp = !W.Box->UDPChosen;
  W.Box->UseUDP = udp;
  W.Box->UDPChosen = udp;
  W.BoxMenu->UDPStream1->setChecked(udp);
  emit W.StreamInfoChanged();

  if (client)
    W.RestartStream();
  else
    ZapWithNewTransport();
}

void TBoxMenuCommands::ZapWithNewTransport() {
  if (Closing || !W.Box || !W.ChannelComboHasSelection()) return;
  // The watch playing a lost stream again gives way at once (the stop
  // above ended it already).
  EndRetryForUser();
  if (SwitchBusy) {
    // A zap under way: the toggle may come while it waits (its waits pump
    // messages); the stop above ended what it started, and the zap ends
    // without a picture. The zap follows once it has ended.
    if (FTransportZapWaits) return;
    FTransportZapWaits = true;
    QTimer::singleShot(kTransportZapRetryMs, &W, [this] {
      FTransportZapWaits = false;
      ZapWithNewTransport();
    });
    return;
  }
  std::shared_ptr<TChannel> channel;
  if (const std::shared_ptr<TBouquet> bouquet = W.Box->CurrentBouquet()) {
    const auto lock = W.Box->LockModel();
    channel = bouquet->GetChannel(W.BoxControl->CmbChannels->currentIndex());
  }
  if (channel) W.ZapTo(channel);
}

void TBoxMenuCommands::StopEPG1Click() {
  if (ComboEmpty(W)) return;
  const TMenuHourglass hourglass;
  PumpMessages();
  if (W.BoxMenu->StopEPG1->text() == kStartEPGCaption) {
    EPGStopped = false;
    W.StartEPG();
  } else {
    EPGStopped = true;
    W.StopEPG(true);
  }
}

void TBoxMenuCommands::ResetEPG1Click() {
  if (ComboEmpty(W) || !W.Box) return;
  const TMenuHourglass hourglass;
  PumpMessages();
  W.StopEPG(true);
  TKelbo& box = *W.Box;
  {
    const auto lock = box.LockModel();
    for (int b = 0; b < box.BouquetCount(); ++b) {
      const std::shared_ptr<TBouquet> bouquet = box.GetBouquet(b);
      if (!bouquet) continue;
      for (int c = 0; c < bouquet->Channels.Count(); ++c) {
        const std::shared_ptr<TChannel> channel = bouquet->GetChannel(c);
        if (!channel) continue;
        channel->Programs.clear();
        channel->CurrentProgram.Clear();
        channel->NextProgram.Clear();
        channel->EPGCurrent = false;
      }
    }
  }
  box.ReadCurrentEPG(box.CurrentBouquet());
  if (TFrmOSD_Info* info = InfoForm(W.OSD())) info->UpdateInfo(W.CurrentChannel());
  W.StartEPG();
}

// The current channel's guide fetched again; the grabber, which shares the
// box's EPG connection, pauses meanwhile and goes on unless the user had
// stopped it. Client and stream mode have no grabber of their own.
void TBoxMenuCommands::UpdateEPGNow1Click() {
  if (!W.Box || !Options || ClientOrStream() || !W.ChannelComboHasSelection() ||
      !W.Box->HasCurrentChannel())
    return;
  const TMenuHourglass hourglass;
  PumpMessages();
  const bool stopped = EPGStopped;
  W.StopEPG(true);
  const std::shared_ptr<TChannel> channel = W.Box->CurrentChannel();
  std::string name;
  {
    const auto lock = W.Box->LockModel();
    name = channel->Name;
  }
  Log(lcEPG, "Kelbo: " + std::to_string(W.Box->Index) + ", Get EPG for " + name + "...");
  W.Box->FetchEPGForChannel(W.Box->CurrentBouquet(), channel, true);
  if (!stopped) W.StartEPG();
  emit W.StreamInfoChanged();
}

void TBoxMenuCommands::DeleteEPG1Click() {
  std::error_code error;
  if (std::filesystem::remove(EPGCacheFileName(), error)) {
    // Not written again in this run; the setting itself stays.
    if (FrmLumivo) FrmLumivo->CacheDeleted = true;
    W.ShowMessageFlat("Lumivo.dat deleted!");
  } else {
    W.ShowMessageFlat("Lumivo.dat is already deleted or not accessible!");
  }
}

void TBoxMenuCommands::Close1Click() {
  // The start-up or a mode change is running its session start.
  if (::Starting) return;
  MenuClickWait();
  W.close();
}

void TBoxMenuCommands::ShowEPGRunning(bool Running) {
  if (W.BoxMenu) W.BoxMenu->StopEPG1->setText(Running ? kStopEPGCaption : kStartEPGCaption);
}
