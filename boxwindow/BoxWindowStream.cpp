// The stream engine: the box's libvlc instances, made once per session and
// started, stopped and restarted for every channel. vlc_base pulls the
// box's stream from its source and re-streams it unchanged on this PC, at
// ip_pc : internal_port + box index; vlc_play shows that local re-stream in
// the video frame, vlc_provide offers it (transcoded) to other PCs at
// streamport_prov + box index, vlc_custom feeds it into the user's own
// output chain. GUI thread only; every wait pumps messages, so timers and
// network handlers run inside a start or a stop.
//
// libvlc 3.0 takes only part of libvlc 1.1's per-media options, so the
// option lists say what 3.0 does and nothing that would only look as if it
// worked:
// - caching is ":network-caching=" (the access-specific options are gone);
// - there are no priority options on Linux (libvlc_new even refuses them);
// - the picture (deinterlacing, adjustment, aspect ratio, crop, title
//   display) is read from the player and the instance, not from the media:
//   vlc_play gets those through its instance arguments and the player calls
//   made right after the start (ApplyPicture); full screen is the window's
//   job; the video output is whichever of libvlc's draws into the window
//   (binding the window overrides a chosen one, so vlc_output has no say);
// - ":http-reconnect" is known only to the old HTTP module, which 3.0 no
//   longer picks for http:// addresses.
// Those slots stay empty. The tests pin every list.

#include <QTimer>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BoxInterface.h"
#include "BoxOSD.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "CodecTables.h"
#include "Delay.h"
#include "FrmBlackScreen.h"
#include "FrmSplash.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "OSDPanel.h"
#include "Options.h"
#include "SettingsItems.h"
#include "TextHelpers.h"
#include "UDP.h"
#include "VLC.h"
#include "VLCArgs.h"
#include "WordTables.h"

namespace {

// Every start of an instance hands libvlc this many option slots.
constexpr size_t kOptionSlots = 30;
using TOptionList = std::vector<std::string>;
// The user's own options of vlc_custom take the slots from 6 on.
constexpr size_t kFirstCustomSlot = 6;
constexpr size_t kMaxCustomOptions = kOptionSlots - kFirstCustomSlot;
// libvlc's messages from warnings up go to the log.
constexpr int kLogLevel = 3;
// The remote VLC's play and stop commands take their time.
constexpr uint32_t kRemoteVlcWaitMs = 1000;

// An error inside a start; the operation's handler logs it.
class TStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string IntText(int64_t Value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, res.ptr);
}

// Digits only (blanks around allowed), at most nine.
bool ParseNumber(std::string_view Text, int64_t& Value) {
  const std::string t = TrimWhite(Text);
  if (t.empty() || t.size() > 9) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  std::from_chars(t.data(), t.data() + t.size(), Value);
  return true;
}

TOptions& Opt() {
  if (!Options) throw TStreamError("no settings");
  return *Options;
}

TProgramMode Mode() { return Options ? static_cast<TProgramMode>(Options->mode) : pmLive; }

TVLC& Holder(TKelbo* Box) {
  if (!Box || !Box->VLC) throw TStreamError("no box");
  return *Box->VLC;
}

// A caching time of the options dialog in milliseconds; the field's
// default when it holds no number.
int64_t CacheMs(const std::string& Text, int64_t Default) {
  int64_t ms = 0;
  return ParseNumber(Text, ms) ? ms : Default;
}
int64_t CacheOnline() { return CacheMs(Opt().cacheonline, 3000); }
int64_t CacheLiveHttp() { return CacheMs(Opt().cachelivehttp, 1500); }
int64_t CacheLiveUdp() { return CacheMs(Opt().cacheliveudp, 200); }

// A port setting plus the box index.
int64_t PortPlus(const std::string& Setting, int32_t Index, std::string_view Key) {
  int64_t port = 0;
  if (!ParseNumber(Setting, port) || port + Index < 1 || port + Index > 65535)
    throw TStreamError(std::string(Key) + " \"" + Setting + "\" + " + IntText(Index) +
                       " is no port");
  return port + Index;
}

