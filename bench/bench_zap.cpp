// The zap from the user's choice to the picture: the box window's
// SwitchChannel against a simulated box through the real plug-in, timed from
// the call to what the user sees in vlc_play. The players show their
// pictures to libvlc's memory output, whose display call comes at the moment
// a picture is due on screen, on libvlc's thread (the zap's box requests
// block the thread that runs it). The simulated box streams like a real one,
// paced at its play speed (25 pictures a second, a key frame every 12): a
// client joins the running broadcast, mostly in the middle of a group of
// pictures; a random pause before each zap spreads the joins over the group,
// so that rounds do not fall into step with it.
//
// Two moments of each zap, both counted from the request:
// - the first picture: the first display call of the new player;
// - the moving picture: the start of the first run of new pictures (a
//   picture counts as new when its luma differs from the one shown before
//   it: libvlc shows the last picture again while no new one comes) in
//   which no two follow each other more than 90 ms apart (two frame
//   intervals of the stream, with 10 ms for the scheduler) and which lasts
//   at least 500 ms. The time reported is to the start of that run, the
//   moment the picture began to move; the run is confirmed half a second
//   later.
//
// Two measurements:
// - the settings' defaults: the times from the request to both, with the
//   waits the zap makes before vlc_play starts listed and summed, and the
//   rest, the work; then one more default zap split into a timeline from
//   the request to the moving picture: the program's log lines (its waits,
//   plug-in calls, the players' stops and starts), libvlc's own messages of
//   vlc_base and vlc_play in that zap (debug level, which costs a little
//   time of its own), the re-stream's first bytes and first key frame as a
//   client of vlc_base's output sees them, and the two moments;
// - every wait setting at 0 (the caching wait too; vlc_play's caching of
//   the local re-stream, cache_http_stream, is no wait and keeps its
//   default): the program against a bare libvlc player with the same
//   outputs that does what a zap must do: stops its old channel, has the
//   box zap (the plug-in's zap command), plays the box's stream of the new
//   channel with the same caching as vlc_base's. The two take turns, in
//   alternating order, each with the other's channel playing on; the last
//   two lines are the ratios of their medians, first picture and moving
//   picture; the line before them gives both without the zap's one fixed
//   wait (100 ms before the sub-channel request, no setting), which the
//   bare player does not make.
//
// Usage: bench_zap [rounds]  (rounds with the waits at 0, 6 by default, so
// that the run stays under a minute: every zap waits until its picture
// moves and the half second that confirms it, and the default zaps their
// 3.3 s of waits; the defaults get half as many, at least 3). bench_zap 15
// gives 15 and 7 rounds, steadier medians, in about two minutes.
// With LUMIVO_BENCH_LOG set in the environment the program's log is kept and
// named.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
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

constexpr int kDefaultRounds = 6;
constexpr int kMinDefaultRounds = 3;
constexpr int kTimeoutMs = 15000;
constexpr const char* kPlugin = "Lumivo_neutrinohd.so";
constexpr int kGroupMs = 480;  // the simulated stream's key frame interval
constexpr const char* kAddress = "127.0.0.12";  // the plug-in names port 31339 on it
// The moving picture: new pictures no further apart than this...
constexpr auto kMaxGap = std::chrono::milliseconds(90);
// ...for at least this long.
constexpr auto kMovingFor = std::chrono::milliseconds(500);
// The simulated box's video PID (every channel of it).
constexpr int kVideoPid = 0x64;

double MsSince(Clock::time_point Start, Clock::time_point End) {
  return std::chrono::duration<double, std::milli>(End - Start).count();
}

// The two moments of a zap in milliseconds from the request; -1: not seen.
struct TSeen {
  double First = -1, Moving = -1;
};

