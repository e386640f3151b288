// The program itself, as users start and end it: one instance only, an
// orderly shut-down on SIGTERM and SIGINT also while a dialog waits, and a
// first run that leaves whole settings however it ends. Each test runs
// `lumivo` offscreen with its own configuration, data and runtime folders;
// nothing leaves the loopback.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FreePort.h"
#include "IniFile.h"
#include "ProgramHome.h"
#include "ProgramRun.h"
#include "TempFolder.h"
#include "WaitFor.h"

namespace {

using namespace std::chrono_literals;

using testsupport::CanHaveOwnNetwork;
using testsupport::CatchesSigterm;
using testsupport::FreePort;
using testsupport::TProgramRun;
using testsupport::WaitFor;

class ProgramTest : public ::testing::Test, protected TProgramHome {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Home.Path.empty());
    WriteLiveSettings();
  }
};

TEST_F(ProgramTest, SecondInstanceIsRefusedAndTheFirstEndsInOrderOnSigterm) {
  TProgramRun first(LUMIVO_EXE, Home.Path, {"live"});
  ASSERT_GT(first.Pid, 0);
  ASSERT_TRUE(WaitFor([&] { return Log().find("Mode: live") != std::string::npos; }, 20s))
      << first.Stderr();
  const std::string settings = ReadFile(Data / "Lumivo.ini");
  const auto settingsTime = std::filesystem::last_write_time(Data / "Lumivo.ini");

  {
    TProgramRun second(LUMIVO_EXE, Home.Path, {"server"});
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

// A run with no settings file yet. It runs in a network of its own: the
// program picks its address itself then and uses the default ports.
class FirstRunTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    std::filesystem::remove(Data / "Lumivo.ini");
    if (!CanHaveOwnNetwork()) GTEST_SKIP() << "no network namespace can be made here";
  }
};

