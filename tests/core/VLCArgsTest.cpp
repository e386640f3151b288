#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VLCArgs.h"
#include "VideoOutput.h"
#include "WordTables.h"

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
// does): a libvlc left to choose may take over the terminal. No filter is
// in the picture's chain from the start: the picture adjustment comes with
// a setting off its neutral value.
TEST(VLCArgs, EachInstanceKindHasItsOutputs) {
  const std::vector<std::string> picture = {
      "--snapshot-prefix=lumivo_", "--snapshot-sequential", "--sout-mux-caching=300",
      "--sout-ts-shaping=80",      "--sout-ts-dts-delay=50",  "--no-video-title-show"};
  const auto with = [&](std::vector<std::string> More) {
    std::vector<std::string> all = picture;
    all.insert(all.end(), More.begin(), More.end());
    return all;
  };
  struct Case {
    const char* Name;
    TVLCInstanceKind Kind;
    const char* Output;
    std::vector<std::string> Args;
  } const kCases[] = {
      {"re-stream: no picture, no sound", TVLCInstanceKind::Restream, "xcb_x11",
       {"--sout-mux-caching=300", "--sout-ts-shaping=80", "--sout-ts-dts-delay=50", "--vout=dummy",
        "--aout=dummy"}},
      {"picture in an X window, libvlc's choice", TVLCInstanceKind::PictureInWindow, "default",
       picture},
      {"picture in an X window through OpenGL", TVLCInstanceKind::PictureInWindow, "gl",
       with({"--vout=gl"})},
      {"picture in an X window through XVideo", TVLCInstanceKind::PictureInWindow, "xcb_xv",
       with({"--vout=xcb_xv", "--gl=none", "--gles2=none"})},
      {"picture in an X window through plain X11", TVLCInstanceKind::PictureInWindow, "xcb_x11",
       with({"--vout=xcb_x11", "--gl=none", "--gles2=none", "--xvideo-adaptor=64"})},
      {"no X window: sound, and the picture to the dummy output", TVLCInstanceKind::SoundOnly,
       "xcb_x11", with({"--vout=dummy"})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> expected = c.Args;
    expected.resize(TVLCArgs::kSlots);
    EXPECT_EQ(TVLCArgs::ForInstance(c.Kind, c.Output), expected);
  }
}

// Every word a settings file has held stands for one of the offered X11
// outputs; the offered ones stand for themselves.
TEST(VideoOutput, StoredWordsMapToTheNearestX11Output) {
  const struct {
    const char* Stored;
    const char* X11;
  } kCases[] = {
      {"default", "default"}, {"gl", "gl"},           {"xcb_xv", "xcb_xv"},
      {"xcb_x11", "xcb_x11"}, {"wingdi", "xcb_x11"},  {"vout_sdl", "xcb_x11"},
      {"directx", "xcb_xv"},  {"direct3d", "gl"},     {"glwin32", "gl"},
      {"yuv", "default"},     {"vmem", "default"},    {"dummy", "default"},
      {"caca", "default"},    {"", "default"},        {"Direct3D", "default"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Stored);
    EXPECT_EQ(X11VideoOutput(c.Stored), c.X11);
    EXPECT_GE(LookupWord(VideoOutputs, X11VideoOutput(c.Stored)), 0);
  }
}

}  // namespace
