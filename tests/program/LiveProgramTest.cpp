// The program in live mode as a process, playing a simulated box without an
// X display (offscreen): it plays sound only and still ends in order on
// SIGTERM. Settings, data and runtime folders are the test's own; the box
// and every address are on the loopback.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "BoxSimulator.h"
#include "FreePort.h"
#include "ProgramRun.h"
#include "TempFolder.h"
#include "WaitFor.h"

namespace {

using namespace std::chrono_literals;

using testsupport::CatchesSigterm;
using testsupport::FreePort;
using testsupport::TProgramRun;
using testsupport::WaitFor;

// The box streams on the port its plug-in names (31339): an address of
// this test's own.
constexpr const char* kBoxAddress = "127.0.0.120";

TEST(LiveProgram, PlayingOffscreenItEndsInOrderWithinTenSecondsOfSigterm) {
  TBoxSimSettings box;
  box.Firmware = TFirmware::NeutrinoHD;
  box.Address = kBoxAddress;
  box.AudioPort = -1;
  TBoxSimulator sim(box);
  ASSERT_TRUE(sim.Start()) << sim.LastError();

  TempFolder home{"lumivo-live"};
  ASSERT_FALSE(home.Path.empty());
  for (const char* sub : {"config", "share", "runtime"})
    std::filesystem::create_directories(home / sub);
  const std::filesystem::path data = home / "config" / ("Lumivo v" LUMIVO_VERSION);
  std::filesystem::create_directories(data);
  std::ofstream(data / "Lumivo.ini")
      << "[General]\nip_pc=127.0.0.1\nrememberstate=1\nkelbo_index=0\nserver_port=0\n"
         "broadcastport_udp="
      << FreePort() << "\ninternal_port=" << FreePort()
      << "\n\n[Counter]\nkelbo_count=1\n\n[Box_0]\nname=Box 0\ninterface=Lumivo_neutrinohd.so\nip="
      << kBoxAddress << "\nport=" << sim.WebPort() << "\n\n";
  const auto log = [&] { return ReadFile((data / "Lumivo.log").string()); };

  // libvlc unloads its plug-ins when the close releases its last instance,
  // and blocks their libraries allocated then lie in modules that are gone:
  // the leak checker can name none to suppress and takes minutes to report
  // them. The close is what is looked at here.
  const char* asan = std::getenv("ASAN_OPTIONS");
  TProgramRun run(LUMIVO_EXE, home.Path, {"live"}, false,
                  {std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"});
  ASSERT_GT(run.Pid, 0);
  // The picture instance plays the box's channel and decodes a while: long
  // enough for a video output of libvlc's own choice to take over.
  ASSERT_TRUE(WaitFor([&] { return log().find("Play (vlc_play): ") != std::string::npos; }, 60s))
      << log() << run.Stderr();
  ASSERT_TRUE(CatchesSigterm(run.Pid));
  std::this_thread::sleep_for(2s);

  ASSERT_EQ(kill(run.Pid, SIGTERM), 0);
  EXPECT_EQ(run.WaitExit(10s), 0) << run.Stderr();
  const std::string after = log();
  const size_t closing = after.find("shutting down...");
  ASSERT_NE(closing, std::string::npos) << after;
  EXPECT_NE(after.find("byebye!", closing), std::string::npos) << after;
}

}  // namespace
