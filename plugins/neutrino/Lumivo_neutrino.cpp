// The Lumivo_neutrino box interface plug-in: what is particular to boxes
// running Neutrino.
#include <cstdint>

#include "Dialect.h"
#include "Numbers.h"
#include "RegEx.h"
#include "TextHelpers.h"

using namespace lumivo_abi;

namespace {

// The 200 bytes of Section starting 15 before the first occurrence of Key.
std::string Window(const std::string& Section, const std::string& Key) {
  // A missing Key gives "", which lets the caller try the next key.
  size_t pos = Section.find(Key);
  if (pos == std::string::npos) return {};
  // If Key is at 40, the window covers bytes 25 to 224. If Key is at 10, the window starts at 0.
  size_t start = pos >= 15 ? pos - 15 : 0;
  return Section.substr(start, 200);
}

class TNeutrino : public TDialect {
 public:
  const char* FileName() const override { return "Lumivo_neutrino.so"; }
  const char* BoxName() const override { return "Kelbo2 Neutrino"; }
  // Neutrino answers its settings; "error" is another firmware's answer.
  bool IsOwnSettingsAnswer(const std::string& Answer) const override { return Answer != "error"; }

  // Resolution is L[0] and L[1] joined by "x". The bitrate is read as a whole number and shown in
  // thousands, so "4500000" becomes "4500kbit". If the text does not read, Bitrate is left as it
  // was.
  void FillStreamInfo(TStreamInfoRec& Info, const std::string (&L)[6]) const override {
    SetShortString(Info.Resolution, L[0] + "x" + L[1]);
    int64_t bitrate = 0;
    if (ParseWhole(L[2], bitrate, INT64_MIN, INT64_MAX))
      SetShortString(Info.Bitrate, std::to_string(bitrate / 1000) + "kbit");
    SetShortString(Info.AspectRatio, L[3]);
    SetShortString(Info.Framerate, L[4] + "fps");
    SetShortString(Info.AudioMode, L[5]);
  }
  bool HasRadioStream() const override { return true; }

  const char* ShotCommand() const override { return "/bin/kelboshot -o /tmp/a.bmp"; }
  const char* ShotPath() const override { return "/tmp/a.bmp"; }

  const char* ChannelPattern() const override { return "<channel\\s([^>]*?)/?>"; }

  bool ReadChannel(const std::string& A, const std::string& Services, TRegEx& Lookup,
                   TChannelEntry& Entry) const override {
    Entry.Name = XmlAttribute(A, "name");
    if (Entry.Name.empty()) return false;
    const std::string sid = XmlAttribute(A, "serviceID"), tsid = XmlAttribute(A, "tsid"),
                      onid = XmlAttribute(A, "onid");
    // The box prints a channel id as the hexadecimal of the combined value,
    // without leading zeros.
    std::string id = tsid + onid + sid;
    // The attribute texts are joined and their leading zeros dropped. For example, "0441", "0001"
    // and "6dca" become "44100016dca". An all-zero id becomes "0".
    size_t digit = id.find_first_not_of('0');
    Entry.ChannelID = digit == std::string::npos ? (id.empty() ? "" : "0") : id.substr(digit);

    std::string left, section;
    const std::string key = "transponder id=\"" + tsid + "\"";
    std::string lower = tsid;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // When the tsid text is not found in Services as written, its lower-case form is searched
    // instead.
    SplitAtTrim(Services, Services.find(key) != std::string::npos
                              ? key
                              : "transponder id=\"" + lower + "\"",
                left, section);
    // The search narrows in this order: the service id, then the channel name, then simply the
    // first 200 bytes of the section.
    std::string window = Window(section, "service_id=\"" + sid + "\"");
    if (window.empty()) window = Window(section, "name=\"" + Entry.Name + "\"");
    if (window.empty()) window = section.substr(0, 200);

    // The sid is escaped so that it is matched literally.
    Lookup.SetExpression("<channel service_id=\"" + EscapeRegEx(sid) + "\"([^>]*)>", false);
    // A result below 2 means group 1, the rest of the service tag, did not take part in the match.
    if (Lookup.Exec(window) < 2) {
      Entry.IsTV = true;  // no service entry: a TV channel
      return true;
    }
    const std::string type = XmlAttribute(Lookup.Match(1), "service_type");
    bool known = false;
    // When the service type is not a known one, Entry.IsTV keeps the value it already had.
    bool radio = IsRadioServiceType(type, known);
    if (known) Entry.IsTV = !radio;
    return true;
  }
};

}  // namespace

// One static instance answers every call.
const TDialect& Dialect() {
  static const TNeutrino dialect;
  return dialect;
}
