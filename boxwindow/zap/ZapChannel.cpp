// Zapping and switching: the way from a channel the user picked to that
// channel playing (SwitchChannel with its bouquet switch, the box's TV or
// radio mode, the sub-channels, the stream information and live address),
// the two other switches that replace what plays (another instance's stream,
// another box), and the window's side of the EPG grabber.
//
// Everything runs on the GUI thread. The waits pump messages, so timers,
// input and the instance protocols run in the middle of a zap; SwitchBusy
// keeps them from starting work meanwhile. The model is changed under the
// box's ModelLock, never held across a plug-in call, a wait or a request.
//
// A zap tells the rest of the window through its steps: the menus (bouquet,
// sub-channel, stream, audio and Control menus, their ticks), the control
// bar (its channel, volume and play state) and the info and channel-list
// OSDs follow the channel that plays.
//
// The parts: this file holds the zap; ZapStreamInfo.cpp the stream
// information and the live address; KelboMode.cpp the box's TV or radio
// mode; SwitchStreamBox.cpp the stream and box switches; ZapEPG.cpp the EPG
// timer, the grabber's start and stop, and the sub-channels.
#include <QAction>
#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Bouquet.h"
#include "BoxControl.h"
#include "BoxInterface.h"
#include "BoxControl.h"
#include "BoxMenu.h"
#include "BoxOSD.h"
#include "FrmOSD_Channels.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "BoxWindowParts.h"
#include "Channel.h"
#include "Delay.h"
#include "FrmBlackScreen.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "OSDForms.h"
#include "OSDPanel.h"
#include "Options.h"
#include "SettingsItems.h"
#include "SwitchBusy.h"
#include "TextHelpers.h"
#include "VLC.h"

using namespace boxwindow_parts;

namespace {

using TClock = std::chrono::steady_clock;

// The client's wait for its server's zap: polls of "doswitchchannel", and
// the pauses between them.
constexpr int kSwitchChannelPolls = 100, kSwitchChannelPollMs = 100;

// "s.z": the seconds and milliseconds fields of the span, without leading
// zeros.
std::string SwitchTimeText(TClock::duration Span) {
  const long long ms =
      std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(Span).count());
  return std::to_string(ms / 1000 % 60) + "." + std::to_string(ms % 1000) + "s";
}

bool PlayerPlaying(const TKelbo* Box) {
  return Box && Box->VLC && Box->VLC->VlcPlay && Box->VLC->VlcPlay->IsPlaying();
}

// Whether Box is still one of the program's boxes (a queued zap may run
// after the options dialog changed the list).
bool IsListedBox(const TKelbo* Box) { return Box && Options && Options->Boxes.IndexOf(Box) >= 0; }

// A close asked for during one of the zap's waits: what the box did not
// answer failed for the close, not for the box (its requests fail at once
// from then on), and the zap ends where it is, starting no stream. The zap
// did not happen: it fails (a peer's switch_channel hears "error").
bool ZapEndedByClose() {
  if (!CloseAskedOrBegun()) return false;
  Log(lcFunc, "SwitchChannel: the program closes, the zap ends");
  return true;
}

// A zap would end the recording's stream (a time-shift records too): it is
// refused while one runs, and the status line says why. True when refused.
bool RefusedWhileRecording(TBoxWindow& Window) {
  if (!Options || !Options->Recording.Recording) return false;
  const TKelbo* box = Window.Box;
  const bool timeshift =
      Options->Recording.TimeshiftPlaying || (box && box->VLC && box->VLC->Paused);
  Window.SetStatus(timeshift ? "no channel switch during time-shift!"
                             : "no channel switch while recording!",
                   true);
  return true;
}

int SubChannelCount(const TKelbo& Box) {
  const auto lock = Box.LockModel();
  int n = 0;
  for (const auto& item : Box.CurrentBouquet()->Channels) n += item.Object->IsSubChannel ? 1 : 0;
  return n;
}

}  // namespace

// The zap of the same channel then goes as before (a restart of the stream
// alone) when the box does not answer.
bool boxwindow_parts::BoxShowsAnotherChannel(const TKelbo& Box, const std::string& Id) {
  const std::shared_ptr<TBoxInterface> plugin = Box.BoundInterface;
  if (!plugin) return false;
  const std::string shown = TrimSpaces(plugin->GetCurrentChannelID(Box.Index));
  if (shown.empty() || shown == TrimSpaces(Id)) return false;
  Log(lcFunc, "box shows channel " + shown + ", not " + TrimSpaces(Id) + ": zapping it back");
  return true;
}

// --- The zap

