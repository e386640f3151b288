// The one owner of SwitchBusy: a switch's scope, and the steps that end the
// busy state early.
#include "SwitchBusy.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "BoxWindowGlobals.h"

namespace {

class SwitchBusyTest : public ::testing::Test {
 protected:
  void SetUp() override { SwitchBusy = false; }
  void TearDown() override { SwitchBusy = false; }
};

TEST_F(SwitchBusyTest, AScopeHoldsTheFlagUntilItEndsHoweverItEnds) {
  {
    TSwitchBusyScope busy;
    EXPECT_FALSE(SwitchBusy) << "taking is a step of its own";
    busy.Take();
    EXPECT_TRUE(SwitchBusy);
  }
  EXPECT_FALSE(SwitchBusy);
  EXPECT_EQ(LastSwitchBusyRelease(), TSwitchBusyRelease::ScopeEnd);

  EXPECT_THROW(
      {
        TSwitchBusyScope busy;
        busy.Take();
        throw std::runtime_error("the switch failed half-way");
      },
      std::runtime_error);
  EXPECT_FALSE(SwitchBusy) << "a failed switch does not leave the window busy";
}

TEST_F(SwitchBusyTest, AScopeThatNeverTookTheFlagLeavesAnotherSwitchsFlag) {
  SwitchBusy = true;
  { TSwitchBusyScope refused; }
  EXPECT_TRUE(SwitchBusy);
}

TEST_F(SwitchBusyTest, AnEarlyReleaseNamesItsStepAndTheScopeEndsOnce) {
  TSwitchBusyScope busy;
  busy.Take();
  ReleaseSwitchBusy(TSwitchBusyRelease::NoStream);
  EXPECT_FALSE(SwitchBusy);
  EXPECT_EQ(LastSwitchBusyRelease(), TSwitchBusyRelease::NoStream);
  EXPECT_TRUE(busy.Taken());
  busy.Release();
  EXPECT_FALSE(busy.Taken());
  EXPECT_EQ(LastSwitchBusyRelease(), TSwitchBusyRelease::ScopeEnd);
  SwitchBusy = true;  // another switch took it meanwhile
  busy.Release();
  EXPECT_TRUE(SwitchBusy) << "a second release of one scope changes nothing";
}

TEST_F(SwitchBusyTest, EveryReleaseStepHasItsOwnName) {
  const TSwitchBusyRelease kSteps[] = {
      TSwitchBusyRelease::None,           TSwitchBusyRelease::ScopeEnd,
      TSwitchBusyRelease::NoStream,       TSwitchBusyRelease::NoStreamStatus,
      TSwitchBusyRelease::BoxSwitched,    TSwitchBusyRelease::WindowCreated,
  };
  for (size_t i = 0; i < std::size(kSteps); ++i)
    for (size_t j = i + 1; j < std::size(kSteps); ++j)
      EXPECT_NE(SwitchBusyReleaseName(kSteps[i]), SwitchBusyReleaseName(kSteps[j]));
}

}  // namespace