// The local re-stream of vlc_base, which the other instances read.
std::string LocalStream(const TKelbo& Box) {
  return "http://" + Opt().ip_pc + ":" +
         IntText(PortPlus(Opt().internal_port, Box.Index, "internal_port"));
}

// A stream URL with zero PMT and video PIDs: the channel has no stream now.
bool NoStream(const std::string& LiveURL) {
  return LiveURL.find("0,0x0000,0x0000") != std::string::npos ||
         LiveURL.find("0 0x0000 0x0000") != std::string::npos;
}

// The preset transcodes the picture (a codec name the table does not know
// leaves the picture as it is).
bool HasVideoCodec(const TCompPreset* Preset) {
  return Preset && !VideoCodecId(Preset->vcodec).empty();
}

bool IsIPv4Port(std::string_view Text) {
  const size_t colon = Text.find(':');
  if (colon == std::string_view::npos) return false;
  int64_t port = 0;
  if (!ParseNumber(Text.substr(colon + 1), port) || port < 1 || port > 65535) return false;
  std::string_view host = Text.substr(0, colon);
  for (int i = 0; i < 4; ++i) {
    const size_t dot = host.find('.');
    if ((i < 3) == (dot == std::string_view::npos)) return false;
    const std::string_view octet = host.substr(0, dot);
    int64_t value = 0;
    if (octet.empty() || octet.size() > 3 || octet != TrimWhite(octet) ||
        !ParseNumber(octet, value) || value > 255)
      return false;
    host = i < 3 ? host.substr(dot + 1) : std::string_view();
  }
  return true;
}

// What a start reads of the current channel, copied under the model lock.
struct TChannelFacts {
  std::shared_ptr<TChannel> Channel;  // never null
  bool TV = false;
  std::string FirstAudioPid;
  std::string Resolution, Bitrate, AudioMode;
};

TChannelFacts ChannelFacts(const TKelbo& Box) {
  TChannelFacts f;
  f.Channel = Box.CurrentChannel();
  auto lock = Box.LockModel();
  f.TV = f.Channel->TV();
  const std::string& pids = f.Channel->StreamInfo.AudioPIDs;
  f.FirstAudioPid = TrimWhite(std::string_view(pids).substr(0, pids.find(',')));
  f.Resolution = f.Channel->StreamInfo.Resolution;
  f.Bitrate = f.Channel->StreamInfo.Bitrate;
  f.AudioMode = f.Channel->StreamInfo.AudioMode;
  return f;
}

// The compression preset the server of client mode applies; null without.
std::shared_ptr<TCompPreset> ServerPreset(const TBoxWindow& Window) {
  const auto server = Window.CurrentServer();
  return server ? server->comppreset : nullptr;
}

// The caching of vlc_base's source and the caching wait after its start.
int64_t BaseCachingMs(const TBoxWindow& Window, const TKelbo& Box, bool ForWait) {
  switch (Mode()) {
    case pmClient:
      return HasVideoCodec(ServerPreset(Window).get()) ? CacheOnline() : CacheLiveHttp();
    case pmStream:
      return CacheLiveHttp();
    case pmLive:
      if (Box.isonline) return CacheOnline();
      [[fallthrough]];
    default:
      // The wait is the HTTP time for a UDP box too: the box starts sending
      // only after vlc_base listens.
      return Box.UseUDP && !ForWait ? CacheLiveUdp() : CacheLiveHttp();
  }
}

// Where vlc_base takes the stream from.
std::string BaseSource(const TBoxWindow& Window, const TKelbo& Box) {
  TOptions& o = Opt();
  switch (Mode()) {
    case pmStream:
      // Only an address and a port: the text goes to libvlc as an address.
      if (!IsIPv4Port(o.StreamSource))
        throw TStreamError("stream source \"" + o.StreamSource + "\" is no IPv4:port");
      return "http://" + o.StreamSource;
    case pmClient: {
      const auto server = Window.CurrentServer();
      if (!server) throw TStreamError("no server chosen");
      int64_t port = 0;
      if (!ParseNumber(server->StreamPort, port) || port < 1 || port > 65535)
        throw TStreamError("server stream port \"" + server->StreamPort + "\" is no port");
      return "http://" + server->ip + ":" + IntText(port);
    }
    case pmLive:
      if (Box.isonline)  // the remote VLC's output
        return "http://" + Box.ip_inet + ":" +
               IntText(PortPlus(o.streamport_prov, Box.Index, "streamport_prov"));
      [[fallthrough]];
    default:
      if (Box.UseUDP)
        return "udp://@" + o.ip_pc + ":" +
               IntText(PortPlus(o.internal_port, Box.Index, "internal_port"));
      if (Box.LiveURL.empty()) throw TStreamError("the channel has no stream address");
      return Box.LiveURL;
  }
}

