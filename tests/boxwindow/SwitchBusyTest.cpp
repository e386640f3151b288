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

// The program's own retry holds the flag against timers, never against the
// user: a user's switch or command ends it, once, and the retry's end then
// leaves the user's switch its flag.
TEST_F(SwitchBusyTest, ARetryGivesWayToTheUserAndLeavesTheUsersSwitchItsFlag) {
  struct Case {
    const char* Name;
    bool ByScope;  // a user's switch takes the flag; else a command ends the retry
  };
  for (const Case& c : {Case{"a user's switch", true}, Case{"a user's command", false}}) {
    SCOPED_TRACE(c.Name);
    int gaveWay = 0;
    {
      TSwitchBusyScope retry;
      retry.TakeForRetry([&] { ++gaveWay; });
      EXPECT_TRUE(SwitchBusy) << "timers and the statistics thread leave the retry alone";
      EXPECT_FALSE(SwitchHoldsOffUser());
      {
        TSwitchBusyScope user;
        if (c.ByScope) {
          user.Take();
        } else {
          EXPECT_TRUE(EndRetryForUser());
          EXPECT_FALSE(SwitchBusy);
          user.Take();
        }
        EXPECT_EQ(gaveWay, 1);
        EXPECT_FALSE(retry.Taken());
        EXPECT_TRUE(SwitchHoldsOffUser()) << "the user's switch holds off the user as ever";
        EXPECT_FALSE(EndRetryForUser()) << "a user's switch is no retry";
        EXPECT_TRUE(SwitchBusy);
        retry.Release();
        EXPECT_TRUE(SwitchBusy) << "the retry that gave way cleared the user's flag";
      }
      EXPECT_FALSE(SwitchBusy);
      SwitchBusy = true;  // another switch took it meanwhile
    }
    EXPECT_TRUE(SwitchBusy) << "the retry's end cleared another switch's flag";
    EXPECT_EQ(gaveWay, 1);
    SwitchBusy = false;
  }
}

// A retry is still on its way after a step of its own cleared the flag
// (its start found no stream): the user's command ends it all the same.
// One that has ended is not ended again.
TEST_F(SwitchBusyTest, ARetryGivesWayUntilItEnds) {
  int gaveWay = 0;
  {
    TSwitchBusyScope retry;
    retry.TakeForRetry([&] { ++gaveWay; });
    ReleaseSwitchBusy(TSwitchBusyRelease::NoStream);
    EXPECT_FALSE(SwitchHoldsOffUser());
    EXPECT_TRUE(EndRetryForUser());
    EXPECT_EQ(gaveWay, 1);
    EXPECT_FALSE(EndRetryForUser());
  }
  {
    TSwitchBusyScope retry;
    retry.TakeForRetry([&] { ++gaveWay; });
  }
  EXPECT_FALSE(EndRetryForUser()) << "the retry had ended";
  EXPECT_EQ(gaveWay, 1);
  EXPECT_FALSE(SwitchBusy);
}

}  // namespace
