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
// Not here yet, each marked where it belongs: the menus (bouquet, sub-channel,
// stream, audio and Control menus, their ticks), the control bar (the channel
// combo, its volume and play state), the info and channel-list OSDs' own
// operations, the options dialog's combos, and recording.
#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BinaryStream.h"
#include "Bouquet.h"
#include "BoxInterface.h"
#include "BoxOSD.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "CompPresetStream.h"
#include "Compression.h"
#include "Delay.h"
#include "FrmBlackScreen.h"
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
#include "WindowHandler.h"
#include "WordTables.h"

namespace {

using TClock = std::chrono::steady_clock;

// A preset or a box record from another instance is a few hundred bytes; a
// body that inflates to more is no such record.
constexpr size_t kMaxRecordBytes = size_t{16} << 20;
// The client's waits for its server: polls of "doswitchchannel" and
// "kelbo_loaded", and the pauses between them.
constexpr int kSwitchChannelPolls = 100, kSwitchChannelPollMs = 100;
constexpr int kBoxLoadedPolls = 10, kBoxLoadedPollMs = 1000;

int Mode() { return Options ? static_cast<int>(Options->mode) : static_cast<int>(pmLive); }
bool LiveOrServer() { return Mode() == pmLive || Mode() == pmServer; }
bool ClientOrStream() { return Mode() == pmClient || Mode() == pmStream; }

bool Digits(std::string_view Text) {
  return !Text.empty() &&
         std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A port as text: 1 to 65535, digits only. 0 for anything else.
int PortOf(std::string_view Text) {
  if (Text.empty() || Text.size() > 5 || !Digits(Text)) return 0;
  int value = 0;
  std::from_chars(Text.data(), Text.data() + Text.size(), value);
  return value >= 1 && value <= 65535 ? value : 0;
}

// A dotted IPv4 address: four decimal parts 0 to 255, nothing else.
bool IsIPv4(std::string_view Text) {
  int parts = 0;
  size_t start = 0;
  for (;;) {
    const size_t dot = Text.find('.', start);
    const std::string_view part =
        Text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (part.empty() || part.size() > 3 || !Digits(part)) return false;
    int value = 0;
    std::from_chars(part.data(), part.data() + part.size(), value);
    if (value > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

// A stream announced by another instance ends up in stream addresses and
// URLs: only an IPv4 address and two ports are taken.
bool ValidStreamItem(const TStreamItem& Item) {
  return IsIPv4(Item.Ip) && PortOf(Item.Port) && PortOf(Item.WebPort);
}

// A number of a preset or of the stream information, as the user or the box
// wrote it: digits with at most one "," or "." (the presets that ship write
// "0,45"). Nothing for anything else.
std::optional<double> ReadNumber(std::string_view Text) {
  std::string t = TrimWhite(Text);
  if (t.empty() || t.size() > 16) return std::nullopt;
  const size_t sep = t.find_first_of(",.");
  if (sep != std::string::npos) {
    t[sep] = '.';
    const std::string_view whole = std::string_view(t).substr(0, sep),
                           fraction = std::string_view(t).substr(sep + 1);
    if ((!whole.empty() && !Digits(whole)) || (!fraction.empty() && !Digits(fraction)) ||
        (whole.empty() && fraction.empty()))
      return std::nullopt;
  } else if (!Digits(t)) {
    return std::nullopt;
  }
  double value = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), value);
  if (res.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A preset field that says "none": 0 in any spelling ("0", "0,00") or empty.
bool IsZero(std::string_view Text) {
  if (TrimWhite(Text).empty()) return true;
  const std::optional<double> value = ReadNumber(Text);
  return value && *value == 0;
}

// Size times Scale, rounded to the nearest integer (halves to the even one),
// as text; nothing when either cannot be read.
std::optional<std::string> Scaled(std::string_view Size, std::string_view Scale) {
  const std::optional<double> size = ReadNumber(Size), scale = ReadNumber(Scale);
  // Beyond 16 times the picture the scale can only be a typing error.
  if (!size || !scale || *size > 100000 || *scale > 16) return std::nullopt;
  return std::to_string(static_cast<long long>(std::nearbyint(*size * *scale)));
}

// Client and stream mode: the picture and bitrate the server's (or the
// providing instance's) compression preset makes of the stream. A preset
// without a video bitrate changes nothing.
void ApplyProvidedPreset(TStreamInfo& Info, const TCompPreset& P, bool IsTV) {
  if (IsZero(P.vbitrate)) return;
  if (!IsZero(P.vwidth)) {
    Info.Resolution = P.vwidth + "x" + P.vheight;
  } else if (!IsZero(P.vscale)) {
    const auto w = Scaled(Info.VideoWidth, P.vscale), h = Scaled(Info.VideoHeight, P.vscale);
    if (w && h) Info.Resolution = *w + "x" + *h;
  }
  Info.Bitrate = IsTV ? P.vcodec + " " + P.vbitrate + "kbit" : P.acodec + " " + P.abitrate + "kbit";
}

// Live and server mode, a box used over the internet: the picture the remote
// VLC's preset makes (its scale, else its own size, else the box's), and in
// live mode its bitrates. Nothing changes when a number cannot be read.
void ApplyOnlinePreset(TStreamInfo& Info, const TCompPreset& P, bool LiveMode) {
  std::string w, h;
  if (!IsZero(P.vscale)) {
    const auto sw = Scaled(Info.VideoWidth, P.vscale), sh = Scaled(Info.VideoHeight, P.vscale);
    if (!sw || !sh) return;
    w = *sw, h = *sh;
  } else if (IsZero(P.vwidth) && IsZero(P.vheight)) {
    w = Info.VideoWidth, h = Info.VideoHeight;
  } else {
    w = P.vwidth, h = P.vheight;
  }
  if (LiveMode) {
    Info.Bitrate = P.vcodec + " " + P.vbitrate + "kbit";
    Info.AudioMode = P.acodec + " " + P.abitrate + "kbit";
  }
  Info.Resolution = w + "x" + h;
}

// The lines of a text as a string list takes them: CR LF, LF or CR end a
// line; a last line break adds no empty line.
std::vector<std::string> Lines(std::string_view Text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < Text.size()) {
    const size_t end = Text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(Text.substr(start));
      break;
    }
    lines.emplace_back(Text.substr(start, end - start));
    start = end + (Text[end] == '\r' && end + 1 < Text.size() && Text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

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

// The control bar's channel combo (CmbChannels) is not here yet: it lists
// the current bouquet's channels, so it has a selection exactly when that
// bouquet has channels.
bool ChannelComboHasSelection(const TKelbo* Box) {
  if (!Box || !Box->HasCurrentBouquet()) return false;
  const auto lock = Box->LockModel();
  return Box->CurrentBouquet()->Channels.Count() > 0;
}

int SubChannelCount(const TKelbo& Box) {
  const auto lock = Box.LockModel();
  int n = 0;
  for (const auto& item : Box.CurrentBouquet()->Channels) n += item.Object->IsSubChannel ? 1 : 0;
  return n;
}

std::string ServerHostPort(const TServerItem& Server) { return Server.ip + ":" + Server.port; }

void SetTick(std::vector<int32_t>& Ticks, int32_t Index, bool On) {
  const auto at = std::find(Ticks.begin(), Ticks.end(), Index);
  if (On && at == Ticks.end()) Ticks.push_back(Index);
  if (!On && at != Ticks.end()) Ticks.erase(at);
}

// Runs Step at the end of the scope, however the scope ends; an error of the
// step itself is logged, never thrown from here.
template <typename F>
class TFinally {
 public:
  explicit TFinally(F Step) : FStep(std::move(Step)) {}
  ~TFinally() {
    try {
      FStep();
    } catch (const std::exception& e) {
      Log(lcFunc, std::string("ERROR: ") + e.what());
    } catch (...) {
      Log(lcFunc, "ERROR: closing steps failed");
    }
  }
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

 private:
  F FStep;
};

// A slot must not throw: whatever escapes a timer's work is logged.
template <typename F>
void Guarded(const char* Name, F&& Work) {
  try {
    Work();
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("ERROR: ") + Name + ", " + e.what());
  } catch (...) {
    Log(lcFunc, std::string("ERROR: ") + Name);
  }
}

}  // namespace

// --- Helpers with a contract of their own

std::vector<std::shared_ptr<TChannel>> TBoxWindow::SubChannelsFromList(const TChannel& Parent,
                                                                       std::string_view List) {
  std::vector<std::shared_ptr<TChannel>> subs;
  const std::vector<std::string> lines = Lines(List);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t blank = line.find(' ');
    auto sub = std::make_shared<TChannel>();
    sub->ChannelIndex = Parent.ChannelIndex + static_cast<int32_t>(i) + 1;
    sub->ChannelID = CutUtf8(blank == std::string::npos ? line : line.substr(0, blank), 255);
    sub->Name = CutUtf8(blank == std::string::npos ? line : line.substr(blank + 1), 255);
    sub->IsSubChannel = true;
    sub->SubChannelIndex = static_cast<int32_t>(i);
    sub->Logo = Parent.Logo;
    sub->IsTV = lumivo_abi::kTrue;
    // The bouquet the sub-channel is inserted into: a zap to it must not
    // tell the EPG grabber another one.
    sub->BouquetIndex = Parent.BouquetIndex;
    subs.push_back(std::move(sub));
  }
  return subs;
}

std::string TBoxWindow::CompPresetText(const TCompPreset& P) {
  return P.vcodec + ";" + P.vbitrate + ";" + P.vscale + ";" + P.vwidth + ";" + P.vheight + ";" +
         P.vfps + ";" + P.acodec + ";" + P.abitrate + ";" + P.achannels + ";" +
         (P.aallchannels ? "true" : "false");
}

void TBoxWindow::CreateZapTimers() {
  if (!TimerEPG) {
    TimerEPG = new QTimer(this);
    TimerEPG->setInterval(2000);
    connect(TimerEPG, &QTimer::timeout, this,
            [this] { Guarded("TimerEPG", [this] { TimerEPGTimer(); }); });
  }
  if (!TimerShowEPGOnSwitch) {
    TimerShowEPGOnSwitch = new QTimer(this);
    TimerShowEPGOnSwitch->setSingleShot(true);
    TimerShowEPGOnSwitch->setInterval(1500);
    connect(TimerShowEPGOnSwitch, &QTimer::timeout, this, [this] {
      Log(lcTimer, "EPGOnSwitchTimer");
      TimerShowEPGOnSwitch->stop();
      // Info OSD (later): SetVolume with the control bar's volume, then under
      // WindowLock ShowInfo(Box, its current channel, Box->VLC->Stats, auto
      // hide, FullscreenActive).
    });
  }
}

// --- Stream information and live address

TStreamInfo TBoxWindow::ReadStreamInfo(const TStreamInfo* Existing,
                                       const std::shared_ptr<TChannel>& Channel) {
  if (Options)
    DelayEx(static_cast<uint32_t>(std::max(0, Options->delay_before_streaminfo)), false, true);
  TStreamInfo fresh;
  fresh.PMTPID = "0";
  fresh.VideoPID = "0";
  if (!Box || !Options || !Channel) return Existing ? *Existing : fresh;
  Box->LiveURL.clear();

  bool tv = false;
  TStreamInfo own;
  {
    const auto lock = Box->LockModel();
    tv = Channel->TV();
    own = Existing ? *Existing : Channel->StreamInfo;
  }

  if (Mode() == pmClient) {
    // The server's stream: its port, its transport and its preset.
    const std::shared_ptr<TServerItem> server = CurrentServer();
    if (!server) {
      Log(lcFunc, "ERROR: ReadStreamInfo: no server chosen");
      return own;
    }
    const std::string hostPort = ServerHostPort(*server);
    std::string url, answer;
    BuildInfoURL(hostPort, "streamport", "", url);
    HttpGet(url, answer);
    // The port goes into the stream address: nothing but a port is taken.
    server->StreamPort = PortOf(answer) ? answer : std::string();
    BuildInfoURL(hostPort, "streammode", "", url);
    HttpGet(url, answer);
    // The "UDP Stream" menu tick follows UseUDP (the menu comes later).
    Box->UseUDP = answer == "1";
    if (const std::shared_ptr<TCompPreset> preset = server->comppreset) {
      own.ListAllAudioTracks = preset->aallchannels;
      ApplyProvidedPreset(own, *preset, tv);
    }
    Box->LiveURL = "http://" + server->ip + ":" + server->StreamPort;
    Log(lcFunc, "AspectRatio: " + own.AspectRatio);
    return own;
  }

  if (Mode() == pmStream) {
    // The providing instance's stream preset.
    std::string url;
    BuildObjectURL(Options->StreamServer, "get_comppreset_provide", "", url);
    if (Box->HttpClient && !url.empty()) {
      Log(lcHTTP, url);
      Box->HttpClient->Get(url);
      std::string plain;
      TCompPreset preset;
      bool read = DecompressStream(Box->HttpClient->AnswerText(), plain, kMaxRecordBytes);
      if (read) {
        TByteReader reader(plain);
        read = ReadCompPreset(reader, preset);
      }
      if (read)
        ApplyProvidedPreset(own, preset, tv);
      else
        Log(lcFunc, "ERROR: ReadStreamInfo: no compression preset from " + Options->StreamServer);
    }
    const std::shared_ptr<TStreamItem> item = Box->CurrentStream;
    if (item && ValidStreamItem(*item)) Box->LiveURL = "http://" + item->Ip + ":" + item->Port;
    Log(lcFunc, "AspectRatio: " + own.AspectRatio);
    return own;
  }

  // Live and server mode: a fresh record from the box.
  TStreamInfo info = fresh;
  try {
    const std::shared_ptr<TBoxInterface> plugin = Box->BoundInterface;
    if (!plugin) {
      Log(lcFunc, "ERROR: ReadStreamInfo: no plug-in bound");
      return info;
    }
    TStreamInfoRec rec{};
    plugin->GetStreamInfo(Box->Index, rec);
    info.AssignRec(rec);
    const std::shared_ptr<TCompPreset> preset =
        Options->GetCompPreset(Box->VLC ? Box->VLC->comppreset_online : 0);
    if (preset) info.ListAllAudioTracks = preset->aallchannels;
    SplitAt(info.Resolution, "x", info.VideoWidth, info.VideoHeight);
    if (preset && !info.VideoWidth.empty() && Box->isonline) {
      try {
        ApplyOnlinePreset(info, *preset, Mode() == pmLive);
      } catch (...) {
        // The remote VLC's picture size is a nicety.
      }
    }

    if (Box->UseUDP) {
      const std::string target = Box->isonline && Box->VLC ? Box->VLC->vlcip : Options->ip_pc;
      const std::string port =
          std::to_string(PortOf(TrimWhite(Options->internal_port)) + Box->Index);
      Box->LiveURL = plugin->GetStreamURL(Box->Index, info.ToRec(), true, true, target, port);
      Log(lcFunc, "LiveURL:" + Box->LiveURL);
    } else {
      Box->LiveURL = plugin->GetStreamURL(Box->Index, info.ToRec(), false, tv, "", "");
      Log(lcFunc, "LiveURL: " + Box->LiveURL);
    }
    Log(lcFunc, "AspectRatio: " + info.AspectRatio);
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("ERROR: ReadStreamInfo, ") + e.what());
  }
  return info;
}

// --- The box's TV or radio mode

bool TBoxWindow::SetKelboMode(std::shared_ptr<TChannel> Channel) {
  if (!Options || Mode() == pmStream || !Box || !Channel) return true;
  bool tv = false;
  {
    const auto lock = Box->LockModel();
    tv = Channel->TV();
  }
  const std::shared_ptr<TBoxInterface> plugin = Box->BoundInterface;
  const int32_t index = Box->Index;
  // The "SPTS" tick of this window's own box (item 7 of its Control submenu).
  const auto setSptsTick = [&](bool On) {
    try {
      SetTick(SptsTicks, index, On);
    } catch (...) {
      Log(lcFunc, "Zugriff auf Menü ungültig! (Idx:)" + std::to_string(index));
    }
  };

  if (tv) {
    Log(lcFunc, "SetKelboMode(TV)");
    BoxVideo->ShowRadioBackground(false);
    PumpMessages();
    if (!LiveOrServer() || !plugin) return true;
    if (TrimSpaces(Box->BoxMode) == "radio") {
      SetStatus("setting tv mode...", true);
      plugin->SetBoxMode(index, "tv");
    }
    if (std::find(SptsTicks.begin(), SptsTicks.end(), index) == SptsTicks.end()) {
      if (!plugin->GetSPTSMode(index)) plugin->SetSPTSMode(index, true);
      setSptsTick(true);
    }
    Box->BoxMode = "tv";
    return true;
  }

  Log(lcFunc, "SetKelboMode(RADIO)");
  if (!Options->VisualizationActive) BoxVideo->ShowRadioBackground(true);
  // Control bar (later): with "Video Only" ticked its PnlControls goes to the
  // back.
  PumpMessages();
  if (!LiveOrServer() || !plugin || TrimSpaces(Box->BoxMode) != "tv") return true;
  plugin->SetSPTSMode(index, false);
  SetStatus("setting radio mode...", true);
  plugin->SetBoxMode(index, "radio");
  DelayEx(100, true, false);
  setSptsTick(false);
  Box->BoxMode = "radio";
  return true;
}

// --- The zap

void TBoxWindow::SwitchChannel(TKelbo* OnBox, std::shared_ptr<TChannel> Channel, bool Force) {
  // The switching time is a span: a steady clock, not the (box) wall clock,
  // which may be set during the zap.
  const TClock::time_point start = TClock::now();
  const TFinally closing([this, OnBox, start] {
    StartEPG();
    SwitchBusy = false;
    HourglassOff();
    if (OnBox && ClientOrStream()) OnBox->CheckEPGData();
    if (FullscreenActive) {
      if (Options && Options->hide_cursor_on_fs) QCursor::setPos(2000, 2000);
      if (TimerShowEPGOnSwitch) TimerShowEPGOnSwitch->start();
    }
    // Otherwise, when the info OSD exists (later): SetVolume with the control
    // bar's volume, then under WindowLock ShowInfo(Box, its current channel,
    // Box->VLC->Stats, auto hide, FullscreenActive).
    Log(lcFunc, "switching time: " + SwitchTimeText(TClock::now() - start));
  });

  if (!OnBox || !Channel || !Options) return;
  if (Options->Recording.Recording) return;
  if (TimerShowEPGOnSwitch && TimerShowEPGOnSwitch->isActive()) return;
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
  if (PlayerPlaying(OnBox) && sameChannel && !Force) return;

  AudioTrackId.clear();
  if (otherBouquet && !isSub) SwitchBouquet(bouquetIndex, Channel);
  OnBox->SetCurrentBouquetIndex(bouquetIndex);
  OnBox->SetCurrentChannelIndex(channelIndex);

  SwitchBusy = true;
  StopStream();
  {
    const auto lock = OnBox->LockModel();
    for (const auto& item : OnBox->CurrentBouquet()->Channels) item.Object->EPGCurrent = false;
  }
  SetStatus("switching channel...", true);
  PumpMessages();
  // Recording (later): FinishRecordingNfo(true).

  if (FullscreenActive) {
    SetTopmost(false);
    hide();
    PumpMessages();
    if (tv && FrmBlackScreen) FrmBlackScreen->ShowFor(Channel.get());
  }
  // Bouquet menu (later): unless Channel is a sub-channel, the item of
  // Channel's position in its bouquet's submenu is the one ticked.
  Log(lcFunc, "SwitchChannel(" + name + "/" + id + ")");
  OnBox->PreviousChannel = OnBox->HasCurrentChannel() ? OnBox->CurrentChannel() : nullptr;

  if (!ChannelComboHasSelection(OnBox)) {
    SwitchBusy = false;
    return;
  }
  if (BoxVideo->OSD && BoxVideo->OSD->Info && BoxVideo->OSD->Info->IsShown())
    BoxVideo->OSD->Info->HideOSD();
  // Control bar (later): a channel without a logo shows the bar's TV or radio
  // picture (ImgTV, ImgRadio).
  if (!FullscreenActive) HourglassOn();
  UpdateTitle();
  // Control bar (later): ShowPlayState(nullptr, nullptr).

  // Radio never goes by UDP. (For TV the "UDP Stream" tick decides; it
  // mirrors UseUDP until the menu exists, so UseUDP stays as it is.)
  if (!tv) OnBox->UseUDP = false;

  if (Mode() == pmClient) {
    // The server zaps; this instance mirrors its result.
    const std::shared_ptr<TServerItem> server = CurrentServer();
    if (!server) {
      SetStatus("no server chosen!", true);
      return;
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
    for (int i = 0; i < kSwitchChannelPolls && !Closing && !StopAllThreads; ++i) {
      HttpGet(url, answer);
      if (answer == "false") break;
      Log(lcFunc, "wait for server switching channel...");
      Delay(kSwitchChannelPollMs);
    }
    Delay(500);
    if (!LoadBouquets() || !OnBox->HasCurrentChannel()) {
      // The server's bouquet names no channel it shows: nothing to play.
      SetStatus("no current channel from the server!", true);
      return;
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

  std::string currentId;
  {
    const auto lock = OnBox->LockModel();
    currentId = OnBox->CurrentChannel()->ChannelID;
  }
  if (TrimSpaces(currentId) != TrimSpaces(id)) {
    if (LiveOrServer() && !::Starting) {
      if (const std::shared_ptr<TBoxInterface> plugin = OnBox->BoundInterface) {
        int32_t subIndex = 0;
        {
          const auto lock = OnBox->LockModel();
          subIndex = Channel->SubChannelIndex;
        }
        // The sub-channel menu lists the bouquet's sub-channels.
        plugin->SetZapChannel(OnBox->Index, id, isSub, Options->use_recm_on_subchannel, subIndex,
                              SubChannelCount(*OnBox));
      }
    }
    Delay(static_cast<uint32_t>(std::max(0, Options->delay_after_zapto)), true);
  }

  OnBox->SetCurrentChannel(Channel);
  if (!isSub) {
    const auto lock = OnBox->LockModel();
    OnBox->CurrentBouquet()->RemoveSubChannels();
  }

  if (LiveOrServer()) {
    const std::shared_ptr<TBoxInterface> plugin = OnBox->BoundInterface;
    if (!isSub && tv && plugin) {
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
  // Sub-channel menu (later): hidden in client and stream mode, shown again
  // in client mode for a sub-channel.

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
    // Sub-channel menu (later): shown.
    if (!LoadBouquets() || !OnBox->HasCurrentChannel()) {
      SetStatus("no current channel from the server!", true);
      return;
    }
    Channel = OnBox->CurrentChannel();
    const auto lock = OnBox->LockModel();
    tv = Channel->TV();
  }
  // Lists (later): the sub-channel menu of the current bouquet, the control
  // bar's channel combo, the options dialog's timer channel combo and the
  // channel-list OSD are filled again; the sub-channel menu ticks Channel;
  // the combo selects Channel's first position in the bouquet.

  if (Mode() != pmStream) {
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
    }
    const auto lock = OnBox->LockModel();
    Channel->StreamInfo = std::move(info);
  }
  // Audio menu (later): BuildAudioMenu.
  StartStream(BoxVideo->Panel1);
  if (Options->fullscreen && TimerOnStart) {
    TimerOnStart->setInterval(200);
    TimerOnStart->start();
  }
  // "UDP Stream" menu (later): ticked as OnBox->UseUDP.

  if (Closing) {
    if (!FullscreenActive) HourglassOff();
    SwitchBusy = false;
    return;
  }

  if (Mode() == pmLive && !tv && Options->autoradiorestart) {
    for (int pass = 0; pass < 3; ++pass) {
      if (PlayerPlaying(OnBox)) continue;
      WaitPlaying(2000);
      if (!PlayerPlaying(OnBox)) RestartStream();
    }
  }
}

void TBoxWindow::ZapTo(std::shared_ptr<TChannel> Channel) {
  if (!Options || Options->Recording.Recording || Mode() == pmStream) return;
  const TFinally cursor([] { HourglassOff(); });
  if (!FullscreenActive) {
    HourglassOn();
    PumpMessages();
  }
  if (ChannelComboHasSelection(Box) && !SwitchBusy) SwitchChannel(Box, std::move(Channel), true);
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
  // Main menu (later): every top-level item disabled until the end.
  PumpMessages();
  // Bouquet menu (later): the item at BouquetIndex ticked.

  Box->SetCurrentBouquet(bouquet);
  Box->SelectedBouquetIndex = BouquetIndex;
  // Lists (later): the sub-channel menu, the channel combo and the
  // channel-list OSD filled from the new bouquet.

  int position = 0;
  int32_t index = 0;
  {
    const auto lock = Box->LockModel();
    std::shared_ptr<TChannel> c = Channel;
    if (!c && Box->HasCurrentChannel()) c = Box->CurrentChannel();
    if (c) position = std::max(0, bouquet->IndexOfChannelId(c->ChannelID));
    // Channel combo (later): selects position (0 when the bouquet lacks C).
    index = bouquet->Data.BouquetIndex;
    bouquet->LastChannelIndex = position;
  }
  Box->SetCurrentBouquetIndex(index);
  // Main menu (later): enabled again. Channel-list OSD (later): its header
  // shows the bouquet's name and channel count.
  if (TimerEPG) TimerEPG->start();
}

// --- Stream mode: another instance's stream

void TBoxWindow::SwitchStream(int /*Index*/, std::shared_ptr<TStreamItem> Item) {
  if (!Item) {
    SetStatus("no stream available", true);
    return;
  }
  if (!Box || !Options) return;
  if (!ValidStreamItem(*Item)) {
    // The item's address and ports come from another instance's datagram.
    Log(lcFunc, "ERROR: SwitchStream: the stream source is no IPv4 address and port");
    SetStatus("invalid stream source!", true);
    return;
  }
  const TFinally done([] {
    SwitchBusy = false;
    HourglassOff();
  });
  if (!FullscreenActive) HourglassOn();
  StopStream();
  SetStatus("switching channel...", true);

  Options->StreamIndex = Item->Index;
  AudioTrackId.clear();
  SwitchBusy = true;
  Options->StreamServer = Item->Ip + ":" + Item->WebPort;
  Options->StreamSource = Item->Ip + ":" + Item->Port;
  Box->CurrentStream = Item;
  if (Box->HttpClient) Box->HttpClient->SetCredentials(Options->server_user, Options->server_pass);

  std::string url, answer;
  BuildInfoURL(Options->StreamServer, "time", "", url);
  HttpGet(url, answer);
  Box->ServerTime = TrimWhite(answer);
  Box->CheckEPGData();
  LoadBouquets();

  const std::shared_ptr<TChannel> channel = Box->CurrentChannel();
  TStreamInfo own;
  {
    const auto lock = Box->LockModel();
    own = channel->StreamInfo;
  }
  TStreamInfo info = ReadStreamInfo(&own, channel);
  {
    const auto lock = Box->LockModel();
    channel->StreamInfo = std::move(info);
  }
  // Streams menu (later): the item at Item->Index ticked. Channel combo
  // (later): filled, selecting the bouquet's LastChannelIndex.
  RebuildStreamsMenu();
  // Audio menu (later): BuildAudioMenu.
  PumpMessages();

  SetKelboMode(channel);
  DelayEx(200, false, false);
  StartStream(BoxVideo->Panel1);
  if (Options->fullscreen && TimerOnStart) {
    TimerOnStart->setInterval(200);
    TimerOnStart->start();
  }
  if (FullscreenActive) {
    if (Options->hide_cursor_on_fs) QCursor::setPos(2000, 2000);
    if (TimerShowEPGOnSwitch) TimerShowEPGOnSwitch->start();
  }
  // Otherwise, unless Starting, the info OSD (later) as after a zap.
  SwitchBusy = false;
  HourglassOff();
  // Control bar (later): ShowPlayState(nullptr, nullptr).
  PlayingStatus();
}

// --- The EPG grabber

void TBoxWindow::StartEPG() {
  if (!Box || !Options || ClientOrStream() || Box->EPGThreadRunning() || Closing) return;
  Box->StartEPGThread();
  if (TimerEPG) {
    // The first tick at once, the next ones every two seconds.
    TimerEPG->setInterval(1);
    TimerEPG->start();
  }
  EPGStopped = false;
  // EPG menu (later): "Stop EPG Data".
}

void TBoxWindow::StopEPG(bool /*Wait*/) {
  if (!Box || !Options || ClientOrStream()) return;
  Box->StopEPGThread();
  EPGStopped = true;
  // EPG menu (later): "Start EPG Data". TimerEPG keeps running.
}

void TBoxWindow::TimerEPGTimer() {
  if (TimerEPG) TimerEPG->setInterval(2000);
  if (::Starting || Closing || SwitchBusy) return;
  UpdateTitle();
  if (Box && Box->HasCurrentChannel()) {
    const std::shared_ptr<TChannel> channel = Box->CurrentChannel();
    bool radio = false;
    {
      const auto lock = Box->LockModel();
      radio = !channel->TV();
    }
    if (radio) {
      PumpMessages();
      // A radio programme is short: the grabber fetches it again.
      const auto lock = Box->LockModel();
      channel->EPGCurrent = false;
      // Channel combo (later): repainted.
    }
  }
  if (Box && Mode() == pmClient) Box->CheckEPGData();
}

// --- Another box

bool TBoxWindow::SwitchBox(int Index) {
  bool switched = false;
  try {
    if (!Options || Index < 0 || Index >= Options->Boxes.Count()) {
      Log(lcFunc, "SwitchBox(" + std::to_string(Index) + "): no such box");
      return false;
    }
    if (Options->Recording.Recording) return false;
    if (WindowHandler && Box && WindowHandler->IsBoxShownElsewhere(this, *Box)) return false;

    const int32_t oldIndex = Box ? Box->Index : -1;
    const TFinally closing([this, oldIndex] {
      // The picture stays in full screen: the new box's player takes over
      // the old one's full-screen state. The old one leaves full screen
      // (restoring the bounds saved when it was entered) and the new one
      // enters it, so leaving later restores those same bounds.
      const std::shared_ptr<TKelbo> old = Options->Boxes.GetKelboObject(oldIndex);
      TLibVLC* oldPlay = old && old->VLC ? old->VLC->VlcPlay : nullptr;
      TLibVLC* newPlay = Box && Box->VLC ? Box->VLC->VlcPlay : nullptr;
      if (FullscreenActive && newPlay && oldPlay && oldPlay != newPlay && oldPlay->FullScreen() &&
          !newPlay->FullScreen()) {
        oldPlay->ToggleFullScreen(BoxVideo, BoxVideo->Background);
        newPlay->ToggleFullScreen(BoxVideo, BoxVideo->Background);
      }
      // Control menu (later): only the submenu of the new box ticked.
      ::Starting = false;
      // Options dialog (later): its timer box combo selects kelbo_index.
      if (!FullscreenActive && FrmBlackScreen) FrmBlackScreen->HideAfter(0);
      HourglassOff();
    });

    if (FullscreenActive) {
      if (BoxVideo->OSD && BoxVideo->OSD->Info) BoxVideo->OSD->Info->HideOSD();
      if (FrmBlackScreen && Box) FrmBlackScreen->ShowFor(Box->CurrentChannel().get());
      PumpMessages();
    } else {
      HourglassOn();
      PumpMessages();
    }
    Options->last_bouquet = 0;

    // A click bracket around the stop: a drag under way ends with it.
    const QPointF origin(0, 0), global = mapToGlobal(QPointF(0, 0));
    QCoreApplication::postEvent(
        this, new QMouseEvent(QEvent::MouseButtonPress, origin, global, Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier));
    Delay(20);
    DelayEx(200, false, false);
    StopEPG(false);
    // Statistics thread (later): StopVLCThread.
    StopStream();
    QCoreApplication::postEvent(
        this, new QMouseEvent(QEvent::MouseButtonRelease, origin, global, Qt::LeftButton,
                              Qt::NoButton, Qt::NoModifier));
    if (Box && Box->TelnetLoggedIn) Box->TelnetLogout();
    // Box OSD viewer (later): its picture cleared.
    if (BoxVideo->OSD) BoxVideo->OSD->HideAll();

    Options->kelbo_index = Index;
    SetWindowBox(Options->Boxes.GetKelboObject(Index).get());
    switched = true;
    if (UDPSocket) {
      UDPSocket->BoxInUse = false;
      if (LiveOrServer()) {
        UDPSocket->SendText("[CHECK];" + Options->ip_pc + ";" + Box->ip, true);
        DelayEx(500, false, true);
      }
      if (UDPSocket->BoxInUse) {
        SetStatus(Box->name + " is already used by another Lumivo!", true);
        UDPSocket->BoxInUse = false;
        return true;
      }
    }

    if (Mode() == pmClient) {
      const std::shared_ptr<TServerItem> server = CurrentServer();
      if (!server) {
        SetStatus("no server chosen!", true);
        return true;
      }
      const std::string hostPort = ServerHostPort(*server);
      SetStatus("switching kelbo...", true);
      std::string url, answer;
      // The deferred switch's tag is Index whenever the box's "Connect to"
      // item started it, the only way here.
      BuildControlURL(hostPort, "switch_kelbo", std::to_string(Index), url);
      HttpGet(url, answer);
      Delay(3000);
      BuildInfoURL(hostPort, "kelbo_loaded", "", url);
      for (int i = 0; i < kBoxLoadedPolls && !Closing && !StopAllThreads; ++i) {
        HttpGet(url, answer);
        if (answer == "true") break;
        Log(lcFunc, "wait for server switching kelbo...");
        Delay(kBoxLoadedPollMs);
      }
      BuildObjectURL(hostPort, "kelbo", std::to_string(Index), url);
      if (TIEHTTP* http = Box->HttpClient.get()) {
        http->SetCredentials(server->user, server->pass);
        Log(lcHTTP, url);
        http->Get(url);
        Log(lcHTTP, "Size: " + std::to_string(http->AnswerSize()) + " Bytes");
        std::string plain;
        bool read = DecompressStream(http->AnswerText(), plain, kMaxRecordBytes);
        if (read) {
          TByteReader reader(plain);
          read = Box->ReadFromStream(reader);
        }
        if (!read) Log(lcFunc, "ERROR: SwitchBox: the server's box record is broken");
      }
    }

    const std::string bar(42, '#');
    Log(lcFunc, bar);
    Log(lcFunc, "Change Kelbo2 To: " + Box->name);
    Log(lcFunc, bar);
    if (TimerEPG) TimerEPG->stop();

    bool started = false;
    try {
      started = InitKelbo(false);
    } catch (const std::exception& e) {
      Log(lcFunc, std::string("ERROR: InitKelbo, ") + e.what());
    } catch (...) {
      Log(lcFunc, "ERROR: InitKelbo");
    }
    if (!started) {
      // Audio menu (later): emptied.
      HourglassOff();
      return true;
    }
    SwitchBusy = false;
    ::Starting = false;
    if (WindowHandler) WindowHandler->SetActiveBox(*Box);
    return true;
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("ERROR: SwitchBox, ") + e.what());
  } catch (...) {
    Log(lcFunc, "ERROR: SwitchBox");
  }
  return switched;
}
