#include "VLC.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Channel.h"
#include "CodecTables.h"
#include "Log.h"
#include "Numbers.h"
#include "SettingsItems.h"
#include "TextHelpers.h"

namespace {

// ASCII only: the <cctype> tests follow the locale that Qt set.
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiHex(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A preset's count (kTypedCount); empty counts as 0, libvlc's "keep the
// source's value".
bool ParseCount(std::string_view Text, int64_t& Value) {
  if (TrimWhite(Text).empty()) {
    Value = 0;
    return true;
  }
  return ParseWhole(Text, Value, 0, 999999999, kTypedCount);
}

// A preset's decimal number ("0,45", "25", "29.97"), digits on both sides of
// a separator; Normal gets the "." form. Empty counts as "0".
bool ParsePresetDecimal(std::string_view Text, std::string& Normal, double& Value) {
  return ParseDecimal(TrimWhite(Text).empty() ? std::string_view("0") : Text, Value,
                      TDecimalSides::Both, &Normal);
}

// The source's picture width as the box reported it; 0 when unknown.
int64_t KnownVideoWidth(std::string_view Text) {
  int64_t width = 0;
  return ParseWhole(Text, width, 0, 99999, {TBlanks::White, false, 5}) ? width : 0;
}

// Logs the refused field; false for the builder to return.
bool LogPresetError(const TCompPreset& Preset, std::string_view Key, std::string_view Value) {
  Log(lcVLC, "ERROR: compression preset \"" + Preset.name + "\": " + std::string(Key) + " \"" +
                 std::string(Value) + "\" is not a number");
  return false;
}

// A codec name the table does not know gives no identifier; the chain is
// built all the same (libvlc then keeps that kind of stream as it is).
std::string_view CheckedCodec(const TCompPreset& Preset, std::string_view Key,
                              std::string_view Name, std::string_view Id) {
  if (Id.empty() && !Name.empty())
    Log(lcVLC, "ERROR: compression preset \"" + Preset.name + "\": unknown " + std::string(Key) +
                   " \"" + std::string(Name) + "\"");
  return Id;
}

// A host name, an IPv4 address or a bracketed IPv6 address: nothing that
// libvlc's option parser would read as the end of a value.
bool IsHostText(std::string_view Host) {
  if (Host.empty() || Host.size() > 255) return false;
  if (Host.front() == '[') {
    if (Host.size() < 3 || Host.back() != ']') return false;
    for (char c : Host.substr(1, Host.size() - 2))
      if (!IsAsciiHex(c) && c != ':' && c != '.') return false;
    return true;
  }
  for (char c : Host)
    if (!IsAsciiAlnum(c) && c != '.' && c != '-' && c != '_') return false;
  return true;
}

// A port setting (up to five digits, blanks around) plus Offset: 1 to 65535.
bool PortPlusOffset(std::string_view Text, int64_t Offset, int64_t& Port) {
  int64_t value = 0;
  if (!ParseWhole(Text, value, 0, 99999, {TBlanks::White, false, 5})) return false;
  value += Offset;
  if (value < 1 || value > 65535) return false;
  Port = value;
  return true;
}

// Inside a double-quoted value libvlc's option parser takes a backslash as
// the escape of the next quote or backslash.
std::string QuoteForChain(std::string_view Text) {
  std::string out = "\"";
  for (char c : Text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

const TChannelProgram& RecordProgram(const TChannel& Channel, const TRecTimer* Timer) {
  // A timer made without an EPG event has an empty event id; it must not
  // pick a programme that has none either.
  if (Timer && !Timer->event_id.empty())
    for (const auto& p : Channel.Programs)
      if (p && p->EventID == Timer->event_id) return *p;
  return Channel.CurrentProgram;
}

// The texts of one placeholder; each is cut first so that a huge EPG text
// costs no more than a short one.
std::string Field(std::string_view Text) { return CutUtf8(Text, 255); }

}  // namespace

bool TVLC::BuildTranscode(const TChannel& Channel, const TCompPreset* Preset, std::string& Part) {
  if (!Preset) {
    Part.clear();
    return true;
  }
  const TCompPreset& p = *Preset;
  const bool tv = Channel.TV();
  if ((tv && p.vcodec.empty()) || (!tv && p.acodec.empty())) {
    Part.clear();
    return true;
  }

  int64_t ab = 0, channels = 0;
  if (!ParseCount(p.abitrate, ab)) return LogPresetError(p, "abitrate", p.abitrate);
  if (!ParseCount(p.achannels, channels)) return LogPresetError(p, "achannels", p.achannels);
  const std::string_view acodec = CheckedCodec(p, "audio codec", p.acodec, AudioCodecId(p.acodec));
  const std::string audio = "acodec=" + std::string(acodec) + ",ab=" + IntText(ab) +
                            ",channels=" + IntText(channels) + "}:";
  if (!tv) {
    Part = "transcode{" + audio;
    return true;
  }

  int64_t vb = 0, width = 0, height = 0;
  std::string fps, scaleText;
  double fpsValue = 0, scale = 0;
  if (!ParseCount(p.vbitrate, vb)) return LogPresetError(p, "vbitrate", p.vbitrate);
  if (!ParseCount(p.vwidth, width)) return LogPresetError(p, "vwidth", p.vwidth);
  if (!ParseCount(p.vheight, height)) return LogPresetError(p, "vheight", p.vheight);
  if (!ParsePresetDecimal(p.vfps, fps, fpsValue)) return LogPresetError(p, "vfps", p.vfps);
  // Beyond 16 times the source the scale can only be a typing error.
  if (!ParsePresetDecimal(p.vscale, scaleText, scale) || scale > 16)
    return LogPresetError(p, "vscale", p.vscale);
  // A scale of 0 ("0,00") means the preset's own width; so does a source
  // whose width the box did not tell.
  if (const int64_t source = KnownVideoWidth(Channel.StreamInfo.VideoWidth);
      scale > 0 && source > 0)
    width = 2 * static_cast<int64_t>(std::nearbyint(scale * static_cast<double>(source) / 2));

  const std::string_view vcodec = CheckedCodec(p, "video codec", p.vcodec, VideoCodecId(p.vcodec));
  Part = "transcode{vcodec=" + std::string(vcodec) + ",vb=" + IntText(vb) + ",fps=" + fps +
         ",width=" + IntText(width) + ",height=" + IntText(height) + "," + audio;
  return true;
}

bool TVLC::BuildHttpOutput(std::string_view Host, std::string_view Port, bool TV,
                           std::string& Part) {
  int64_t port = 0;
  if (!IsHostText(Host) || !PortPlusOffset(Port, 0, port)) {
    Log(lcVLC, "ERROR: HTTP output \"" + std::string(Host) + ":" + std::string(Port) +
                   "\" is not a host and port");
    return false;
  }
  Part = "http{mux=" + std::string(TsMux(TV)) + ",dst=" + std::string(Host) + ":" + IntText(port) +
         "}";
  return true;
}

bool TVLC::BuildFileOutput(const TChannel& Channel, const TCompPreset* CompPreset,
                           const TRecPreset& RecPreset, const TRecTimer* Timer, TDateTime Now,
                           std::string& Part) {
  if (RecPreset.path.empty()) {
    Log(lcVLC, "ERROR: record preset \"" + RecPreset.name + "\" has no folder");
    return false;
  }
  std::string_view container;
  if (CompPreset) container = Channel.TV() ? CompPreset->mux_tv : CompPreset->mux_radio;
  std::string_view mux = ContainerMux(container), ext = ContainerExtension(container);
  if (mux.empty()) mux = "ts", ext = ".ts";

  std::string path = RecPreset.path;
  if (path.back() != '/') path += '/';
  path += BuildRecordName(Channel, RecPreset.filesyntax, Timer, Now);
  path += ext;
  Part = "file{mux=" + std::string(mux == "ts" ? TsMux(Channel.TV()) : mux) +
         ",dst=" + QuoteForChain(path) + "}";
  return true;
}

std::string TVLC::BuildRecordName(const TChannel& Channel, std::string_view Template,
                                  const TRecTimer* Timer, TDateTime Now) {
  const TChannelProgram& program = RecordProgram(Channel, Timer);
  std::string info;
  if (!program.Info2.empty()) {
    if (Channel.TV()) {
      info = Field(program.Info1);
    } else {
      std::string_view first = program.Info2;
      first = first.substr(0, first.find("\r\n"));
      info = TrimSpaces(ReplaceAll(Field(first), "Title: ", ""));
    }
  }

  std::string s;
  for (size_t i = 0; i < Template.size(); ++i) {
    if (Template[i] == '%' && i + 1 < Template.size()) {
      const char key = Template[i + 1];
      bool placeholder = true;
      switch (key) {
        case 'C':
          s += Field(GetField(Channel.Name, ".", 2));
          break;
        case 'P':
          s += Field(program.Title);
          break;
        case 'I':
          s += info;
          break;
        case 'T':
          s += FormatDateTime("yy.mm.dd-hh.nn.ss", Now);
          break;
        default:
          placeholder = false;
      }
      if (placeholder) {
        ++i;
        continue;
      }
    }
    s += Template[i];
  }

  s = ReplaceAll(s, " Radio: ", "Radio_");
  s = ReplaceAll(TrimSpaces(s), " ", "_");
  static constexpr std::string_view kUmlauts[][2] = {
      {"\u00C4", "Ae"}, {"\u00DC", "Ue"}, {"\u00D6", "Oe"}, {"\u00E4", "ae"},
      {"\u00FC", "ue"}, {"\u00F6", "oe"}, {"\u00DF", "ss"},
  };
  for (const auto& u : kUmlauts) s = ReplaceAll(s, u[0], u[1]);
  // Characters no file system of the user's (a Windows share included) takes
  // in a name, the path separators among them, and control characters.
  for (char& c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || std::string_view("*?\"<>|/\\:").find(c) != std::string_view::npos)
      c = '_';
  }
  return CutUtf8(s, kMaxRecordNameBytes);
}

std::string TVLC::JoinOptions(const std::vector<std::string>& List, int Count) {
  std::string text;
  for (int i = 0; i < Count && i < static_cast<int>(List.size()); ++i)
    if (!List[static_cast<size_t>(i)].empty()) text += List[static_cast<size_t>(i)] + ",";
  return text;
}

std::string TVLC::ReStreamProgram(int VideoId, std::string_view Codec) {
  const bool fourcc = Codec.size() == 4 && std::all_of(Codec.begin(), Codec.end(), [](char c) {
                        return std::isalnum(static_cast<unsigned char>(c)) != 0;
                      });
  if (VideoId < 2 || VideoId > 8190 || VideoId == kReStreamPmtPid || !fourcc) return {};
  return ":ts-extra-pmt=" + IntText(kReStreamPmtPid) + ":1=" + IntText(VideoId) +
         ":video=" + std::string(Codec);
}

// --- The five chains

bool TVLC::BuildBaseChain(int32_t Offset, std::string_view Host, std::string_view InternalPort,
                          bool TV, std::string& Chain) {
  int64_t port = 0;
  std::string output;
  if (!PortPlusOffset(InternalPort, Offset, port)) {
    Log(lcVLC, "ERROR: internal_port \"" + std::string(InternalPort) + "\" + " + IntText(Offset) +
                   " is not a port");
    return false;
  }
  if (!BuildHttpOutput(Host, IntText(port), TV, output)) return false;
  MRLBase = ":sout=#" + output;
  Log(lcVLC, "VLC_MRL_base: " + MRLBase);
  Chain = MRLBase;
  return true;
}

bool TVLC::BuildProvideChain(const TChannel& Channel, const TCompPreset* Preset,
                             std::string_view Host, std::string_view Port, std::string& Chain) {
  std::string transcode, output;
  if (!BuildTranscode(Channel, Preset, transcode) ||
      !BuildHttpOutput(Host, Port, Channel.TV(), output))
    return false;
  MRLProvide = ":sout=#" + transcode + output;
  Log(lcVLC, "VLC_MRL_provide: " + MRLProvide);
  Chain = MRLProvide;
  return true;
}

bool TVLC::BuildRecordChain(const TChannel& Channel, const TCompPreset* CompPreset,
                            const TRecPreset& RecPreset, const TRecTimer* Timer,
                            std::string& Chain) {
  std::string transcode, output;
  if (!BuildTranscode(Channel, CompPreset, transcode) ||
      !BuildFileOutput(Channel, CompPreset, RecPreset, Timer, NowDateTime(), output))
    return false;
  MRLRecord = ":sout=#" + transcode + output;
  Log(lcVLC, "VLC_MRL_record: " + MRLRecord);
  Chain = MRLRecord;
  return true;
}

bool TVLC::BuildCustomChain(const TChannel& Channel, const TCompPreset* Preset,
                            std::string_view Custom, std::string& Chain) {
  std::string transcode;
  if (!BuildTranscode(Channel, Preset, transcode)) return false;
  MRLCustom = ":sout=#" + transcode + std::string(Custom);
  Log(lcVLC, "VLC_MRL_custom: " + MRLCustom);
  Chain = MRLCustom;
  return true;
}

bool TVLC::BuildOnlineChain(const TChannel& Channel, const TCompPreset* Preset,
                            std::string_view Port, std::string& Chain) {
  std::string transcode, output;
  if (!BuildTranscode(Channel, Preset, transcode) ||
      !BuildHttpOutput(vlcip, Port, Channel.TV(), output))
    return false;
  MRLOnline = ":sout=#" + transcode + output;
  if (Preset && Preset->aallchannels) MRLOnline += " :sout-all";
  Log(lcVLC, "VLC_MRL_online: " + MRLOnline);
  Chain = MRLOnline;
  return true;
}
