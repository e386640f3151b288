// The program itself, as users start and end it: one instance only, and an
// orderly shut-down on SIGTERM. Each test runs `lumivo` offscreen with its
// own configuration, data and runtime folders; nothing leaves the loopback.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FreePort.h"
#include "TempFolder.h"
#include "WaitFor.h"

namespace {

using namespace std::chrono_literals;

// One run of the program with its standard error in a pipe.
class TRun {
 public:
  TRun(const std::filesystem::path& Home, std::vector<std::string> Args) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    Pid = fork();
    if (Pid == 0) {
      dup2(pipeEnds[1], STDERR_FILENO);
      setenv("XDG_CONFIG_HOME", (Home / "config").c_str(), 1);
      setenv("XDG_DATA_HOME", (Home / "share").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (Home / "runtime").c_str(), 1);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      std::vector<char*> argv{const_cast<char*>(LUMIVO_EXE)};
      for (std::string& arg : Args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(LUMIVO_EXE, argv.data());
      _exit(127);
    }
    close(pipeEnds[1]);
    Err = pipeEnds[0];
    fcntl(Err, F_SETFL, O_NONBLOCK);
  }
  ~TRun() {
    if (Pid > 0 && !Ended) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    if (Err >= 0) close(Err);
  }

  // What the program wrote to standard error so far.
  const std::string& Stderr() {
    char buffer[4096];
    ssize_t n;
    while ((n = read(Err, buffer, sizeof buffer)) > 0) ErrText.append(buffer, static_cast<size_t>(n));
    return ErrText;
  }
  // The exit code once it ended within Limit; -1 when it still runs.
  int WaitExit(std::chrono::milliseconds Limit) {
    const auto end = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(Pid, &status, WNOHANG) == Pid) {
        Ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

  pid_t Pid = -1;

 private:
  int Err = -1;
  std::string ErrText;
  bool Ended = false;
};

using testsupport::WaitFor;

using testsupport::FreePort;

// Pid has a handler for SIGTERM (its bit in SigCgt of /proc/<pid>/status).
bool CatchesSigterm(pid_t Pid) {
  std::ifstream in("/proc/" + std::to_string(Pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
  return false;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Home.Path.empty());
    for (const char* sub : {"config", "share", "runtime"})
      std::filesystem::create_directories(Home / sub);
    Data = Home / "config" / ("Lumivo v" LUMIVO_VERSION);
    std::filesystem::create_directories(Data);
    // Everything on the loopback; no box is reached before the session
    // starts.
    std::ofstream(Data / "Lumivo.ini")
        << "[General]\nip_pc=127.0.0.1\nrememberstate=1\nsave_all_data=1\nkelbo_index=0\n"
           "server_port=0\nbroadcastport_udp=" +
               std::to_string(FreePort()) + "\ninternal_port=" + std::to_string(FreePort()) +
               "\n\n[Counter]\nkelbo_count=1\n\n"
           "[Box_0]\nname=Box 0\ninterface=Lumivo_neutrino.so\nip=127.0.0.2\nport=8080\n\n";
  }
  std::string Log() const { return ReadFile(Data / "Lumivo.log"); }

  TempFolder Home{"lumivo-prog"};
  std::filesystem::path Data;
};

TEST_F(ProgramTest, SecondInstanceIsRefusedAndTheFirstEndsInOrderOnSigterm) {
  TRun first(Home.Path, {"live"});
  ASSERT_GT(first.Pid, 0);
  ASSERT_TRUE(WaitFor([&] { return Log().find("Mode: live") != std::string::npos; }, 20s))
      << first.Stderr();
  const std::string settings = ReadFile(Data / "Lumivo.ini");
  const auto settingsTime = std::filesystem::last_write_time(Data / "Lumivo.ini");

  {
    TRun second(Home.Path, {"server"});
    ASSERT_TRUE(WaitFor(
        [&] { return second.Stderr().find("Lumivo is already running!") != std::string::npos; },
        20s));
    // Its message box waits; a kill ends it as it ends the program. The text
    // comes before the signal watch is in place (boxwindow/main.cpp), so the
    // kill waits for the handler: sent earlier, the default action ends the
    // process with 143.
    ASSERT_TRUE(WaitFor([&] { return CatchesSigterm(second.Pid); }, 20s));
    ASSERT_EQ(kill(second.Pid, SIGTERM), 0);
    EXPECT_EQ(second.WaitExit(20s), 0);
  }
  EXPECT_EQ(ReadFile(Data / "Lumivo.ini"), settings);
  EXPECT_EQ(std::filesystem::last_write_time(Data / "Lumivo.ini"), settingsTime);
  // The first instance goes on logging; the second wrote nothing there.
  EXPECT_EQ(Log().find("Mode: server"), std::string::npos);

  ASSERT_EQ(kill(first.Pid, SIGTERM), 0);
  EXPECT_EQ(first.WaitExit(30s), 0) << first.Stderr();
  const std::string after = Log();
  const size_t closing = after.find("shutting down...");
  ASSERT_NE(closing, std::string::npos) << after;
  EXPECT_NE(after.find("byebye!", closing), std::string::npos) << after;
  EXPECT_NE(ReadFile(Data / "Lumivo.ini").find("[Remember]"), std::string::npos);
}

}  // namespace
