// The Lumivo_neutrinohd box interface plug-in: what is particular to boxes
// running Neutrino HD.
#include <cstdint>

#include "Dialect.h"
#include "Numbers.h"
#include "RegEx.h"
#include "TextHelpers.h"

using namespace lumivo_abi;

namespace {

bool ReadDecimal(const std::string& Text, int64_t& Value) {
  return ParseWhole(Text, Value, INT64_MIN, INT64_MAX);
}

class TNeutrinoHD : public TDialect {
 public:
  const char* FileName() const override { return "Lumivo_neutrinohd.so"; }
  const char* BoxName() const override { return "Coolstream NeutrinoHD"; }
  // Neutrino HD does not answer this request: its "error" is what tells it
  // from Neutrino.
  bool IsOwnSettingsAnswer(const std::string& Answer) const override { return Answer == "error"; }

  void FillStreamInfo(TStreamInfoRec& Info, const std::string (&L)[6]) const override {
    SetShortString(Info.Resolution, L[0]);
    SetShortString(Info.AspectRatio, L[1]);
    SetShortString(Info.Framerate, L[2]);
    SetShortString(Info.AudioMode, L[3]);
    SetShortString(Info.Bitrate, "-");
  }
  bool HasRadioStream() const override { return false; }

  const char* ShotCommand() const override { return "/bin/kelboshot -o /tmp/a.png"; }
  const char* ShotPath() const override { return "/tmp/a.png"; }

  const char* ChannelPattern() const override { return "<S\\s([^>]*?)/?>"; }

  bool ReadChannel(const std::string& A, const std::string& Services, TRegEx& Lookup,
                   TChannelEntry& Entry) const override {
    Entry.Name = XmlAttribute(A, "n");
    if (Entry.Name.empty()) return false;
    uint64_t sid = 0, tsid = 0, onid = 0;
    int64_t position = 0, frequency = 0;
    bool readable = ReadHex(XmlAttribute(A, "i"), sid) && ReadHex(XmlAttribute(A, "t"), tsid) &&
                    ReadHex(XmlAttribute(A, "on"), onid) &&
                    ReadDecimal(XmlAttribute(A, "s"), position) &&
                    ReadDecimal(XmlAttribute(A, "frq"), frequency);
    // A value that does not read keeps the previous channel's id.
    // In unsigned arithmetic: any numbers a box sends wrap instead of
    // overflowing, and every sum that fits comes out as before.
    if (readable)
      Entry.ChannelID = WriteHex(static_cast<uint64_t>(frequency) * 4u +
                                     static_cast<uint64_t>(position),
                                 4) +
                        WriteHex(tsid, 4) + WriteHex(onid, 4) + WriteHex(sid, 4);

    std::string section;
    const std::string key = "TS id=\"" + WriteHex(tsid, 4) + "\"";
    size_t at = Services.find(key);
    if (at != std::string::npos) section = Services.substr(at + key.size());
    std::string window;
    size_t named = section.find("n=\"" + Entry.Name + "\"");
    if (named != std::string::npos)
      window = section.substr(named >= 15 ? named - 15 : 0, 200);
    else
      window = section.substr(0, 200);

    Lookup.SetExpression("<S i=\"" + EscapeRegEx(WriteHex(sid, 4)) + "\"([^>]*)>", false);
    if (Lookup.Exec(window) < 2) {
      Entry.IsTV = true;
      return true;
    }
    bool known = false;
    bool radio = IsRadioServiceType(XmlAttribute(Lookup.Match(1), "t"), known);
    if (known) Entry.IsTV = !radio;
    return true;
  }
};

}  // namespace

const TDialect& Dialect() {
  static const TNeutrinoHD dialect;
  return dialect;
}