// What a player shows after a zap: the player made after Arm shows its
// pictures through a probe (libvlc's memory output, whose display call comes
// when the picture is due on screen); the old player's pictures, still
// coming until it stops, do not count.
class TPictureWatch {
 public:
  void Arm(TLibVLC& Player, Clock::time_point Since) {
    uint64_t generation = 0;
    {
      std::lock_guard lock(FLock);
      generation = ++FGeneration;
      FSince = Since;
      FSeen = {};
      FLastHash = 0;
      FRunStart = FLastNew = Clock::time_point();
    }
    Player.SetPictureProbe(
        [this, generation](const uint8_t* Luma, size_t Bytes) { Shown(generation, Luma, Bytes); });
  }
  // Both moments, pumping events until the picture moves or the time-out.
  TSeen Wait() {
    for (;;) {
      {
        std::lock_guard lock(FLock);
        if (FSeen.Moving >= 0 || Clock::now() - FSince > std::chrono::milliseconds(kTimeoutMs))
          return FSeen;
      }
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  static uint64_t Hash(const uint8_t* Data, size_t Bytes) {
    uint64_t h = 1469598103934665603ull;
    size_t i = 0;
    for (; i + 8 <= Bytes; i += 8) {
      uint64_t word;
      std::memcpy(&word, Data + i, 8);
      h = (h ^ word) * 1099511628211ull;
    }
    for (; i < Bytes; ++i) h = (h ^ Data[i]) * 1099511628211ull;
    return h | 1;  // never 0, the value before any picture
  }

  void Shown(uint64_t Generation, const uint8_t* Luma, size_t Bytes) {
    const Clock::time_point now = Clock::now();
    const uint64_t hash = Hash(Luma, Bytes);
    std::lock_guard lock(FLock);
    if (Generation != FGeneration || FSeen.Moving >= 0) return;
    if (FSeen.First < 0) FSeen.First = MsSince(FSince, now);
    if (hash == FLastHash) return;  // the same picture again
    FLastHash = hash;
    if (FLastNew == Clock::time_point() || now - FLastNew > kMaxGap) FRunStart = now;
    FLastNew = now;
    if (now - FRunStart >= kMovingFor) FSeen.Moving = MsSince(FSince, FRunStart);
  }

  std::mutex FLock;
  uint64_t FGeneration = 0;
  Clock::time_point FSince;
  TSeen FSeen;
  uint64_t FLastHash = 0;
  Clock::time_point FRunStart, FLastNew;
};

// A client of vlc_base's re-stream during one zap, on its own thread: it
// connects as soon as the re-stream listens (again after the old one went)
// and notes when the re-stream's first bytes came and its first key frame
// (an MPEG-2 intra picture of the video PID) on the last connection.
class TReStreamReader {
 public:
  TReStreamReader(const std::string& Address, int Port) : FAddress(Address), FPort(Port) {}
  ~TReStreamReader() { Stop(); }
  void Start() {
    FStop = false;
    FThread = std::thread([this] { Run(); });
  }
  void Stop() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
  }
  // Zero time points: not seen.
  Clock::time_point Connected, FirstBytes, FirstKeyFrame;

 private:
  void Run() {
    while (!FStop) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return;
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(static_cast<uint16_t>(FPort));
      inet_pton(AF_INET, FAddress.c_str(), &to.sin_addr);
      if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      Read(fd);
      close(fd);
    }
  }

