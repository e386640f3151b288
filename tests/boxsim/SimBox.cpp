/*
 * Holds one simulated box's state and answers its web /control functions and telnet shell lines.
 * Answer looks the function name up in a static table of member handlers; each parses its query,
 * changes FState or returns text, with FLock held by Answer for the whole call. Screenshots made
 * by the shell land in FFiles and are served back by Answer and File. UDP streaming runs through
 * the hooks given to SetHooks; StepOptionMenu keeps a small key-driven menu state for picking
 * sub-channels.
 */
#include "SimBox.h"

#include <charconv>
#include <chrono>

#include "BoxFiles.h"
#include "Screenshot.h"
#include "TsLoop.h"

namespace {

// Both use status 200, so a refused command differs from an accepted one only by its body.
const TAnswer kOk{200, "ok", "text/plain"};
const TAnswer kError{200, "error", "text/plain"};

TAnswer Text(std::string Body) { return {200, std::move(Body), "text/plain"}; }

// Keys every firmware knows; the menu and home keys depend on the release.
const std::string_view kKeys[] = {
    "KEY_0",          "KEY_1",         "KEY_2",           "KEY_3",      "KEY_4",
    "KEY_5",          "KEY_6",         "KEY_7",           "KEY_8",      "KEY_9",
    "KEY_UP",         "KEY_DOWN",      "KEY_LEFT",        "KEY_RIGHT",  "KEY_OK",
    "KEY_RED",        "KEY_GREEN",     "KEY_YELLOW",      "KEY_BLUE",   "KEY_HELP",
    "KEY_INFO",       "KEY_EPG",       "KEY_POWER",       "KEY_MUTE",   "KEY_VOLUMEUP",
    "KEY_VOLUMEDOWN", "KEY_CHANNELUP", "KEY_CHANNELDOWN", "KEY_TV",     "KEY_RADIO",
    "KEY_TEXT",       "KEY_AUDIO",     "KEY_FAVORITES",   "KEY_PAGEUP", "KEY_PAGEDOWN",
};
// KnownKey accepts exactly one of these two pairs, chosen by FVariants.NewKeyNames.
const std::string_view kNewKeys[] = {"KEY_EXIT", "KEY_MENU"};
const std::string_view kOldKeys[] = {"KEY_HOME", "KEY_SETUP"};

// Splits on spaces, skipping runs of them: "  api  udp_stream stop" gives api, udp_stream, stop.
// The views point into Text, which must outlive them.
std::vector<std::string_view> Words(std::string_view Text) {
  std::vector<std::string_view> out;
  while (!Text.empty()) {
    size_t start = Text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    Text.remove_prefix(start);
    size_t end = Text.find(' ');
    out.push_back(Text.substr(0, end));
    Text = end == std::string_view::npos ? std::string_view() : Text.substr(end);
  }
  return out;
}

// The value of Name in a query "a=1&b=2"; false when absent.
bool QueryValue(std::string_view Query, std::string_view Name, std::string_view& Value) {
  // Keys are compared whole, so Name "x" does not match "xml=true"; the first match wins, and a
  // pair without '=' yields an empty value.
  while (!Query.empty()) {
    size_t amp = Query.find('&');
    std::string_view pair = Query.substr(0, amp);
    size_t eq = pair.find('=');
    if (pair.substr(0, eq) == Name) {
      Value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
      return true;
    }
    Query = amp == std::string_view::npos ? std::string_view() : Query.substr(amp + 1);
  }
  return false;
}

// substr clips to Text's length, so a Text shorter than Prefix simply compares unequal.
bool StartsWith(std::string_view Text, std::string_view Prefix) {
  return Text.substr(0, Prefix.size()) == Prefix;
}

// 24 characters hold any int64, sign included.
std::string Dec(int64_t Value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, res.ptr);
}

}  // namespace

// The shown channel id starts as that of the first channel; with no channels it keeps its default.
TSimBox::TSimBox(TFirmware Firmware, TBoxVariants Variants, TBoxData Data,
                         int64_t ClockOffset, std::string TelnetPassword)
    : FFirmware(Firmware), FVariants(Variants), FData(std::move(Data)), FClockOffset(ClockOffset) {
  FState.TelnetPassword = std::move(TelnetPassword);
  if (!FData.Channels.empty())
    FState.CurrentChannelId = ChannelIdText(FData.Channels[0], FFirmware);
}

void TSimBox::SetHooks(THooks Hooks) {
  std::lock_guard<std::mutex> lock(FLock);
  FHooks = std::move(Hooks);
}

