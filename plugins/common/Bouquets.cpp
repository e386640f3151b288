// GetBouquets: the box's bouquet list and service list, read into bouquets
// and channels announced to the program.
#include <fstream>
#include <sstream>
#include <string>

#include "Dialect.h"
#include "PluginHttp.h"
#include "PluginHost.h"
#include "RegEx.h"
#include "TextHelpers.h"

using namespace lumivo_abi;

namespace {

// A local channel list in the current folder replaces the box's; lines are
// joined with CR LF as the program joins an answer's lines.
bool ReadLocalList(const char* FileName, std::string& Text) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return false;
  std::string line, joined;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    joined += line + "\r\n";
  }
  Text = ToUtf8FromInput(joined);
  return true;
}

std::string List(TPluginHttp& Http, int32_t Box, const char* FileName, const char* Path) {
  std::string text;
  if (!ReadLocalList(FileName, text)) text = Http.Get(Box, Path);
  return text;
}

std::string Numbered(int32_t N) { return (N < 10 ? "0" : "") + std::to_string(N); }

}  // namespace

LUMIVO_API int32_t GetBouquets(int32_t Box) {
  TPluginObjects* const own = Objects();
  if (!own || !Host().AddBouquet || !Host().AddChannel) return 0;
  try {
    const std::string services = List(*own->Http, Box, "services.xml", "/control/getservicesxml");
    const std::string bouquets = List(*own->Http, Box, "bouquets.xml", "/control/getbouquetsxml");
    TRegEx& bouquetRe = *own->RegEx[0];
    TRegEx& channelRe = *own->RegEx[1];
    int32_t n = 0, g = 0;
    TBouquetRec bouquet{};
    TChannelRec channel{};
    TChannelEntry entry;  // carries the previous channel's id and type

    // Attributes are read by name: firmware versions order them differently
    // and leave "hidden" out when it is not set.
    bouquetRe.SetExpression("<Bouquet\\b([^>]*)>(.*?)</Bouquet>", true);
    bool more = bouquetRe.Exec(bouquets) > 1 && !bouquetRe.Match(0).empty();
    for (; more; more = bouquetRe.ExecNext()) {
      const std::string attributes = bouquetRe.Match(1);
      const std::string content = bouquetRe.Match(2);
      if (XmlAttribute(attributes, "hidden", "0") == "1") continue;
      SetShortString(bouquet.Name, Numbered(n + 1) + ". " + XmlAttribute(attributes, "name"));
      bouquet.BouquetIndex = n;
      int32_t c = 0;
      channelRe.SetExpression(Dialect().ChannelPattern(), false);
      bool channelMore = channelRe.Exec(content) > 1 && !channelRe.Match(0).empty();
      for (; channelMore; channelMore = channelRe.ExecNext()) {
        // An element without a name is skipped; the bouquet goes on.
        if (!Dialect().ReadChannel(channelRe.Match(1), services, *own->RegEx[2], entry) ||
            entry.Name.empty())
          continue;
        channel.ChannelIndex = c;
        channel.GlobalIndex = g;
        channel.BouquetIndex = n;
        channel.IsTV = ToBool(entry.IsTV);
        SetShortString(channel.ChannelID, entry.ChannelID);
        SetShortString(channel.Name,
                       Numbered(g + 1) + (entry.IsTV ? ". " : ". Radio: ") + entry.Name);
        if (c == 0) Host().AddBouquet(nullptr, Box, &bouquet);
        Host().AddChannel(nullptr, Box, n, &channel);
        ++c;
        ++g;
      }
      if (c > 0) ++n;
    }
    return n;
  } catch (...) {
    return 0;
  }
}
