// The zap from the user's choice to the picture: the box window's
// SwitchChannel against a simulated box through the real plug-in, timed from
// the call to the moment the first picture of the new channel is due on
// screen in vlc_play: the players show their pictures to libvlc's memory
// output, whose display call comes at that moment, on libvlc's thread (the
// zap's box requests block the thread that runs it). The simulated box
// streams like a real one: a client joins the running broadcast, mostly in
// the middle of a group of pictures; a random pause before each zap spreads
// the joins over the group, so that rounds do not fall into step with it.
//
// Two measurements:
// - the settings' defaults: the time from the request to the picture, with
//   the waits the zap makes before vlc_play starts listed and summed, and
//   the rest, the work;
// - every wait setting at 0 (the caching wait too; vlc_play's caching of
//   the local re-stream, cache_http_stream, is no wait and keeps its
//   default): the program against a bare libvlc player with the same
//   outputs that does what a zap must do: stops its old channel, has the
//   box zap (the plug-in's zap command), plays the box's stream of the new
//   channel with the same caching as vlc_base's. The two take turns, in alternating order, each with the
//   other's channel playing on; the last line is the ratio of their medians.
//
// Usage: bench_zap [rounds]  (rounds with the waits at 0, at least 15 and by
// default; the defaults get half as many, at least 5). With LUMIVO_BENCH_LOG
// set in the environment the program's log is kept and named.

#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Bouquet.h"
#include "BoxInterface.h"
#include "BoxSimulator.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "FktDLL.h"
#include "Host.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "MallocSetup.h"
#include "Options.h"
#include "VLC.h"
#include "VLCArgs.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMinRounds = 15;
constexpr int kTimeoutMs = 15000;
constexpr const char* kPlugin = "Lumivo_neutrinohd.so";
constexpr int kGroupMs = 480;  // the simulated stream's key frame interval
constexpr const char* kAddress = "127.0.0.12";  // the plug-in names port 31339 on it

double MsSince(Clock::time_point Start, Clock::time_point End) {
  return std::chrono::duration<double, std::milli>(End - Start).count();
}