// Wall-clock seconds shifted by FClockOffset, so the box's time can differ from the host's.
int64_t TSimBox::Now() const {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() + FClockOffset;
}

// Handlers never lock FLock themselves; Answer holds it, and since std::mutex is not recursive a
// handler taking it again would deadlock.
TAnswer TSimBox::Answer(std::string_view Path, std::string_view Query) {
  using THandler = TAnswer (TSimBox::*)(std::string_view);
  struct TRow {
    std::string_view Name;
    THandler Handler;
  };
  static const TRow kRows[] = {
      {"gettime", &TSimBox::GetTime},
      {"info", &TSimBox::Info},
      {"setmode", &TSimBox::SetMode},
      {"getmode", &TSimBox::GetMode},
      {"system", &TSimBox::System},
      {"message", &TSimBox::Message},
      {"rc", &TSimBox::Rc},
      {"rcem", &TSimBox::Rcem},
      {"exec", &TSimBox::Exec},
      {"zapto", &TSimBox::Zapto},
      {"shutdown", &TSimBox::Shutdown},
      {"standby", &TSimBox::Standby},
      {"reboot", &TSimBox::Reboot},
      {"getbouquetsxml", &TSimBox::BouquetsFile},
      {"getservicesxml", &TSimBox::ServicesFile},
      {"epg", &TSimBox::Epg},
  };
  std::lock_guard<std::mutex> lock(FLock);
  // Stays when the path is neither a known /control function nor a stored file.
  TAnswer answer{404, "404 : Not Found", "text/plain"};
  constexpr std::string_view kControl = "/control/";
  if (StartsWith(Path, kControl)) {
    const std::string_view name = Path.substr(kControl.size());
    // The loop does not break; names are unique, so at most one handler runs.
    for (const TRow& row : kRows)
      if (row.Name == name) answer = (this->*row.Handler)(Query);
  } else if (auto it = FFiles.find(std::string(Path)); it != FFiles.end()) {
    const bool png =
        it->first.size() > 4 && it->first.compare(it->first.size() - 4, 4, ".png") == 0;
    // Files return before the charset step below, so image bytes are never text-converted.
    return {200, it->second, png ? "image/png" : "image/bmp"};
  }
  // Also applies to the 404 and to the text/xml answers.
  if (FVariants.Latin1Texts) {
    answer.Body = Latin1Text(answer.Body);
    answer.ContentType += "; charset=ISO-8859-1";
  } else {
    answer.ContentType += "; charset=UTF-8";
  }
  return answer;
}

TAnswer TSimBox::GetTime(std::string_view Query) {
  const int64_t now = Now();
  // "rawtime" gives epoch seconds, an empty query the text from ClockText; anything else is an
  // error.
  if (Query == "rawtime") return Text(Dec(now) + "\n");
  if (Query.empty()) return Text(ClockText(now) + "\n");
  return kError;
}

TAnswer TSimBox::Info(std::string_view Query) {
  if (Query == "settings") {
    // Neutrino HD does not know this question.
    if (FFirmware == TFirmware::NeutrinoHD) return kError;
    return Text("Boxtype Kelbo\nvideooutput RGB\nvideoformat 16:9\n");
  }
  if (Query == "streaminfo") return Text(StreamInfoText(FFirmware));
  if (Query.empty())
    return Text(FFirmware == TFirmware::NeutrinoHD ? "Neutrino HD\n" : "Neutrino\n");
  return kError;
}

TAnswer TSimBox::SetMode(std::string_view Query) {
  // "status" reports the record switch, not the tv/radio mode that GetMode returns, and has no
  // trailing newline.
  if (Query == "status") return Text(FState.RecordMode ? "on" : "off");
  if (Query == "tv" || Query == "radio") {
    FState.Mode = std::string(Query);
    return kOk;
  }
  if (Query == "record=start" || Query == "record=stop") {
    FState.RecordMode = Query == "record=start";
    return kOk;
  }
  return kError;
}

TAnswer TSimBox::GetMode(std::string_view Query) {
  if (!Query.empty()) return kError;
  // Ends in "\r\n", unlike the other text answers.
  return Text(FState.Mode + "\r\n");
}

TAnswer TSimBox::System(std::string_view Query) {
  if (Query == "getAViAExtPlayBack") return Text(FState.Spts ? "1\n" : "0\n");
  if (Query == "setAViAExtPlayBack=spts" || Query == "setAViAExtPlayBack=pes") {
    FState.Spts = Query == "setAViAExtPlayBack=spts";
    return kOk;
  }
  return kError;
}