// The audio track vlc_play and the providing instances pick: the window's
// choice, else the channel's first audio PID.
std::string AudioTrack(const std::string& WindowChoice, const TChannelFacts& Facts) {
  return WindowChoice.empty() ? Facts.FirstAudioPid : WindowChoice;
}

// Slots 1 to 5 of vlc_provide and vlc_custom. A missing preset counts as one
// whose aallchannels is off.
void FillShareSlots(TOptionList& List, const TChannelFacts& Facts, const TCompPreset* Preset,
                    const std::string& Track) {
  List[1] = Facts.TV ? ":sout-ts-es-id-pid" : ":no-sout-ts-es-id-pid";
  if (Facts.TV) List[2] = ":ts-es-id-pid";
  if (Preset && Preset->aallchannels)
    List[3] = ":sout-all";
  else if (Facts.TV && !Track.empty())
    List[3] = ":audio-track-id=" + Track;
  // 4: ":http-reconnect" (see the file head).
  List[5] = ":network-caching=" + IntText(Opt().cache_http_stream);
}

// The user's options of vlc_custom: separated by ",", each trimmed, empty
// ones left out.
std::vector<std::string> CustomOptions(std::string_view Text) {
  std::vector<std::string> options;
  size_t start = 0;
  for (;;) {
    const size_t comma = Text.find(',', start);
    std::string option =
        TrimWhite(Text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (!option.empty()) options.push_back(std::move(option));
    if (comma == std::string_view::npos) return options;
    start = comma + 1;
  }
}

// The deinterlace choice of vlc_play: '1' the picture arrives as the box
// sends it (interlaced), '0' it was transcoded on the way, ' ' libvlc's own
// choice (with "discard", and in server mode where nothing is shown).
char DeinterlaceSwitch(const TBoxWindow& Window, const TKelbo& Box) {
  if (Opt().vlc_deinterlace == "discard") return ' ';
  switch (Mode()) {
    case pmLive:
      return Box.isonline ? '0' : '1';
    case pmClient:
      return HasVideoCodec(ServerPreset(Window).get()) ? '0' : '1';
    case pmStream:
      return HasVideoCodec(Opt().DefaultCompPreset.get()) ? '0' : '1';
    default:
      return ' ';
  }
}

// vlc_play's picture settings, which libvlc 3.0 reads from the player: set
// right after the start, before the picture exists, so that its video
// output takes them when it opens.
void ApplyPicture(TLibVLC& Play, const TBoxWindow& Window, const TKelbo& Box) {
  TOptions& o = Opt();
  Play.SetAspectRatio(std::string(LookupWord(AspectRatioValues, Window.AspectRatioIndex)));
  Play.SetCropGeometry(std::string(LookupWord(CropValues, Window.CropIndex)));
  switch (DeinterlaceSwitch(Window, Box)) {
    case '1':
      Play.SetDeinterlace(o.vlc_deinterlace);  // "none": off
      break;
    case '0':
      Play.SetDeinterlace("");
      break;
    default:
      break;
  }
  // The adjust filter is in the instance's filter chain; it reads these.
  Play.SetAdjust(o.color * 18, o.contrast * 0.1, o.brightness * 0.1, o.saturation * 0.1,
                 o.gamma * 0.5);
}

}  // namespace

// --- Making the instances