// The moment a player's next picture is on screen: the player made after
// Arm shows its pictures through a probe (libvlc's memory output, whose
// display call comes when the picture is due on screen); the old player's
// pictures, still coming until it stops, do not count.
class TPictureWatch {
 public:
  void Arm(TLibVLC& Player, Clock::time_point Since) {
    uint64_t generation = 0;
    {
      std::lock_guard lock(FLock);
      generation = ++FGeneration;
      FSince = Since;
      FShown = false;
    }
    Player.SetPictureProbe([this, generation] { Shown(generation); });
  }
  // Milliseconds from Since to that picture, pumping events while it has not
  // come; -1 after the time-out.
  double Wait() {
    for (;;) {
      {
        std::lock_guard lock(FLock);
        if (FShown) return MsSince(FSince, FShownAt);
        if (Clock::now() - FSince > std::chrono::milliseconds(kTimeoutMs)) return -1;
      }
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  void Shown(uint64_t Generation) {
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(FLock);
    if (Generation != FGeneration || FShown) return;
    FShown = true;
    FShownAt = now;
  }

  std::mutex FLock;
  uint64_t FGeneration = 0;
  Clock::time_point FSince, FShownAt;
  bool FShown = false;
};

// Median and quartiles (linear between the sorted values).
struct TSpread {
  double Q1 = 0, Median = 0, Q3 = 0;
};

TSpread Spread(std::vector<double> Values) {
  TSpread s;
  if (Values.empty()) return s;
  std::sort(Values.begin(), Values.end());
  auto at = [&](double Q) {
    const double pos = Q * static_cast<double>(Values.size() - 1);
    const auto lo = static_cast<size_t>(pos);
    const size_t hi = std::min(lo + 1, Values.size() - 1);
    return Values[lo] + (Values[hi] - Values[lo]) * (pos - static_cast<double>(lo));
  };
  s.Q1 = at(0.25);
  s.Median = at(0.5);
  s.Q3 = at(0.75);
  return s;
}

std::string SpreadText(const TSpread& S) {
  char text[96];
  std::snprintf(text, sizeof text, "median %.0f ms (quartiles %.0f-%.0f)", S.Median, S.Q1, S.Q3);
  return text;
}

int Fail(const std::string& Why) {
  std::printf("error: %s\n", Why.c_str());
  std::printf("ratio zap: 0 (target <= 1.3)\n");
  return 1;
}

// The waits of a zap before vlc_play starts, as the settings make them.
struct TWait {
  const char* Name;
  int Ms;
};

std::vector<TWait> ZapWaits(const TOptions& O) {
  return {{"delay_after_vlc_play_stop", O.delay_after_vlc_play_stop},
          {"delay_after_zapto", O.delay_after_zapto},
          {"before the sub-channel request", 100},
          {"delay_before_streaminfo", O.delay_before_streaminfo},
          {"caching (cachelivehttp)", std::atoi(O.cachelivehttp.c_str())},
          {"delay_after_vlc_base_start", O.delay_after_vlc_base_start}};
}

}  // namespace

int main(int argc, char** argv) {
  // The allocator as the program sets it up in its main.
  SetUpMalloc();
  const int rounds = std::max(kMinRounds, argc > 1 ? std::atoi(argv[1]) : 0);
  const int defaultRounds = std::max(5, rounds / 2);
  // LUMIVO_BENCH_LOG set: the program's log stays, to see where the time goes.
  const bool keepLog = std::getenv("LUMIVO_BENCH_LOG") != nullptr;
  // No screen is needed: libvlc's outputs are dummies.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  SetMessagePump([] { QCoreApplication::processEvents(); });
  std::string pattern =
      (std::filesystem::temp_directory_path() / "lumivo-bench-zap-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return Fail("no temporary folder");
  const std::filesystem::path folder = pattern;

  auto options = std::make_unique<TOptions>();
  Options = options.get();
  OpenLog((folder / "Lumivo.log").string());
  options->ip_pc = "127.0.0.1";
  options->mode = pmLive;
  options->provide_active = false;
  options->vlc_output = "dummy";
  options->Interfaces = std::make_shared<TBoxInterfaces>();
  FktDLL = std::make_unique<TFktDLL>();

  int result = 0;
  {
    TBoxSimSettings settings;
    settings.Firmware = TFirmware::NeutrinoHD;
    settings.Address = kAddress;
    settings.StreamPort = 31339;
    settings.AudioPort = -1;
    TBoxSimulator sim(settings);
    if (!sim.Start()) return Fail("the box simulator did not start: " + sim.LastError());
    auto box = std::make_shared<TKelbo>();
    box->ip = kAddress;
    box->port = std::to_string(sim.WebPort());
    box->interface = kPlugin;
    options->Boxes.Add("Bench", box);
    auto plugin = TBoxInterface::Create(kPlugin, std::string(LUMIVO_APPDIR) + "/" + kPlugin);
    if (!plugin->Loaded()) return Fail(plugin->ErrorText());
    options->Interfaces->Add(kPlugin, plugin);
    if (!box->BindInterface(nullptr) || plugin->GetBouquets(0) <= 0) return Fail("no bouquets");
    box->SetCurrentBouquet(box->GetBouquet(0));
    box->SetCurrentChannel(box->GetChannel(0));
    box->BoxMode = "tv";

    auto window = std::make_unique<TBoxWindow>();
    window->IsMainWindow = true;
    window->SetWindowBox(box.get());
    // Off screen there is no X window to draw into: vlc_play decodes
    // without one, made with the arguments the bare player gets.
    if (!window->InitVLC() || !window->VLC_Init(box->VLC->VlcPlay, "vlc_play", nullptr))
      return Fail("libvlc did not start");
    box->NotStarted = false;
    // Two TV channels without sub-channels; the first plays at the start.
    const std::shared_ptr<TChannel> channels[2] = {box->GetChannel(0), box->GetChannel(1)};
    // The control bar's channel list, as the session start fills it.
    window->SwitchBouquet(0, channels[0]);
    window->ZapTo(channels[0]);
    std::string urls[2];
    urls[0] = box->LiveURL;

    std::string error;
    std::unique_ptr<TLibVLC> bare =
        TLibVLC::Create("bare", "", TVLCArgs::ForInstance(TVLCInstanceKind::Restream), 4,
                        nullptr, error);
    if (!bare) return Fail("bare libvlc: " + error);
    // Players may show a picture until they are released: the watches stay.
    static TPictureWatch programWatch, bareWatch;

    std::mt19937 random(20261215);
    auto pause = [&] {
      const Clock::time_point end =
          Clock::now() + std::chrono::milliseconds(random() % kGroupMs);
      while (Clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    // One zap each; the milliseconds to the picture, -1 without one.
    auto programZap = [&](int To) {
      pause();
      const Clock::time_point start = Clock::now();
      programWatch.Arm(*box->VLC->VlcPlay, start);
      window->SwitchChannel(box.get(), channels[To], true);
      const double ms = programWatch.Wait();
      urls[To] = box->LiveURL;
      return ms;
    };
    auto bareZap = [&](int To) {
      std::string id;
      {
        auto lock = box->LockModel();
        id = channels[To]->ChannelID;
      }
      pause();
      const Clock::time_point start = Clock::now();
      bareWatch.Arm(*bare, start);
      bare->StopAndRelease();
      plugin->SetZapChannel(box->Index, id, false, false, 0, 0);
      if (!bare->PlayMedia(urls[To], {":network-caching=" + options->cachelivehttp})) return -1.0;
      return bareWatch.Wait();
    };

    // The settings' defaults.
    std::vector<double> zaps;
    for (int round = 0; round < defaultRounds && result == 0; ++round) {
      const double ms = programZap((round + 1) % 2);
      if (ms < 0) result = Fail("no picture after the zap");
      zaps.push_back(ms);
    }
    if (result == 0) {
      int waits = 0;
      std::string list;
      for (const TWait& w : ZapWaits(*options)) {
        waits += w.Ms;
        list += std::string(list.empty() ? "" : " + ") + w.Name + " " + std::to_string(w.Ms);
      }
      const TSpread s = Spread(zaps);
      std::printf("defaults, %d zaps: request to picture %s\n  waits %d ms (%s) + work %.0f ms\n",
                  defaultRounds, SpreadText(s).c_str(), waits, list.c_str(), s.Median - waits);
    }

    // Every wait setting at 0.
    TOptions& o = *options;
    o.delay_after_vlc_play_stop = o.delay_after_vlc_play_start = 0;
    o.delay_after_vlc_base_start = o.delay_before_streaminfo = o.delay_after_zapto = 0;
    o.cachelivehttp = "0";
    std::vector<double> programs, bares;
    // Warm-up: the bare player's first play loads libvlc's modules.
    if (result == 0 && bareZap(0) < 0) result = Fail("no picture in the bare player");
    for (int round = 0; round < rounds && result == 0; ++round) {
      const int to = (round + 1) % 2;
      double program = 0, plain = 0;
      if (round % 2 == 0) {
        program = programZap(to);
        plain = bareZap(to);
      } else {
        plain = bareZap(to);
        program = programZap(to);
      }
      if (program < 0 || plain < 0)
        result = Fail(program < 0 ? "no picture after the zap" : "no picture in the bare player");
      programs.push_back(program);
      bares.push_back(plain);
    }
    if (result == 0) {
      const TSpread p = Spread(programs), b = Spread(bares);
      // vlc_play's caching is no wait: it stays at its setting.
      std::printf("every wait at 0 (vlc_play's cache_http_stream %d ms), %d zaps each: program %s, "
                  "bare libvlc %s\n",
                  o.cache_http_stream, rounds, SpreadText(p).c_str(), SpreadText(b).c_str());
      std::printf("ratio zap: %.2f (target <= 1.3)\n", b.Median > 0 ? p.Median / b.Median : 0.0);
    }

    // libvlc unloads its modules with its last instance, and the leak
    // checker then sees their blocks without a module to name: one instance
    // stays until the end, as the program keeps its own.
    bare->StopAndRelease();
    static TLibVLC* keeper = bare.release();
    (void)keeper;
    TBoxWindow::FreeVLCInstances(*box);
    window.reset();
    box->StopEPGThread();
    FreeInterfaceCache();
    FktDLL.reset();
    box.reset();
    Options = nullptr;
    options.reset();
    sim.Stop();
  }
  CloseLog();
  SetMessagePump(nullptr);
  std::error_code ec;
  if (result == 0 && !keepLog)
    std::filesystem::remove_all(folder, ec);
  else
    std::printf("the program's log: %s\n", (folder / "Lumivo.log").c_str());
  return result;
}
