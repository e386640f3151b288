// The exported operations shared by both plug-ins. Every operation answers
// false, an empty text or 0 when the plug-in is not set up or anything goes
// wrong: nothing may leave an exported function by exception. Each works with
// the calling thread's objects (PluginHost.h).
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "Dialect.h"
#include "Numbers.h"
#include "PluginHttp.h"
#include "PluginHost.h"
#include "RegEx.h"
#include "TextHelpers.h"

using namespace lumivo_abi;

namespace {

// A null short string reads as an empty text.
std::string Text(const ShortString* S) { return S ? ShortStringText(*S) : std::string(); }

// One request whose whole answer must be Expected.
bool Ask(TPluginHttp& Http, int32_t Box, std::string_view Path, std::string_view Expected) {
  // The whole answer is compared exactly, so an answer that only contains Expected counts as
  // false.
  return Http.Get(Box, Path) == Expected;
}

bool AskWith(TPluginHttp& Http, int32_t Box, std::string_view Path, std::string_view Data,
             std::string_view Expected) {
  // Data replaces "<data>" in Path before the request goes out.
  return Http.GetReplaced(Box, Path, "<data>", Data) == Expected;
}

void SetText(ShortString* Result, std::string_view Value) {
  // A null result buffer is ignored. The text is cut to 255 bytes on a character boundary.
  if (Result) SetShortString(*Result, Value);
}

void Pause(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

// Newer boxes renamed two keys; a box that refuses one name gets the other.
std::string_view OtherKeyName(std::string_view Key) {
  if (Key == "KEY_HOME") return "KEY_EXIT";
  if (Key == "KEY_EXIT") return "KEY_HOME";
  if (Key == "KEY_SETUP") return "KEY_MENU";
  if (Key == "KEY_MENU") return "KEY_SETUP";
  return {};
}

// Each request is followed by a 100 ms pause. The renamed key is tried only when the first answer
// is not "ok" and the key has a counterpart, so a refused KEY_HOME is sent again as KEY_EXIT. Any
// other refused key is false at once.
bool SendKey(TPluginHttp& Http, int32_t Box, std::string_view Key) {
  const std::string& answer = Http.GetReplaced(Box, "/control/rcem?<data>", "<data>", Key);
  bool ok = answer == "ok";
  Pause(100);
  if (!ok && !OtherKeyName(Key).empty()) {
    ok = Http.GetReplaced(Box, "/control/rcem?<data>", "<data>", OtherKeyName(Key)) == "ok";
    Pause(100);
  }
  return ok;
}

// A transport stream PID has 13 bits.
constexpr int64_t kMaxPid = 0x1FFF;

// The decimal PID as "0x" and at least four upper-case hexadecimal digits;
// false, and Out untouched, for a text that is no PID.
bool Pid(const std::string& Decimal, std::string& Out) {
  int64_t value = 0;
  // The PID must be a whole number from 0 to 0x1FFF. For example, "200" becomes WriteHex "00c8",
  // then upper case, giving "0x00C8".
  if (!ParseWhole(Decimal, value, 0, kMaxPid)) return false;
  std::string hex = WriteHex(static_cast<uint64_t>(value), 4);
  for (auto& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Out = "0x" + hex;
  return true;
}

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// The box's whole answer to Path as a short-string result.
static void AnswerInto(ShortString* Result, int32_t Box, const char* Path) {
  // The result is emptied first, so a plug-in that is not set up, or a request that throws, leaves
  // an empty text.
  SetText(Result, "");
  TPluginObjects* const own = Objects();
  if (!own) return;
  try {
    SetText(Result, own->Http->Get(Box, Path));
  } catch (...) {
  }
}

// Opens an operation's body: `own` is the calling thread's objects, `http`
// its HTTP client.
#define GUARD(fallback)                                \
  TPluginObjects* const own = Objects();               \
  if (!own) return fallback;                           \
  [[maybe_unused]] TPluginHttp& http = *own->Http;     \
  try {
// GUARD opens a try block and END_GUARD closes it. Each operation must pair them with the same
// fallback, and an empty fallback suits a void operation.
#define END_GUARD(fallback) \
  }                         \
  catch (...) {             \
    return fallback;        \
  }

// The callbacks are stored as given, without null checks. The result is whatever PreparePluginHost
// reports.
LUMIVO_API uint8_t Init(TGetBoxDataFn GetBoxData, TWriteLogFn WriteLog, TAddBouquetFn AddBouquet,
                        TAddChannelFn AddChannel, TAddProgramFn AddProgram,
                        TTelnetSendFn TelnetSend, TFreeTextFn FreeText) {
  TPluginHost& h = Host();
  h.GetBoxData = GetBoxData;
  h.WriteLog = WriteLog;
  h.AddBouquet = AddBouquet;
  h.AddChannel = AddChannel;
  h.AddProgram = AddProgram;
  h.TelnetSend = TelnetSend;
  h.FreeText = FreeText;
  return ToBool(PreparePluginHost());
}

LUMIVO_API uint8_t InitHttp(THttpGetTextFn HttpGetText, THttpGetBinaryFn HttpGetBinary,
                            THttpGetEPGTextFn HttpGetEPGText) {
  // Each calling thread makes its HTTP client from these (Objects()).
  TPluginHost& h = Host();
  // GetBoxData and FreeText must already be set, so Init has to run before InitHttp. On false, the
  // earlier HTTP callbacks stay as they were.
  if (!h.GetBoxData || !h.FreeText || !HttpGetText || !HttpGetBinary || !HttpGetEPGText)
    return kFalse;
  h.HttpGetText = HttpGetText;
  h.HttpGetBinary = HttpGetBinary;
  h.HttpGetEPGText = HttpGetEPGText;
  return kTrue;
}

LUMIVO_API uint8_t InitRegEx(TRegExCreateFn Create, TRegExSetExpressionFn SetExpression,
                             TRegExMatchFn Match, TRegExExecFn Exec, TRegExExecNextFn ExecNext) {
  // Each calling thread makes its three expressions from these (Objects()).
  TPluginHost& h = Host();
  // This needs FreeText from Init. On false, nothing is stored.
  if (!h.FreeText || !Create || !SetExpression || !Match || !Exec || !ExecNext) return kFalse;
  h.RegExCreate = Create;
  h.RegExSetExpression = SetExpression;
  h.RegExMatch = Match;
  h.RegExExec = Exec;
  h.RegExExecNext = ExecNext;
  return kTrue;
}

LUMIVO_API uint8_t Close() {
  // It reports true whatever ResetPluginHost does.
  ResetPluginHost();
  return kTrue;
}

// The box time must be a number and the settings answer this firmware's.
LUMIVO_API uint8_t Check(int32_t Box) {
  GUARD(kFalse)
  if (Host().WriteLog)
    Host().WriteLog(nullptr, (std::string(Dialect().FileName()) + ": Checking...").c_str(), 0);
  // The time must be a whole number in the full int64 range. Only then is the second request, for
  // the settings, sent.
  std::string time = CutUtf8(http.Get(Box, "/control/gettime?rawtime"), 255);
  int64_t seconds = 0;
  if (!ParseWhole(time, seconds, INT64_MIN, INT64_MAX)) return kFalse;
  std::string settings = CutUtf8(http.Get(Box, "/control/info?settings"), 255);
  return ToBool(Dialect().IsOwnSettingsAnswer(settings));
  END_GUARD(kFalse)
}

LUMIVO_API void GetBoxName(ShortString* Result) { SetText(Result, Dialect().BoxName()); }
LUMIVO_API void GetDLLAuthor(ShortString* Result) { SetText(Result, "Lumivo developers"); }
LUMIVO_API void GetDLLVersion(ShortString* Result) { SetText(Result, "v2.0"); }

// The result is the box's raw time answer as text, unchecked and cut to 255 bytes.
LUMIVO_API void GetTime(ShortString* Result, int32_t Box) { AnswerInto(Result, Box, "/control/gettime?rawtime"); }

LUMIVO_API uint8_t GetRecordMode(int32_t Box) {
  // True only for an answer that is exactly "on".
  GUARD(kFalse) return ToBool(Ask(http, Box, "/control/setmode?status", "on")); END_GUARD(kFalse)
}

LUMIVO_API uint8_t GetSPTSMode(int32_t Box) {
  // True only for an answer that is exactly "1".
  GUARD(kFalse) return ToBool(Ask(http, Box, "/control/system?getAViAExtPlayBack", "1")); END_GUARD(kFalse)
}

LUMIVO_API uint8_t SetSPTSMode(int32_t Box, uint32_t Spts) {
  // Only the low byte of Spts counts: non-zero asks for spts, zero asks for pes.
  GUARD(kFalse)
  return ToBool(Ask(http, Box, BoolParam(Spts) ? "/control/system?setAViAExtPlayBack=spts"
                                         : "/control/system?setAViAExtPlayBack=pes",
                    "ok"));
  END_GUARD(kFalse)
}

LUMIVO_API uint8_t SetMessageOnTv(int32_t Box, const ShortString* Message) {
  // The message text is put into the path as it stands.
  GUARD(kFalse) return ToBool(AskWith(http, Box, "/control/message?nmsg=<data>", Text(Message), "ok")); END_GUARD(kFalse)
}

LUMIVO_API uint8_t SetRCLock(int32_t Box) {
  GUARD(kFalse) return ToBool(Ask(http, Box, "/control/rc?lock", "ok")); END_GUARD(kFalse)
}

LUMIVO_API uint8_t SetRCUnlock(int32_t Box) {
  GUARD(kFalse) return ToBool(Ask(http, Box, "/control/rc?unlock", "ok")); END_GUARD(kFalse)
}

LUMIVO_API void GetBoxMode(ShortString* Result, int32_t Box) { AnswerInto(Result, Box, "/control/getmode"); }

LUMIVO_API uint8_t SetBoxMode(int32_t Box, const ShortString* Mode) {
  GUARD(kFalse) return ToBool(AskWith(http, Box, "/control/setmode?<data>", Text(Mode), "ok")); END_GUARD(kFalse)
}

LUMIVO_API uint8_t SetRCEMKey(int32_t Box, const ShortString* Key) {
  GUARD(kFalse) return ToBool(SendKey(http, Box, Text(Key))); END_GUARD(kFalse)
}

LUMIVO_API uint8_t SetUDPStreamStop(int32_t Box) {
  // The answer is ignored. The result is true even when the plug-in is not set up or the request
  // throws.
  GUARD(kTrue) http.Get(Box, "/control/exec?api udp_stream stop"); return kTrue; END_GUARD(kTrue)
}

LUMIVO_API void GetCurrentChannelID(ShortString* Result, int32_t Box) { AnswerInto(Result, Box, "/control/zapto"); }

LUMIVO_API uint8_t SetShutdown(int32_t Box) {
  GUARD(kFalse) return ToBool(Ask(http, Box, "/control/shutdown", "ok")); END_GUARD(kFalse)
}
LUMIVO_API uint8_t SetStandby(int32_t Box) {
  GUARD(kFalse) return ToBool(Ask(http, Box, "/control/standby?on", "ok")); END_GUARD(kFalse)
}
LUMIVO_API uint8_t SetWakeUp(int32_t Box) {
  GUARD(kFalse) return ToBool(Ask(http, Box, "/control/standby?off", "ok")); END_GUARD(kFalse)
}
LUMIVO_API uint8_t SetReboot(int32_t Box) {
  GUARD(kFalse) return ToBool(Ask(http, Box, "/control/reboot", "ok")); END_GUARD(kFalse)
}

// The record is zeroed before GUARD, so a failure leaves every text empty and AudioPIDCount at 0.
LUMIVO_API void GetStreamInfo(TStreamInfoRec* Result, int32_t Box) {
  if (!Result) return;
  std::memset(Result, 0, sizeof *Result);
  TStreamInfoRec& info = *Result;
  GUARD()
  TRegEx& re = *own->RegEx[0];
  // The first matching line gives the video PID. Up to 20 more lines are sorted by their
  // lower-cased kind: pmt sets PMTPID, with a later one replacing an earlier one, and any unlisted
  // kind counts as audio. For example, "00200 MPEG" and "00201 AC3" give "0x00C8,0x00C9", the
  // names "MPEG,AC3" in their original case, and a count of 2.
  std::string pids = http.Get(Box, "/control/zapto?getallpids");
  // A line whose number is no PID is left out: the stream address never
  // names one.
  re.SetExpression("(\\d{5})\\s(.*)", false);
  std::string audioPids, audioNames, pid;
  if (re.Exec(pids) > 1 && !re.Match(0).empty()) {
    if (Pid(re.Match(1), pid)) SetShortString(info.VideoPID, pid);
    for (int line = 1; line < 21 && re.ExecNext(); ++line) {
      if (!Pid(re.Match(1), pid)) continue;
      std::string kind = Lower(re.Match(2));
      if (kind == "pmt") {
        SetShortString(info.PMTPID, pid);
      } else if (kind == "vtxt" || kind == "pcr") {
        // Teletext and the clock reference are no audio tracks.
      } else {
        audioPids += pid + ",";
        audioNames += re.Match(2) + ",";
        ++info.AudioPIDCount;
      }
    }
  }
  // This drops the comma that follows the last entry of each list.
  if (!audioPids.empty()) audioPids.pop_back();
  if (!audioNames.empty()) audioNames.pop_back();
  SetShortString(info.AudioPIDs, audioPids);
  SetShortString(info.AudioNames, audioNames);

  // The extra CR lets the last line match ".*[\r]" too. Up to six lines are taken, each as the
  // whole match, and lines the answer lacks stay empty.
  std::string text = http.Get(Box, "/control/info?streaminfo") + "\r";
  std::string line[6];
  re.SetExpression(".*[\\r]", false);
  // An expression with no groups returns 1 whether or not it matched, so the empty-match test is
  // what decides.
  if (re.Exec(text) >= 1 && !re.Match(0).empty()) {
    line[0] = re.Match(0);
    for (int i = 1; i < 6 && re.ExecNext(); ++i) line[i] = re.Match(0);
  }
  // The dialect fills the remaining texts from these six lines. The PID fields set above are left
  // to it.
  Dialect().FillStreamInfo(info, line);
  END_GUARD()
}

LUMIVO_API void GetStreamURL(ShortString* Result, int32_t Box, const TStreamInfoRec* Info,
                             uint32_t UseUDP, uint32_t IsTV, const ShortString* TargetAddress,
                             const ShortString* TargetPort) {
  // The result is emptied first. Host and port come from the program's connection data, and the
  // port is used only in the UDP form.
  SetText(Result, "");
  if (!Info || !Host().GetBoxData) return;
  try {
    TBoxDataRec box{};
    Host().GetBoxData(nullptr, Box, &box);
    const std::string host = ShortStringText(box.Host), port = ShortStringText(box.Port);
    const std::string pmt = ShortStringText(Info->PMTPID), video = ShortStringText(Info->VideoPID),
                      audio = ShortStringText(Info->AudioPIDs);
    std::string url;
    if (BoolParam(UseUDP)) {
      // The command is cut to 255 bytes before the audio PIDs are added, with their commas turned
      // into spaces. It is then cut again, so the fixed part and the target always come first.
      url = CutUtf8("http://" + host + ":" + port + "/control/exec?api udp_stream start " +
                        Text(TargetAddress) + " " + Text(TargetPort) + " 0 " + pmt + " " + video + " ",
                    255);
      url = CutUtf8(url + ReplaceAll(audio, ",", " "), 255);
    } else if (BoolParam(IsTV) || !Dialect().HasRadioStream()) {
      url = "http://" + host + ":31339/0," + pmt + "," + video + "," + audio;
    } else {
      url = "http://" + host + ":31338/" + audio;
    }
    SetText(Result, url);
  } catch (...) {
  }
}

LUMIVO_API uint8_t SetZapChannel(int32_t Box, const ShortString* ChannelID, uint32_t IsSubChannel,
                                 uint32_t UseKeys, int32_t SubChannelIndex, int32_t SubChannelCount) {
  // Unless both IsSubChannel and UseKeys are set, this is a plain zap by id, which is true on
  // "ok".
  GUARD(kFalse)
  if (!(BoolParam(IsSubChannel) && BoolParam(UseKeys)))
    return ToBool(AskWith(http, Box, "/control/zapto?<data>", Text(ChannelID), "ok"));
  // A sub-channel is chosen by keys on the box; no answer tells the outcome.
  if (SubChannelIndex >= 0 && SubChannelIndex < 10) {
    // An index from 0 to 9 is chosen with HELP, YELLOW, a 500 ms pause and then that digit key.
    SendKey(http, Box, "KEY_HELP");
    SendKey(http, Box, "KEY_YELLOW");
    Pause(500);
    SendKey(http, Box, "KEY_" + std::to_string(SubChannelIndex));
  } else {
    SendKey(http, Box, "KEY_HELP");
    for (int i = 0; i < 3; ++i) SendKey(http, Box, "KEY_YELLOW");
    // The number of UP presses is SubChannelCount minus SubChannelIndex, capped at 1000. For
    // example, count 12 and index 10 give two presses. A negative index also takes this branch.
    for (int32_t i = 0; i < SubChannelCount - SubChannelIndex && i < 1000; ++i) SendKey(http, Box, "KEY_UP");
    SendKey(http, Box, "KEY_OK");
  }
  // After the key sequence, the result is always false.
  return kFalse;
  END_GUARD(kFalse)
}

LUMIVO_API const char* GetSubChannels(int32_t Box, const ShortString*) {
  // ChannelID is not used. The pointer stays valid only until this thread's next first-connection
  // request, and a failure returns a string literal.
  GUARD("") return http.Get(Box, "/control/zapto?getallsubchannels").c_str(); END_GUARD("")
}

LUMIVO_API intptr_t GetOSDShot(int32_t Box) {
  GUARD(0)
  ShortString command;
  // The screenshot command goes over telnet with a 3000 ms time-out, but only when TelnetSend is
  // set. Then the file is fetched whether or not the command ran.
  SetShortString(command, Dialect().ShotCommand());
  if (Host().TelnetSend) Host().TelnetSend(nullptr, Box, &command, 3000);
  return http.GetBinary(Box, Dialect().ShotPath());
  END_GUARD(0)
}

LUMIVO_API const char* GetEPGCurrentChannels(int32_t Box) {
  // This uses the EPG connection, so it does not disturb the first-connection answer that
  // GetSubChannels may have returned.
  GUARD("") return http.GetEPG(Box, "/control/epg?ext").c_str(); END_GUARD("")
}