  void Read(int Fd) {
    const char request[] = "GET / HTTP/1.0\r\n\r\n";
    if (send(Fd, request, sizeof request - 1, MSG_NOSIGNAL) < 0) return;
    const Clock::time_point connected = Clock::now();
    Clock::time_point first, key;
    std::string in, video;
    bool body = false;
    while (!FStop) {
      pollfd p{Fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buffer[65536];
      const ssize_t n = recv(Fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;  // the re-stream went: the next one counts
      in.append(buffer, static_cast<size_t>(n));
      if (!body) {
        const size_t end = in.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        in.erase(0, end + 4);
        body = true;
        Connected = connected;
        FirstBytes = FirstKeyFrame = Clock::time_point();
      }
      if (in.empty()) continue;
      if (first == Clock::time_point()) FirstBytes = first = Clock::now();
      size_t at = 0;
      for (; at + 188 <= in.size(); at += 188) {
        const auto* packet = reinterpret_cast<const uint8_t*>(in.data() + at);
        if (packet[0] != 0x47) continue;
        const int pid = ((packet[1] & 0x1f) << 8) | packet[2];
        if (pid != kVideoPid || (packet[3] & 0x10) == 0) continue;
        size_t from = 4;
        if ((packet[3] & 0x20) != 0) from += 1 + static_cast<size_t>(packet[4]);
        if (from < 188) video.append(reinterpret_cast<const char*>(packet) + from, 188 - from);
      }
      in.erase(0, at);
      if (key != Clock::time_point()) {
        video.clear();
        continue;
      }
      // A picture start code whose coding type is 1 (intra).
      for (size_t i = 0; i + 5 < video.size(); ++i)
        if (video[i] == 0 && video[i + 1] == 0 && video[i + 2] == 1 && video[i + 3] == 0 &&
            ((static_cast<uint8_t>(video[i + 5]) >> 3) & 7) == 1) {
          FirstKeyFrame = key = Clock::now();
          break;
        }
      if (video.size() > 8) video.erase(0, video.size() - 8);
    }
  }

  std::string FAddress;
  int FPort;
  std::atomic<bool> FStop{false};
  std::thread FThread;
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

std::vector<double> Firsts(const std::vector<TSeen>& Zaps) {
  std::vector<double> out;
  for (const TSeen& z : Zaps) out.push_back(z.First);
  return out;
}

std::vector<double> Movings(const std::vector<TSeen>& Zaps) {
  std::vector<double> out;
  for (const TSeen& z : Zaps) out.push_back(z.Moving);
  return out;
}

int Fail(const std::string& Why) {
  std::printf("error: %s\n", Why.c_str());
  std::printf("ratio zap: 0 (target <= 1.5)\n");
  std::printf("ratio zap-moving: 0 (target <= 1.5)\n");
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

// Milliseconds since local midnight, as the log's time stamps count.
int64_t LocalDayMs(std::chrono::system_clock::time_point At) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(At);
  std::tm local{};
  localtime_r(&seconds, &local);
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                         At.time_since_epoch()).count() % 1000;
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms;
}

// One line of the timeline.
struct TEvent {
  double Ms;
  std::string Text;
  bool Wait = false;  // a wait the zap makes (the Delay and caching lines)
};

// libvlc's messages worth a line of the timeline: the stages of a player's
// start (its access, demux and decoders, its buffering, the picture).
bool TimelineWorthy(const std::string& Text) {
  static const char* const kWords[] = {
      "net: listening", "dts_delay=",        "creating access", "using access module",
      "using demux module", "new PMT",       "Buffering 0%",    "buffering done",
      "Decoder wait done",  "too late",      "picture might be", "dropping"};
  for (const char* word : kWords)
    if (Text.find(word) != std::string::npos) return true;
  return false;
}

// The log lines from the request on, as events in milliseconds from it.
std::vector<TEvent> LogEvents(const std::filesystem::path& Log, std::streamoff From,
                              int64_t RequestDayMs, double UntilMs) {
  std::vector<TEvent> events;
  std::ifstream in(Log, std::ios::binary);
  in.seekg(From);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "hh:nn:ss:zzz, TAG   , text"
    if (line.size() < 22 || line[2] != ':' || line[12] != ',') continue;
    const int64_t day = ((std::atoi(line.substr(0, 2).c_str()) * 60 +
                          std::atoi(line.substr(3, 2).c_str())) * 60 +
                         std::atoi(line.substr(6, 2).c_str())) * 1000 +
                        std::atoi(line.substr(9, 3).c_str());
    int64_t ms = day - RequestDayMs;
    if (ms < -43200000) ms += 86400000;  // past midnight
    if (ms < 0 || static_cast<double>(ms) > UntilMs) continue;
    const std::string tag = line.substr(14, 6);
    std::string text = line.substr(22);
    if (tag == "VLCTRD") {
      if (!TimelineWorthy(text)) continue;
    }
    const bool wait = text.rfind("Delay ", 0) == 0 || text.rfind("caching...(", 0) == 0;
    events.push_back({static_cast<double>(ms), (tag == "VLCTRD" ? "  libvlc " : "") + text, wait});
  }
  return events;
}

}  // namespace

