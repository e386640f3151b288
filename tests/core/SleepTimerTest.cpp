/*
 * Tests the sleep countdown: SleepStep acts on a press of the sleep button, and SleepTimerTick is
 * the periodic check that counts down whole minutes and runs sleep_mode once when time is up.
 * Times are TDateTime day fractions counted from the fixed kStart. The fixture installs a
 * RecordingPower through SetPowerControl, records the TSleepActions callbacks in Calls and Shown,
 * and opens a log so the timer's log lines can be read back.
 */
#include "SleepTimer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Log.h"
#include "Options.h"
#include "Power.h"
#include "RecordingPower.h"
#include "TempFolder.h"

namespace {


class SleepTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The power calls made by the timer are recorded in Power->Calls instead of reaching the
    // system.
    SetPowerControl(Power);
    ASSERT_TRUE(OpenLog(Folder.File("Lumivo.log")));
    Actions.StopStream = [this] { Calls.emplace_back("StopStream"); };
    Actions.CloseMainForm = [this] { Calls.emplace_back("Close"); };
    Actions.ShowRemaining = [this](int M) { Shown.push_back(M); };
  }
  void TearDown() override {
    // The global power control is removed, so no later test sees this fixture's recorder.
    SetPowerControl(nullptr);
    CloseLog();
  }
  std::string LogText() const {
    std::ifstream in(Folder.File("Lumivo.log"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Starts a countdown of Minutes at kStart.
  void Start(int Minutes) {
    Opt.SleepActive = true;
    Opt.SleepStart = kStart;
    Opt.SleepMinutes = Opt.SleepRemaining = Minutes;
  }
  // Converts seconds to TDateTime days: At(60) is kStart + 60/86400, one minute later.
  static TDateTime At(int Seconds) { return kStart + Seconds / 86400.0; }

  static inline const TDateTime kStart = EncodeDateTime(2024, 3, 10, 20, 0, 0);
  TempFolder Folder;
  TOptions Opt;
  std::shared_ptr<RecordingPower> Power = std::make_shared<RecordingPower>();
  TSleepActions Actions;
  std::vector<std::string> Calls;
  std::vector<int> Shown;
};

}  // namespace

TEST_F(SleepTimerTest, PressesWithOSDShownStepUpThenOff) {
  // Each press adds 15 minutes up to 120; the next press switches the timer off.
  const int kExpected[] = {15, 30, 45, 60, 75, 90, 105, 120, 0};
  int press = 0;
  for (int expected : kExpected) {
    SCOPED_TRACE(press);
    // Presses come one second apart, and each press restarts the countdown at its own time.
    SleepStep(Opt, true, At(press));
    EXPECT_EQ(Opt.SleepRemaining, expected);
    EXPECT_EQ(Opt.SleepActive, expected != 0);
    if (expected != 0) {
      EXPECT_EQ(Opt.SleepMinutes, expected);
      EXPECT_EQ(Opt.SleepStart, At(press)) << "the countdown restarts at the press";
    }
    ++press;
  }
}

TEST_F(SleepTimerTest, PressWhileRunning) {
  struct Case {
    const char* name;
    bool osdShown;
    int remaining;
    int expectedRemaining;
    TDateTime expectedStart;
  } const kCases[] = {
      {"OSD hidden: nothing changes", false, 37, 37, kStart},
      {"OSD shown: up to the next quarter hour", true, 37, 45, At(60)},
      {"OSD shown at a multiple", true, 45, 60, At(60)},
      {"OSD hidden at the end: off", false, 120, 0, kStart},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case starts afresh with a 60-minute countdown at kStart.
    Start(60);
    Opt.SleepRemaining = c.remaining;
    SleepStep(Opt, c.osdShown, At(60));
    EXPECT_EQ(Opt.SleepRemaining, c.expectedRemaining);
    EXPECT_EQ(Opt.SleepStart, c.expectedStart);
  }
}

TEST_F(SleepTimerTest, TickCountsWholeMinutesOfBoxTime) {
  // An inactive timer shows nothing and returns false.
  EXPECT_FALSE(SleepTimerTick(Opt, At(0), Actions)) << "inactive";
  EXPECT_TRUE(Shown.empty());

  Start(15);
  // 4:59 after the start counts as 4 whole minutes, so 15 - 4 = 11 remain.
  EXPECT_FALSE(SleepTimerTick(Opt, At(4 * 60 + 59), Actions));
  EXPECT_EQ(Opt.SleepRemaining, 11);
  EXPECT_TRUE(Opt.SleepActive);
  // 14:59 counts as 14 minutes, so 1 remains and the timer has not ended yet.
  EXPECT_FALSE(SleepTimerTick(Opt, At(14 * 60 + 59), Actions));
  EXPECT_EQ(Opt.SleepRemaining, 1);
  // ShowRemaining gets the remaining minutes on each tick that counts down.
  EXPECT_EQ(Shown, (std::vector<int>{11, 1}));
  EXPECT_TRUE(Calls.empty());
  EXPECT_TRUE(Power->Calls.empty());
  EXPECT_NE(LogText().find(", FUNC  , SleepTime: 15 ElapsedTime: 4 SleepTimer: 11\r\n"),
            std::string::npos)
      << LogText();
}

// For each sleep_mode, a tick past the end stops the stream and runs one action. Modes 0 and 2
// first ask CanHibernate or CanSuspend. Mode 3 calls StopStream again and then Close, with no
// power calls.
TEST_F(SleepTimerTest, EndRunsTheSleepModeOnce) {
  struct Case {
    uint8_t sleepMode;
    std::vector<std::string> calls;
    std::vector<std::string> power;
    const char* logged;
  } const kCases[] = {
      {0, {"StopStream"}, {"CanHibernate", "Hibernate"}, "SleepTimer: hibernate activated!"},
      {1, {"StopStream"}, {"PowerOff"}, "SleepTimer: power off activated!"},
      {2, {"StopStream"}, {"CanSuspend", "Suspend"}, "SleepTimer: suspend activated!"},
      {3, {"StopStream", "StopStream", "Close"}, {}, "SleepTimer: close activated!"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.logged);
    Calls.clear();
    Power->Calls.clear();
    Opt.sleep_mode = c.sleepMode;
    Start(15);
    // A late tick (the PC was busy or asleep) ends it just the same.
    EXPECT_TRUE(SleepTimerTick(Opt, At(20 * 60), Actions));
    EXPECT_FALSE(Opt.SleepActive);
    EXPECT_EQ(Opt.SleepRemaining, 0);
    EXPECT_EQ(Calls, c.calls);
    EXPECT_EQ(Power->Calls, c.power);
    EXPECT_NE(LogText().find(std::string(", FUNC  , ") + c.logged + "\r\n"), std::string::npos);

    // After a resume the tick comes again: nothing more happens.
    EXPECT_FALSE(SleepTimerTick(Opt, At(60 * 60), Actions));
    EXPECT_EQ(Calls, c.calls);
    EXPECT_EQ(Power->Calls, c.power);
  }
}

TEST_F(SleepTimerTest, EndWithoutActionsInstalled) {
  Opt.sleep_mode = 3;
  Start(1);
  // Empty TSleepActions have no callbacks installed; the end must still deactivate the timer.
  EXPECT_TRUE(SleepTimerTick(Opt, At(60), TSleepActions{}));
  EXPECT_FALSE(Opt.SleepActive);
}
