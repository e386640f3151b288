// The program's resident memory over an evening of zaps: the program as a
// process in live mode on an X server (libvlc draws into its window, so the
// video output is the one a user gets), zapping through its instance server
// ("/control?switch_channel;N") over three channels of a simulated box. The
// first zaps warm up (libvlc loads its modules, the caches fill); what the
// later ones add is the growth a user would see.
//
// Usage: bench_memory [--zaps N] [--warmup N] [--default-waits] [--switch-boxes]
//   --zaps N          zaps after the warm-up (10; 300 for a long run)
//   --warmup N        zaps before the first figure (15; 20 for a long run)
//   --default-waits   the settings' waits instead of every wait at 0
//   --switch-boxes    box switches between two simulated boxes instead of
//                     zaps ("/control?switch_kelbo;N")
// Without a DISPLAY it runs itself again under xvfb-run. With
// LUMIVO_BENCH_LOG set the program's log is kept and named.

#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BoxSimulator.h"
#include "FreePort.h"
#include "ProgramRun.h"
#include "TempFolder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The plug-in names port 31339 on the box's address: two of this bench's own.
constexpr const char* kBoxAddresses[] = {"127.0.0.14", "127.0.0.15"};
// Positions in the box's first bouquet: two TV channels and an HD one.
constexpr int kChannels[] = {0, 1, 3};
// After a zap's answer the new channel's first pictures need their time
// (vlc_play's caching, the next key frame): the video output that shows
// them is what a zap makes anew.
constexpr auto kPictureTime = 1000ms;
constexpr double kTarget = 0.1;

int Fail(const std::string& Why) {
  std::printf("error: %s\n", Why.c_str());
  std::printf("ratio memory: 0 (target <= %.1f)\n", kTarget);
  return 1;
}

// Resident memory of Pid in MB; -1 when it is gone.
double ResidentMB(pid_t Pid) {
  std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
    status.ignore(4096, '\n');
  }
  return -1;
}

int Threads(pid_t Pid) {
  std::error_code ec;
  int n = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(Pid) + "/task", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

// No X server: the same command again under a virtual one.
void RunUnderXvfb(int argc, char** argv) {
  if (std::getenv("DISPLAY") || std::getenv("LUMIVO_BENCH_XVFB")) return;
  setenv("LUMIVO_BENCH_XVFB", "1", 1);
  std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                             const_cast<char*>("-s"),
                             const_cast<char*>("-screen 0 1280x720x24")};
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execvp("xvfb-run", args.data());
  std::printf("note: no DISPLAY and no xvfb-run: libvlc shows no picture\n");
}

}  // namespace

