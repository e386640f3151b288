// When the program ends, on a real X server with a window manager: only
// when the user quits it. A dialog closed while the main window is hidden
// (full screen) is no last window that ends it; and a close that comes while
// a zap waits for the box (by the window manager's close or a signal) ends
// it in order once the zap has unwound, with nothing of the zap's freed
// under it (the sanitizers watch the process); a box that stops answering
// then holds the end up no longer. Nor does the program ever leave the user
// without a window: the same box chosen again in full screen keeps one.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "BoxSimulator.h"
#include "FreePort.h"
#include "ProgramHome.h"
#include "ProgramRun.h"
#include "ProgramWindows.h"
#include "WaitFor.h"

namespace {

using namespace std::chrono_literals;
using namespace program_windows;

// A process's shown window whose name holds Name, or empty.
std::string ShownWindow(pid_t Pid, const std::string& Name) {
  const std::string pid = "_NET_WM_PID = " + std::to_string(Pid) + "\n";
  std::istringstream ids(Output("xdotool search --onlyvisible --name '" + Name + "'"));
  for (std::string id; std::getline(ids, id);)
    if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos &&
        Output("xprop -id " + id + " -notype _NET_WM_PID") == pid)
      return id;
  return {};
}

// The main window's title while it plays the box.
const std::string kPlaying = "live | Box 0 | ";

// The shown windows of a process with their names and states, and the
// active one: for failure messages.
std::string Windows(pid_t Pid) {
  const std::string pid = "_NET_WM_PID = " + std::to_string(Pid) + "\n";
  std::string text = "active: " + Output("xdotool getactivewindow");
  std::istringstream ids(Output("xdotool search --onlyvisible --name ."));
  for (std::string id; std::getline(ids, id);)
    if (Output("xprop -id " + id + " -notype _NET_WM_PID") == pid)
      text += id + ": " + Output("xprop -id " + id + " -notype WM_NAME _NET_WM_STATE");
  return text;
}

bool Key(const std::string& Keys) { return std::system(("xdotool key " + Keys).c_str()) == 0; }

// The shown windows of a process that cover the whole screen.
std::vector<std::string> ScreenWindows(pid_t Pid) {
  const std::vector<int> screen = Numbers(Output("xdotool getdisplaygeometry"));
  std::vector<std::string> found;
  // Named or not: the full-screen form has no title.
  std::istringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(Pid)));
  for (std::string id; std::getline(ids, id);) {
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::vector<int> size = Numbers(Output("xdotool getwindowgeometry " + id + " | tail -1"));
    if (size.size() >= 2 && screen.size() >= 2 && size[0] == screen[0] && size[1] == screen[1])
      found.push_back(id);
  }
  return found;
}

// The program in live mode on the X server, playing a simulated box; the
// leak checker is off as in the other program tests (libvlc's unloaded
// plug-ins), the other sanitizers stay.
class ProgramCloseOnScreen : public ::testing::Test {
 protected:
  // Sections: settings sections beside the box's; General: lines of
  // [General].
  void Start(const std::string& Sections, const std::string& General = "") {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server";
    TBoxSimSettings box;
    box.Firmware = TFirmware::NeutrinoHD;
    box.Address = ProcessBoxAddress(0);
    box.AudioPort = -1;
    Sim.emplace(box);
    ASSERT_TRUE(Sim->Start()) << Sim->LastError();
    Home.emplace();
    Home->WriteLiveSettings(General, box.Address, Sim->WebPort(), Sections);
    const char* asan = std::getenv("ASAN_OPTIONS");
    Run.emplace(LUMIVO_EXE, Home->Home.Path, std::vector<std::string>{"live"}, false,
                std::vector<std::string>{"QT_QPA_PLATFORM=xcb",
                                         std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                                             ":detect_leaks=0"});
    ASSERT_GT(Run->Pid, 0);
    ASSERT_TRUE(WaitFor([&] { return Home->Log().find("Play (vlc_play): ") != std::string::npos; },
                        60s))
        << Home->Log() << Run->Stderr();
    ASSERT_NO_FATAL_FAILURE(WaitActiveMainWindow(Run->Pid, Window, kPlaying));
  }

