// Recording file names from templates and EPG texts, hostile ones included.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Channel.h"
#include "SettingsItems.h"
#include "TextHelpers.h"
#include "VLC.h"

namespace {

// A fixed clock keeps %T predictable: the default case expects it as 24.03.09-20.15.07, that is
// two-digit year, month and day, then hour, minute and second.
const TDateTime kNow = EncodeDateTime(2024, 3, 9, 20, 15, 7);

struct Programme {
  const char* eventId;
  const char* title;
  const char* info1;
  const char* info2;
};

// Builds a channel from plain string tables; every list entry becomes its own shared
// TChannelProgram, appended in the given order, which the timer test needs to tell the two "E3"
// entries apart.
std::unique_ptr<TChannel> MakeChannel(std::string Name, bool TV, Programme Current,
                                      std::initializer_list<Programme> List = {}) {
  auto c = std::make_unique<TChannel>();
  c->Name = std::move(Name);
  c->IsTV = TV ? lumivo_abi::kTrue : lumivo_abi::kFalse;
  const auto fill = [](TChannelProgram& p, const Programme& from) {
    p.EventID = from.eventId;
    p.Title = from.title;
    p.Info1 = from.info1;
    p.Info2 = from.info2;
  };
  fill(c->CurrentProgram, Current);
  for (const Programme& p : List) {
    auto program = std::make_shared<TChannelProgram>();
    fill(*program, p);
    c->Programs.push_back(program);
  }
  return c;
}

const Programme kNews = {"E1", "Tagesschau", "Nachrichten", "Mehr dazu"};

}  // namespace

TEST(RecordNameTest, TemplatesAndTexts) {
  const std::string repeated(300, 'x');
  struct Case {
    const char* name;
    std::string channel;
    bool tv;
    Programme current;
    std::string templ;
    std::string expected;
  } const kCases[] = {
      {"default template", "01. Das Erste", true, kNews, "%T_%C_%P_-_%I",
       "24.03.09-20.15.07__Das_Erste_Tagesschau_-_Nachrichten"},
      {"no second description: %I removed", "01. Das Erste", true,
       {"E1", "Tagesschau", "Nachrichten", ""}, "%T_%C_%P_-_%I",
       "24.03.09-20.15.07__Das_Erste_Tagesschau_-_"},
      {"radio: first line of Info2 without Title:", "07. Radio: Bayern 3", false,
       {"E7", "Musik", "ignored", "  Title: Song A - Band  \r\nArtist: X"}, "%C_%P_%I",
       "Radio_Bayern_3_Musik_Song_A_-_Band"},
      {"channel name without number", "Das Erste", true, kNews, "%C|%P", "_Tagesschau"},
      {"no placeholders", "01. Das Erste", true, kNews, "  My Recording  ", "My_Recording"},
      {"umlauts spelled out, other accents kept", "01. Das Erste", true,
       {"E1", "\u00C4rger \u00FCber \u00D6l, Stra\u00DFe, Caf\u00E9", "", ""}, "%P",
       "Aerger_ueber_Oel,_Strasse,_Caf\u00E9"},
      {"forbidden characters", "01. Das Erste", true, {"E1", "a*b?c\"d<e>f|g/h\\i:j", "", ""},
       "%P", "a_b_c_d_e_f_g_h_i_j"},
      {"a title that climbs folders stays in the folder", "01. Das Erste", true,
       {"E1", "../../etc/passwd", "", ""}, "%P", ".._.._etc_passwd"},
      {"control characters", "01. Das Erste", true, {"E1", "a\tb\nc\rd\x01" "e\x7F", "", ""},
       "%P", "a_b_c_d_e_"},
      {"placeholders inside EPG texts stay text", "01. Das Erste", true,
       {"E1", "%T %C %I", "%P%P", "x"}, "%P_%I", "%T_%C_%I_%P%P"},
      {"a lone % and unknown placeholders", "01. Das Erste", true, kNews, "100%_%X_%", "100%_%X_%"},
      {"a huge description repeated stays bounded", "01. Das Erste", true,
       {"E1", "T", repeated.c_str(), "x"}, "%I%I%I%I%I%I%I%I%I%I", std::string(240, 'x')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto channel = MakeChannel(c.channel, c.tv, c.current);
    // No timer is passed, so each name here comes from the current programme; in the last case ten
    // copies of the 300-byte Info1, 3000 bytes, come back as 240.
    EXPECT_EQ(TVLC::BuildRecordName(*channel, c.templ, nullptr, kNow), c.expected);
  }
}

// Each title runs far past the limit, so the name is cut at the last whole character within 240
// bytes: 300 two-byte characters from an even start give 240; behind "x", 240 would split one, so
// 1 + 2·119 = 239; behind "abc" four-byte characters fit 59 times, 3 + 4·59 = 239.
TEST(RecordNameTest, LongNamesAreCutOnACharacterBoundary) {
  std::string longTitle;
  for (int i = 0; i < 300; ++i) longTitle += "\u00E9";  // two bytes each
  std::string emoji;
  for (int i = 0; i < 100; ++i) emoji += "\U0001F4FA";  // four bytes each
  struct Case {
    const char* name;
    std::string title;
    std::string templ;
    size_t bytes;
  } const kCases[] = {
      {"two-byte characters, even start", longTitle, "%P", 240},
      {"two-byte characters, odd start", longTitle, "x%P", 239},
      {"four-byte characters after three bytes", emoji, "abc%P%P", 239},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto channel = MakeChannel("01. Das Erste", true, {"E1", c.title.c_str(), "", ""});
    const std::string name = TVLC::BuildRecordName(*channel, c.templ, nullptr, kNow);
    EXPECT_EQ(name.size(), c.bytes);
    EXPECT_LE(name.size(), TVLC::kMaxRecordNameBytes);
    EXPECT_TRUE(IsValidUtf8(name));
  }
}

// Only the timer's event_id picks among the channel's Programs: the first entry with a matching id
// wins, and anything else falls back to the current programme.
TEST(RecordNameTest, TheTimersEventChoosesTheProgramme) {
  struct Case {
    const char* name;
    const char* timerEvent;  // null: no timer
    const char* expected;
  } const kCases[] = {
      {"event found in the list", "E2", "Second"},
      {"first of two with the same id", "E3", "Third"},
      {"event not in the list: current", "E9", "Current"},
      {"no timer: current", nullptr, "Current"},
      // A timer without an EPG event must not pick a programme that has none.
      {"empty event id: current", "", "Current"},
  };
  auto channel = MakeChannel("01. Das Erste", true, {"E0", "Current", "", ""},
                             {{"", "Without id", "", ""},
                              {"E2", "Second", "", ""},
                              {"E3", "Third", "", ""},
                              {"E3", "Duplicate", "", ""}});
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TRecTimer timer;
    // The null case passes no timer at all, while the empty-string case passes a timer whose id is
    // "", which must not match the list's entry without an id.
    if (c.timerEvent) timer.event_id = c.timerEvent;
    EXPECT_EQ(TVLC::BuildRecordName(*channel, "%P", c.timerEvent ? &timer : nullptr, kNow),
              c.expected);
  }
}
