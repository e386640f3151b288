// The EPG grabber's guide routines on a model built in memory (no plug-in
// bound, so nothing is fetched), and the grabber thread's start and stop.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DateTime.h"
#include "Kelbo.h"
#include "ModelTestUtil.h"
#include "Options.h"
#include "WaitFor.h"

using namespace model_test;

namespace {

// TDateTime counts days, so one minute is 1/1440.
constexpr double kMinute = 1.0 / 1440;

// Installs a settings object of its own as Options for one test.
class WithOptions {
 public:
  // The global Options points at this object's Opt until the destructor puts the old pointer back,
  // so Opt must outlive every call made in the test.
  WithOptions() : FOld(Options) { Options = &Opt; }
  ~WithOptions() { Options = FOld; }
  TOptions Opt;

 private:
  TOptions* FOld;
};

using testsupport::WaitFor;

struct Prog {
  std::string Title;
  // Relative to the moment each case starts.
  double StartMin, StopMin;  // minutes from now on the PC's clock
};

struct NextCase {
  std::string Name;
  bool Tv = true, Sub = false;
  std::vector<Prog> Programs;
  double ClockOffsetMin = 0;  // PC time minus box time
  std::string WorkEventId;    // the box's own running event
  std::string Current, Next;  // expected titles
  size_t Count;               // programmes left
  // The channel starts with EPGCurrent true; false afterwards means the guide is to be fetched
  // again.
  bool EPGCurrent;            // starts true
};

// "..." stands for no programme. With a clock offset of 60, the box's time is the PC's minus an
// hour, so A (−90 to −45) runs and B follows. When the list is C then B, the follower is searched
// only after B, so none is found. A radio channel shows its last event while WorkEventId is
// "other", and nothing when it is empty. A TV sub-channel shows its first two events whatever the
// time.
const NextCase kNextCases[] = {
    {"running programme and its follower", true, false,
     {{"A", -60, -10}, {"B", -10, 20}, {"C", 20, 50}}, 0, "", "B", "C", 3, true},
    {"the follower may start after a gap", true, false,
     {{"B", -10, 20}, {"C", 40, 60}}, 0, "", "B", "C", 2, true},
    {"the follower is looked for from the running one on", true, false,
     {{"C", 20, 50}, {"B", -10, 20}}, 0, "", "B", "...", 2, true},
    {"the box's clock decides what runs", true, false,
     {{"A", -90, -45}, {"B", -45, 30}}, 60, "", "A", "B", 2, true},
    {"a TV guide wholly in the past is dropped and fetched again", true, false,
     {{"A", -90, -60}, {"B", -60, -30}}, 0, "", "...", "...", 0, false},
    {"a gap at this moment keeps the guide", true, false,
     {{"A", -90, -10}, {"C", 30, 60}}, 0, "", "...", "...", 2, true},
    {"a guide of future programmes only is kept", true, false,
     {{"C", 30, 60}}, 0, "", "...", "...", 1, true},
    {"an empty title ends the scan before anything is dropped", true, false,
     {{"", -120, -90}, {"A", -90, -60}}, 0, "", "...", "...", 2, true},
    {"a radio channel shows its last event", false, false,
     {{"A", -90, -60}, {"B", -60, -30}}, 0, "other", "B", "...", 2, true},
    {"a radio channel shows nothing while the box runs that event", false, false,
     {{"A", -90, -60}, {"B", -60, -30}}, 0, "", "...", "...", 2, true},
    {"a TV sub-channel starts at its first event and names the second", true, true,
     {{"A", -90, -60}, {"B", -60, -30}}, 0, "", "A", "B", 2, true},
    {"an empty guide", true, false, {}, 0, "", "...", "...", 0, true},
};

}  // namespace