TAnswer TSimBox::Message(std::string_view Query) {
  for (std::string_view kind : {"nmsg=", "popup="})
    if (StartsWith(Query, kind)) {
      // Stores the text after the prefix as the query carries it.
      FState.Messages.emplace_back(Query.substr(kind.size()));
      return kOk;
    }
  return kError;
}

TAnswer TSimBox::Rc(std::string_view Query) {
  if (Query == "lock" || Query == "unlock") {
    FState.RcLocked = Query == "lock";
    return kOk;
  }
  return kError;
}

TAnswer TSimBox::Rcem(std::string_view Query) {
  // Every key is recorded, also unknown ones, which additionally close the option menu.
  FState.Keys.emplace_back(Query);
  if (!KnownKey(Query)) {
    FMenu = -1;
    return kError;
  }
  StepOptionMenu(Query);
  return kOk;
}

bool TSimBox::KnownKey(std::string_view Key) const {
  for (std::string_view k : kKeys)
    if (k == Key) return true;
  for (std::string_view k : FVariants.NewKeyNames ? kNewKeys : kOldKeys)
    if (k == Key) return true;
  return false;
}

// FMenu is -1 when closed, 0 after KEY_HELP, 1 with the option list open after KEY_YELLOW. Options
// are the sub-channels of the current channel's parent, so the list is the same from any of its
// sub-channels. Opening from 0 puts the cursor at count, one past the last option; KEY_UP walks
// back and wraps from 0 to count. With 3 options: open gives 3, KEY_UP 2, KEY_OK zaps to
// options[2]; KEY_OK at 3 zaps nothing. Any unlisted key closes the menu.
void TSimBox::StepOptionMenu(std::string_view Key) {
  int32_t base = FState.CurrentChannel;
  if (FData.Channels[static_cast<size_t>(base)].Parent >= 0)
    base = FData.Channels[static_cast<size_t>(base)].Parent;
  const std::vector<int32_t> options = SubChannels(FData, base);
  const auto count = static_cast<int32_t>(options.size());
  if (Key == "KEY_HELP") {
    FMenu = 0;
  } else if (Key == "KEY_YELLOW" && FMenu >= 0) {
    if (FMenu == 0) FMenuCursor = count;
    FMenu = 1;
  } else if (FMenu == 1 && Key.size() == 5 && Key[4] >= '0' && Key[4] <= '9') {
    const int32_t index = Key[4] - '0';
    if (index < count) ZapTo(options[static_cast<size_t>(index)]);
    FMenu = -1;
  } else if (FMenu == 1 && Key == "KEY_UP") {
    FMenuCursor = FMenuCursor > 0 ? FMenuCursor - 1 : count;
  } else if (FMenu == 1 && Key == "KEY_OK") {
    if (FMenuCursor < count) ZapTo(options[static_cast<size_t>(FMenuCursor)]);
    FMenu = -1;
  } else {
    FMenu = -1;
  }
}

TAnswer TSimBox::Exec(std::string_view Query) {
  // This variant answers as if the function did not exist.
  if (FVariants.NoUdpStream) return {404, "404 : Not Found", "text/plain"};
  const std::vector<std::string_view> w = Words(Query);
  if (w.size() < 3 || w[0] != "api" || w[1] != "udp_stream") return kError;
  if (w[2] == "stop" && w.size() == 3) {
    StopUdp();
    return kOk;
  }
  // Expects "api udp_stream start <host> <port> <pid>...".
  if (w[2] != "start" || w.size() < 6) return kError;
  int32_t port = 0;
  auto res = std::from_chars(w[4].data(), w[4].data() + w[4].size(), port);
  // The port must be numeric to its last character, so "31339x" is refused.
  if (res.ec != std::errc() || res.ptr != w[4].data() + w[4].size()) return kError;
  std::string list;
  // Pid words are joined with commas for ParsePidList: pids 100 and 101 give "100,101,".
  for (size_t i = 5; i < w.size(); ++i) list += std::string(w[i]) + ",";
  std::set<uint16_t> pids = ParsePidList(list);
  if (pids.empty() || !FHooks.UdpStart || !FHooks.UdpStart(std::string(w[3]), port, pids))
    return kError;
  // FState changes only after the UdpStart hook accepted the request.
  FState.UdpStreaming = true;
  FState.UdpTarget = std::string(w[3]) + ":" + Dec(port);
  FState.UdpPids.assign(pids.begin(), pids.end());
  return kOk;
}

