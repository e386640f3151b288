// The program's windows as the window manager gets them on a real X server
// (ctest runs this suite under xvfb-run with openbox, which has no tray):
// each carries the program's icon, and with hide_taskbar the main window
// keeps its taskbar button while there is no tray to bring it back from.
// With LUMIVO_SCREENSHOT_DIR set, the largest icon is saved there as a PPM.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "ProgramHome.h"
#include "ProgramRun.h"
#include "TempFolder.h"
#include "WaitFor.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using testsupport::TProgramRun;
using testsupport::WaitFor;

std::string Output(const std::string& Command) {
  std::string text;
  if (FILE* pipe = popen((Command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// The numbers after "=" of xprop's line for a 32-bit cardinal property
// (_NET_WM_ICON asked for as numbers, not as xprop's drawing of it).
std::vector<uint32_t> Cardinals(const std::string& Line) {
  std::vector<uint32_t> values;
  const size_t equals = Line.find('=');
  if (equals == std::string::npos) return values;
  std::istringstream in(Line.substr(equals + 1));
  std::string item;
  while (std::getline(in, item, ',')) values.push_back(static_cast<uint32_t>(std::stoul(item)));
  return values;
}

struct TIcon {
  uint32_t Width = 0, Height = 0;
  std::vector<uint32_t> Argb;
};

// The largest of the icons in a _NET_WM_ICON list (width, height, pixels...).
TIcon LargestIcon(const std::vector<uint32_t>& List) {
  TIcon largest;
  for (size_t at = 0; at + 2 <= List.size();) {
    const uint32_t w = List[at], h = List[at + 1];
    const size_t end = at + 2 + size_t{w} * h;
    if (w == 0 || h == 0 || end > List.size()) break;
    if (w > largest.Width)
      largest = {w, h, std::vector<uint32_t>(List.begin() + at + 2, List.begin() + end)};
    at = end;
  }
  return largest;
}

int Count(const TIcon& Icon, bool (*Wanted)(int R, int G, int B)) {
  int n = 0;
  for (const uint32_t p : Icon.Argb)
    if ((p >> 24) > 200 && Wanted((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)) ++n;
  return n;
}

void SavePpm(const TIcon& Icon, const fs::path& File) {
  std::ofstream out(File, std::ios::binary);
  out << "P6\n" << Icon.Width << " " << Icon.Height << "\n255\n";
  for (const uint32_t p : Icon.Argb) {
    const uint32_t a = p >> 24;
    for (const int shift : {16, 8, 0}) out.put(static_cast<char>(((p >> shift) & 0xFF) * a / 255));
  }
}

TEST(ProgramOnScreen, EveryWindowHasTheProgramIconAndStaysReachableWithoutATray) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server";
  TProgramHome home;
  ASSERT_FALSE(home.Home.Path.empty());
  home.WriteLiveSettings("hide_taskbar=1\n");
  const auto log = [&] { return home.Log(); };

  TProgramRun run(LUMIVO_EXE, home.Home.Path, {"live"}, false, {"QT_QPA_PLATFORM=xcb"});
  ASSERT_GT(run.Pid, 0);
  ASSERT_TRUE(WaitFor([&] { return log().find("Mode: live") != std::string::npos; }, 30s))
      << run.Stderr();
  // The program's shown windows: those with a name and its process id.
  const std::string pid = "_NET_WM_PID = " + std::to_string(run.Pid) + "\n";
  std::vector<std::string> windows;
  ASSERT_TRUE(WaitFor(
      [&] {
        std::istringstream ids(Output("xdotool search --onlyvisible --name ."));
        windows.clear();
        for (std::string id; std::getline(ids, id);)
          if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos &&
              Output("xprop -id " + id + " -notype _NET_WM_PID") == pid)
            windows.push_back(id);
        return !windows.empty();
      },
      20s));
  // The window has been activated by now: the taskbar decision is taken.
  std::this_thread::sleep_for(1s);

  for (const std::string& id : windows) {
    SCOPED_TRACE("window " + id + " " + Output("xprop -id " + id + " WM_NAME"));
    // A utility window has no taskbar button.
    const std::string type = Output("xprop -id " + id + " -notype _NET_WM_WINDOW_TYPE");
    EXPECT_NE(type.find("_NET_WM_WINDOW_TYPE_NORMAL"), std::string::npos) << type;
    EXPECT_EQ(type.find("_NET_WM_WINDOW_TYPE_UTILITY"), std::string::npos) << type;
    const TIcon icon = LargestIcon(Cardinals(Output("xprop -id " + id + " -notype -f _NET_WM_ICON 32c ' = $0+\\n' _NET_WM_ICON")));
    ASSERT_GE(icon.Width, 32u) << "no icon for the window manager";
    if (const char* dir = std::getenv("LUMIVO_SCREENSHOT_DIR"))
      SavePpm(icon, fs::path(dir) / ("lumivo-window-icon-" + id + ".ppm"));
    // Its pictures: the blue plate, the white screen, the lime arcs.
    const int all = static_cast<int>(icon.Argb.size());
    EXPECT_GT(Count(icon, [](int R, int G, int B) { return B > 40 && B > R + 20 && G < 110; }),
              all / 5);
    EXPECT_GT(Count(icon, [](int R, int G, int B) { return R > 225 && G > 225 && B > 225; }),
              all / 5);
    EXPECT_GT(Count(icon, [](int R, int G, int B) { return G > 200 && R < 60 && B < 60; }),
              all / 50);
  }
  ASSERT_EQ(kill(run.Pid, SIGTERM), 0);
  EXPECT_EQ(run.WaitExit(20s), 0) << run.Stderr();
}

}  // namespace