TEST(EPGGrabberModel, ChannelSetNextProgramChoosesCurrentAndNext) {
  WithOptions options;
  for (const auto& c : kNextCases) {
    SCOPED_TRACE(c.Name);
    // A fresh box per case, so no state from the previous case carries over.
    TKelbo box;
    // The offset is converted from minutes into days.
    box.ClockOffset = c.ClockOffsetMin * kMinute;
    box.WorkProgram.EventID = c.WorkEventId;
    const TDateTime now = NowDateTime();
    auto channel = MakeChannel("01. Kanal", "id", c.Tv);
    channel->IsSubChannel = c.Sub;
    channel->EPGCurrent = true;
    // Each programme's index is its position in the list.
    for (const auto& p : c.Programs)
      channel->Programs.push_back(MakeProgram(p.Title, now + p.StartMin * kMinute,
                                              now + p.StopMin * kMinute,
                                              static_cast<int32_t>(channel->Programs.size())));
    box.ChannelSetNextProgram(channel);
    EXPECT_EQ(channel->CurrentProgram.Title, c.Current);
    EXPECT_EQ(channel->NextProgram.Title, c.Next);
    EXPECT_EQ(channel->Programs.size(), c.Count);
    EXPECT_EQ(channel->EPGCurrent, c.EPGCurrent);
  }
}

// The previous current programme ended a minute ago and the next starts in 30 minutes. Both
// current and next fall back to "...", and the event ID is cleared as well.
TEST(EPGGrabberModel, ChannelSetNextProgramDropsAnEndedCurrentProgramme) {
  WithOptions options;
  TKelbo box;
  const TDateTime now = NowDateTime();
  auto channel = MakeChannel("01. Kanal", "id");
  channel->Programs = {MakeProgram("Future", now + 30 * kMinute, now + 60 * kMinute)};
  TChannel::CopyProgram(*MakeProgram("Over", now - 60 * kMinute, now - kMinute), channel->CurrentProgram);
  channel->NextProgram.Title = "Stale next";
  box.ChannelSetNextProgram(channel);
  EXPECT_EQ(channel->CurrentProgram.Title, "...");
  EXPECT_EQ(channel->CurrentProgram.EventID, "");
  EXPECT_EQ(channel->NextProgram.Title, "...");
}

TEST(EPGGrabberModel, ChannelSetNextProgramKeepsTheElapsedTimeOfTheRunningProgramme) {
  WithOptions options;
  TKelbo box;
  // The programme is placed on the box's clock, which is the PC's minus the offset.
  box.ClockOffset = 10 * kMinute;  // the box is ten minutes behind
  const TDateTime boxNow = NowDateTime() - box.ClockOffset;
  auto channel = MakeChannel("01. Kanal", "id");
  channel->Programs = {MakeProgram("Before", boxNow - 60 * kMinute, boxNow - 25 * kMinute, 0),
                       MakeProgram("Now", boxNow - 25 * kMinute, boxNow + 20 * kMinute, 1)};
  // The first call picks the programme, the next ones keep its time.
  box.ChannelSetNextProgram(channel);
  // The elapsed time is 25 minutes, 25 × 60 = 1500 s, and it is also written into the listed
  // programme at index 1. The earlier programme is kept and shows 0.
  box.ChannelSetNextProgram(channel);
  EXPECT_EQ(channel->CurrentProgram.Title, "Now");
  EXPECT_EQ(channel->CurrentProgram.ElapsedMin, "25");
  EXPECT_EQ(channel->CurrentProgram.ElapsedSec, "1500");
  EXPECT_EQ(channel->Programs[1]->ElapsedMin, "25") << "the listed programme shows it too";
  EXPECT_EQ(channel->Programs[0]->ElapsedMin, "0");
}