std::vector<std::string> TBoxWindow::VLCInstanceArgs(bool WithVideo) {
  TVLCArgs args;
  args.Clear();
  if (WithVideo) {
    args.Add("--snapshot-prefix=lumivo_");
    args.Add("--snapshot-sequential");
  }
  // "--high-priority" and "--no-high-priority" exist only on Windows; on
  // Linux libvlc_new refuses them, so vlc_high_prio has nothing to say.
  if (WithVideo) {
    // What libvlc 3.0 no longer takes from the media (see the file head).
    // The video output is libvlc's choice among those that draw into the
    // window: binding the window overrides any "--vout" (and vlc_output).
    args.Add("--no-video-title-show");
    args.Add("--video-filter=adjust");
  } else {
    args.Add("--vout=dummy");
    args.Add("--aout=dummy");
  }
  return args.Slots();
}

bool TBoxWindow::VLC_Init(TLibVLC*& Player, const std::string& Name, QWidget* VideoParent) {
  try {
    // libvlc draws into the frame's native video window, never into the
    // panel around it (the OSD forms live there).
    if (VideoParent && VideoParent == BoxVideo->Panel1) VideoParent = BoxVideo->Video;
    std::string error;
    std::unique_ptr<TLibVLC> made =
        TLibVLC::Create(Name, Options ? Options->libvlcdll : std::string(),
                        VLCInstanceArgs(VideoParent != nullptr), kLogLevel, VideoParent, error);
    if (!made) throw TStreamError(error);
    // A new session makes the instances again; the one it replaces goes.
    std::lock_guard<std::recursive_mutex> lock(WindowLock);
    delete Player;
    Player = made.release();
    return true;
  } catch (const std::exception& E) {
    Log(lcVLC, "ERROR: VLC_Init(" + std::string(E.what()) + ")");
    return false;
  }
}

bool TBoxWindow::InitVLC() {
  SetStatus("initializing vlc...", true);
  if (!Box || !Box->VLC || !Options) return false;
  TVLC& vlc = *Box->VLC;
  if (!VLC_Init(vlc.VlcBase, "vlc_base", nullptr)) return false;
  if (Options->record_active) {
    if (!VLC_Init(vlc.VlcRecord, "vlc_record", nullptr)) return false;
  }
  // Later: with record_active off the control bar's start-recording button
  // (BtnRecordOff) is disabled here.
  if (Options->provide_active && !VLC_Init(vlc.VlcProvide, "vlc_provide", nullptr)) return false;
  if (Options->custom_active && !VLC_Init(vlc.VlcCustom, "vlc_custom", nullptr)) return false;
  if (!VLC_Init(vlc.VlcPlay, "vlc_play", BoxVideo->Video)) return false;
  if (::Starting) VLCVersion = vlc.VlcPlay->GetVersion();
  return true;
}

void TBoxWindow::FreeVLCInstances(TKelbo& OfBox) {
  if (!OfBox.VLC) return;
  TVLC& vlc = *OfBox.VLC;
  // The statistics thread reads vlc_play under this lock.
  std::lock_guard<std::recursive_mutex> lock(WindowLock);
  for (TLibVLC** player :
       {&vlc.VlcBase, &vlc.VlcPlay, &vlc.VlcProvide, &vlc.VlcRecord, &vlc.VlcCustom}) {
    delete *player;  // stops and releases its player first
    *player = nullptr;
  }
}

// --- Starting

