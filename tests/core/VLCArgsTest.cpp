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

// Every kind of instance names its video output (or binds a window that
// does): a libvlc left to choose may take over the terminal.
TEST(VLCArgs, EachInstanceKindHasItsOutputs) {
  struct Case {
    const char* Name;
    TVLCInstanceKind Kind;
    std::vector<std::string> Args;
  } const kCases[] = {
      {"re-stream: no picture, no sound", TVLCInstanceKind::Restream,
       {"--sout-mux-caching=300", "--sout-ts-shaping=80", "--vout=dummy", "--aout=dummy"}},
      {"picture in an X window: the binding chooses the output",
       TVLCInstanceKind::PictureInWindow,
       {"--snapshot-prefix=lumivo_", "--snapshot-sequential", "--sout-mux-caching=300",
        "--sout-ts-shaping=80", "--no-video-title-show", "--video-filter=adjust"}},
      {"no X window: sound, and the picture to the dummy output", TVLCInstanceKind::SoundOnly,
       {"--snapshot-prefix=lumivo_", "--snapshot-sequential", "--sout-mux-caching=300",
        "--sout-ts-shaping=80", "--no-video-title-show", "--video-filter=adjust",
        "--vout=dummy"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> expected = c.Args;
    expected.resize(TVLCArgs::kSlots);
    EXPECT_EQ(TVLCArgs::ForInstance(c.Kind), expected);
  }
}

}  // namespace