// A programme with StartSec gets its times from Unix seconds. From the box: 45 min gives 2700 s,
// the stop is the start plus 2700 s, and it started 600 s ago, so 10 elapsed minutes. A programme
// without StartSec keeps its times but still gets seconds from minutes. A duration that is not a
// number skips only that programme.
TEST(EPGGrabberModel, FetchWorksOutEveryProgrammesTimes) {
  WithOptions options;
  TKelbo box;
  auto bouquet = MakeBouquet("01. Favoriten", 0);
  auto channel = MakeChannel("01. Kanal", "id");
  AddChannel(*bouquet, channel);
  // Ten minutes before now. The elapsed minutes come to 10 as long as the fetch runs within the
  // same minute.
  const int64_t startSec = static_cast<int64_t>(std::time(nullptr)) - 600;
  auto fromBox = MakeProgram("From the box", 0, 0, 0);
  fromBox->StartSec = std::to_string(startSec);
  fromBox->DurationMin = "45";
  auto fromCache = MakeProgram("From the cache", NowDateTime() + 60 * kMinute,
                               NowDateTime() + 90 * kMinute, 1);
  fromCache->DurationMin = "30";  // no StartSec: its times stay
  auto broken = MakeProgram("Broken", 0, 0, 2);
  broken->StartSec = std::to_string(startSec);
  broken->DurationMin = "half an hour";
  channel->Programs = {fromBox, fromCache, broken};
  const TDateTime cacheStart = fromCache->Start;

  // Forced: no age check first, which would drop the programmes not yet
  // worked out (a start of 0 is long past).
  box.FetchEPGForChannel(bouquet, channel, true);
  EXPECT_FALSE(channel->EPGCurrent) << "forced: to be fetched";
  EXPECT_EQ(fromBox->DurationSec, "2700");
  EXPECT_EQ(fromBox->Start, UnixToLocalDateTime(startSec));
  EXPECT_EQ(fromBox->Stop, UnixToLocalDateTime(startSec + 2700));
  EXPECT_EQ(fromBox->StartText, FormatDateTime("dd.mm.yyyy", fromBox->Start));
  EXPECT_EQ(fromBox->ElapsedMin, "10");
  EXPECT_EQ(fromBox->ElapsedSec, "600");
  EXPECT_EQ(fromCache->DurationSec, "1800");
  EXPECT_EQ(fromCache->Start, cacheStart);
  EXPECT_EQ(broken->DurationSec, "0") << "only the broken programme is skipped";
  EXPECT_EQ(broken->Start, 0);

  // Not forced: the age check runs and removes the broken programme, whose start of 0 is long
  // past. A running programme is left, so EPGCurrent becomes true.
  box.FetchEPGForChannel(bouquet, channel, false);
  EXPECT_TRUE(channel->EPGCurrent) << "a programme still to come: nothing to fetch";
  EXPECT_EQ(channel->Programs.size(), 2u) << "the one without a start was aged out";
}

// Any one of StopAll, StopEPG or no_epgdata makes the fetch return without touching the programme
// or the channel's EPGCurrent.
TEST(EPGGrabberModel, FetchDoesNothingWhileTheGrabberStops) {
  WithOptions options;
  struct Case {
    const char* Name;
    bool StopAll, StopEPG, NoEPGData;
  };
  for (const Case& c : {Case{"StopAll", true, false, false}, Case{"StopEPG", false, true, false},
                        Case{"no_epgdata", false, false, true}}) {
    SCOPED_TRACE(c.Name);
    TKelbo box;
    box.StopAll = c.StopAll;
    box.StopEPG = c.StopEPG;
    options.Opt.no_epgdata = c.NoEPGData;
    auto bouquet = MakeBouquet("01. Favoriten", 0);
    auto channel = MakeChannel("01. Kanal", "id");
    AddChannel(*bouquet, channel);
    auto p = MakeProgram("P", 0, 0);
    p->StartSec = "1800000000";
    p->DurationMin = "30";
    channel->Programs = {p};
    channel->EPGCurrent = true;
    box.FetchEPGForChannel(bouquet, channel, true);
    EXPECT_TRUE(channel->EPGCurrent);
    EXPECT_EQ(p->DurationSec, "0");
    EXPECT_EQ(p->Start, 0);
  }
}

