// The zap from the user's choice to the picture: the box window's
// SwitchChannel against a simulated box through the real plug-in, timed from
// the call to the first decoded picture of the new channel in vlc_play
// (libvlc makes the video output when the decoder hands over its first
// picture; its decoded-picture counter would only show it at the next
// statistics refresh, a quarter second later). The baseline is a bare libvlc
// player with the same dummy outputs opening the same stream address of the
// box, timed the same way, in the same run. Each round zaps between two
// channels while the old one plays, then measures the bare player while the
// new one plays on. Medians of the rounds.
//
// Two configurations: the program's default settings with delay_after_zapto
// 0 (the ratio line), and every wait the settings hold at 0 with a 100 ms
// caching wait, which leaves the zap's own work: the box's zap command, the
// fixed 100 ms before the sub-channel request, the stream information, and
// the chain from the box through vlc_base's local re-stream to vlc_play. No
// providing instance (it shows nothing).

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
#include <string>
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
#include "Options.h"
#include "VLC.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;
constexpr int kTimeoutMs = 15000;
constexpr const char* kPlugin = "Lumivo_neutrinohd.so";
constexpr const char* kAddress = "127.0.0.84";  // the plug-in names port 31339 on it

// Pumps events until Done or the time-out; the milliseconds since Start, or
// -1 on time-out.
double MsUntil(Clock::time_point Start, const std::function<bool()>& Done) {
  while (!Done()) {
    if (Clock::now() - Start > std::chrono::milliseconds(kTimeoutMs)) return -1;
    QCoreApplication::processEvents();
    QThread::usleep(500);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

bool ShowsPicture(TLibVLC* Player) {
  return Player && Player->IsPlaying() && Player->HasVideoOutput();
}

double Median(std::vector<double> Values) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  const size_t n = Values.size();
  return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

int Fail(const std::string& Why) {
  std::printf("error: %s\n", Why.c_str());
  std::printf("ratio zap: 0 (target <= 1.3)\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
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
  options->delay_after_zapto = 0;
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
    // without one, as the bare player does.
    if (!window->InitVLC() || !window->VLC_Init(box->VLC->VlcPlay, "vlc_play", nullptr))
      return Fail("libvlc did not start");
    box->NotStarted = false;
    // Two TV channels without sub-channels; the first plays at the start.
    const std::shared_ptr<TChannel> channels[2] = {box->GetChannel(0), box->GetChannel(1)};
    window->ZapTo(channels[0]);

    std::string error;
    std::unique_ptr<TLibVLC> bare =
        TLibVLC::Create("bare", "", {"--vout=dummy", "--aout=adummy"}, 4, nullptr, error);
    if (!bare) return Fail("bare libvlc: " + error);

    // The zap's fixed waits under the current settings: the stop, the stream
    // information, the sub-channel request, caching, vlc_base's head start
    // and vlc_play's start.
    auto fixedWaits = [&] {
      const TOptions& o = *options;
      return o.delay_after_vlc_play_stop + o.delay_before_streaminfo + 100 +
             std::atoi(o.cachelivehttp.c_str()) + o.delay_after_vlc_base_start +
             o.delay_after_vlc_play_start + o.delay_after_zapto;
    };
    // Rounds of zap and bare player; false after a failure (result set).
    auto runRounds = [&](const char* Title, double& ZapMedian, double& BareMedian) {
      std::vector<double> zaps, bares;
      std::printf("%s (fixed waits %d ms)\nround  zap ms   bare ms\n", Title, fixedWaits());
      for (int round = 0; round < kRounds; ++round) {
        const std::shared_ptr<TChannel>& next = channels[(round + 1) % 2];
        if (!ShowsPicture(box->VLC->VlcPlay.get()) &&
            MsUntil(Clock::now(), [&] { return ShowsPicture(box->VLC->VlcPlay.get()); }) < 0) {
          result = Fail("the old channel does not play");
          return false;
        }
        const Clock::time_point zapStart = Clock::now();
        window->SwitchChannel(box.get(), next, true);
        const double zap = MsUntil(zapStart, [&] { return ShowsPicture(box->VLC->VlcPlay.get()); });
        const std::string url = box->LiveURL;

        const Clock::time_point bareStart = Clock::now();
        const bool started = bare->PlayMedia(url, {});
        const double plain =
            started ? MsUntil(bareStart, [&] { return ShowsPicture(bare.get()); }) : -1;
        bare->StopAndRelease();
        if (zap < 0 || plain < 0) {
          result = Fail(zap < 0 ? "no picture after the zap" : "no picture in the bare player");
          return false;
        }
        zaps.push_back(zap);
        bares.push_back(plain);
        std::printf("%5d  %7.0f  %7.0f\n", round + 1, zap, plain);
      }
      ZapMedian = Median(zaps);
      BareMedian = Median(bares);
      std::printf("zap median: %.0f ms, bare libvlc median: %.0f ms\n\n", ZapMedian, BareMedian);
      return true;
    };

    double zap = 0, plain = 0, ownZap = 0, ownBare = 0;
    if (runRounds("Default settings, delay_after_zapto 0", zap, plain)) {
      TOptions& o = *options;
      o.delay_after_vlc_play_stop = o.delay_after_vlc_play_start = 0;
      o.delay_after_vlc_base_start = o.delay_before_streaminfo = 0;
      o.cachelivehttp = "100";
      const int waits = fixedWaits();
      if (runRounds("Every wait setting 0, caching 100 ms", ownZap, ownBare))
        std::printf("zap with the waits at 0: %.0f ms, %.0f ms of it fixed waits (%.2f x bare)\n",
                    ownZap, static_cast<double>(waits), ownBare > 0 ? ownZap / ownBare : 0.0);
    }
    if (result == 0)
      std::printf("ratio zap: %.2f (target <= 1.3)\n", plain > 0 ? zap / plain : 0.0);

    // libvlc unloads its modules with its last instance, and the leak
    // checker then sees their blocks without a module to name: one instance
    // stays until the end, as the program keeps its own.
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
  std::filesystem::remove_all(folder, ec);
  return result;
}
