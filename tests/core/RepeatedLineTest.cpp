#include "RepeatedLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;

// A counter that grows every 200 ms, as the lost buffers of a player without
// a sound device do, and what the log gets of it with a 10 s interval.
TEST(RepeatedLine, AChangeGoesAtOnceAndFurtherOnesAtMostOncePerInterval) {
  struct Step {
    int atMs;
    int64_t value;
    bool due;
  } const kSteps[] = {
      {0, 0, false},         // unchanged from the start value
      {200, 3, true},        // the first change goes at once
      {400, 7, false},       // held back
      {9999, 40, false},     // still within the interval
      {10200, 41, true},     // the interval has passed: the value of now
      {10400, 41, false},    // unchanged
      {30000, 41, false},    // unchanged, however long
      {30200, 42, true},     // a change after a quiet spell goes at once
      {30400, 0, false},     // a new media's counts start again: held back too
      {40200, 0, true},
  };
  TRepeatedLine line(10s);
  const auto start = TRepeatedLine::Clock::time_point{} + 1h;
  for (const Step& s : kSteps) {
    SCOPED_TRACE(std::to_string(s.atMs) + " ms, value " + std::to_string(s.value));
    EXPECT_EQ(line.Due(s.value, start + std::chrono::milliseconds(s.atMs)), s.due);
  }
}

TEST(RepeatedLine, ResetTakesTheValueAsLoggedAndLetsTheNextChangeGoAtOnce) {
  TRepeatedLine line(10s);
  const auto t = TRepeatedLine::Clock::time_point{} + 1h;
  ASSERT_TRUE(line.Due(5, t));
  EXPECT_FALSE(line.Due(6, t + 1s));
  line.Reset();
  EXPECT_FALSE(line.Due(0, t + 2s)) << "zero counts as logged";
  EXPECT_TRUE(line.Due(6, t + 2s)) << "no waiting after a reset";
  line.Reset(9);
  EXPECT_FALSE(line.Due(9, t + 3s));
  EXPECT_TRUE(line.Due(10, t + 3s));
}

}  // namespace
