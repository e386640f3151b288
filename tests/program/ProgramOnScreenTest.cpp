// The program's windows as the window manager gets them on a real X server
// (ctest runs this suite under xvfb-run with openbox, which has no tray):
// each carries the program's icon, and with hide_taskbar the main window
// keeps its taskbar button while there is no tray to bring it back from.
// With LUMIVO_SCREENSHOT_DIR set, the largest icon is saved there as a PPM.
// The main window opens where it was closed, start after start; the screen
// of the last start is saved beside the test program (program-place.png).

#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

#include "ProgramHome.h"
#include "ProgramWindows.h"
#include "ProgramRun.h"
#include "TempFolder.h"
#include "WaitFor.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using testsupport::TProgramRun;
using testsupport::WaitFor;
using namespace program_windows;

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



// The window manager's frame around the window: its corner on the screen,
// from the client area's corner and the frame's extents; none while the
// window is not framed.
std::optional<std::pair<int, int>> FrameCorner(const std::string& Window) {
  const std::vector<int> extents =
      Numbers(Output("xprop -id " + Window + " -notype _NET_FRAME_EXTENTS | grep ' = '"));
  if (extents.size() != 4) return std::nullopt;  // left, right, top, bottom
  std::istringstream info(Output("xwininfo -id " + Window));
  int x = 0, y = 0, found = 0;
  for (std::string line; std::getline(info, line);) {
    if (line.find("Absolute upper-left X:") != std::string::npos) x = Numbers(line).back(), ++found;
    if (line.find("Absolute upper-left Y:") != std::string::npos) y = Numbers(line).back(), ++found;
  }
  if (found != 2) return std::nullopt;
  return std::make_pair(x - extents[0], y - extents[2]);
}

// The screen as ImageMagick grabs it: width, height and RGB rows.
struct TScreen {
  int Width = 0, Height = 0;
  std::string Rgb;
  // Dark as the bare desktop (openbox leaves the root black).
  bool Desktop(int X, int Y) const {
    const size_t at = (size_t(Y) * Width + X) * 3;
    return (uint8_t(Rgb[at]) + uint8_t(Rgb[at + 1]) + uint8_t(Rgb[at + 2])) / 3 < 8;
  }
};

TScreen GrabScreen(const fs::path& Ppm) {
  TScreen screen;
  if (std::system(("import -window root -depth 8 '" + Ppm.string() + "'").c_str()) != 0) return screen;
  std::ifstream in(Ppm, std::ios::binary);
  std::string magic;
  int depth = 0;
  in >> magic >> screen.Width >> screen.Height >> depth;
  in.get();
  if (magic != "P6" || depth != 255) return {};
  screen.Rgb.resize(size_t(screen.Width) * screen.Height * 3);
  in.read(screen.Rgb.data(), static_cast<std::streamsize>(screen.Rgb.size()));
  return in ? screen : TScreen{};
}

// Each start puts the window's frame where the close found it, also when the
// remembered video size differs from the window's first size (the window is
// sized at its first activation): start, close, start again gives the same
// place, and the place the settings keep does not move.
TEST(ProgramOnScreen, TheWindowOpensWhereItWasClosed) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server";
  TProgramHome home;
  ASSERT_FALSE(home.Home.Path.empty());
  home.WriteLiveSettings();
  std::ofstream(home.Data / "Lumivo.ini", std::ios::app)
      << "[Remember]\nleft=100\ntop=100\nwidth=640\nheight=360\n";
  const int left = 100, top = 100;
  const auto remembered = [&] {
    std::ifstream ini(home.Data / "Lumivo.ini");
    int x = -1, y = -1;
    bool inRemember = false;
    for (std::string line; std::getline(ini, line);) {
      if (!line.empty() && line[0] == '[') inRemember = line == "[Remember]";
      if (inRemember && line.rfind("left=", 0) == 0) x = std::stoi(line.substr(5));
      if (inRemember && line.rfind("top=", 0) == 0) y = std::stoi(line.substr(4));
    }
    return std::make_pair(x, y);
  };

  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    TProgramRun run(LUMIVO_EXE, home.Home.Path, {"live"}, false, {"QT_QPA_PLATFORM=xcb"});
    ASSERT_GT(run.Pid, 0);
    std::string window;
    ASSERT_TRUE(WaitFor([&] { return !(window = MainWindow(run.Pid)).empty(); }, 30s))
        << run.Stderr();
    // Framed and active: the first activation has sized the window.
    ASSERT_TRUE(WaitFor(
        [&] {
          return FrameCorner(window) &&
                 Numbers(Output("xdotool getactivewindow")) == std::vector<int>{std::stoi(window)};
        },
        20s));
    std::pair<int, int> corner;
    EXPECT_TRUE(WaitFor(
        [&] {
          corner = FrameCorner(window).value_or(std::make_pair(-1, -1));
          return corner == std::make_pair(left, top);
        },
        5s))
        << "the frame stands at " << corner.first << "," << corner.second;
    // On the screen: the title bar begins at the place, the desktop lies
    // above and left of it.
    const fs::path ppm = home.Home.Path / "screen.ppm";
    const TScreen screen = GrabScreen(ppm);
    ASSERT_GT(screen.Width, 200);
    EXPECT_FALSE(screen.Desktop(left + 40, top + 3)) << "no title bar at the place";
    EXPECT_TRUE(screen.Desktop(left + 40, top - 3)) << "the window reaches above the place";
    EXPECT_TRUE(screen.Desktop(left - 3, top + 40)) << "the window reaches left of the place";
    if (start == 3)
      std::system(("convert '" + ppm.string() + "' '" +
                   (fs::read_symlink("/proc/self/exe").parent_path() / "program-place.png").string() +
                   "'").c_str());

    ASSERT_EQ(kill(run.Pid, SIGTERM), 0);
    EXPECT_EQ(run.WaitExit(20s), 0) << run.Stderr();
    EXPECT_EQ(remembered(), std::make_pair(left, top))
        << "remembered " << remembered().first << "," << remembered().second;
  }
}