  // The run ended with 0 after its orderly close, and no sanitizer spoke.
  void EndedInOrder() {
    EXPECT_EQ(Run->WaitExit(30s), 0) << Run->Stderr();
    EXPECT_NE(Home->Log().find("byebye!"), std::string::npos) << Home->Log();
    EXPECT_EQ(Run->Stderr().find("AddressSanitizer"), std::string::npos) << Run->Stderr();
    EXPECT_EQ(Run->Stderr().find("runtime error"), std::string::npos) << Run->Stderr();
  }

  std::optional<TBoxSimulator> Sim;
  std::optional<TProgramHome> Home;  // one for each start
  std::optional<testsupport::TProgramRun> Run;
  std::string Window;
};

// Full screen hides the main window; the options dialog opened and closed
// there, by Cancel (Esc) or OK (Enter), leaves the program running and in
// full screen: the key the dialog took is no hotkey of the window.
TEST_F(ProgramCloseOnScreen, ClosingTheOptionsInFullScreenLeavesTheProgramRunning) {
  for (const char* close : {"Escape", "Return"}) {
    SCOPED_TRACE(close);
    ASSERT_NO_FATAL_FAILURE(Start(""));
    ASSERT_TRUE(Key("Escape"));
    const auto escaped = std::chrono::steady_clock::now();
    // The full-screen window, a window of its own, takes the keyboard.
    std::string fullScreen;  // the command that describes that window
    ASSERT_TRUE(WaitFor(
        [&] {
          const std::vector<int> active = Numbers(Output("xdotool getactivewindow"));
          if (active.empty() || active == std::vector<int>{std::stoi(Window)}) return false;
          fullScreen = "xwininfo -id " + std::to_string(active.front());
          return Output(fullScreen).find("IsViewable") != std::string::npos;
        },
        10s))
        << "no full screen\n" << Windows(Run->Pid);
    const size_t before = Home->Log().size();
    // A key pressed within 100 ms of the last one is dropped as its repeat:
    // a user's second key comes later. The full-screen window may be there
    // sooner.
    std::this_thread::sleep_until(escaped + 150ms);
    ASSERT_TRUE(Key("ctrl+o"));
    std::string options;
    ASSERT_TRUE(WaitFor([&] { return !(options = ShownWindow(Run->Pid, "Options")).empty(); }, 20s))
        << Home->Log();
    ASSERT_EQ(std::system(("xdotool windowactivate --sync " + options).c_str()), 0);
    ASSERT_TRUE(Key(close));
    ASSERT_TRUE(WaitFor([&] { return ShownWindow(Run->Pid, "Options").empty(); }, 10s));
    // The end came some 20 ms after the close.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(Run->WaitExit(0ms), -1) << "the program ended: " << Home->Log();
    EXPECT_EQ(Home->Log().find("shutting down..."), std::string::npos) << Home->Log();
    EXPECT_EQ(Home->Log().find("key_fullscreen", before), std::string::npos)
        << Home->Log().substr(before);
    EXPECT_NE(Output(fullScreen).find("IsViewable"), std::string::npos)
        << "full screen ended\n" << Output(fullScreen) << Windows(Run->Pid);

    ASSERT_EQ(kill(Run->Pid, SIGTERM), 0);
    EndedInOrder();
    Run.reset();
    Sim.reset();
  }
}

// Full screen, then the same box chosen again (another instance's
// switch_kelbo, as Ctrl+F1 does): the box's session starts anew with new
// players while the main window is hidden. Once the new stream plays (the
// black cover goes), its picture is in full screen: a window of the program
// covers the screen.
TEST_F(ProgramCloseOnScreen, TheSameBoxChosenAgainInFullScreenKeepsAWindowShown) {
  const int port = testsupport::FreePort();
  ASSERT_NO_FATAL_FAILURE(Start("", "server_port=" + std::to_string(port) + "\n"));
  ASSERT_TRUE(Key("Escape"));
  ASSERT_TRUE(WaitFor([&] { return !ScreenWindows(Run->Pid).empty(); }, 10s))
      << "no full screen\n" << Windows(Run->Pid);
  const size_t before = Home->Log().size();
  httplib::Client peer("127.0.0.1", port);
  peer.set_read_timeout(30s);
  const httplib::Result answer = peer.Get("/control?switch_kelbo;0");
  ASSERT_TRUE(answer) << Home->Log().substr(before);
  EXPECT_EQ(answer->body, "ok");
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string log = Home->Log();
        const size_t started = log.find("Change Kelbo2 To: Box 0", before);
        return started != std::string::npos &&
               log.find("HIDE BLACKSCREEN", started) != std::string::npos;
      },
      60s))
      << Home->Log().substr(before);
  EXPECT_TRUE(WaitFor([&] { return !ScreenWindows(Run->Pid).empty(); }, 10s))
      << "no window shown\n" << Windows(Run->Pid) << Home->Log().substr(before);
  ASSERT_EQ(kill(Run->Pid, SIGTERM), 0);
  EndedInOrder();
}

