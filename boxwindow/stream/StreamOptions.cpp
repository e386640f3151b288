// The stream engine's option lists: vlc_base, which pulls the box's stream
// from its source and re-streams it on this PC, with the caching wait after
// its start; vlc_play, which shows that re-stream in the video frame; and
// vlc_provide and vlc_custom, which hand it on to other PCs and to the
// user's own output chain. What libvlc 3.0 takes of the per-media options,
// and why some slots stay empty, is said at the head of StreamInstances.cpp.
// GUI thread only; every wait pumps messages.

#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "BoxWindowParts.h"
#include "CodecTables.h"
#include "Delay.h"
#include "FrmSplash.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "Options.h"
#include "PortListening.h"
#include "SettingsItems.h"
#include "TextHelpers.h"
#include "UDP.h"
#include "VLC.h"
#include "WordTables.h"

using namespace boxwindow_parts;

namespace {

// Every start of an instance hands libvlc this many option slots.
constexpr size_t kOptionSlots = 30;
using TOptionList = std::vector<std::string>;
// The user's own options of vlc_custom take the slots from 6 on.
constexpr size_t kFirstCustomSlot = 6;
constexpr size_t kMaxCustomOptions = kOptionSlots - kFirstCustomSlot;

// The local re-stream of vlc_base, which the other instances read.
std::string LocalStream(const TKelbo& Box) {
  return "http://" + Opt().ip_pc + ":" +
         IntText(PortPlus(Opt().internal_port, Box.Index, "internal_port"));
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
  if (!ParseWhole(Text.substr(colon + 1), port, 1, 65535, kTypedCount)) return false;
  std::string_view host = Text.substr(0, colon);
  for (int i = 0; i < 4; ++i) {
    const size_t dot = host.find('.');
    if ((i < 3) == (dot == std::string_view::npos)) return false;
    const std::string_view octet = host.substr(0, dot);
    int64_t value = 0;
    if (!ParseWhole(octet, value, 0, 255, {TBlanks::None, false, 3})) return false;
    host = i < 3 ? host.substr(dot + 1) : std::string_view();
  }
  return true;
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
      if (!ParseWhole(server->StreamPort, port, 1, 65535, kTypedCount))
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
  // 4: ":http-reconnect" (see StreamInstances.cpp).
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
  // Neutral values leave the adjust filter out of the picture's chain.
  Play.SetAdjust(o.color * 18, o.contrast * 0.1, o.brightness * 0.1, o.saturation * 0.1,
                 o.gamma * 0.5);
}

}  // namespace

// --- vlc_base and its caching wait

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
  if (!vlc.BuildBaseChain(Box->Index, o.ip_pc, o.internal_port, facts.TV, list[0]))
    throw TStreamError("no output chain for vlc_base");
  list[1] = ":sout-all";
  list[3] = ":network-caching=" + IntText(BaseCachingMs(*this, *Box, false));
  // 4: priority (see StreamInstances.cpp).
  list[5] = facts.TV ? ":sout-ts-es-id-pid" : ":no-sout-ts-es-id-pid";
  if (facts.TV) list[6] = ":ts-es-id-pid";
  // 7: ":http-reconnect" (see StreamInstances.cpp).
  const std::string source = BaseSource(*this, *Box);
  Log(lcVLC, "vlc_base args[]: " + TVLC::JoinOptions(list, 20));
  Log(lcVLC, "Play (vlc_base): " + source);
  if (!vlc.VlcBase->PlayMedia(source, list, nullptr)) throw TStreamError("vlc_base does not play");

  if ((o.mode == pmLive || o.mode == pmServer) && Box->UseUDP) {
    // A UDP box's stream address is its command to start sending to this
    // PC: sent once vlc_base listens.
    Delay(static_cast<uint32_t>(std::max(0, o.delay_after_udp_base_start)), true);
    const uint64_t stops = FWatch.Epoch();
    std::string answer;
    HttpGetQuick(Box->LiveURL, answer);
    // A stop inside the request's wait has ended this start; a box that
    // refused has stopped it (UdpStart.cpp).
    if (FWatch.Epoch() != stops || !UdpStartAccepted()) return;
  }
  WaitCaching(true);
  if (::Starting && FrmSplash) FrmSplash->SetStatus("starting playback...");
}

void TBoxWindow::WaitCaching(bool ShowCountdown) {
  using Clock = std::chrono::steady_clock;
  if (!Box || !Options) return;
  const int64_t wait = BaseCachingMs(*this, *Box, true);
  const auto start = Clock::now();
  // A stop that runs inside the wait (the user's stop or restart, a zap)
  // ends it: the countdown would write over the status the stop, or the
  // start that followed it, has set.
  const uint64_t stops = FWatch.Epoch();
  SetStatus("caching...(" + IntText(wait) + "ms)", true);
  while (!StopAllThreads && !Closing) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    PumpMessages();
    if (FWatch.Epoch() != stops) return;
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (ShowCountdown)
      SetStatus("caching...(" + IntText(elapsed > wait ? 0 : wait - elapsed) + "ms)", false);
    if (elapsed > wait) return;
  }
}

// --- The picture and the providing instances

void TBoxWindow::WaitReStream() {
  using Clock = std::chrono::steady_clock;
  if (!Box || !Options) return;
  const TOptions& o = *Options;
  const int64_t port = PortPlus(o.internal_port, Box->Index, "internal_port");
  const auto end = Clock::now() + kReStreamWait;
  while (!StopAllThreads && !Closing && Clock::now() < end) {
    if (PortListening(o.ip_pc, static_cast<int32_t>(port), 50)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    PumpMessages();
  }
}

void TBoxWindow::PlayVideo(QWidget* VideoParent) {
  try {
    TOptions& o = Opt();
    const uint64_t stops = FWatch.Epoch();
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
      // 16: priority (see StreamInstances.cpp).
      if (record) list[18] = ":input-record-path=" + record->path;
    }
    // 21 and 22: full screen is the window's; 23: title display, an
    // argument of the instance; 25: ":http-reconnect"; 27: a Windows-only
    // desktop mode.

    std::string source = LocalStream(*Box);
    // Paused live TV shows the time-shift file of the running recording.
    // (The pause itself comes with recording and time-shift.)
    const std::shared_ptr<TRecTimer> timer = o.Recording.CurrentTimer;
    const bool timeshift = vlc.Paused && o.Recording.TimeshiftPlaying && timer;
    if (timeshift)
      source = timer->RecordFile + ".ts";
    else
      WaitReStream();
    // The stream was stopped during the waits: no picture of it.
    if (FWatch.Epoch() != stops) return;
    // 13: the re-stream's programme, from what vlc_base found, so that
    // vlc_play takes the key frame its first bytes start with. (After the
    // check above: a player being stopped would hold the question up.)
    if (facts.TV && !timeshift && vlc.VlcBase)
      if (const auto video = vlc.VlcBase->OnlyVideoTrack())
        list[13] = TVLC::ReStreamProgram(video->Id, video->Codec);
    Log(lcVLC, "vlc_play args[]: " + TVLC::JoinOptions(list, 29));
    Log(lcVLC, "Play (vlc_play): " + source);
    QWidget* window = VideoParent == BoxVideo->Panel1 ? BoxVideo->Video : VideoParent;
    if (!vlc.VlcPlay->PlayMedia(source, list, window)) throw TStreamError("vlc_play does not play");
    // Each play makes a new libvlc player, which starts at libvlc's own
    // volume and unmuted: it takes the window's sound state, which the
    // control bar shows.
    vlc.VlcPlay->SetVolume(FVolumeBar);
    vlc.VlcPlay->SetMute(FMuted);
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