int main(int argc, char** argv) {
  // The allocator as the program sets it up in its main.
  SetUpMalloc();
  const int rounds = std::max(2, argc > 1 ? std::atoi(argv[1]) : kDefaultRounds);
  const int defaultRounds = std::max(kMinDefaultRounds, rounds / 2);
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
  const std::filesystem::path logFile = folder / "Lumivo.log";
  if (keepLog) std::printf("the program's log: %s\n", logFile.c_str());

  auto options = std::make_unique<TOptions>();
  Options = options.get();
  OpenLog(logFile.string());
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
    // One zap each; both moments, -1 for what did not come.
    auto programZap = [&](int To, const std::function<void()>& AtStart = nullptr) {
      pause();
      if (AtStart) AtStart();
      const Clock::time_point start = Clock::now();
      programWatch.Arm(*box->VLC->VlcPlay, start);
      window->SwitchChannel(box.get(), channels[To], true);
      const TSeen seen = programWatch.Wait();
      urls[To] = box->LiveURL;
      return seen;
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
      if (!bare->PlayMedia(urls[To], {":network-caching=" + options->cachelivehttp})) return TSeen{};
      return bareWatch.Wait();
    };
    auto failed = [](const TSeen& S) { return S.First < 0 || S.Moving < 0; };

    // The settings' defaults.
    std::vector<TSeen> zaps;
    int zapCount = 0;
    for (int round = 0; round < defaultRounds && result == 0; ++round) {
      const TSeen seen = programZap(++zapCount % 2);
      if (failed(seen)) result = Fail("no moving picture after the zap");
      zaps.push_back(seen);
    }
    if (result == 0) {
      int waits = 0;
      std::string list;
      for (const TWait& w : ZapWaits(*options)) {
        waits += w.Ms;
        list += std::string(list.empty() ? "" : " + ") + w.Name + " " + std::to_string(w.Ms);
      }
      const TSpread first = Spread(Firsts(zaps)), moving = Spread(Movings(zaps));
      std::printf("defaults, %d zaps: request to first picture %s, to moving picture %s\n"
                  "  waits %d ms (%s)\n  + work %.0f ms to the first picture, %.0f ms to the "
                  "moving picture\n",
                  defaultRounds, SpreadText(first).c_str(), SpreadText(moving).c_str(), waits,
                  list.c_str(), first.Median - waits, moving.Median - waits);
    }

    // One more default zap, split into its steps.
    if (result == 0) {
      TReStreamReader reader(options->ip_pc, 31339 + box->Index);
      std::streamoff logFrom = 0;
      std::chrono::system_clock::time_point wallStart;
      Clock::time_point start;
      const TSeen seen = programZap(++zapCount % 2, [&] {
        std::error_code ec;
        logFrom = static_cast<std::streamoff>(std::filesystem::file_size(logFile, ec));
        LogSwitches.LogVlc = true;
        box->VLC->VlcBase->SetLogLevel(0);
        box->VLC->VlcPlay->SetLogLevel(0);
        reader.Start();
        wallStart = std::chrono::system_clock::now();
        start = Clock::now();
      });
      reader.Stop();
      LogSwitches.LogVlc = false;
      box->VLC->VlcBase->SetLogLevel(3);
      box->VLC->VlcPlay->SetLogLevel(3);
      if (failed(seen)) {
        result = Fail("no moving picture after the timeline's zap");
      } else {
        std::vector<TEvent> events =
            LogEvents(logFile, logFrom, LocalDayMs(wallStart), seen.Moving + 1);
        auto add = [&](Clock::time_point At, const std::string& Text) {
          if (At != Clock::time_point()) events.push_back({MsSince(start, At), Text});
        };
        add(reader.Connected, "[re-stream client connected]");
        add(reader.FirstBytes, "[re-stream: first bytes]");
        add(reader.FirstKeyFrame, "[re-stream: first key frame]");
        events.push_back({seen.First, "[vlc_play: first picture]"});
        events.push_back({seen.Moving, "[vlc_play: moving picture]"});
        std::stable_sort(events.begin(), events.end(),
                         [](const TEvent& A, const TEvent& B) { return A.Ms < B.Ms; });
        std::printf("timeline of a default zap (ms from the request; each line lasts until the "
                    "next; W: a wait the zap makes):\n");
        for (size_t i = 0; i < events.size(); ++i) {
          const double next = i + 1 < events.size() ? events[i + 1].Ms : events[i].Ms;
          std::printf("  %6.0f %6.0f %s %s\n", events[i].Ms, next - events[i].Ms,
                      events[i].Wait ? "W" : " ", events[i].Text.c_str());
        }
      }
    }

    // Every wait setting at 0.
    TOptions& o = *options;
    o.delay_after_vlc_play_stop = o.delay_after_vlc_play_start = 0;
    o.delay_after_vlc_base_start = o.delay_before_streaminfo = o.delay_after_zapto = 0;
    o.cachelivehttp = "0";
    std::vector<TSeen> programs, bares;
    // Warm-up: the bare player's first play loads libvlc's modules.
    if (result == 0 && failed(bareZap(zapCount % 2))) result = Fail("no picture in the bare player");
    for (int round = 0; round < rounds && result == 0; ++round) {
      const int to = ++zapCount % 2;
      TSeen program, plain;
      if (round % 2 == 0) {
        program = programZap(to);
        plain = bareZap(to);
      } else {
        plain = bareZap(to);
        program = programZap(to);
      }
      if (failed(program) || failed(plain))
        result = Fail(failed(program) ? "no moving picture after the zap"
                                      : "no moving picture in the bare player");
      programs.push_back(program);
      bares.push_back(plain);
    }
    if (result == 0) {
      const TSpread pf = Spread(Firsts(programs)), bf = Spread(Firsts(bares));
      const TSpread pm = Spread(Movings(programs)), bm = Spread(Movings(bares));
      // vlc_play's caching is no wait: it stays at its setting.
      std::printf("every wait at 0 (vlc_play's cache_http_stream %d ms), %d zaps each:\n"
                  "  first picture: program %s, bare libvlc %s\n"
                  "  moving picture: program %s, bare libvlc %s\n",
                  o.cache_http_stream, rounds, SpreadText(pf).c_str(), SpreadText(bf).c_str(),
                  SpreadText(pm).c_str(), SpreadText(bm).c_str());
      // The one wait no setting takes to 0 (a fixed 100 ms before the
      // sub-channel request) stays in the program's times; the bare player
      // makes no such request. Both ratios without it, for comparison.
      int fixed = 0;
      for (const TWait& w : ZapWaits(o)) fixed += w.Ms;
      std::printf("  without the zap's fixed wait of %d ms: first picture %.2f, moving picture "
                  "%.2f of the bare player's\n",
                  fixed, bf.Median > 0 ? (pf.Median - fixed) / bf.Median : 0.0,
                  bm.Median > 0 ? (pm.Median - fixed) / bm.Median : 0.0);
      std::printf("ratio zap: %.2f (target <= 1.5)\n", bf.Median > 0 ? pf.Median / bf.Median : 0.0);
      std::printf("ratio zap-moving: %.2f (target <= 1.5)\n",
                  bm.Median > 0 ? pm.Median / bm.Median : 0.0);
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
  else if (!keepLog)
    std::printf("the program's log: %s\n", logFile.c_str());
  return result;
}
