#include "WordTables.h"

#include <iterator>

namespace {

constexpr std::string_view kModeNames[] = {"live", "stream", "client", "server"};
static_assert(std::size(kModeNames) == pmServer + 1, "TProgramMode indexes ModeNames");

constexpr std::string_view kStreamTypeNames[] = {"http", "udp"};

constexpr std::string_view kPriorityNames[] = {"idle", "normal", "high"};

constexpr std::string_view kSleepModeNames[] = {"hibernate", "power off", "suspend", "close"};

// libvlc's deinterlace mode names.
constexpr std::string_view kDeinterlaceModes[] = {
    "discard", "blend", "mean", "bob", "linear", "x", "yadif", "yadif2x",
};

// The X11 video outputs (VideoOutput.h maps the words older settings hold).
constexpr std::string_view kVideoOutputs[] = {"default", "gl", "xcb_xv", "xcb_x11"};

// Aspect ratio and crop share their words but stay two tables: the box window
// keeps a position into each.
constexpr std::string_view kAspectRatioValues[] = {
    "default", "1:1", "4:3", "5:4", "16:9", "16:10", "221:100",
};
constexpr std::string_view kCropValues[] = {
    "default", "1:1", "4:3", "5:4", "16:9", "16:10", "221:100",
};

}  // namespace

constinit const TWordTable ModeNames{kModeNames};
constinit const TWordTable StreamTypeNames{kStreamTypeNames};
constinit const TWordTable PriorityNames{kPriorityNames};
constinit const TWordTable SleepModeNames{kSleepModeNames};
constinit const TWordTable DeinterlaceModes{kDeinterlaceModes};
constinit const TWordTable VideoOutputs{kVideoOutputs};
constinit const TWordTable AspectRatioValues{kAspectRatioValues};
constinit const TWordTable CropValues{kCropValues};

int LookupWord(TWordTable Table, std::string_view Word) {
  for (size_t i = 0; i < Table.size(); ++i)
    if (Table[i] == Word) return static_cast<int>(i);
  return -1;
}

std::string_view LookupWord(TWordTable Table, int Position) {
  if (Position < 0 || static_cast<size_t>(Position) >= Table.size()) return {};
  return Table[static_cast<size_t>(Position)];
}