void TSimBox::StopUdp() {
  // UdpTarget and UdpPids keep their last values; only the flag drops.
  if (FHooks.UdpStop) FHooks.UdpStop();
  FState.UdpStreaming = false;
}

TAnswer TSimBox::Zapto(std::string_view Query) {
  const TSimChannel& current = FData.Channels[static_cast<size_t>(FState.CurrentChannel)];
  if (Query.empty()) return Text(FState.CurrentChannelId + "\n");
  if (Query == "getallpids") {
    // Remembers which channel a stream was asked for, for ShowsStreamedTransponder.
    FStreamedChannel = FState.CurrentChannel;
    return Text(PidLines(current, FVariants));
  }
  if (Query == "getallsubchannels") {
    int32_t base = current.Parent >= 0 ? current.Parent : FState.CurrentChannel;
    return Text(SubChannelLines(FData, base, FFirmware));
  }
  // Recorded before the lookup, so unknown ids appear too.
  FState.Zaps.emplace_back(Query);
  const int32_t channel = FindChannel(FData, FFirmware, Query);
  if (channel < 0) return kError;
  ZapTo(channel);
  return kOk;
}

void TSimBox::ZapTo(int32_t Channel) {
  const TSimChannel& ch = FData.Channels[static_cast<size_t>(Channel)];
  FState.CurrentChannel = Channel;
  FState.CurrentChannelId = ChannelIdText(ch, FFirmware);
  // The mode follows the channel's type.
  FState.Mode = ch.IsRadio() ? "radio" : "tv";
}

TAnswer TSimBox::Shutdown(std::string_view Query) {
  if (!Query.empty()) return kError;
  ++FState.Shutdowns;
  return kOk;
}

TAnswer TSimBox::Standby(std::string_view Query) {
  if (Query.empty()) return Text(FState.Standby ? "on\n" : "off\n");
  if (Query == "on" || Query == "off") {
    FState.Standby = Query == "on";
    return kOk;
  }
  return kError;
}

TAnswer TSimBox::Reboot(std::string_view Query) {
  if (!Query.empty()) return kError;
  ++FState.Reboots;
  GoDown();
  return kOk;
}

void TSimBox::GoDown() {
  // With no positive down time a reboot leaves the web side up and the SPTS setting as it was;
  // otherwise SPTS is reset and Down reports true until FDownUntil.
  if (FRebootDownMs <= 0) return;
  FDownUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(FRebootDownMs);
  FState.Spts = false;
}

void TSimBox::SetRebootDownMs(int32_t Ms) {
  std::lock_guard<std::mutex> lock(FLock);
  FRebootDownMs = Ms;
}

bool TSimBox::Down() const {
  std::lock_guard<std::mutex> lock(FLock);
  return std::chrono::steady_clock::now() < FDownUntil;
}

TAnswer TSimBox::BouquetsFile(std::string_view) {
  return {200, BouquetsXml(FData, FFirmware, FVariants), "text/xml"};
}

TAnswer TSimBox::ServicesFile(std::string_view) {
  return {200, ServicesXml(FData, FFirmware, FVariants), "text/xml"};
}

TAnswer TSimBox::Epg(std::string_view Query) {
  // "ext" lists current events at Now(); the XML form needs xml=true and a channelid, resolved
  // through FindChannel.
  if (Query == "ext") return Text(EpgCurrentLines(FData, FFirmware, Now()));
  std::string_view xml, id;
  if (QueryValue(Query, "xml", xml) && xml == "true" && QueryValue(Query, "channelid", id))
    return {200, EpgXml(FData, FindChannel(FData, FFirmware, id), FFirmware, FVariants),
            "text/xml"};
  return kError;
}

