// GetEPGChannel: one channel's programme guide, each event handed to the
// program.
#include <cstdlib>
#include <cstring>
#include <string>

#include "PluginHttp.h"
#include "PluginHost.h"
#include "RegEx.h"
#include "TextHelpers.h"

using namespace lumivo_abi;

namespace {

// The fields of one event by name, in whatever order the firmware writes
// them (each lookahead may find nothing). Groups: 1 event id, 2 start
// seconds, 3 start time, 4 duration, 5 description, 6 info 1, 7 info 2.
const char* const kEventFields =
    "^(?=(?:.*?<eventid>(.*?)</eventid>)?)"
    "(?=(?:.*?<start_sec>(.*?)</start_sec>)?)"
    "(?=(?:.*?<start_t>(.*?)</start_t>)?)"
    "(?=(?:.*?<duration_min>(.*?)</duration_min>)?)"
    "(?=(?:.*?<description>(?:<!\\[CDATA\\[)?(.*?)(?:\\]\\]>)?</description>)?)"
    "(?=(?:.*?<info1>(?:<!\\[CDATA\\[)?(.*?)(?:\\]\\]>)?</info1>)?)"
    "(?=(?:.*?<info2>(?:<!\\[CDATA\\[)?(.*?)(?:\\]\\]>)?</info2>)?)";

}  // namespace

LUMIVO_API int32_t GetEPGChannel(int32_t Box, const ShortString* ChannelID, int32_t BouquetIndex,
                                 int32_t ChannelIndex) {
  TPluginObjects* const own = Objects();
  if (!own || !Host().AddProgram || !ChannelID) return 0;
  try {
    const std::string id = ShortStringText(*ChannelID);
    // The thread's copy of the answer stays put until its next EPG request.
    const std::string& answer = own->Http->GetEPGReplaced(
        Box, "/control/epg?xml=true&channelid=<data>&details=true", "<data>", id);
    TRegEx& events = *own->RegEx[0];
    TRegEx& fields = *own->RegEx[1];
    events.SetExpression("<prog>(.*?)</prog>", true);
    fields.SetExpression(kEventFields, true);
    int32_t count = 0;
    bool more = events.Exec(answer) > 1 && !events.Match(0).empty();
    for (; more; more = events.ExecNext()) {
      fields.Exec(events.Match(1));
      // An event without an id or a start cannot be told from the others.
      if (fields.Match(1).empty() || fields.Match(2).empty()) continue;
      TProgramRec rec{};
      SetShortString(rec.ChannelID, id);
      SetShortString(rec.EventID, fields.Match(1));
      SetShortString(rec.StartSec, fields.Match(2));
      SetShortString(rec.StartTime, fields.Match(3));
      SetShortString(rec.DurationMin, fields.Match(4));
      SetShortString(rec.Title, ReplaceAll(fields.Match(5), "\v", ""));
      SetShortString(rec.Info1, fields.Match(6).empty() ? std::string("-") : fields.Match(6));
      const std::string& info2 = fields.Match(7);
      char* copy = static_cast<char*>(std::malloc(info2.size() + 1));
      if (!copy) continue;
      std::memcpy(copy, info2.c_str(), info2.size() + 1);
      rec.Info2 = copy;
      if (Host().AddProgram(nullptr, Box, BouquetIndex, ChannelIndex, &rec) == 1) ++count;
      std::free(copy);
    }
    return count;
  } catch (...) {
    return 0;
  }
}