void TBoxWindow::StartStream(QWidget* VideoParent) {
  try {
    if (!Box) throw TStreamError("no box");
    TOptions& o = Opt();
    if (NoStream(Box->LiveURL)) {
      SwitchBusy = false;
      return;
    }
    if (o.mode == pmLive && Box->isonline) PrepareRemoteVLC();
    PlayBase();
    if (o.mode == pmServer)
      PlayingStatus();
    else
      PlayVideo(VideoParent);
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
      if (TLibVLC* play = Box->VLC->VlcPlay) play->SetVolume(o.volume);
      // Later: the control bar's Volume gauge shows it too.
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

void TBoxWindow::PlayBase() {
  TVLC& vlc = Holder(Box);
  TOptions& o = Opt();
  if (!vlc.VlcBase) throw TStreamError("vlc_base does not exist");
  // A running re-stream stays: only the instances after it start again.
  if (vlc.VlcBase->IsPlaying()) return;
  if (o.mode == pmLive && Box->isonline) {
    std::string url, answer;
    FillIpPort(Box, "http://<ip:port>/?control=play&item=", "", "", url);
    HttpGet(url, answer);
    Delay(kRemoteVlcWaitMs, true);
  }

  const TChannelFacts facts = ChannelFacts(*Box);
  TOptionList list(kOptionSlots);
  if (!vlc.BuildBaseChain(Box->Index, o.ip_pc, o.internal_port, list[0]))
    throw TStreamError("no output chain for vlc_base");
  list[1] = ":sout-all";
  list[3] = ":network-caching=" + IntText(BaseCachingMs(*this, *Box, false));
  // 4: priority (see the file head).
  list[5] = facts.TV ? ":sout-ts-es-id-pid" : ":no-sout-ts-es-id-pid";
  if (facts.TV) list[6] = ":ts-es-id-pid";
  // 7: ":http-reconnect" (see the file head).
  const std::string source = BaseSource(*this, *Box);
  Log(lcVLC, "vlc_base args[]: " + TVLC::JoinOptions(list, 20));
  Log(lcVLC, "Play (vlc_base): " + source);
  if (!vlc.VlcBase->PlayMedia(source, list, nullptr)) throw TStreamError("vlc_base does not play");

  if ((o.mode == pmLive || o.mode == pmServer) && Box->UseUDP) {
    // A UDP box's stream address is its command to start sending to this
    // PC: sent once vlc_base listens.
    Delay(static_cast<uint32_t>(std::max(0, o.delay_after_udp_base_start)), true);
    std::string answer;
    HttpGetQuick(Box->LiveURL, answer);
  }
  WaitCaching(true);
  if (::Starting && FrmSplash) FrmSplash->SetStatus("starting playback...");
}

void TBoxWindow::WaitCaching(bool ShowCountdown) {
  using Clock = std::chrono::steady_clock;
  if (!Box || !Options) return;
  const int64_t wait = BaseCachingMs(*this, *Box, true);
  const auto start = Clock::now();
  SetStatus("caching...(" + IntText(wait) + "ms)", true);
  while (!StopAllThreads && !Closing) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    PumpMessages();
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (ShowCountdown)
      SetStatus("caching...(" + IntText(elapsed > wait ? 0 : wait - elapsed) + "ms)", false);
    if (elapsed > wait) return;
  }
}

void TBoxWindow::PlayVideo(QWidget* VideoParent) {
  try {
    TOptions& o = Opt();
    PlayingStatus();
    Delay(static_cast<uint32_t>(std::max(0, o.delay_after_vlc_base_start)), true);
    TVLC& vlc = Holder(Box);
    if (!vlc.VlcPlay) throw TStreamError("vlc_play does not exist");

    const TChannelFacts facts = ChannelFacts(*Box);
    const std::shared_ptr<TRecPreset> record = o.DefaultRecPreset;
    TOptionList list(kOptionSlots);
    if (facts.TV) {
      // 0 to 9, 14 and 15: the picture, through the player (ApplyPicture).
      if (record) list[10] = ":input-record-path=" + record->path;
      list[12] = ":network-caching=" + IntText(o.cache_http_stream);
      if (const std::string track = AudioTrack(AudioTrackId, facts); !track.empty())
        list[24] = ":audio-track-id=" + track;
    } else {
      // 16: priority (see the file head).
      if (record) list[18] = ":input-record-path=" + record->path;
    }
    // 21 and 22: full screen is the window's; 23: title display, an
    // argument of the instance; 25: ":http-reconnect"; 27: a Windows-only
    // desktop mode.

    std::string source = LocalStream(*Box);
    // Paused live TV shows the time-shift file of the running recording.
    // (The pause itself comes with recording and time-shift.)
    const std::shared_ptr<TRecTimer> timer = o.Recording.CurrentTimer;
    if (vlc.Paused && o.Recording.TimeshiftPlaying && timer) source = timer->RecordFile + ".ts";
    Log(lcVLC, "vlc_play args[]: " + TVLC::JoinOptions(list, 29));
    Log(lcVLC, "Play (vlc_play): " + source);
    QWidget* window = VideoParent == BoxVideo->Panel1 ? BoxVideo->Video : VideoParent;
    if (!vlc.VlcPlay->PlayMedia(source, list, window)) throw TStreamError("vlc_play does not play");
    if (facts.TV) ApplyPicture(*vlc.VlcPlay, *this, *Box);
    Delay(static_cast<uint32_t>(std::max(0, o.delay_after_vlc_play_start)), true);
  } catch (const std::exception& E) {
    Log(lcFunc, "Error: " + std::string(E.what()));
  }
}

void TBoxWindow::PlayProvide(const TCompPreset* Preset) {
  if (!Options || !Options->provide_active) return;
  TOptions& o = *Options;
  TVLC& vlc = Holder(Box);
  if (!vlc.VlcProvide) throw TStreamError("vlc_provide does not exist");
  const TChannelFacts facts = ChannelFacts(*Box);
  const std::string port = IntText(PortPlus(o.streamport_prov, Box->Index, "streamport_prov"));
  TOptionList list(kOptionSlots);
  {
    auto lock = Box->LockModel();
    if (!vlc.BuildProvideChain(*facts.Channel, Preset, o.ip_pc, port, list[0]))
      throw TStreamError("no output chain for vlc_provide");
  }
  FillShareSlots(list, facts, Preset, AudioTrack(AudioTrackId, facts));
  const std::string source = LocalStream(*Box);
  Log(lcVLC, "vlc_provide args[]: " + TVLC::JoinOptions(list, 10));
  Log(lcVLC, "Play (vlc_provide): " + source);
  if (!vlc.VlcProvide->PlayMedia(source, list, nullptr))
    throw TStreamError("vlc_provide does not play");
  // Stream-mode instances that play this PC's stream open it again.
  if (UDPSocket) UDPSocket->SendText("[START];" + o.ip_pc, true);
}

void TBoxWindow::PlayCustom(const TCompPreset* Preset) {
  if (!Options || !Options->custom_active || !Box || !Box->VLC || !Box->VLC->VlcCustom) return;
  TOptions& o = *Options;
  TVLC& vlc = *Box->VLC;
  const TChannelFacts facts = ChannelFacts(*Box);
  const std::shared_ptr<TCompPreset> chosen = o.GetCompPreset(o.custom_comppreset_index);
  TOptionList list(kOptionSlots);
  {
    auto lock = Box->LockModel();
    if (!vlc.BuildCustomChain(*facts.Channel, chosen.get(), o.custom_mrl, list[0]))
      throw TStreamError("no output chain for vlc_custom");
  }
  FillShareSlots(list, facts, Preset, AudioTrack(AudioTrackId, facts));
  const std::vector<std::string> own = CustomOptions(o.custom_options);
  if (own.size() > kMaxCustomOptions)
    throw TStreamError("too many custom options: " + IntText(static_cast<int64_t>(own.size())) +
                       ", at most " + IntText(kMaxCustomOptions));
  std::copy(own.begin(), own.end(), list.begin() + kFirstCustomSlot);
  // Always the local re-stream: what vlc_play shows may be the time-shift
  // file, which is no input for a live output.
  const std::string source = LocalStream(*Box);
  Log(lcVLC, "Play (vlc_custom): " + source);
  Log(lcVLC, "vlc_custom args[]: " + TVLC::JoinOptions(list, 30));
  if (!vlc.VlcCustom->PlayMedia(source, list, nullptr))
    throw TStreamError("vlc_custom does not play");
}

void TBoxWindow::WaitPlaying(unsigned Ms) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (;;) {
    if (Box && Box->VLC && Box->VLC->VlcPlay && Box->VLC->VlcPlay->IsPlaying()) return;
    // Later: the statistics thread's stop flag ends the wait too.
    if (StopAllThreads || Closing) return;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (elapsed > static_cast<int64_t>(Ms)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    PumpMessages();
  }
}

// --- Stopping and the status line

void TBoxWindow::StopStream() {
  if (!Box || Box->NotStarted || !Box->VLC || !Box->VLC->VlcBase || !Options) return;
  TVLC& vlc = *Box->VLC;
  TOptions& o = *Options;
  const TProgramMode mode = Mode();
  {
    // The statistics thread reads vlc_play under this lock: it never reads
    // from a player being released.
    std::lock_guard<std::recursive_mutex> lock(WindowLock);
    const std::shared_ptr<TChannel> channel = Box->CurrentChannel();
    if (FullscreenActive && channel->TV() && FrmBlackScreen) FrmBlackScreen->ShowFor(channel.get());
    Log(lcVLC, "VLC_Stop(vlc_play)");
    if (vlc.VlcPlay) vlc.VlcPlay->StopAndRelease();
    PumpMessages();
  }
  if (o.provide_active) {
    Log(lcVLC, "VLC_Stop(vlc_provide)");
    if (vlc.VlcProvide) vlc.VlcProvide->StopAndRelease();
  }
  if (o.custom_active) {
    Log(lcVLC, "VLC_Stop(vlc_custom)");
    if (vlc.VlcCustom) vlc.VlcCustom->StopAndRelease();
  }
  if (o.provide_active && UDPSocket) UDPSocket->SendText("[STOP];" + o.ip_pc, true);
  if (o.Recording.Recording) {
    // Later: the control bar raises its two record buttons and runs its
    // stop-recording handler, which also finishes the recording's files.
    // Until then the recording instance stops here.
    o.Recording.Recording = false;
    if (vlc.VlcRecord) vlc.VlcRecord->StopAndRelease();
  }
  Log(lcVLC, "VLC_Stop(vlc_base)");
  vlc.VlcBase->StopAndRelease();

  // The remote steps come after the local players, which are stopped
  // whatever these do; their errors are of no interest here.
  if (mode == pmClient) {
    try {
      if (const auto server = CurrentServer()) {
        std::string url, answer;
        BuildControlURL(server->ip + ":" + server->port, "vlc_stop", "", url);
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
      if (Box->isonline) {
        std::string url, answer;
        FillIpPort(Box, "http://<ip:port>/?control=stop", "", "", url);
        HttpGet(url, answer);
        Delay(kRemoteVlcWaitMs, true);
      }
    } catch (...) {
    }
  }
  Delay(static_cast<uint32_t>(std::max(0, o.delay_after_vlc_play_stop)), true);
  SetStatus("stream stopped!", true);
  // Later: the control bar shows the stopped state (ShowStopped).
  HourglassOff();
  if (mode == pmServer) SetStatus("server is running...", true);
}

void TBoxWindow::PlayingStatus() {
  if (!Box) return;
  if (NoStream(Box->LiveURL)) {
    StopStream();
    SetStatus("no stream available!", true);
    HourglassOff();
    SwitchBusy = false;
    if (TimerEPG && !TimerEPG->isActive()) TimerEPG->start();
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
  StartStream(BoxVideo->Panel1);
  // Later: the control bar shows the play state (ShowPlayState).
  PlayingStatus();
}

void TBoxWindow::RestartStream() {
  if (!Options || !Box || Options->Recording.Recording) return;
  const TProgramMode mode = Mode();
  SwitchBusy = true;
  // The control bar's channel list stands for the box's current channel
  // until the bar exists.
  if (Box->HasCurrentChannel()) {
    if (FullscreenActive) {
      if (BoxVideo->OSD && BoxVideo->OSD->Info) BoxVideo->OSD->Info->HideOSD();
    } else {
      HourglassOn();
    }
    SetStatus("restarting stream...", true);
    StopStream();
    if (mode == pmClient) {
      LoadBouquets();
      if (const auto server = CurrentServer()) {
        std::string url, answer;
        BuildControlURL(server->ip + ":" + server->port, "vlc_play", "", url);
        HttpGet(url, answer);
      }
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
  // Later: the control bar shows the play state (ShowPlayState).
  SwitchBusy = false;
  HourglassOff();
}