bool TBoxWindow::SwitchChannel(TKelbo* OnBox, std::shared_ptr<TChannel> Channel, bool Force) {
  if (PluginCallRunsHere()) {
    // Asked for inside the wait of a box request (a key, a menu, a timer
    // run by its pump): the zap's own plug-in calls would be nested in that
    // request, so the whole zap queues behind it.
    Log(lcFunc, "SwitchChannel: waits for the box request in progress");
    QueueBehindPluginCalls([window = QPointer<TBoxWindow>(this), OnBox, Channel, Force] {
      if (window && !Closing && IsListedBox(OnBox)) window->SwitchChannel(OnBox, Channel, Force);
    });
    return true;
  }
  // The switching time is a span: a steady clock, not the (box) wall clock,
  // which may be set during the zap.
  const TClock::time_point start = TClock::now();
  TSwitchBusyScope busy(this);
  const TFinally closing([this, OnBox, start, &busy] {
    StartEPG();
    busy.Release();
    HourglassOff();
    if (OnBox && ClientOrStream()) OnBox->CheckEPGData();
    if (FullscreenActive) {
      if (Options && Options->hide_cursor_on_fs) QCursor::setPos(2000, 2000);
      if (TimerShowEPGOnSwitch) TimerShowEPGOnSwitch->start();
    } else {
      // In full screen the black screen covers the picture until it runs:
      // the bar comes with TimerShowEPGOnSwitch there.
      ShowInfoBar(OnBox);
    }
    Log(lcFunc, "switching time: " + SwitchTimeText(TClock::now() - start));
  });

  if (!OnBox || !Channel || !Options) return true;
  if (RefusedWhileRecording(*this)) return false;
  if (TimerShowEPGOnSwitch && TimerShowEPGOnSwitch->isActive()) return true;
  std::string name, id;
  bool tv = false, isSub = false;
  int32_t bouquetIndex = 0, channelIndex = 0;
  bool sameChannel = false, otherBouquet = false;
  {
    const auto lock = OnBox->LockModel();
    name = Channel->Name;
    id = Channel->ChannelID;
    tv = Channel->TV();
    isSub = Channel->IsSubChannel;
    bouquetIndex = Channel->BouquetIndex;
    channelIndex = Channel->ChannelIndex;
    sameChannel = OnBox->CurrentChannel()->ChannelID == id;
    otherBouquet = OnBox->CurrentBouquet()->Data.BouquetIndex != bouquetIndex;
  }
  // The same id as the program's current channel: the box may still be
  // elsewhere, zapped by its own remote control.
  const bool boxElsewhere =
      sameChannel && LiveOrServer() && !::Starting && BoxShowsAnotherChannel(*OnBox, id);
  if (PlayerPlaying(OnBox) && sameChannel && !boxElsewhere && !Force) return true;

  AudioTrackId.clear();
  if (otherBouquet && !isSub) SwitchBouquet(bouquetIndex, Channel);
  OnBox->SetCurrentBouquetIndex(bouquetIndex);
  OnBox->SetCurrentChannelIndex(channelIndex);

  busy.Take();
  StopStream();
  {
    const auto lock = OnBox->LockModel();
    for (const auto& item : OnBox->CurrentBouquet()->Channels) item.Object->EPGCurrent = false;
  }
  SetStatus("switching channel...", true);
  PumpMessages();
  FinishRecordingNfo(true);

  if (FullscreenActive) {
    SetTopmost(false);
    hide();
    PumpMessages();
    if (tv && FrmBlackScreen) FrmBlackScreen->ShowFor(Channel.get());
  }
  emit ChannelChanged();
  Log(lcFunc, "SwitchChannel(" + name + "/" + id + ")");
  OnBox->PreviousChannel = OnBox->HasCurrentChannel() ? OnBox->CurrentChannel() : nullptr;

  if (!ChannelComboHasSelection()) return true;
  if (BoxVideo->OSD && BoxVideo->OSD->Info && BoxVideo->OSD->Info->IsShown())
    BoxVideo->OSD->Info->HideOSD();
  if (!FullscreenActive) HourglassOn();
  UpdateTitle();
  emit PlayStateChanged();
  BoxControl->ShowPlayState(nullptr, nullptr);

  // Radio never goes by UDP; TV does when the user chose UDP. The choice,
  // not the menu's tick: the tick shows the transport in use, which a radio
  // channel has cleared.
  if (!tv)
    OnBox->UseUDP = false;
  else if (OnBox->UDPChosen)
    OnBox->UseUDP = true;

  if (Mode() == pmClient) {
    // The server zaps; this instance mirrors its result.
    const std::shared_ptr<TServerItem> server = CurrentServer();
    if (!server) {
      SetStatus("no server chosen!", true);
      return true;
    }
    const std::string hostPort = ServerHostPort(*server);
    std::string url, answer;
    if (server->comppreset) {
      BuildObjectURL(hostPort, "set_comppreset_provide", CompPresetText(*server->comppreset), url);
      HttpGet(url, answer);
    }
    BuildControlURL(hostPort, "switch_channel", std::to_string(channelIndex), url);
    HttpGet(url, answer);
    BuildInfoURL(hostPort, "doswitchchannel", "", url);
    PollServer(*this, url, "false", "wait for server switching channel...", kSwitchChannelPolls,
               kSwitchChannelPollMs);
    Delay(500);
    if (!LoadBouquets() || !OnBox->HasCurrentChannel()) {
      // The server's bouquet names no channel it shows: nothing to play.
      SetStatus("no current channel from the server!", true);
      return true;
    }
    Channel = OnBox->CurrentChannel();
    LoadBouquetLogos(*OnBox->CurrentBouquet(), LogoFiles ? *LogoFiles : std::vector<std::string>());
    const auto lock = OnBox->LockModel();
    name = Channel->Name;
    id = Channel->ChannelID;
    tv = Channel->TV();
    isSub = Channel->IsSubChannel;
    channelIndex = Channel->ChannelIndex;
  }

  SetStatus("switching channel...", true);
  SetKelboMode(Channel);
  if (ZapEndedByClose()) return false;

  std::string currentId;
  {
    const auto lock = OnBox->LockModel();
    currentId = OnBox->CurrentChannel()->ChannelID;
  }
  // The box refused the zap or did not answer: it shows another channel
  // than the one whose stream data it would be asked for.
  bool zapRefused = false;
  if (boxElsewhere || TrimSpaces(currentId) != TrimSpaces(id)) {
    if (LiveOrServer() && !::Starting) {
      if (const std::shared_ptr<TBoxInterface> plugin = OnBox->BoundInterface) {
        int32_t subIndex = 0;
        {
          const auto lock = OnBox->LockModel();
          subIndex = Channel->SubChannelIndex;
        }
        // A sub-channel chosen by keys gives no answer to go by.
        const bool byKeys = isSub && Options->use_recm_on_subchannel;
        // The sub-channel menu lists the bouquet's sub-channels.
        const bool zapped =
            plugin->SetZapChannel(OnBox->Index, id, isSub, Options->use_recm_on_subchannel,
                                  subIndex, SubChannelCount(*OnBox));
        zapRefused = !zapped && !byKeys;
      }
    }
    if (ZapEndedByClose()) return false;
    if (zapRefused)
      Log(lcFunc, "ERROR: SwitchChannel: the box refused the zap to " + id);
    else
      Delay(static_cast<uint32_t>(std::max(0, Options->delay_after_zapto)), true);
  }

  OnBox->SetCurrentChannel(Channel);
  if (!isSub) {
    const auto lock = OnBox->LockModel();
    OnBox->CurrentBouquet()->RemoveSubChannels();
  }
  // The title follows the channel at once: it names the channel that plays
  // now, never the one before.
  UpdateTitle();
  if (ZapEndedByClose()) return false;

  if (LiveOrServer()) {
    const std::shared_ptr<TBoxInterface> plugin = OnBox->BoundInterface;
    if (!isSub && tv && plugin && !zapRefused) {
      Log(lcFunc, "getting subchannels...");
      Delay(100);
      const std::string list = plugin->GetSubChannels(OnBox->Index, id);
      const auto lock = OnBox->LockModel();
      std::string text;
      for (const std::string& line : Lines(list)) text += line + "\r\n";
      Channel->SubChannelList = text;
      const std::shared_ptr<TBouquet> bouquet = OnBox->CurrentBouquet();
      for (auto& sub : SubChannelsFromList(*Channel, list)) {
        const int32_t position = sub->ChannelIndex;
        InsertChannelWithTitle(*bouquet, position, std::move(sub));
      }
    }
  }

  {
    const auto lock = OnBox->LockModel();
    Channel->EPGCurrent = false;
  }
  OnBox->SetCurrentChannelIndex(channelIndex);

  bool hasSubList = false;
  {
    const auto lock = OnBox->LockModel();
    hasSubList = !Channel->SubChannelList.empty();
  }
  if (Mode() == pmClient && hasSubList) {
    if (!LoadBouquets() || !OnBox->HasCurrentChannel()) {
      SetStatus("no current channel from the server!", true);
      return true;
    }
    Channel = OnBox->CurrentChannel();
    const auto lock = OnBox->LockModel();
    tv = Channel->TV();
  }
  // The bouquet's channels with this zap's sub-channels; Channel selected.
  BoxControl->FillChannels();
  emit BouquetChanged();
  if (FrmOptions) FrmOptions->FillTimerChannels(OnBox->CurrentBouquet().get());

  // The box's stream data (an unreachable box is not asked again) and the
  // live address made of it: without PIDs there is nothing to play.
  bool noStreamData = zapRefused;
  if (Mode() != pmStream && !zapRefused) {
    SetStatus("getting streaminfo...", true);
    TStreamInfo info;
    if (Mode() == pmClient) {
      TStreamInfo own;
      {
        const auto lock = OnBox->LockModel();
        own = Channel->StreamInfo;
      }
      info = ReadStreamInfo(&own, Channel);
    } else {
      info = ReadStreamInfo(nullptr, Channel);
      noStreamData = OnBox->LiveURL.empty();
    }
    if (ZapEndedByClose()) return false;
    const auto lock = OnBox->LockModel();
    Channel->StreamInfo = std::move(info);
  }
  emit StreamInfoChanged();
  if (noStreamData) {
    OnBox->LiveURL.clear();
    SetStatus(kZapFailedText, true);
    return false;
  }
  StartStream(BoxVideo->Panel1);
  if (Options->fullscreen && TimerOnStart) {
    TimerOnStart->setInterval(200);
    TimerOnStart->start();
  }
  BoxMenu->UDPStream1->setChecked(OnBox->UseUDP);

  if (Closing) {
    if (!FullscreenActive) HourglassOff();
    return true;
  }

  if (Mode() == pmLive && !tv && Options->autoradiorestart) {
    for (int pass = 0; pass < 3; ++pass) {
      if (PlayerPlaying(OnBox)) continue;
      WaitPlaying(2000);
      if (!PlayerPlaying(OnBox)) RestartStream();
    }
  }
  return true;
}

