#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VLCArgs.h"

namespace {

TEST(VLCArgs, FillsTheFirstEmptySlotAndDropsWhatFindsNone) {
  TVLCArgs args;
  EXPECT_EQ(args.Slots(), std::vector<std::string>(TVLCArgs::kSlots));
  EXPECT_EQ(args.Count(), 0u);

  EXPECT_TRUE(args.Add("--vout=dummy"));
  EXPECT_TRUE(args.Add(""));  // writes nothing: the next text takes slot 1
  EXPECT_TRUE(args.Add("--aout=dummy"));
  std::vector<std::string> expected(TVLCArgs::kSlots);
  expected[0] = "--vout=dummy";
  expected[1] = "--aout=dummy";
  EXPECT_EQ(args.Slots(), expected);

  for (size_t i = 2; i < TVLCArgs::kSlots; ++i) EXPECT_TRUE(args.Add("--arg" + std::to_string(i)));
  EXPECT_EQ(args.Count(), TVLCArgs::kSlots);
  const std::vector<std::string> full = args.Slots();
  EXPECT_FALSE(args.Add("--one-too-many"));
  EXPECT_EQ(args.Slots(), full);
  EXPECT_EQ(full.back(), "--arg30");

  args.Clear();
  EXPECT_EQ(args.Slots(), std::vector<std::string>(TVLCArgs::kSlots));
  EXPECT_TRUE(args.Add("--again"));
  EXPECT_EQ(args.Slots()[0], "--again");
}

}  // namespace
