// The CPU of watching one channel: the program as a process in live mode on
// an X server (its own chain: the re-stream, the picture player and what it
// runs beside them) against a bare libvlc player with the same outputs that
// plays the box's stream straight into a window of the same size. Both are
// processes of their own, the simulated box runs in this one, so neither
// pays for the box. They take turns, in alternating order; each plays a few
// seconds first (start-up, the first key frame, the caches filling), then
// its processor time (user and system, all threads) is taken over the
// measured seconds.
//
// Usage: bench_watch [seconds] [rounds]  (7 s measured, 2 rounds: the whole
// run stays under a minute). Without a DISPLAY it runs itself again under
// xvfb-run. With LUMIVO_BENCH_LOG set the program's log is kept and named.
// bench_watch --bare <url> <width> <height> is the bare player itself.

#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchDisplay.h"
#include "BoxSimulator.h"
#include "FreePort.h"
#include "LibVLC.h"
#include "ProgramRun.h"
#include "TempFolder.h"
#include "VideoOutput.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kTarget = 1.25;
// Played before the measurement starts.
constexpr auto kSettle = 3s;

int Fail(const std::string& Why) {
  std::printf("error: %s\n", Why.c_str());
  std::printf("ratio watch: 0 (target <= %.2f)\n", kTarget);
  return 1;
}

// The box's address: one of this run's own (the plug-in names port 31339
// on it), so that runs side by side do not meet.
std::string BoxAddress() { return "127.0." + std::to_string(getpid() % 250 + 1) + ".16"; }

