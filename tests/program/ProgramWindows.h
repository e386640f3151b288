#pragma once
// The program's windows on the X server for the on-screen program tests:
// shell tools' output, the main window by process, the live start on the
// X server and the wait for its active main window.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramHome.h"
#include "ProgramRun.h"
#include "WaitFor.h"

namespace program_windows {

using namespace std::chrono_literals;
using testsupport::TProgramRun;
using testsupport::WaitFor;

// Standard output and error of a shell command.
inline std::string Output(const std::string& Command) {
  std::string text;
  if (FILE* pipe = popen((Command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// The numbers of a line "NAME = a, b, ..." or "...: a" (xprop, xwininfo).
inline std::vector<int> Numbers(const std::string& Text) {
  std::vector<int> values;
  std::string digits;
  for (const char c : Text + " ") {
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && digits.empty())) {
      digits += c;
    } else if (!digits.empty()) {
      if (digits != "-") values.push_back(std::stoi(digits));
      digits.clear();
    }
  }
  return values;
}

// The program's main window: shown, of the program's process, with Title
// in its title: " | Lumivo" of "<mode> | Lumivo ..." without a box (the
// splash is named "Lumivo" too), "live | " with one.
inline std::string MainWindow(pid_t Pid, const std::string& Title = " | Lumivo") {
  const std::string pid = "_NET_WM_PID = " + std::to_string(Pid) + "\n";
  std::istringstream ids(Output("xdotool search --onlyvisible --name Lumivo"));
  if (Title != " | Lumivo") ids.str(Output("xdotool search --onlyvisible --name ."));
  for (std::string id; std::getline(ids, id);)
    if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos &&
        Output("xprop -id " + id + " -notype _NET_WM_PID") == pid &&
        Output("xprop -id " + id + " -notype WM_NAME").find(Title) != std::string::npos)
      return id;
  return {};
}

// Starts the program in live mode on the X server with the settings Home
// holds, and waits until its session started.
inline void LaunchLive(const TProgramHome& Home, std::optional<TProgramRun>& Run) {
  ASSERT_FALSE(Home.Home.Path.empty());
  Run.emplace(LUMIVO_EXE, Home.Home.Path, std::vector<std::string>{"live"}, false,
              std::vector<std::string>{"QT_QPA_PLATFORM=xcb"});
  ASSERT_GT(Run->Pid, 0);
  ASSERT_TRUE(WaitFor([&] { return Home.Log().find("Mode: live") != std::string::npos; }, 30s))
      << Run->Stderr();
}

// As LaunchLive, with Settings in the general section of Home's settings
// for a box that is not there.
inline void StartLive(const TProgramHome& Home, std::optional<TProgramRun>& Run,
                      const std::string& Settings) {
  ASSERT_FALSE(Home.Home.Path.empty());
  Home.WriteLiveSettings(Settings);
  LaunchLive(Home, Run);
}

// Waits until Pid's main window (Title as MainWindow's) is the active one;
// its id goes to Window.
inline void WaitActiveMainWindow(pid_t Pid, std::string& Window,
                                 const std::string& Title = " | Lumivo") {
  ASSERT_TRUE(WaitFor(
      [&] {
        Window = MainWindow(Pid, Title);
        return !Window.empty() &&
               Numbers(Output("xdotool getactivewindow")) == std::vector<int>{std::stoi(Window)};
      },
      20s));
}

}  // namespace program_windows
