// The stream engine's start and stop of a channel's stream: the instances
// started in order (StartStream), the remote VLC of a box used over the
// internet prepared first, the wait for the picture, the stop of every
// instance with the remote steps after the local players, the status line,
// and the restart. GUI thread only; every wait pumps messages, so timers and
// network handlers run inside a start or a stop.

#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "BoxControl.h"
#include "BoxInterface.h"
#include "BoxOSD.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "BoxWindowParts.h"
#include "Channel.h"
#include "Delay.h"
#include "FrmBlackScreen.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "Numbers.h"
#include "OSDPanel.h"
#include "Options.h"
#include "PortListening.h"
#include "ServerStart.h"
#include "SettingsItems.h"
#include "SwitchBusy.h"
#include "UDP.h"
#include "VLC.h"
#include "VideoOutput.h"

using namespace boxwindow_parts;

namespace {

// A stream URL with zero PMT and video PIDs: the channel has no stream now.
bool NoStream(const std::string& LiveURL) {
  return LiveURL.find("0,0x0000,0x0000") != std::string::npos ||
         LiveURL.find("0 0x0000 0x0000") != std::string::npos;
}

// The look at a server's stream port: a server on the network accepts or
// refuses well within it.
constexpr int kServerProbeMs = 500;

constexpr const char* kWaitingForUdp = "waiting for UDP stream...";
// Live TV paused (its time-shift records), or its playback paused.
constexpr const char* kPausedText = "paused";

}  // namespace

// --- Starting

void TBoxWindow::StartStream(QWidget* VideoParent) {
  // A new stream: the watch starts afresh with it.
  WatchEvent(TStreamWatch::TEvent::Start);
  StartStreamPlayers(VideoParent);
}

void TBoxWindow::StartStreamPlayers(QWidget* VideoParent) {
  try {
    if (!Box) throw TStreamError("no box");
    TOptions& o = Opt();
    // No address at all: the box gave no stream data (ReadStreamInfo).
    if (NoStream(Box->LiveURL) || (DrivesBox(o.mode) && Box->LiveURL.empty())) {
      if (Box->LiveURL.empty()) SetStatus(kZapFailedText, true);
      ReleaseSwitchBusy(TSwitchBusyRelease::NoStream, this);
      return;
    }
    // A stop during one of the waits below wins: nothing more starts.
    const uint64_t stops = FWatch.Epoch();
    if (o.mode == pmLive && Box->isonline) PrepareRemoteVLC();
    PlayBase();
    if (FWatch.Epoch() != stops) return;
    if (o.mode == pmServer)
      PlayingStatus();
    else
      PlayVideo(VideoParent);
    if (FWatch.Epoch() != stops) return;
    if (o.provide_active && IsMainWindow) {
      const std::shared_ptr<TCompPreset> preset = o.DefaultCompPreset;
      PlayProvide(preset.get());
    }
    if (o.custom_active && IsMainWindow) {
      const std::shared_ptr<TCompPreset> preset = o.GetCompPreset(o.custom_comppreset_index);
      PlayCustom(preset.get());
    }
    if (::Starting) {
      // The first stream of the run gets the remembered volume; none
      // remembered is the middle of the bar.
      if (o.volume == 0) o.volume = 50;
      SetVolume(o.volume);
    }
  } catch (const std::exception& E) {
    Log(lcFunc, "Error: " + std::string(E.what()));
  }
}

void TBoxWindow::PrepareRemoteVLC() {
  if (!Box || !Box->isonline) return;
  TVLC& vlc = Holder(Box);
  TOptions& o = Opt();
  SetStatus("preparing vlc...", true);
  std::string url, answer;
  FillIpPort(Box, "http://<ip:port>/?control=empty", "", "", url);
  HttpGet(url, answer);

  const TChannelFacts facts = ChannelFacts(*Box);
  const std::shared_ptr<TCompPreset> preset = o.GetCompPreset(vlc.comppreset_online);
  const std::string port = IntText(PortPlus(o.streamport_prov, Box->Index, "streamport_prov"));
  {
    std::string chain;
    auto lock = Box->LockModel();
    if (!vlc.BuildOnlineChain(*facts.Channel, preset.get(), port, chain))
      throw TStreamError("no output chain for the remote VLC");
  }
  // One playlist entry: its address and its options, separated by blanks,
  // sent as one value.
  const std::string cache = IntText(CacheOnline());
  const std::string entry =
      facts.TV && Box->UseUDP
          ? "udp://@:" + IntText(PortPlus(o.internal_port, Box->Index, "internal_port")) +
                " :udp-caching=" + cache + " " + vlc.MRLOnline
          : Box->LiveURL + " :http-caching=" + cache + " " + vlc.MRLOnline;
  FillIpPort(Box, "http://<ip:port>/?control=add&mrl=", "", "", url);
  HttpGet(url + EncodeURLValue(entry), answer);
  FillIpPort(Box, "http://<ip:port>", "", "", url);
  HttpGet(url, answer);
}