// User and system time of Pid's threads so far, in seconds; -1 when it is
// gone.
double CpuSeconds(pid_t Pid) {
  std::ifstream in("/proc/" + std::to_string(Pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  // After the name: state (field 3) ... utime (14), stime (15).
  double utime = 0, stime = 0;
  for (int n = 3; n <= 15 && rest >> field; ++n) {
    if (n == 14) utime = std::atof(field.c_str());
    if (n == 15) stime = std::atof(field.c_str());
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The rest of the log line after Marker; empty while there is none.
std::string AfterMarker(const std::string& Log, const std::string& Marker) {
  const size_t at = Log.find(Marker);
  if (at == std::string::npos) return "";
  const size_t from = at + Marker.size();
  return Log.substr(from, Log.find_first_of("\r\n", from) - from);
}

// The size of Pid's largest visible window (xdotool), 0x0 when it has none.
std::pair<int, int> WindowSize(pid_t Pid) {
  const std::string command = "for w in $(xdotool search --onlyvisible --pid " +
                              std::to_string(Pid) +
                              " --name . 2>/dev/null); do xdotool getwindowgeometry --shell $w; "
                              "done";
  int width = 0, height = 0, w = 0;
  if (FILE* out = popen(command.c_str(), "r")) {
    char line[128];
    while (std::fgets(line, sizeof line, out)) {
      if (std::sscanf(line, "WIDTH=%d", &w) == 1) continue;
      int h = 0;
      if (std::sscanf(line, "HEIGHT=%d", &h) == 1 && w * h > width * height) width = w, height = h;
    }
    pclose(out);
  }
  return {width, height};
}

// Runs Child until Ready says it plays, lets it settle and takes its CPU
// seconds over Seconds; -1 when it did not get there or ended.
double Measure(testsupport::TProgramRun& Child, const std::function<bool()>& Ready,
               int Seconds) {
  const Clock::time_point end = Clock::now() + 60s;
  while (!Ready()) {
    Child.Stderr();
    if (Clock::now() > end || Child.WaitExit(0ms) >= 0) return -1;
    std::this_thread::sleep_for(50ms);
  }
  for (const Clock::time_point settled = Clock::now() + kSettle; Clock::now() < settled;) {
    Child.Stderr();
    std::this_thread::sleep_for(100ms);
  }
  const double before = CpuSeconds(Child.Pid);
  for (const Clock::time_point stop = Clock::now() + std::chrono::seconds(Seconds);
       Clock::now() < stop;) {
    Child.Stderr();
    std::this_thread::sleep_for(100ms);
  }
  const double after = CpuSeconds(Child.Pid);
  return before < 0 || after < 0 ? -1 : after - before;
}

// Ends a measured run at once: its exit (its outputs closing) takes a few
// seconds that are nobody's measurement, so the runs are reaped at the end.
void Stop(testsupport::TProgramRun& Run) {
  if (Run.WaitExit(0ms) < 0) kill(Run.Pid, SIGKILL);
}

// The bare player: libvlc with the program's video output and nothing else,
// in a window of the given size, until it is ended.
int RunBare(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string url = argv[2];
  const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("bare libvlc");
  window.resize(width, height);
  auto* video = new QWidget(&window);
  video->setGeometry(0, 0, width, height);
  window.show();
  std::vector<std::string> args;
  for (const std::string& arg : VideoOutputArgs(X11VideoOutput("default"))) args.push_back(arg);
  std::string error;
  std::unique_ptr<TLibVLC> player = TLibVLC::Create("bare", "", args, 4, video, error);
  if (!player || !player->PlayMedia(url, {})) {
    std::fprintf(stderr, "bare libvlc: %s\n", error.c_str());
    return 1;
  }
  // Started: the bench reads this from the standard error.
  std::fprintf(stderr, "playing\n");
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--bare") return RunBare(argc, argv);
  const int seconds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 7);
  const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 2);
  bench::RunUnderXvfb(argc, argv);
  const bool keepLog = std::getenv("LUMIVO_BENCH_LOG") != nullptr;
  const char* display = std::getenv("DISPLAY");
  const std::vector<std::string> screen = {
      "QT_QPA_PLATFORM=" + std::string(display ? "xcb" : "offscreen"),
      "DISPLAY=" + std::string(display ? display : "")};

  TBoxSimSettings settings;
  settings.Firmware = TFirmware::NeutrinoHD;
  settings.Address = BoxAddress();
  settings.AudioPort = -1;
  TBoxSimulator sim(settings);
  if (!sim.Start()) return Fail("the box simulator did not start: " + sim.LastError());

  TempFolder home("lumivo-bench-watch");
  if (home.Path.empty()) return Fail("no temporary folder");
  const std::filesystem::path data = home / "config" / ("Lumivo v" LUMIVO_VERSION);
  for (const char* sub : {"config", "share", "runtime", "records"})
    std::filesystem::create_directories(home / sub);
  std::filesystem::create_directories(data);
  const std::filesystem::path log = data / "Lumivo.log";
  // The settings' defaults, one box.
  std::ofstream(data / "Lumivo.ini")
      << "[General]\nip_pc=127.0.0.1\nkelbo_index=0\nserver_index=0\nserver_port="
      << testsupport::FreePort() << "\nbroadcastport_udp=" << testsupport::FreePort()
      << "\ninternal_port=" << testsupport::FreePort()
      << "\nstreamport_prov=" << testsupport::FreePort()
      << "\n\n[Counter]\nkelbo_count=1\nrecpreset_count=1\n\n[Box_0]\nname=Bench\n"
         "interface=Lumivo_neutrinohd.so\nip="
      << settings.Address << "\nport=" << sim.WebPort() << "\n\n[RecPreset_0]\nname=default\npath="
      << (home / "records").string() << "\n";

  std::string url;
  int width = 0, height = 0;
  std::vector<double> programs, bares;
  std::vector<std::unique_ptr<testsupport::TProgramRun>> ended;
  int result = 0;
  auto program = [&] {
    std::filesystem::remove(log);
    ended.push_back(std::make_unique<testsupport::TProgramRun>(
        std::string(LUMIVO_APPDIR) + "/lumivo", home.Path, std::vector<std::string>{"live"}, false,
        screen));
    testsupport::TProgramRun& run = *ended.back();
    const double cpu = Measure(
        run,
        [&] {
          const std::string text = testsupport::ReadFile(log);
          if (AfterMarker(text, "Play (vlc_play): ").empty()) return false;
          url = AfterMarker(text, "Play (vlc_base): ");
          return true;
        },
        seconds);
    if (width == 0) std::tie(width, height) = WindowSize(run.Pid);
    Stop(run);
    return cpu;
  };
  auto bare = [&] {
    ended.push_back(std::make_unique<testsupport::TProgramRun>(
        std::filesystem::read_symlink("/proc/self/exe").string(), home.Path,
        std::vector<std::string>{"--bare", url, std::to_string(width), std::to_string(height)},
        false, screen));
    testsupport::TProgramRun& run = *ended.back();
    const double cpu =
        Measure(run, [&] { return run.Stderr().find("playing") != std::string::npos; }, seconds);
    Stop(run);
    return cpu;
  };

  for (int round = 0; round < rounds && result == 0; ++round) {
    // The program goes first in the first round: it names the stream.
    for (int turn = 0; turn < 2 && result == 0; ++turn) {
      const bool ofProgram = (round + turn) % 2 == 0;
      const double cpu = ofProgram ? program() : bare();
      if (cpu < 0)
        result = Fail(ofProgram ? "the program did not play" : "the bare player did not play");
      else if (ofProgram && (url.empty() || width == 0))
        result = Fail("no stream address or window of the program");
      (ofProgram ? programs : bares).push_back(cpu);
      std::printf("round %d, %s: %.2f s of CPU in %d s\n", round + 1,
                  ofProgram ? "program" : "bare libvlc", cpu, seconds);
      std::fflush(stdout);
    }
  }
  if (result == 0) {
    double p = 0, b = 0;
    for (double v : programs) p += v;
    for (double v : bares) b += v;
    std::printf("watching %d s x %d (window %dx%d): program %.2f s of CPU, bare libvlc %.2f s\n",
                seconds, rounds, width, height, p, b);
    std::printf("ratio watch: %.2f (target <= %.2f)\n", b > 0 ? p / b : 0.0, kTarget);
  }
  ended.clear();
  sim.Stop();
  if (keepLog || result != 0) {
    const std::filesystem::path kept =
        std::filesystem::temp_directory_path() / "lumivo-bench-watch.log";
    std::ofstream(kept) << testsupport::ReadFile(log);
    std::printf("the program's log: %s\n", kept.c_str());
  }
  return result;
}