// Two bouquets of two channels each. CheckEPGData has to reach every channel in every bouquet.
TEST(EPGGrabberModel, CheckEPGDataAgesAndUpdatesEveryChannel) {
  WithOptions options;
  TKelbo box;
  const TDateTime now = NowDateTime();
  std::vector<std::shared_ptr<TChannel>> channels;
  for (int b = 0; b < 2; ++b) {
    auto bouquet = MakeBouquet("0" + std::to_string(b + 1) + ". B", b);
    for (int k = 0; k < 2; ++k) {
      auto channel = MakeChannel("Kanal " + std::to_string(b) + std::to_string(k), "id");
      channel->Programs = {MakeProgram("Old", now - 3 * 1440 * kMinute, now - 3 * 1440 * kMinute + 30 * kMinute, 0),
                           MakeProgram("Now", now - 5 * kMinute, now + 25 * kMinute, 1),
                           MakeProgram("Later", now + 25 * kMinute, now + 55 * kMinute, 2)};
      AddChannel(*bouquet, channel);
      channels.push_back(channel);
    }
    // The model lock is held while the bouquet is added, and released at the end of each loop
    // pass.
    auto lock = box.LockModel();
    box.Bouquets.Add(bouquet->Data.Name, bouquet);
  }
  box.CheckEPGData();
  for (const auto& channel : channels) {
    SCOPED_TRACE(channel->Name);
    // After the three-day-old programme is dropped, indices are renumbered from 0 and current and
    // next are chosen again.
    ASSERT_EQ(channel->Programs.size(), 2u) << "the programme of three days ago is gone";
    EXPECT_EQ(channel->Programs[0]->Index, 0);
    EXPECT_EQ(channel->CurrentProgram.Title, "Now");
    EXPECT_EQ(channel->CurrentProgram.Index, 0);
    EXPECT_EQ(channel->NextProgram.Title, "Later");
    EXPECT_TRUE(channel->EPGCurrent);
  }
}

// --- The thread's start and stop (no plug-in: the walk fetches nothing)

TEST(EPGGrabberThread, StopReturnsAfterTheEndAndLeavesStopEPGClear) {
  // A short delay and a pause of 1 percent keep the thread's walk brief.
  WithOptions options;
  options.Opt.delay_between_epgdata = 5;
  TKelbo box;
  box.EPGPausePercent = 1;
  auto bouquet = MakeBouquet("01. Favoriten", 0);
  AddChannel(*bouquet, MakeChannel("01. Kanal", "id"));
  {
    auto lock = box.LockModel();
    box.Bouquets.Add(bouquet->Data.Name, bouquet);
  }
  // Two runs show that the grabber can be started again after a stop.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    box.StartEPGThread();
    box.StartEPGThread();  // already running: no second thread
    EXPECT_TRUE(box.EPGThreadRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Returns only after the thread has ended, and leaves StopEPG cleared for the next start.
    box.StopEPGThread();
    EXPECT_FALSE(box.EPGThreadRunning());
    EXPECT_FALSE(box.StopEPG);
  }
  box.StopEPG = true;
  box.StopEPGThread();  // nothing runs: it only clears the flag
  EXPECT_FALSE(box.StopEPG);
}

// Setting no_epgdata before the start, or StopAll after it, ends the thread without StopEPGThread.
// WaitFor polls until it has ended.
TEST(EPGGrabberThread, EndsByItself) {
  struct Case {
    const char* Name;
    bool NoEPGData, StopAll;
  };
  for (const Case& c : {Case{"no_epgdata", true, false}, Case{"StopAll", false, true}}) {
    SCOPED_TRACE(c.Name);
    WithOptions options;
    options.Opt.no_epgdata = c.NoEPGData;
    TKelbo box;
    box.EPGPausePercent = 1;
    auto bouquet = MakeBouquet("01. Favoriten", 0);
    auto second = MakeBouquet("02. Sport", 1);
    {
      auto lock = box.LockModel();
      box.Bouquets.Add(bouquet->Data.Name, bouquet);
      box.Bouquets.Add(second->Data.Name, second);
      // The second bouquet is made current, so index 1 must be the published value.
      box.SetCurrentBouquet(second);
    }
    box.StartEPGThread();
    box.StopAll = c.StopAll;
    EXPECT_TRUE(WaitFor([&] { return !box.EPGThreadRunning(); }));
    EXPECT_EQ(box.GetCurrentBouquetIndex(), 1) << "the current bouquet's index is published first";
    box.StopEPGThread();  // joins the ended thread
  }
}

// There is no StopEPGThread call here: destroying the box itself has to end its running grabber.
TEST(EPGGrabberThread, ReleasingTheBoxStopsItsGrabber) {
  WithOptions options;
  auto box = std::make_unique<TKelbo>();
  box->EPGPausePercent = 1;
  box->StartEPGThread();
  EXPECT_TRUE(box->EPGThreadRunning());
  box.reset();  // a thread still running here would use the freed box
}