void TBoxWindow::WaitPlaying(unsigned Ms) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (;;) {
    if (Box && Box->VLC && Box->VLC->VlcPlay && Box->VLC->VlcPlay->IsPlaying()) return;
    if (StopAllThreads || Closing || StopVLCThreadFlag) return;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (elapsed > static_cast<int64_t>(Ms)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    PumpMessages();
  }
}

// --- Stopping and the status line

void TBoxWindow::StopStream() {
  // A stop (the user's, a zap's) ends the watch over a lost stream, a
  // replay of it under way, and a start under way.
  EndRetryForUser();
  // The stop moves the watch's epoch on: a start waiting meanwhile ends.
  WatchEvent(TStreamWatch::TEvent::Stop);
  EndUdpWait();
  if (!Box || Box->NotStarted || !Box->VLC || !Box->VLC->VlcBase || !Options) return;
  TVLC& vlc = *Box->VLC;
  TOptions& o = *Options;
  const int mode = Mode();
  // The players stop together: libvlc's stop can take seconds on a dead
  // stream, and one bounded wait (which keeps the window answering) covers
  // them all. vlc_base goes with them unless a recording, which reads its
  // re-stream, must end first.
  TLibVLC::TStopGroup stopping;
  {
    // The statistics thread reads vlc_play under this lock: it never reads
    // from a player being released.
    std::lock_guard<std::recursive_mutex> lock(WindowLock);
    const std::shared_ptr<TChannel> channel = Box->CurrentChannel();
    if (FullscreenActive && channel->TV() && FrmBlackScreen) FrmBlackScreen->ShowFor(channel.get());
    Log(lcVLC, "VLC_Stop(vlc_play)");
    stopping.Add(vlc.VlcPlay.get());
    PumpMessages();
  }
  if (o.provide_active) {
    Log(lcVLC, "VLC_Stop(vlc_provide)");
    stopping.Add(vlc.VlcProvide.get());
  }
  if (o.custom_active) {
    Log(lcVLC, "VLC_Stop(vlc_custom)");
    stopping.Add(vlc.VlcCustom.get());
  }
  if (o.provide_active && UDPSocket) UDPSocket->SendText("[STOP];" + o.ip_pc, true);
  if (o.Recording.Recording) {
    stopping.Wait();
    // The recording ends with the stream: the stop-record handler stops
    // vlc_record and closes the info file.
    o.Recording.Recording = false;
    BtnRecordONClick(false);
  }
  Log(lcVLC, "VLC_Stop(vlc_base)");
  stopping.Add(vlc.VlcBase.get());
  stopping.Wait();

  // The remote steps come after the local players, which are stopped
  // whatever these do; their errors are of no interest here.
  if (mode == pmClient) {
    try {
      if (const auto server = CurrentServer()) {
        std::string url, answer;
        BuildControlURL(ServerHostPort(*server), "vlc_stop", "", url);
        HttpGet(url, answer);
      }
    } catch (...) {
    }
  }
  if (mode == pmLive || mode == pmServer) {
    try {
      if (Box->UseUDP) {
        BoxVideo->update();
        if (Box->BoundInterface) Box->BoundInterface->SetUDPStreamStop(Box->Index);
        BoxVideo->update();
      }
      if (Box->isonline) StopRemoteVLC(*Box);
    } catch (...) {
    }
  }
  Delay(static_cast<uint32_t>(std::max(0, o.delay_after_vlc_play_stop)), true);
  SetStatus("stream stopped!", true);
  emit PlayStateChanged();
  BoxControl->ShowStopped();
  HourglassOff();
  if (mode == pmServer) SetStatus(ServerModeStatus(), true);
}

