// The program's resident memory over an evening of zaps: the program as a
// process in live mode on an X server (libvlc draws into its window, so the
// video output is the one a user gets), zapping through its instance server
// ("/control?switch_channel;N") over three channels of a simulated box. The
// first zaps warm up (libvlc loads its modules, the caches fill); what the
// later ones add is the growth a user would see.
//
// Usage: bench_memory [--zaps N] [--warmup N] [--default-waits] [--switch-boxes]
//                     [--osd] [--record N] [--client]
//   --zaps N          zaps after the warm-up (10; 300 for a long run)
//   --warmup N        zaps before the first figure (15; 20 for a long run)
//   --default-waits   the settings' waits instead of every wait at 0
//   --switch-boxes    box switches between two simulated boxes instead of
//                     zaps ("/control?switch_kelbo;N")
//   --osd             between zaps the keys show the info bar and the
//                     channel list, close them, and open and close the
//                     options dialog
//   --record N        a recording started and stopped (key "Z") every N zaps
//   --client          the zaps go to a second instance in client mode, whose
//                     server is a first one in server mode over the boxes;
//                     the figures are the client's
// Without a DISPLAY it runs itself again under xvfb-run. With
// LUMIVO_BENCH_LOG set the programs' logs are kept and named.

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchDisplay.h"
#include "BoxSimulator.h"
#include "FreePort.h"
#include "ProgramRun.h"
#include "TempFolder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The plug-in names port 31339 on the box's address: two of this run's own
// (127.0.N.14 and 127.0.N.15, N from the process id), so that runs side by
// side do not meet.
std::string BoxAddress(size_t Index) {
  return "127.0." + std::to_string(getpid() % 250 + 1) + "." + std::to_string(14 + Index);
}
constexpr size_t kBoxes = 2;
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

struct TBenchOptions {
  int Zaps = 10;
  int Warmup = 15;
  bool DefaultWaits = false;
  bool SwitchBoxes = false;
  bool Osd = false;
  int RecordEvery = 0;
  bool Client = false;
};

// One instance of the program: its home with its settings, its run, and
// what its log tells.
class TInstance {
 public:
  explicit TInstance(const std::string& Name)
      : FHome("lumivo-bench-" + Name), FData(FHome / "config" / ("Lumivo v" LUMIVO_VERSION)) {
    for (const char* sub : {"config", "share", "runtime", "records"})
      std::filesystem::create_directories(FHome / sub);
    std::filesystem::create_directories(FData);
  }
  ~TInstance() { Stop(); }

  bool Usable() const { return !FHome.Path.empty(); }
  std::filesystem::path Records() const { return FHome / "records"; }
  int ServerPort() const { return FServerPort; }
  pid_t Pid() const { return FRun ? FRun->Pid : -1; }

  // Writes the settings (General's ports of its own, then Rest) and starts
  // the program in Mode.
  bool Start(const std::string& Mode, const std::string& Rest) {
    std::ofstream(FData / "Lumivo.ini")
        << "[General]\nip_pc=127.0.0.1\nkelbo_index=0\nserver_index=0\nserver_port=" << FServerPort
        << "\nbroadcastport_udp=" << testsupport::FreePort()
        << "\ninternal_port=" << testsupport::FreePort()
        << "\nstreamport_prov=" << testsupport::FreePort() << "\n\n"
        << Rest;
    const char* display = std::getenv("DISPLAY");
    FRun = std::make_unique<testsupport::TProgramRun>(
        std::string(LUMIVO_APPDIR) + "/lumivo", FHome.Path, std::vector<std::string>{Mode}, false,
        std::vector<std::string>{"QT_QPA_PLATFORM=" + std::string(display ? "xcb" : "offscreen"),
                                 "DISPLAY=" + std::string(display ? display : "")});
    return FRun->Pid > 0;
  }

  void Stop() {
    if (!FRun || FRun->WaitExit(0ms) >= 0) return;
    kill(FRun->Pid, SIGTERM);
    if (FRun->WaitExit(15s) < 0) kill(FRun->Pid, SIGKILL);
    FRun->WaitExit(5s);
  }

  // Reads what the program wrote to standard error: a full pipe would hold
  // it up in its next write.
  void Drain() {
    if (FRun) FRun->Stderr();
  }

  std::string Log() const { return ReadFile(FData / "Lumivo.log"); }

  // How often the log has Text.
  int Count(const std::string& Text) const {
    const std::string log = Log();
    int count = 0;
    for (size_t at = 0; (at = log.find(Text, at)) != std::string::npos; at += Text.size()) ++count;
    return count;
  }

  // Each start of the picture instance, as the log has them: a zap's comes
  // before its answer, a box switch's (run later by a timer) after it.
  int Plays() const { return Count("Play (vlc_play): "); }