int main(int argc, char** argv) {
  int zaps = 10, warmup = 15;
  bool defaultWaits = false, switchBoxes = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--zaps" && i + 1 < argc)
      zaps = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--warmup" && i + 1 < argc)
      warmup = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--default-waits")
      defaultWaits = true;
    else if (arg == "--switch-boxes")
      switchBoxes = true;
    else
      return Fail(
          "usage: bench_memory [--zaps N] [--warmup N] [--default-waits] [--switch-boxes]");
  }
  RunUnderXvfb(argc, argv);
  const bool keepLog = std::getenv("LUMIVO_BENCH_LOG") != nullptr;

  std::vector<std::unique_ptr<TBoxSimulator>> sims;
  for (const char* address : kBoxAddresses) {
    TBoxSimSettings settings;
    settings.Firmware = TFirmware::NeutrinoHD;
    settings.Address = address;
    settings.AudioPort = -1;
    sims.push_back(std::make_unique<TBoxSimulator>(settings));
    if (!sims.back()->Start())
      return Fail("the box simulator did not start: " + sims.back()->LastError());
  }

  TempFolder home{"lumivo-bench-memory"};
  if (home.Path.empty()) return Fail("no temporary folder");
  for (const char* sub : {"config", "share", "runtime"})
    std::filesystem::create_directories(home / sub);
  const std::filesystem::path data = home / "config" / ("Lumivo v" LUMIVO_VERSION);
  std::filesystem::create_directories(data);
  const int serverPort = testsupport::FreePort();
  {
    std::ofstream ini(data / "Lumivo.ini");
    ini << "[General]\nip_pc=127.0.0.1\nkelbo_index=0\nserver_port=" << serverPort
        << "\nbroadcastport_udp=" << testsupport::FreePort()
        << "\ninternal_port=" << testsupport::FreePort()
        << "\nstreamport_prov=" << testsupport::FreePort()
        << "\n\n[Counter]\nkelbo_count=" << sims.size() << "\n\n";
    for (size_t i = 0; i < sims.size(); ++i)
      ini << "[Box_" << i << "]\nname=Bench " << i << "\ninterface=Lumivo_neutrinohd.so\nip="
          << kBoxAddresses[i] << "\nport=" << sims[i]->WebPort() << "\n\n";
    if (!defaultWaits)
      ini << "[Advanced]\ndelay_after_zapto=0\ndelay_after_vlc_play_stop=0\n"
             "delay_after_vlc_play_start=0\ndelay_after_vlc_base_start=0\n"
             "delay_before_streaminfo=0\n\n[VLC]\ncachelivehttp=0\n";
  }
  const auto log = [&] { return ReadFile(data / "Lumivo.log"); };
  const char* display = std::getenv("DISPLAY");
  testsupport::TProgramRun run(
      std::string(LUMIVO_APPDIR) + "/lumivo", home.Path, {"live"}, false,
      {"QT_QPA_PLATFORM=" + std::string(display ? "xcb" : "offscreen"),
       "DISPLAY=" + std::string(display ? display : "")});
  if (run.Pid <= 0) return Fail("the program did not start");

  int result = 0;
  httplib::Client server("127.0.0.1", serverPort);
  server.set_read_timeout(60s);
  const auto get = [&](const std::string& Target) {
    httplib::Result answer = server.Get(Target);
    return answer && answer->status == 200 ? answer->body : std::string("(no answer)");
  };
  // Each start of the picture instance, as the log has them: a zap's comes
  // before its answer, a box switch's (run later by a timer) after it.
  const auto plays = [&] {
    const std::string text = log();
    int count = 0;
    for (size_t at = 0; (at = text.find("Play (vlc_play): ", at)) != std::string::npos; ++at)
      ++count;
    return count;
  };
  const auto waitForPlay = [&](int Before, std::chrono::seconds Limit) {
    const Clock::time_point end = Clock::now() + Limit;
    // Read at every step: a full pipe would hold the program up in its
    // next write to standard error (and a zap's start is logged before its
    // answer, so the loop may not run at all).
    run.Stderr();
    while (plays() <= Before && Clock::now() < end) {
      run.Stderr();
      std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(kPictureTime);
    run.Stderr();
    return plays() > Before;
  };
  if (!waitForPlay(0, 60s)) result = Fail("no picture at start");

  const pid_t pid = run.Pid;
  const Clock::time_point start = Clock::now();
  double afterWarmup = 0, atEnd = 0;
  int failed = 0;
  for (int zap = 1; result == 0 && zap <= warmup + zaps; ++zap) {
    const int before = plays();
    const std::string target =
        switchBoxes ? "/control?switch_kelbo;" + std::to_string(zap % sims.size())
                    : "/control?switch_channel;" + std::to_string(kChannels[zap % std::size(kChannels)]);
    if (get(target).find("ok") == std::string::npos || !waitForPlay(before, 30s)) ++failed;
    if (ResidentMB(pid) < 0) result = Fail("the program ended at zap " + std::to_string(zap));
    if (zap == warmup) {
      afterWarmup = ResidentMB(pid);
      std::printf("after %d zaps (warm-up): %.0f MB resident, %d threads\n", zap, afterWarmup,
                  Threads(pid));
    } else if (zap > warmup && (zap - warmup) % 50 == 0) {
      std::printf("  %d zaps: %.0f MB\n", zap, ResidentMB(pid));
    }
    std::fflush(stdout);
  }
  if (result == 0) {
    atEnd = ResidentMB(pid);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("after %d more %s (%s, %.1f s each): %.0f MB resident, %d threads\n", zaps,
                switchBoxes ? "box switches" : "zaps",
                defaultWaits ? "the settings' waits" : "every wait at 0",
                seconds / (warmup + zaps), atEnd, Threads(pid));
    if (failed) std::printf("refused, or without a new picture: %d\n", failed);
    std::printf("growth per zap after the warm-up: %.2f MB\n", (atEnd - afterWarmup) / zaps);
    std::printf("ratio memory: %.3f (target <= %.1f)\n",
                afterWarmup > 0 ? (atEnd - afterWarmup) / afterWarmup : 0.0, kTarget);
  }
  kill(run.Pid, SIGTERM);
  if (run.WaitExit(15s) < 0) kill(run.Pid, SIGKILL);
  run.WaitExit(5s);
  for (auto& sim : sims) sim->Stop();
  if (keepLog || result != 0) {
    const std::filesystem::path kept =
        std::filesystem::temp_directory_path() / "lumivo-bench-memory.log";
    std::ofstream(kept) << log();
    std::printf("the program's log: %s\n", kept.c_str());
  }
  return result;
}