void TBoxWindow::PlayingStatus() {
  if (!Box) return;
  if (NoStream(Box->LiveURL)) {
    StopStream();
    SetStatus("no stream available!", true);
    HourglassOff();
    ReleaseSwitchBusy(TSwitchBusyRelease::NoStreamStatus, this);
    if (TimerEPG && !TimerEPG->isActive()) TimerEPG->start();
    return;
  }
  // Nothing was started: the box gave no stream data (StartStream said so).
  if (LiveOrServer() && Box->LiveURL.empty()) return;
  // Each replay's start would say "playing ..." while nothing flows.
  if (FWatch.Lost()) {
    SetStatus(LostText(), false);
    return;
  }
  // A paused picture stands: the status says so, not "playing".
  if (Box->VLC && Box->VLC->Paused) {
    SetStatus(kPausedText, true);
    return;
  }
  // A UDP box that was told to send: nothing plays before its data comes.
  if (!UdpDataCame()) {
    SetStatus(kWaitingForUdp, true);
    return;
  }
  const TChannelFacts f = ChannelFacts(*Box);
  const std::string full = f.Resolution + "/" + f.Bitrate + "/" + f.AudioMode;
  const std::string sound = f.Bitrate + "/" + f.AudioMode;
  if (!Box->UseUDP)
    SetStatus("playing HTTP stream...(" + (f.TV ? full : sound) + ")", true);
  else if (Mode() == pmStream || !f.TV)
    SetStatus("playing HTTP stream...(" + sound + ")", true);
  else
    SetStatus("playing UDP stream...(" + full + ")", true);
}

void TBoxWindow::PlayStream() {
  if (!Box || !Box->VLC || !Box->VLC->VlcPlay) return;
  // The user's play beats the watch playing a lost stream again.
  EndRetryForUser();
  StartStream(BoxVideo->Panel1);
  emit PlayStateChanged();
  BoxControl->ShowPlayState(nullptr, nullptr);
  PlayingStatus();
}

// --- Restarting

void TBoxWindow::RestartStream() {
  if (!Options || !Box || Options->Recording.Recording) return;
  const int mode = Mode();
  TSwitchBusyScope busy(this);
  busy.Take();
  // A restart needs a channel chosen in the control bar's combo.
  if (ChannelComboHasSelection() && Box->HasCurrentChannel()) {
    if (FullscreenActive) {
      if (BoxVideo->OSD && BoxVideo->OSD->Info) BoxVideo->OSD->Info->HideOSD();
    } else {
      HourglassOn();
    }
    SetStatus("restarting stream...", true);
    StopStream();
    // The video output is an argument of vlc_play's instance: a new one
    // needs the instance made anew (one VLC_Init made, which notes its
    // output).
    if (Box->VLC && Box->VLC->VlcPlay && !Box->VLC->PlayOutput.empty() &&
        Box->VLC->PlayOutput != X11VideoOutput(Options->vlc_output))
      VLC_Init(Box->VLC->VlcPlay, "vlc_play", BoxVideo->Video);
    if (mode == pmClient) {
      LoadBouquets();
      AskServerToPlay();
      Delay(1000, false);
    }
    const std::shared_ptr<TChannel> channel = Box->CurrentChannel();
    if (mode == pmLive || mode == pmServer) {
      const TStreamInfo info = ReadStreamInfo(nullptr, channel);
      auto lock = Box->LockModel();
      channel->StreamInfo = info;
    } else if (mode == pmClient) {
      TStreamInfo existing;
      {
        auto lock = Box->LockModel();
        existing = channel->StreamInfo;
      }
      const TStreamInfo info = ReadStreamInfo(&existing, channel);
      auto lock = Box->LockModel();
      channel->StreamInfo = info;
    }
    StartStream(BoxVideo->Panel1);
    PumpMessages();
  }
  emit PlayStateChanged();
  BoxControl->ShowPlayState(nullptr, nullptr);
  busy.Release();
  HourglassOff();
}

bool TBoxWindow::AskServerToPlay() {
  const std::shared_ptr<TServerItem> server = CurrentServer();
  if (!server) return false;
  std::string url, answer;
  BuildControlURL(ServerHostPort(*server), "vlc_play", "", url);
  HttpGet(url, answer);
  return answer == "ok";
}

bool TBoxWindow::ServerStreamListening() const {
  const std::shared_ptr<TServerItem> server = CurrentServer();
  int64_t port = 0;
  if (!server || !ParseWhole(server->StreamPort, port, 1, 65535, kTypedCount)) return false;
  return PortListening(server->ip, static_cast<int32_t>(port), kServerProbeMs);
}

void TBoxWindow::StopRemoteVLC(const TKelbo& OfBox) {
  std::string url, answer;
  FillIpPort(&OfBox, "http://<ip:port>/?control=stop", "", "", url);
  HttpGet(url, answer);
  Delay(kRemoteVlcWaitMs, true);
}