TEST(ProgramOnScreen, EveryWindowHasTheProgramIconAndStaysReachableWithoutATray) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server";
  TProgramHome home;
  std::optional<TProgramRun> started;
  ASSERT_NO_FATAL_FAILURE(StartLive(home, started, "hide_taskbar=1\n"));
  TProgramRun& run = *started;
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

// With hide_taskbar and no tray to go to (openbox has none), the main window
// stays where a user finds it: it keeps its taskbar entry, a minimise leaves
// it iconic on the taskbar rather than withdrawn, and activating it from
// there brings it back.
TEST(ProgramOnScreen, WithoutATrayAMinimisedWindowStaysOnTheTaskbarAndComesBack) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server";
  ASSERT_EQ(Output("xprop -root -notype _NET_SYSTEM_TRAY_S0").find("window id"), std::string::npos)
      << "a tray runs on this screen";
  TProgramHome home;
  std::optional<TProgramRun> started;
  ASSERT_NO_FATAL_FAILURE(StartLive(home, started, "hide_taskbar=1\n"));
  TProgramRun& run = *started;
  std::string window;
  // Active: the window has been activated, the taskbar decision is taken.
  ASSERT_NO_FATAL_FAILURE(WaitActiveMainWindow(run.Pid, window));
  const auto netState = [&] { return Output("xprop -id " + window + " -notype _NET_WM_STATE"); };
  const auto wmState = [&] { return Output("xprop -id " + window + " -notype WM_STATE"); };
  EXPECT_EQ(netState().find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << netState();

  ASSERT_EQ(std::system(("xdotool windowminimize " + window).c_str()), 0);
  ASSERT_TRUE(WaitFor([&] { return wmState().find("Iconic") != std::string::npos; }, 10s))
      << wmState();
  // A hide into a tray would follow the minimise within the program's next
  // turns of its event loop.
  std::this_thread::sleep_for(1s);
  EXPECT_NE(wmState().find("Iconic"), std::string::npos) << "withdrawn: " << wmState();
  EXPECT_EQ(netState().find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << netState();

  ASSERT_EQ(std::system(("xdotool windowactivate " + window).c_str()), 0);
  EXPECT_TRUE(WaitFor(
      [&] {
        return wmState().find("Normal") != std::string::npos &&
               Output("xwininfo -id " + window).find("IsViewable") != std::string::npos;
      },
      10s))
      << wmState();
  ASSERT_EQ(kill(run.Pid, SIGTERM), 0);
  EXPECT_EQ(run.WaitExit(20s), 0) << run.Stderr();
}

// A tray as a panel of the desktop keeps one (the xembed system tray): it
// owns the screen's tray selection, tells the clients so, takes in the icon
// window a client asks to dock and shows it in a grey slot of its own at
// Left, Top on the screen.
class TTrayHost {
 public:
  static constexpr int Left = 1100, Top = 40, Size = 48;
  static constexpr uint32_t Grey = 0x808080;

  TTrayHost() : FX(xcb_connect(nullptr, &FScreenNumber)) {
    if (xcb_connection_has_error(FX)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(FX));
    for (int i = 0; i < FScreenNumber; ++i) xcb_screen_next(&it);
    const xcb_screen_t& screen = *it.data;
    FSlot = xcb_generate_id(FX);
    const uint32_t values[] = {Grey, 1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_create_window(FX, XCB_COPY_FROM_PARENT, FSlot, screen.root, Left, Top, Size, Size, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(FX, FSlot);
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(FScreenNumber);
    const xcb_atom_t selection = Atom(name);
    FOpcode = Atom("_NET_SYSTEM_TRAY_OPCODE");
    xcb_set_selection_owner(FX, FSlot, selection, XCB_CURRENT_TIME);
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen.root;
    manager.type = Atom("MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = FSlot;
    xcb_send_event(FX, 0, screen.root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&manager));
    xcb_flush(FX);
  }
  ~TTrayHost() { xcb_disconnect(FX); }
  TTrayHost(const TTrayHost&) = delete;
  TTrayHost& operator=(const TTrayHost&) = delete;

  bool Running() const { return !xcb_connection_has_error(FX) && FSlot != 0; }

  // Takes the requests that came; true once an icon window is in the slot.
  bool Docked() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(FX)) {
      if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        // SYSTEM_TRAY_REQUEST_DOCK: opcode 0, the icon window third.
        if (message->type == FOpcode && message->data.data32[1] == 0 && !FIcon) {
          FIcon = message->data.data32[2];
          xcb_reparent_window(FX, FIcon, FSlot, 0, 0);
          const uint32_t size[] = {Size, Size};
          xcb_configure_window(FX, FIcon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
          xcb_map_window(FX, FIcon);
          xcb_flush(FX);
        }
      }
      free(event);
    }
    return FIcon != 0;
  }

 private:
  xcb_atom_t Atom(const std::string& Name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        FX, xcb_intern_atom(FX, 0, static_cast<uint16_t>(Name.size()), Name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return atom;
  }

  int FScreenNumber = 0;
  xcb_connection_t* FX;
  xcb_window_t FSlot = 0, FIcon = 0;
  xcb_atom_t FOpcode = XCB_ATOM_NONE;
};

// The program in live mode beside a tray (TTrayHost), its session started,
// its icon docked and its main window (Window) the active one.
class ProgramTrayOnScreen : public ::testing::Test {
 protected:
  void Start(const std::string& Settings) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server";
    Tray.emplace();
    ASSERT_TRUE(Tray->Running());
    ASSERT_NO_FATAL_FAILURE(StartLive(Home, Run, Settings));
    ASSERT_TRUE(WaitFor([&] { return Tray->Docked(); }, 20s)) << "no icon came to the tray";
    ASSERT_NO_FATAL_FAILURE(WaitActiveMainWindow(Run->Pid, Window));
  }
  bool Viewable() const {
    return Output("xwininfo -id " + Window).find("IsViewable") != std::string::npos;
  }
  std::string WmState() const { return Output("xprop -id " + Window + " -notype WM_STATE"); }
  void Minimise() const {
    ASSERT_EQ(std::system(("xdotool windowminimize " + Window).c_str()), 0);
  }
  // SIGTERM ends the program cleanly, wherever its window is.
  void EndsOnSigterm() {
    ASSERT_EQ(kill(Run->Pid, SIGTERM), 0);
    EXPECT_EQ(Run->WaitExit(20s), 0) << Run->Stderr();
  }

  std::optional<TTrayHost> Tray;
  TProgramHome Home;
  std::optional<TProgramRun> Run;
  std::string Window;
};

// With a tray on the screen the program docks an icon there that shows the
// program's picture (the blue plate, the white screen), and Qt has no
// complaint about an icon it lacks. The slot is saved beside the test
// program (program-tray.png).
TEST_F(ProgramTrayOnScreen, TheTrayShowsTheProgramIcon) {
  ASSERT_NO_FATAL_FAILURE(Start(""));

  // The slot's pixels, once the icon has drawn itself there.
  const fs::path ppm = Home.Home.Path / "screen.ppm";
  int plate = 0, white = 0;
  const auto count = [&] {
    const TScreen screen = GrabScreen(ppm);
    plate = white = 0;
    if (screen.Width < TTrayHost::Left + TTrayHost::Size) return false;
    for (int y = TTrayHost::Top; y < TTrayHost::Top + TTrayHost::Size; ++y)
      for (int x = TTrayHost::Left; x < TTrayHost::Left + TTrayHost::Size; ++x) {
        const size_t at = (size_t(y) * screen.Width + x) * 3;
        const int r = uint8_t(screen.Rgb[at]), g = uint8_t(screen.Rgb[at + 1]),
                  b = uint8_t(screen.Rgb[at + 2]);
        if (b > 40 && b > r + 20 && g < 110) ++plate;
        if (r > 225 && g > 225 && b > 225) ++white;
      }
    const int all = TTrayHost::Size * TTrayHost::Size;
    return plate > all / 5 && white > all / 10;
  };
  EXPECT_TRUE(WaitFor(count, 10s)) << "plate " << plate << ", white " << white << " of "
                                   << TTrayHost::Size * TTrayHost::Size;
  std::system(("convert '" + ppm.string() + "' -crop " + std::to_string(TTrayHost::Size + 20) + "x" +
               std::to_string(TTrayHost::Size + 20) + "+" + std::to_string(TTrayHost::Left - 10) + "+" +
               std::to_string(TTrayHost::Top - 10) + " '" +
               (fs::read_symlink("/proc/self/exe").parent_path() / "program-tray.png").string() + "'")
                  .c_str());

  EndsOnSigterm();
  EXPECT_EQ(Run->Stderr().find("No Icon set"), std::string::npos) << Run->Stderr();
}

// A tray that leaves while the program runs (its panel quits) takes the way
// back from a tray with it: with hide_taskbar, a minimise then leaves the
// window iconic with a taskbar entry, not withdrawn, and it comes back.
TEST_F(ProgramTrayOnScreen, AfterTheTrayLeftAMinimisedWindowStaysOnTheTaskbar) {
  ASSERT_NO_FATAL_FAILURE(Start("hide_taskbar=1\n"));
  Tray.reset();
  ASSERT_TRUE(WaitFor(
      [&] { return Output("xprop -root -notype _NET_SYSTEM_TRAY_S0").find("window id") == std::string::npos; },
      5s));
  // The program hears of the tray's leaving in its own time.
  std::this_thread::sleep_for(1s);

  ASSERT_NO_FATAL_FAILURE(Minimise());
  EXPECT_TRUE(WaitFor([&] { return WmState().find("Iconic") != std::string::npos; }, 10s))
      << WmState();
  std::this_thread::sleep_for(1s);
  EXPECT_NE(WmState().find("Iconic"), std::string::npos) << "withdrawn: " << WmState();
  const std::string type = Output("xprop -id " + Window + " -notype _NET_WM_WINDOW_TYPE");
  EXPECT_NE(type.find("_NET_WM_WINDOW_TYPE_NORMAL"), std::string::npos) << type;
  const std::string state = Output("xprop -id " + Window + " -notype _NET_WM_STATE");
  EXPECT_EQ(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;

  ASSERT_EQ(std::system(("xdotool windowactivate " + Window).c_str()), 0);
  EXPECT_TRUE(WaitFor([&] { return WmState().find("Normal") != std::string::npos && Viewable(); },
                      10s))
      << WmState();
  EndsOnSigterm();
}

// With hide_taskbar and a tray, a minimise hides the window into the tray, a
// click on the tray icon brings it back, and the program still ends on
// SIGTERM.
TEST_F(ProgramTrayOnScreen, WithATrayAMinimisedWindowComesBackFromTheTray) {
  ASSERT_NO_FATAL_FAILURE(Start("hide_taskbar=1\n"));
  ASSERT_NO_FATAL_FAILURE(Minimise());
  EXPECT_TRUE(WaitFor([&] { return !Viewable(); }, 10s));
  ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(TTrayHost::Left + TTrayHost::Size / 2) +
                         " " + std::to_string(TTrayHost::Top + TTrayHost::Size / 2) + " click 1")
                            .c_str()),
            0);
  EXPECT_TRUE(WaitFor([&] { return Viewable(); }, 10s)) << "the tray did not bring the window back";
  EndsOnSigterm();
}

// A window hidden in the tray still ends on SIGTERM, as a shown one does.
TEST_F(ProgramTrayOnScreen, AWindowInTheTrayEndsOnSigterm) {
  ASSERT_NO_FATAL_FAILURE(Start("hide_taskbar=1\n"));
  ASSERT_NO_FATAL_FAILURE(Minimise());
  ASSERT_TRUE(WaitFor([&] { return !Viewable(); }, 10s));
  EndsOnSigterm();
}

}  // namespace