// Returns the text to print; Close turns true for exit, logout and reboot, telling the caller to
// end the session.
std::string TSimBox::Shell(std::string_view Line, bool& Close) {
  std::lock_guard<std::mutex> lock(FLock);
  Close = false;
  const std::vector<std::string_view> w = Words(Line);
  if (w.empty()) return {};
  if (w[0] == "exit" || w[0] == "logout") {
    Close = true;
    return {};
  }
  if (w[0] == "reboot") {
    ++FState.Reboots;
    GoDown();
    Close = true;
    return "The system is going down NOW!\r\n";
  }
  if (w[0] == "/bin/kelboshot" || w[0] == "kelboshot") {
    std::string path = "/tmp/screenshot.bmp";
    // "-o <path>" picks the file, the last one winning; the default is a BMP path.
    for (size_t i = 1; i + 1 < w.size(); ++i)
      if (w[i] == "-o") path = std::string(w[i + 1]);
    const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    // The picture number is the shot count so far, so consecutive shots differ.
    FFiles[path] = png ? MakePngShot(FState.Screenshots) : MakeBmpShot(FState.Screenshots);
    ++FState.Screenshots;
    return {};
  }
  // Only udpstreamts has an effect; nhttpd is accepted silently.
  if (w[0] == "killall" && w.size() == 2) {
    if (w[1] == "udpstreamts") {
      StopUdp();
      return {};
    }
    if (w[1] == "nhttpd") return {};
    return "killall: " + std::string(w[1]) + ": no process killed\r\n";
  }
  if (w[0] == "nhttpd") return {};
  if (w[0] == "echo") {
    std::string out;
    // Words are rejoined with single spaces, so runs of spaces collapse.
    for (size_t i = 1; i < w.size(); ++i) out += (i > 1 ? " " : "") + std::string(w[i]);
    return out + "\r\n";
  }
  return "-sh: " + std::string(w[0]) + ": not found\r\n";
}

bool TSimBox::TelnetPasswordMatches(std::string_view Password) const {
  std::lock_guard<std::mutex> lock(FLock);
  return Password == FState.TelnetPassword;
}

void TSimBox::SetTelnetPassword(std::string Password) {
  std::lock_guard<std::mutex> lock(FLock);
  FState.TelnetPassword = std::move(Password);
}

void TSimBox::RecordTelnetLogin() {
  std::lock_guard<std::mutex> lock(FLock);
  ++FState.TelnetLogins;
}

void TSimBox::RecordTelnetCommand(std::string Line) {
  std::lock_guard<std::mutex> lock(FLock);
  FState.TelnetCommands.push_back(std::move(Line));
}

TBoxState TSimBox::State() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FState;
}

// Clears the records and counters only; modes, UDP state, screenshot count and password stay.
void TSimBox::ClearRecords() {
  std::lock_guard<std::mutex> lock(FLock);
  FState.Zaps.clear();
  FState.Messages.clear();
  FState.Keys.clear();
  FState.TelnetCommands.clear();
  FState.TelnetLogins = 0;
  FState.Shutdowns = 0;
  FState.Reboots = 0;
}

bool TSimBox::File(const std::string& Path, std::string& Bytes) const {
  std::lock_guard<std::mutex> lock(FLock);
  auto it = FFiles.find(Path);
  if (it == FFiles.end()) return false;
  Bytes = it->second;
  return true;
}

void TSimBox::SetRecordMode(bool On) {
  std::lock_guard<std::mutex> lock(FLock);
  FState.RecordMode = On;
}

bool TSimBox::SameTransponder(int32_t A, int32_t B) const {
  const TSimChannel& a = FData.Channels[static_cast<size_t>(A)];
  const TSimChannel& b = FData.Channels[static_cast<size_t>(B)];
  // Channels share a transponder when all four fields match.
  return a.TransportStreamId == b.TransportStreamId && a.OriginalNetworkId == b.OriginalNetworkId &&
         a.FrequencyMHz == b.FrequencyMHz && a.SatellitePosition == b.SatellitePosition;
}

bool TSimBox::ShowsStreamedTransponder() const {
  std::lock_guard<std::mutex> lock(FLock);
  // True until getallpids has fixed a streamed channel.
  if (FStreamedChannel < 0) return true;
  return SameTransponder(FState.CurrentChannel, FStreamedChannel);
}

int32_t TSimBox::ShownChannel() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FState.CurrentChannel;
}

bool TSimBox::ShowsTransponderOf(int32_t Channel) const {
  std::lock_guard<std::mutex> lock(FLock);
  // A position outside the list counts as shown.
  if (Channel < 0 || static_cast<size_t>(Channel) >= FData.Channels.size()) return true;
  return SameTransponder(FState.CurrentChannel, Channel);
}

bool TSimBox::SetCurrentChannel(int32_t Channel) {
  std::lock_guard<std::mutex> lock(FLock);
  if (Channel < 0 || static_cast<size_t>(Channel) >= FData.Channels.size()) return false;
  ZapTo(Channel);
  return true;
}

bool TSimBox::Restart(int32_t Channel) {
  std::lock_guard<std::mutex> lock(FLock);
  // An out-of-range position returns before anything changes; otherwise UDP streaming stops and
  // the box shows Channel.
  if (Channel < 0 || static_cast<size_t>(Channel) >= FData.Channels.size()) return false;
  StopUdp();
  ZapTo(Channel);
  return true;
}
