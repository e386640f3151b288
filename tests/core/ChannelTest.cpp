/*
 * Tests of TChannel's programme list: the ageing and the guide refresh decision in
 * CheckChannelPrograms, the audio-track and programme list fills, and how AddProgramRec,
 * CopyProgram and TChannelProgram::Clear treat a programme's fields. TDateTime counts days, so
 * hours and seconds are fractions of 1. Every case is built around the fixed moment kNow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Channel.h"
#include "ModelTestUtil.h"

using namespace model_test;

namespace {

const TDateTime kNow = EncodeDateTime(2024, 3, 10, 20, 0, 0);
// One second and one hour as fractions of a day.
constexpr double kSecond = 1.0 / 86400;
constexpr double kHour = 1.0 / 24;

std::vector<std::string> Titles(const TChannel& c) {
  std::vector<std::string> t;
  for (const auto& p : c.Programs) t.push_back(p->Title);
  return t;
}

}  // namespace

// Which programmes the age check removes. Each programme lasts 30 minutes
// unless its stop is given.
TEST(Channel, AgeingRemovesOnlyProgrammesThatEndedLongEnoughAgo) {
  // A startAgo of 1.0 is a start exactly 24 hours before kNow.
  struct Prog {
    const char* title;
    double startAgo;  // days before now; negative: in the future
    double stopAgo;
  };
  struct Case {
    const char* name;
    int deleteDays;
    std::vector<Prog> programs;
    std::vector<std::string> kept;
  } const cases[] = {
      {"exactly the setting's days ago is deleted", 1,
       {{"old", 1.0, 1.0 - kHour / 2}, {"now", 0.0, -kHour}}, {"now"}},
      {"a second less is kept", 1,
       {{"young", 1.0 - kSecond, 1.0 - kSecond - kHour / 2}}, {"young"}},
      {"whole days only, the fraction is cut off", 2,
       {{"1.9 days", 1.9, 1.8}, {"2 days", 2.0, 1.9}, {"5 days", 5.0, 4.9}}, {"1.9 days"}},
      {"with 0 days past programmes go, future ones stay", 0,
       {{"past", kHour, kHour / 2}, {"next", -kHour, -2 * kHour}, {"tomorrow", -1.0, -1.1}},
       {"next", "tomorrow"}},
      {"a negative setting never removes future programmes", -3,
       {{"later", -0.5, -0.6}}, {"later"}},
      {"a programme still running is kept however long ago it began", 1,
       {{"marathon", 3.0, -kHour}}, {"marathon"}},
      {"never converted programmes (start 0) are old", 1, {{"raw", kNow, kNow}}, {}},
  };
  // In the first case the start is kNow - 1.0 and the stop is 23.5 hours ago: with 1 day set it is
  // removed, while a start one second later is kept. The "raw" case passes kNow as both offsets,
  // so its start and stop are 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChannel ch;
    // 0xFF marks a TV channel, as in the refresh test below.
    ch.IsTV = 0xFF;
    for (const Prog& p : c.programs)
      ch.Programs.push_back(MakeProgram(p.title, kNow - p.startAgo, kNow - p.stopAgo, 99));
    ch.CheckChannelPrograms(kNow, c.deleteDays, 1);
    EXPECT_EQ(Titles(ch), c.kept);
    // After removals the survivors are renumbered from 0.
    for (size_t i = 0; i < ch.Programs.size(); ++i) EXPECT_EQ(ch.Programs[i]->Index, int(i));
  }
}

// Whether a channel's programmes must be fetched (EPGCurrent false) and
// when the fetch counts as decided (LastEPGFetch set to now).
TEST(Channel, GuideRefreshDecision) {
  // For example, fetched 25*kHour ago with a refresh every hour: it is fetched again and
  // LastEPGFetch becomes kNow; at 24.5 hours there is no fetch, and the last start, 0.1 day ahead,
  // keeps the guide current.
  struct Case {
    const char* name;
    bool tv;
    double fetchedAgo;  // days; -1: never (LastEPGFetch 0)
    std::vector<double> startsAgo;
    int refreshHours;
    bool epgCurrent;
    bool fetchNow;
    bool nextCleared;
  } const cases[] = {
      {"radio never counts as current", false, 0.1, {-0.1}, 1, false, false, false},
      {"TV without programmes", true, 10 * kHour / 60, {}, 1, false, true, false},
      {"25 hours back is H = 1: refetch", true, 25 * kHour, {-0.1}, 1, false, true, false},
      {"24.5 hours back is H = 0: judged by the last start", true, 24.5 * kHour, {-0.1}, 1,
       true, false, false},
      {"last programme already started", true, 24.5 * kHour, {0.2, 2 * kHour}, 1, false,
       true, true},
      {"last programme starts exactly now", true, 0.0, {0.0}, 1, true, false, false},
      {"never fetched counts from now", true, -1, {-0.1}, 1, true, true, false},
      {"2 hours back with refresh every 3 hours", true, 2 * kHour, {-0.1}, 3, true, false, false},
      {"refresh 0: always fetch", true, 0.0, {-0.1}, 0, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChannel ch;
    ch.IsTV = c.tv ? 0xFF : 0;
    // Starts from the opposite of the expected value, so the check must write it.
    ch.EPGCurrent = !c.epgCurrent;
    // Its own title shows whether NextProgram was cleared to "...".
    ch.NextProgram.Title = "next";
    // A -1 in the table becomes a LastEPGFetch of 0, never fetched.
    ch.LastEPGFetch = c.fetchedAgo < 0 ? 0 : kNow - c.fetchedAgo;
    const TDateTime fetchedBefore = ch.LastEPGFetch;
    for (double ago : c.startsAgo)
      ch.Programs.push_back(MakeProgram("p", kNow - ago, kNow - ago + kHour));
    ch.CheckChannelPrograms(kNow, 1, c.refreshHours);
    EXPECT_EQ(ch.EPGCurrent, c.epgCurrent);
    if (c.fetchNow)
      EXPECT_EQ(ch.LastEPGFetch, kNow);
    else
      EXPECT_EQ(ch.LastEPGFetch, fetchedBefore);
    EXPECT_EQ(ch.NextProgram.Title, c.nextCleared ? "..." : "next");
  }
}

// With ListAllAudioTracks the list runs to the first empty name and holds at most ten entries;
// without it, it holds only the first name. A selection past the items, or an empty name list,
// gives -1.
TEST(Channel, AudioTracks) {
  struct Case {
    const char* names;
    bool listAll;
    int selected;
    std::vector<std::string> items;
    int expectedSelection;
  } const cases[] = {
      {"deu,eng,,fra", true, 1, {"deu", "eng"}, 1},
      {"deu,eng,,fra", false, 0, {"deu"}, 0},
      {"a,b,c,d,e,f,g,h,i,j,k,l", true, 9, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, 9},
      {"deu,eng", true, 2, {"deu", "eng"}, -1},
      {"", true, 0, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    TChannel ch;
    ch.StreamInfo.AudioNames = c.names;
    ch.StreamInfo.ListAllAudioTracks = c.listAll;
    ch.StreamInfo.SelectedAudioTrack = c.selected;
    TTextFill fill = ch.FillAudioTracks();
    EXPECT_EQ(fill.Items, c.items);
    EXPECT_EQ(fill.Selected, c.expectedSelection);
  }
}

// With ProgramIndex as constructed, entry 1 is selected; at 1, the last entry, nothing follows and
// Selected is -1.
TEST(Channel, ProgrammeListSelectsTheEntryAfterProgramIndex) {
  TChannel ch;
  ch.Programs = {MakeProgram("a", 1, 2), MakeProgram("b", 2, 3)};
  TProgramFill fill = ch.FillPrograms();
  EXPECT_EQ(fill.Items, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(fill.Objects[1], ch.Programs[1]);
  EXPECT_EQ(fill.Selected, 1);
  ch.ProgramIndex = 1;
  EXPECT_EQ(ch.FillPrograms().Selected, -1);
}

// A record whose event id the channel has already: the programme keeps its
// place; it takes the box's record only when the start, duration or title
// differ (the box moved the event, or the programme came from the cache).
TEST(Channel, AddProgramWithAKnownEventId) {
  // For each case, a programme is added, then a second record with the same id 4711 and the case's
  // title, start and duration is offered.
  struct Case {
    const char* name;
    const char* startSec;  // of the programme held
    const char* title;     // of the record
    const char* startSecRec;
    const char* durationRec;
    bool changed;
  } const kCases[] = {
      {"the same event, another long text: kept", "1710097200", "First", "1710097200", "30",
       false},
      {"another title", "1710097200", "Second", "1710097200", "30", true},
      {"another start", "1710097200", "First", "1710100800", "30", true},
      {"another duration", "1710097200", "First", "1710097200", "45", true},
      {"from the cache: no start of the box's", "", "First", "1710097200", "30", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TChannel ch;
    TProgramRec rec{};
    lumivo_abi::SetShortString(rec.EventID, "4711");
    lumivo_abi::SetShortString(rec.Title, "First");
    lumivo_abi::SetShortString(rec.StartSec, "1710097200");
    lumivo_abi::SetShortString(rec.DurationMin, "30");
    rec.Info2 = "long text";
    ASSERT_TRUE(ch.AddProgramRec(rec));
    // Set after adding; an empty StartSec is how a programme loaded from the cache appears here.
    ch.Programs[0]->StartSec = c.startSec;
    // Lets the test see that an update keeps the held programme's timer mark.
    ch.Programs[0]->HasTimer = true;
    // The same object must stay in place, whether it is updated or left alone.
    const auto held = ch.Programs[0];

    lumivo_abi::SetShortString(rec.Title, c.title);
    lumivo_abi::SetShortString(rec.StartSec, c.startSecRec);
    lumivo_abi::SetShortString(rec.DurationMin, c.durationRec);
    rec.Info2 = "other";
    EXPECT_EQ(ch.AddProgramRec(rec), c.changed);
    ASSERT_EQ(ch.Programs.size(), 1u);
    EXPECT_EQ(ch.Programs[0], held);
    EXPECT_EQ(held->Index, 0);
    EXPECT_TRUE(held->HasTimer);
    EXPECT_EQ(held->Title, c.changed ? c.title : "First");
    EXPECT_EQ(held->Info2, c.changed ? "other" : "long text");
    EXPECT_EQ(held->StartSec, c.changed ? c.startSecRec : c.startSec);
    EXPECT_EQ(held->DurationMin, c.changed ? c.durationRec : "30");

    // A new event id is appended with the next index, and a null Info2 becomes empty text.
    lumivo_abi::SetShortString(rec.EventID, "4712");
    rec.Info2 = nullptr;
    ASSERT_TRUE(ch.AddProgramRec(rec));
    EXPECT_EQ(ch.Programs[1]->Index, 1);
    EXPECT_EQ(ch.Programs[1]->Info2, "");
  }
}

// The title, Info2 and timer come from source, but target keeps its StartSec of 200.
TEST(Channel, CopyProgramKeepsTheTargetsStartSec) {
  TChannelProgram source;
  source.Title = "Tatort";
  source.EventID = "1";
  source.Info2 = "Krimi";
  source.StartSec = "100";
  source.HasTimer = true;
  TChannelProgram target;
  target.StartSec = "200";
  target.Info2 = "old";
  TChannel::CopyProgram(source, target);
  EXPECT_EQ(target.Title, "Tatort");
  EXPECT_EQ(target.Info2, "Krimi");
  EXPECT_TRUE(target.HasTimer);
  EXPECT_EQ(target.StartSec, "200");
}

// Clear sets the title to "..." and empties the other fields shown, but StartSec stays.
TEST(Channel, ClearedProgrammeKeepsStartSec) {
  TChannelProgram p;
  p.Title = "x";
  p.DurationMin = "90";
  p.Info2 = "y";
  p.Start = 3;
  p.StartSec = "1";
  p.HasTimer = true;
  p.Clear();
  EXPECT_EQ(p.Title, "...");
  EXPECT_EQ(p.DurationMin, "");
  EXPECT_EQ(p.Info2, "");
  EXPECT_EQ(p.Start, 0);
  EXPECT_FALSE(p.HasTimer);
  EXPECT_EQ(p.StartSec, "1");
}