// A session end or kill while the program waits for an answer: the dialog
// or message box is cancelled and the program closes as it does at a normal
// close, the settings and the log written.
TEST_F(FirstRunTest, ASignalCancelsTheWaitingDialogAndTheProgramEndsInOrder) {
  struct Case {
    const char* Name;
    int Signal;
    // Settings written before the start; empty for a first run.
    std::string Settings;
    // What shows that the program waits: a log line, or (before the log
    // is open) nothing but the signal watch being in place.
    const char* Waiting;
    // ip_pc in the file afterwards: a cancelled first run stores none, the
    // message box's choice is stored.
    const char* IpPc;
    // [General] in the file afterwards: a cancelled first run has none, so
    // the next start is a first run again.
    bool General;
  };
  const Case cases[] = {
      {"first-run options dialog, SIGTERM", SIGTERM, "",
       "first run, waiting for the options dialog...", "", false},
      // 127.0.0.9 is no address of this network's loopback: the message box
      // names the one the program takes instead, while the settings load.
      {"message box on a wrong ip_pc, SIGINT", SIGINT,
       "[General]\nip_pc=127.0.0.9\nrememberstate=1\nserver_port=0\n\n[Counter]\nkelbo_count=1\n\n"
       "[Box_0]\nname=Box 0\nip=127.0.0.2\nport=8080\n\n",
       nullptr, "127.0.0.1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(Data / "Lumivo.ini");
    std::filesystem::remove(Data / "Lumivo.log");
    if (!c.Settings.empty()) std::ofstream(Data / "Lumivo.ini") << c.Settings;
    TProgramRun run(LUMIVO_EXE, Home.Path, {"live"}, true);
    ASSERT_GT(run.Pid, 0);
    if (c.Waiting) {
      ASSERT_TRUE(WaitFor([&] { return Log().find(c.Waiting) != std::string::npos; }, 30s))
          << run.Stderr();
    } else {
      ASSERT_TRUE(WaitFor([&] { return CatchesSigterm(run.Pid); }, 30s)) << run.Stderr();
    }
    // The dialog opens right after; a signal that came first would cancel
    // it as it opens, so the outcome is the same either way.
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(kill(run.Pid, c.Signal), 0);
    EXPECT_EQ(run.WaitExit(20s), 0) << run.Stderr();
    const std::string log = Log();
    const size_t closing = log.find("shutting down...");
    ASSERT_NE(closing, std::string::npos) << log;
    EXPECT_NE(log.find("byebye!", closing), std::string::npos) << log;
    const TIniFile ini((Data / "Lumivo.ini").string());
    EXPECT_TRUE(ini.SectionExists("Remember"));
    EXPECT_EQ(ini.ReadString("General", "ip_pc", ""), c.IpPc);
    EXPECT_EQ(ini.SectionExists("General"), c.General);
    EXPECT_TRUE(ini.SectionExists("Box_0"));
  }
}

// Killed while the first-run dialog waits, the program has already written
// the built-in lists: a whole settings file, for its user only.
TEST_F(FirstRunTest, AKillDuringTheFirstRunDialogLeavesTheDefaultsWritten) {
  TProgramRun run(LUMIVO_EXE, Home.Path, {"live"}, true);
  ASSERT_GT(run.Pid, 0);
  ASSERT_TRUE(WaitFor(
      [&] { return Log().find("first run, waiting for the options dialog...") != std::string::npos; },
      30s))
      << run.Stderr();
  ASSERT_EQ(kill(run.Pid, SIGKILL), 0);
  EXPECT_EQ(run.WaitExit(20s), 128 + SIGKILL);

  const std::filesystem::path file = Data / "Lumivo.ini";
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const TIniFile ini(file.string());
  EXPECT_FALSE(ini.SectionExists("General"));  // the next start asks again
  struct List {
    const char* Count;
    const char* Section;
    int Expected;
    const char* FirstName;
  };
  for (const List& list : {List{"comppreset_count", "CompPreset_", 3, "no compression"},
                           List{"recpreset_count", "RecPreset_", 1, "default"},
                           List{"kelbo_count", "Box_", 1, "My Box"},
                           List{"server_count", "Server_", 1, "Server"}}) {
    SCOPED_TRACE(list.Section);
    EXPECT_EQ(ini.ReadInteger("Counter", list.Count, 0), list.Expected);
    EXPECT_EQ(ini.ReadString(std::string(list.Section) + "0", "name", ""), list.FirstName);
    for (int i = 0; i < list.Expected; ++i)
      EXPECT_FALSE(ini.ReadString(list.Section + std::to_string(i), "name", "").empty()) << i;
  }
  // Written whole or not at all: no temporary file is left beside it.
  for (const auto& entry : std::filesystem::directory_iterator(Data))
    EXPECT_EQ(entry.path().filename().string().rfind("Lumivo.ini.", 0), std::string::npos)
        << entry.path();
}

// Whether a TCP connection to Address:Port is taken inside the network of
// process Pid: 1 taken, 0 refused, -1 when that network cannot be entered
// from here (entering it needs the rights this test runs with in CI).
int ConnectsInNetworkOf(pid_t Pid, const char* Address, int Port) {
  const std::string network = "/proc/" + std::to_string(Pid) + "/ns/net";
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(Port));
  if (inet_pton(AF_INET, Address, &addr.sin_addr) != 1) return -1;
  const pid_t child = fork();
  if (child == 0) {
    const int ns = open(network.c_str(), O_RDONLY | O_CLOEXEC);
    if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) _exit(2);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    _exit(fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 1 : 0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 2 ? -1 : WEXITSTATUS(status);
}

// A first run has no server login: while its dialog waits (and after it)
// the instance server, on its default port, answers this PC only, not the
// PC's other addresses (in the run's network, 127.0.0.110 stands for them).
// Cancelled, the run leaves the next start a first run again.
TEST_F(FirstRunTest, TheServerAnswersThisPCOnlyAndACancelledFirstRunAsksAgain) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    std::filesystem::remove(Data / "Lumivo.log");
    TProgramRun program(LUMIVO_EXE, Home.Path, {"live"}, true);
    ASSERT_GT(program.Pid, 0);
    ASSERT_TRUE(WaitFor(
        [&] {
          return Log().find("first run, waiting for the options dialog...") != std::string::npos;
        },
        30s))
        << program.Stderr() << Log();
    EXPECT_NE(Log().find("HTTP Server answers this PC only (127.0.0.1)"), std::string::npos)
        << Log();
    if (run == 0) {
      const int local = ConnectsInNetworkOf(program.Pid, "127.0.0.1", 31327);
      if (local < 0) {
        GTEST_LOG_(INFO) << "the program's network cannot be entered here: addresses not checked";
      } else {
        EXPECT_EQ(local, 1);
        EXPECT_EQ(ConnectsInNetworkOf(program.Pid, "127.0.0.110", 31327), 0);
      }
    }
    ASSERT_EQ(kill(program.Pid, SIGTERM), 0);
    EXPECT_EQ(program.WaitExit(20s), 0) << program.Stderr();
    EXPECT_FALSE(TIniFile((Data / "Lumivo.ini").string()).SectionExists("General"));
  }
}

}  // namespace
