/*
 * Tests the waits Delay and DelayEx. A wait never ends before its time, and when asked it writes a
 * FUNC log line. It ends early once StopAllThreads or Closing is set, unless DelayEx is told to
 * ignore them, and it calls the message pump only on the GUI thread. The fixture resets the
 * program flags and opens a log in a temporary folder before each test. It closes the log, resets
 * the flags and removes the pump afterwards, so a flag set by one test does not reach the next.
 * Logged reads the whole log file back.
 */
#include "Delay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "GlobalFlags.h"
#include "Host.h"
#include "Log.h"
#include "TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, which changing the wall clock does not move, and truncates to whole
// milliseconds.
int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Waits log under FUNC: the fixture opens a log so that lines can be read.
class DelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramFlags();
    // Marks the log settings as ready, as after start-up, before the log is opened for this test.
    LogSwitches.SettingsReady = true;
    ASSERT_TRUE(OpenLog(Folder.File("Lumivo.log")));
  }
  void TearDown() override {
    CloseLog();
    ResetProgramFlags();
    // The pump in OnlyTheGuiThreadPumps captures a local counter by reference, so it is removed
    // before that counter goes away.
    SetMessagePump(nullptr);
  }
  std::string Logged() const {
    std::ifstream in(Folder.File("Lumivo.log"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  TempFolder Folder;
};

}  // namespace

// With 0 ms, Delay returns at once. DelayEx still takes one step of at least a millisecond.
// Neither logs a zero wait, even with logging on.
TEST_F(DelayTest, ZeroMillisecondsEndsAtOnceOrAfterOneStep) {
  auto start = Clock::now();
  Delay(0, true);
  EXPECT_LT(MsSince(start), 2);
  start = Clock::now();
  DelayEx(0, true, false);
  // At least 1 ms: DelayEx waits one step even when asked for zero.
  EXPECT_GE(MsSince(start), 1);
  EXPECT_EQ(Logged(), "");
}

TEST_F(DelayTest, AWaitNeverEndsEarlyAndLogsWhenAsked) {
  auto start = Clock::now();
  Delay(30, true);
  EXPECT_GE(MsSince(start), 30);
  start = Clock::now();
  DelayEx(20, true, false);
  EXPECT_GE(MsSince(start), 20);
  std::string text = Logged();
  // A logged wait shows its length under the FUNC tag, and the line ends in CR LF.
  EXPECT_NE(text.find(", FUNC  , Delay 30ms\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(", FUNC  , Delay 20ms\r\n"), std::string::npos) << text;
}

TEST_F(DelayTest, StopFlagsEndWaitsUnlessIgnored) {
  // Each flag is tested alone: it is set, used, then cleared before the next one.
  for (std::atomic<bool>* flag : {&StopAllThreads, &Closing}) {
    *flag = true;
    auto start = Clock::now();
    Delay(5000);
    DelayEx(5000, false, false);
    // Two waits of 5 s each end well within a second while the flag is set.
    EXPECT_LT(MsSince(start), 1000);
    start = Clock::now();
    // With the third argument true, the stop flags are ignored and the full 100 ms passes.
    DelayEx(100, false, true);
    EXPECT_GE(MsSince(start), 100);
    *flag = false;
  }
}

// The flag is set 30 ms into a 10 s wait, so the wait has to check it while it runs, not only at
// the start. TearDown resets StopAllThreads afterwards.
TEST_F(DelayTest, AStopSetByAnotherThreadEndsARunningWait) {
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    StopAllThreads = true;
  });
  auto start = Clock::now();
  Delay(10000);
  stopper.join();
  EXPECT_LT(MsSince(start), 5000);
}

// Delay on the test thread calls the pump, and that thread counts as the GUI thread. A worker's
// Delay does not call it, so the count stays where it was.
TEST_F(DelayTest, OnlyTheGuiThreadPumps) {
  std::atomic<int> pumped{0};
  SetMessagePump([&] { ++pumped; });
  Delay(20);
  EXPECT_GT(pumped.load(), 0);
  EXPECT_TRUE(IsGuiThread());
  int before = pumped.load();
  std::thread worker([&] {
    EXPECT_FALSE(IsGuiThread());
    Delay(20);
  });
  worker.join();
  EXPECT_EQ(pumped.load(), before);
}

// Works without the fixture. On and off reach the handler as true and false. With no handler
// installed, both calls do nothing.
TEST(Hourglass, CallsTheInstalledHandlerAndIsQuietWithout) {
  std::vector<bool> calls;
  HourglassOn();  // nothing installed: nothing happens
  SetHourglassHandler([&](bool on) { calls.push_back(on); });
  HourglassOn();
  HourglassOff();
  SetHourglassHandler(nullptr);
  HourglassOn();
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}