// Page Down zaps; its wait after the box's zap (3 s here) processes
// messages, and the close comes during it.
TEST_F(ProgramCloseOnScreen, AQuitDuringAZapsWaitEndsInOrderAfterTheZap) {
  struct TCase {
    const char* Name;
    bool Signal;  // else the window manager's close (Alt+F4)
  };
  for (const TCase& c : {TCase{"window manager's close", false}, TCase{"SIGTERM", true}}) {
    SCOPED_TRACE(c.Name);
    ASSERT_NO_FATAL_FAILURE(Start("[Advanced]\ndelay_after_zapto=3000\n"));
    const size_t before = Home->Log().size();
    ASSERT_TRUE(Key("Next"));
    ASSERT_TRUE(
        WaitFor([&] { return Home->Log().find("Delay 3000ms", before) != std::string::npos; }, 30s))
        << Home->Log().substr(before);
    std::this_thread::sleep_for(300ms);
    if (c.Signal)
      ASSERT_EQ(kill(Run->Pid, SIGTERM), 0);
    else
      ASSERT_TRUE(Key("alt+F4"));
    EndedInOrder();
    EXPECT_NE(Home->Log().find("close wanted while work waits", before), std::string::npos)
        << "the close did not come during the zap";
    Run.reset();
    Sim.reset();
  }
}

// The box stops answering in the middle of a zap (from its sub-channel
// request on, each request held far past the 12 s time-out), and the close
// comes then: the request held ends, the zap asks the box nothing more and
// the program ends in order, instead of after the time-outs of the zap's
// remaining requests (sub-channels, PIDs, stream information: 36 s).
TEST_F(ProgramCloseOnScreen, AQuitWhileTheBoxHangsInAZapSkipsTheZapsRemainingRequests) {
  const std::string kStopsAt = "/control/zapto?getallsubchannels";
  for (const bool signal : {false, true}) {
    SCOPED_TRACE(signal ? "SIGTERM" : "window manager's close");
    // No guide requests beside the zap's.
    ASSERT_NO_FATAL_FAILURE(Start("", "no_epgdata=1\n"));
    const size_t before = Home->Log().size();
    const size_t asked = Sim->Requests().size();
    TBoxFaults stops;
    stops.Web = TWebFault::NoAnswer;
    stops.HangMs = 120000;
    stops.OnlyPath = kStopsAt;
    stops.FromPathOn = true;
    Sim->SetFaults(stops);
    ASSERT_TRUE(Key("Next"));
    size_t held = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
          const std::vector<std::string> requests = Sim->Requests();
          for (held = asked; held < requests.size(); ++held)
            if (requests[held] == kStopsAt) return true;
          return false;
        },
        30s))
        << Home->Log().substr(before);
    std::this_thread::sleep_for(300ms);
    if (signal)
      ASSERT_EQ(kill(Run->Pid, SIGTERM), 0);
    else
      ASSERT_TRUE(Key("alt+F4"));
    EndedInOrder();

    const std::vector<std::string> requests = Sim->Requests();
    EXPECT_EQ(std::vector<std::string>(requests.begin() + static_cast<ptrdiff_t>(held) + 1,
                                       requests.end()),
              std::vector<std::string>{})
        << "the box was asked after the close";
    const std::string log = Home->Log().substr(before);
    const size_t wanted = log.find("close wanted while work waits");
    ASSERT_NE(wanted, std::string::npos) << "the close did not come during the zap\n" << log;
    const size_t ended = log.find("the program closes: request ended (", wanted);
    EXPECT_NE(ended, std::string::npos) << "the held request was not ended\n" << log;
    EXPECT_LT(ended, log.find("SwitchChannel: the program closes, the zap ends", wanted)) << log;
    EXPECT_EQ(log.find("timed out", wanted), std::string::npos) << log;
    Run.reset();
    Sim.reset();
  }
}

}  // namespace