  // Waits for a start after the Before-th, then for the new channel's first
  // pictures (vlc_play's caching, the next key frame): the video output
  // that shows them is what a zap makes anew.
  bool WaitForPlay(int Before, std::chrono::seconds Limit) {
    const Clock::time_point end = Clock::now() + Limit;
    Drain();
    while (Plays() <= Before && Clock::now() < end) {
      Drain();
      std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(kPictureTime);
    Drain();
    return Plays() > Before;
  }

  // Keeps the log beside the temporary folder.
  void KeepLog(const std::string& Name) const {
    const std::filesystem::path kept =
        std::filesystem::temp_directory_path() / ("lumivo-bench-memory-" + Name + ".log");
    std::ofstream(kept) << Log();
    std::printf("the program's log: %s\n", kept.c_str());
  }

 private:
  TempFolder FHome;
  std::filesystem::path FData;
  int FServerPort = testsupport::FreePort();
  std::unique_ptr<testsupport::TProgramRun> FRun;
};

// The settings after [General] for an instance over the simulated boxes.
std::string BoxSettings(const std::vector<std::unique_ptr<TBoxSimulator>>& Sims,
                        const std::filesystem::path& Records, bool DefaultWaits) {
  std::ostringstream ini;
  ini << "[Counter]\nkelbo_count=" << Sims.size() << "\nrecpreset_count=1\n\n";
  for (size_t i = 0; i < Sims.size(); ++i)
    ini << "[Box_" << i << "]\nname=Bench " << i << "\ninterface=Lumivo_neutrinohd.so\nip="
        << BoxAddress(i) << "\nport=" << Sims[i]->WebPort() << "\n\n";
  ini << "[RecPreset_0]\nname=default\npath=" << Records.string() << "\n\n";
  if (!DefaultWaits)
    ini << "[Advanced]\ndelay_after_zapto=0\ndelay_after_vlc_play_stop=0\n"
           "delay_after_vlc_play_start=0\ndelay_after_vlc_base_start=0\n"
           "delay_before_streaminfo=0\n\n[VLC]\ncachelivehttp=0\n";
  return ini.str();
}

// The settings after [General] for a client of the instance server at Port.
std::string ClientSettings(int Port, const std::filesystem::path& Records, bool DefaultWaits) {
  std::ostringstream ini;
  ini << "[Counter]\nserver_count=1\nrecpreset_count=1\n\n[Server_0]\nname=Bench server\n"
         "ip=127.0.0.1\nport="
      << Port << "\n\n[RecPreset_0]\nname=default\npath=" << Records.string() << "\n\n";
  if (!DefaultWaits)
    ini << "[Advanced]\ndelay_after_zapto=0\ndelay_after_vlc_play_stop=0\n"
           "delay_after_vlc_play_start=0\ndelay_after_vlc_base_start=0\n"
           "delay_before_streaminfo=0\n\n[VLC]\ncachelivehttp=0\n";
  return ini.str();
}

// Presses Keys (xdotool's names) one after the other in the program's
// window, Pause after each: the keyboard goes to its first visible window.
bool PressKeys(pid_t Pid, const std::vector<std::string>& Keys, std::chrono::milliseconds Pause) {
  const std::string search =
      "xdotool search --onlyvisible --pid " + std::to_string(Pid) + " --name . 2>/dev/null";
  std::string window;
  if (FILE* out = popen(search.c_str(), "r")) {
    char line[64] = {};
    if (std::fgets(line, sizeof line, out)) window = line;
    pclose(out);
  }
  window.erase(std::remove_if(window.begin(), window.end(), [](char c) { return c < '0' || c > '9'; }),
               window.end());
  if (window.empty()) return false;
  bool ok = std::system(("xdotool windowfocus --sync " + window).c_str()) == 0;
  for (const std::string& key : Keys) {
    ok = std::system(("xdotool key " + key).c_str()) == 0 && ok;
    std::this_thread::sleep_for(Pause);
  }
  return ok;
}

size_t FilesIn(const std::filesystem::path& Folder) {
  std::error_code ec;
  size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(Folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

bool ParseOptions(int argc, char** argv, TBenchOptions& O) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--zaps" && i + 1 < argc)
      O.Zaps = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--warmup" && i + 1 < argc)
      O.Warmup = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--record" && i + 1 < argc)
      O.RecordEvery = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--default-waits")
      O.DefaultWaits = true;
    else if (arg == "--switch-boxes")
      O.SwitchBoxes = true;
    else if (arg == "--osd")
      O.Osd = true;
    else if (arg == "--client")
      O.Client = true;
    else
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  TBenchOptions opt;
  if (!ParseOptions(argc, argv, opt))
    return Fail(
        "usage: bench_memory [--zaps N] [--warmup N] [--default-waits] [--switch-boxes] [--osd] "
        "[--record N] [--client]");
  bench::RunUnderXvfb(argc, argv);
  const bool keepLog = std::getenv("LUMIVO_BENCH_LOG") != nullptr;

  std::vector<std::unique_ptr<TBoxSimulator>> sims;
  for (size_t i = 0; i < kBoxes; ++i) {
    TBoxSimSettings settings;
    settings.Firmware = TFirmware::NeutrinoHD;
    settings.Address = BoxAddress(i);
    settings.AudioPort = -1;
    sims.push_back(std::make_unique<TBoxSimulator>(settings));
    if (!sims.back()->Start())
      return Fail("the box simulator did not start: " + sims.back()->LastError());
  }

  // In client mode the boxes are the server's; the measured instance is
  // the client.
  std::unique_ptr<TInstance> server;
  TInstance measured(opt.Client ? "client" : "live");
  if (!measured.Usable()) return Fail("no temporary folder");
  if (opt.Client) {
    server = std::make_unique<TInstance>("server");
    if (!server->Usable() ||
        !server->Start("server", BoxSettings(sims, server->Records(), opt.DefaultWaits)))
      return Fail("the server instance did not start");
    httplib::Client peer("127.0.0.1", server->ServerPort());
    const Clock::time_point end = Clock::now() + 60s;
    // It answers 404 until its session has started.
    const auto ready = [&] {
      httplib::Result answer = peer.Get("/info?mode;");
      return answer && answer->status == 200;
    };
    while (!ready() && Clock::now() < end) {
      server->Drain();
      std::this_thread::sleep_for(100ms);
    }
    if (!measured.Start("client", ClientSettings(server->ServerPort(), measured.Records(),
                                                 opt.DefaultWaits)))
      return Fail("the client instance did not start");
  } else if (!measured.Start("live", BoxSettings(sims, measured.Records(), opt.DefaultWaits))) {
    return Fail("the program did not start");
  }

  int result = 0;
  httplib::Client control("127.0.0.1", measured.ServerPort());
  control.set_read_timeout(60s);
  const auto get = [&](const std::string& Target) {
    httplib::Result answer = control.Get(Target);
    return answer && answer->status == 200 ? answer->body : std::string("(no answer)");
  };
  if (!measured.WaitForPlay(0, 60s)) result = Fail("no picture at start");

  const pid_t pid = measured.Pid();
  const Clock::time_point start = Clock::now();
  double afterWarmup = 0, atEnd = 0;
  int failed = 0, keysFailed = 0;
  for (int zap = 1; result == 0 && zap <= opt.Warmup + opt.Zaps; ++zap) {
    const int before = measured.Plays();
    const std::string target =
        opt.SwitchBoxes
            ? "/control?switch_kelbo;" + std::to_string(zap % sims.size())
            : "/control?switch_channel;" + std::to_string(kChannels[zap % std::size(kChannels)]);
    if (get(target).find("ok") == std::string::npos || !measured.WaitForPlay(before, 30s)) ++failed;
    // The info bar, the channel list and the options dialog, each shown and
    // closed again ("O" twice closes the list; Back closes every panel).
    if (opt.Osd && !PressKeys(pid, {"i", "o", "o", "i", "BackSpace", "ctrl+o", "Escape"}, 400ms))
      ++keysFailed;
    // A recording of a few seconds: "Z" starts it, "Z" again stops it.
    if (opt.RecordEvery && zap % opt.RecordEvery == 0) {
      if (!PressKeys(pid, {"z"}, 3000ms)) ++keysFailed;
      if (!PressKeys(pid, {"z"}, 1000ms)) ++keysFailed;
    }
    measured.Drain();
    if (server) server->Drain();
    if (ResidentMB(pid) < 0) result = Fail("the program ended at zap " + std::to_string(zap));
    if (zap == opt.Warmup) {
      afterWarmup = ResidentMB(pid);
      std::printf("after %d zaps (warm-up): %.0f MB resident, %d threads\n", zap, afterWarmup,
                  Threads(pid));
    } else if (zap > opt.Warmup && (zap - opt.Warmup) % 50 == 0) {
      std::printf("  %d zaps: %.0f MB\n", zap, ResidentMB(pid));
    }
    std::fflush(stdout);
  }
  if (result == 0) {
    atEnd = ResidentMB(pid);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("after %d more %s (%s%s%s%s, %.1f s each): %.0f MB resident, %d threads\n",
                opt.Zaps, opt.SwitchBoxes ? "box switches" : "zaps",
                opt.DefaultWaits ? "the settings' waits" : "every wait at 0",
                opt.Osd ? ", OSDs and options between" : "",
                opt.RecordEvery ? ", with recordings" : "", opt.Client ? ", client mode" : "",
                seconds / (opt.Warmup + opt.Zaps), atEnd, Threads(pid));
    if (server) std::printf("the server instance: %.0f MB resident\n", ResidentMB(server->Pid()));
    if (opt.RecordEvery)
      std::printf("recordings written: %zu\n", FilesIn(measured.Records()));
    if (failed) std::printf("refused, or without a new picture: %d\n", failed);
    if (keysFailed) std::printf("keys that did not reach the window: %d\n", keysFailed);
    std::printf("growth per zap after the warm-up: %.2f MB\n", (atEnd - afterWarmup) / opt.Zaps);
    std::printf("ratio memory: %.3f (target <= %.1f)\n",
                afterWarmup > 0 ? (atEnd - afterWarmup) / afterWarmup : 0.0, kTarget);
  }
  measured.Stop();
  if (server) server->Stop();
  for (auto& sim : sims) sim->Stop();
  if (keepLog || result != 0) {
    measured.KeepLog(opt.Client ? "client" : "live");
    if (server) server->KeepLog("server");
  }
  return result;
}
