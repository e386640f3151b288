// The box windows' flags are put back to their start values as a whole, and
// the names the code uses stay bound to them.
#include <gtest/gtest.h>

#include "BoxWindowGlobals.h"

namespace {

TEST(WindowFlagsTest, OneResetPutsEveryFlagBackAndKeepsTheNames) {
  std::atomic<bool>* const kFlags[] = {&Starting,        &SwitchBusy,      &FullscreenActive,
                                       &EPGStopped,      &SessionStarting, &RecordTimerBusy,
                                       &StopVLCThreadFlag};
  for (std::atomic<bool>* flag : kFlags) *flag = true;
  CaptionShown = true;
  StartBoxIndex = 3;
  EXPECT_TRUE(WindowFlags.SwitchBusy) << "the names are the record's fields";

  ResetWindowFlags();
  for (std::atomic<bool>* flag : kFlags) EXPECT_FALSE(*flag);
  EXPECT_FALSE(CaptionShown);
  EXPECT_EQ(StartBoxIndex, -1);
  SwitchBusy = true;
  EXPECT_TRUE(WindowFlags.SwitchBusy) << "still bound after the reset";
  ResetWindowFlags();
}

}  // namespace