bool TBoxWindow::ZapTo(std::shared_ptr<TChannel> Channel) {
  if (!Options || Mode() == pmStream) return true;
  if (RefusedWhileRecording(*this)) return false;
  const TFinally cursor([] { HourglassOff(); });
  if (!FullscreenActive) {
    HourglassOn();
    PumpMessages();
  }
  if (!ChannelComboHasSelection()) return true;
  // The watch playing a lost stream again gives way; a zap that runs does
  // not.
  EndRetryForUser();
  if (!SwitchBusy) return SwitchChannel(Box, std::move(Channel), true);
  return true;
}

void TBoxWindow::SwitchBouquet(int BouquetIndex, std::shared_ptr<TChannel> Channel) {
  if (!Box || !Options || Mode() == pmStream) return;
  const std::shared_ptr<TBouquet> bouquet = Box->GetBouquet(BouquetIndex);
  if (!bouquet) return;
  Options->last_bouquet = BouquetIndex;
  if (Mode() == pmClient) {
    if (const std::shared_ptr<TServerItem> server = CurrentServer()) {
      std::string url, answer;
      BuildControlURL(ServerHostPort(*server), "switch_bouquet", std::to_string(BouquetIndex), url);
      HttpGet(url, answer);
    }
  }
  if (TimerEPG) TimerEPG->stop();
  // The menus stay shut until the switch is over.
  if (BoxMenu) BoxMenu->EnableTopLevel(false);
  const TFinally menus([this] {
    if (BoxMenu) BoxMenu->EnableTopLevel(true);
  });
  PumpMessages();

  Box->SetCurrentBouquet(bouquet);
  Box->SelectedBouquetIndex = BouquetIndex;

  int position = 0;
  int32_t index = 0;
  std::string header;
  bool hasChannel = false;
  {
    const auto lock = Box->LockModel();
    std::shared_ptr<TChannel> c = Channel;
    if (!c && Box->HasCurrentChannel()) c = Box->CurrentChannel();
    hasChannel = c != nullptr;
    if (c) position = std::max(0, bouquet->IndexOfChannelId(c->ChannelID));
    index = bouquet->Data.BouquetIndex;
    bouquet->LastChannelIndex = position;
    header = bouquet->Data.Name + " (" + std::to_string(bouquet->Channels.Count()) + ")";
  }
  // Without a channel the combo keeps the selection the fill gave.
  BoxControl->FillChannels();
  if (hasChannel) BoxControl->SelectChannel(position);
  if (!BoxControl->HasSelection()) BoxControl->SelectChannel(0);
  Box->SetCurrentBouquetIndex(index);
  if (TFrmOSD_Channels* channels = ChannelsForm(OSD()))
    channels->SetHeader(QString::fromStdString(header));
  emit BouquetChanged();
  if (TimerEPG) TimerEPG->start();
}

