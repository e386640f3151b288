#pragma once
// Helpers that more than one part of the box window's stream engine
// (stream/), session start (session/) and zapping
// (zap/) needs; only those files include this. GUI thread only,
// as the operations that use them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "Compression.h"
#include "Delay.h"
#include "FrmOptions.h"
#include "FrmSplash.h"
#include "GlobalFlags.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "Log.h"
#include "Numbers.h"
#include "OptionDefaults.h"
#include "Options.h"
#include "SettingsItems.h"
#include "TextHelpers.h"
#include "VLC.h"
#include "WordTables.h"

namespace boxwindow_parts {

// --- All three

// The program mode; live mode without settings.
inline int Mode() { return Options ? static_cast<int>(Options->mode) : static_cast<int>(pmLive); }
// The modes that drive a box of their own.
inline bool DrivesBox(int M) { return M == pmLive || M == pmServer; }
inline bool LiveOrServer() { return DrivesBox(Mode()); }
inline bool ClientOrStream() { return Mode() == pmClient || Mode() == pmStream; }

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

// "ip:port" of a server instance.
inline std::string ServerHostPort(const TServerItem& Server) {
  return Server.ip + ":" + Server.port;
}

// The status when the box gave no stream data for the channel (down,
// refusing, or zapped nowhere): nothing plays.
inline constexpr const char* kZapFailedText = "zap failed: no answer from box!";

// --- Stream engine

// The remote VLC's play and stop commands take their time.
inline constexpr uint32_t kRemoteVlcWaitMs = 1000;

// An error inside a start; the operation's handler logs it.
class TStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline TOptions& Opt() {
  if (!Options) throw TStreamError("no settings");
  return *Options;
}

inline TVLC& Holder(TKelbo* Box) {
  if (!Box || !Box->VLC) throw TStreamError("no box");
  return *Box->VLC;
}

// A caching time of the options dialog in milliseconds; the field's
// default when it holds no number.
inline int64_t CacheMs(const std::string& Text, int64_t Default) {
  int64_t ms = 0;
  return ParseWhole(Text, ms, 0, 999999999, kTypedCount) ? ms : Default;
}
inline int64_t CacheOnline() { return CacheMs(Opt().cacheonline, kDefaultCacheOnline); }
inline int64_t CacheLiveHttp() { return CacheMs(Opt().cachelivehttp, kDefaultCacheLiveHttp); }
inline int64_t CacheLiveUdp() { return CacheMs(Opt().cacheliveudp, kDefaultCacheLiveUdp); }

// A port setting plus the box index.
inline int64_t PortPlus(const std::string& Setting, int32_t Index, std::string_view Key) {
  int64_t port = 0;
  if (!ParseWhole(Setting, port, 0, 999999999, kTypedCount) || port + Index < 1 ||
      port + Index > 65535)
    throw TStreamError(std::string(Key) + " \"" + Setting + "\" + " + IntText(Index) +
                       " is no port");
  return port + Index;
}

// What a start reads of the current channel, copied under the model lock.
struct TChannelFacts {
  std::shared_ptr<TChannel> Channel;  // never null
  bool TV = false;
  std::string FirstAudioPid;
  std::string Resolution, Bitrate, AudioMode;
};

inline TChannelFacts ChannelFacts(const TKelbo& Box) {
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

// --- Session start

// The box records: the server may have to read its box first.
inline constexpr int kServerObjectMs = 30000;

inline void SplashText(const std::string& Text) {
  if (FrmSplash) FrmSplash->SetStatus(Text);
}
inline void SplashWhileStarting(const std::string& Text) {
  if (::Starting) SplashText(Text);
}
inline void HideSplash() {
  if (FrmSplash) FrmSplash->hide();
}
// The options dialog's "Boxes" page: shown in the modes that drive a box of
// their own, hidden in the others. Nothing before the dialog exists.
inline void ShowBoxesPage(bool Visible) {
  if (FrmOptions) FrmOptions->SetPageVisible(FrmOptions->TabBoxes, Visible);
}

// One GET of a serialised record (an /object answer): the body is inflated
// (with the compression's size cap) into Plain. False, logged, when the
// request fails or the body is no complete zlib stream.
inline bool FetchRecord(TIEHTTP& Http, const std::string& URL, std::string& Plain) {
  Log(lcHTTP, URL);
  if (!Http.Get(URL)) return false;
  Log(lcHTTP, "Size: " + std::to_string(Http.AnswerSize()) + " Bytes");
  const std::string_view body(reinterpret_cast<const char*>(Http.AnswerData()), Http.AnswerSize());
  if (!DecompressStream(body, Plain)) {
    Log(lcHTTP, "ERROR: not a compressed record (" + URL + ")");
    return false;
  }
  return true;
}

// --- Zapping

// A preset or a box record from another instance is a few hundred bytes; a
// body that inflates to more is no such record.
inline constexpr size_t kMaxRecordBytes = size_t{16} << 20;

// A dotted IPv4 address: four decimal parts 0 to 255, nothing else.
inline bool IsIPv4(std::string_view Text) {
  int parts = 0;
  size_t start = 0;
  for (;;) {
    const size_t dot = Text.find('.', start);
    const std::string_view part =
        Text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    int64_t value = 0;
    if (!ParseWhole(part, value, 0, 255, {TBlanks::None, false, 3})) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

// A stream announced by another instance ends up in stream addresses and
// URLs: only an IPv4 address and two ports are taken.
inline bool ValidStreamItem(const TStreamItem& Item) {
  int32_t port = 0, webPort = 0;
  return IsIPv4(Item.Ip) && ParsePort(Item.Port, port) && ParsePort(Item.WebPort, webPort);
}

// A client's wait for its server: URL is asked at most Polls times, while
// the program runs, until the answer is Until; Waiting is logged before
// each pause of PauseMs.
inline void PollServer(TBoxWindow& Window, const std::string& URL, const std::string& Until,
                       const std::string& Waiting, int Polls, int PauseMs) {
  std::string answer;
  for (int i = 0; i < Polls && !Closing && !StopAllThreads; ++i) {
    Window.HttpGet(URL, answer);
    if (answer == Until) break;
    Log(lcFunc, Waiting);
    Delay(static_cast<uint32_t>(PauseMs));
  }
}

// The lines of a text as a string list takes them: CR LF, LF or CR end a
// line; a last line break adds no empty line.
inline std::vector<std::string> Lines(std::string_view Text) {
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

// Whether the box, asked once through its plug-in, shows another channel
// than Id: its own remote control may have zapped it, or it came back from
// a restart on another channel. A box that does not answer (an empty id)
// counts as showing Id. Logs what it found (ZapChannel.cpp).
bool BoxShowsAnotherChannel(const TKelbo& Box, const std::string& Id);

}  // namespace boxwindow_parts

