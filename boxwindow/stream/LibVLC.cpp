#include "LibVLC.h"

#include <dlfcn.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "FormFS.h"
#include "Host.h"
#include "LibVLCApi.h"
#include "Log.h"
#include "MallocSetup.h"
#include "TextHelpers.h"
#include "VLC.h"
#include "VideoSurface.h"

// TVLCStats is copied to and from libvlc_media_stats_t whole.
static_assert(sizeof(libvlc_media_stats_t) == sizeof(TVLCStats));
#define LUMIVO_SAME_OFFSET(field) \
  static_assert(offsetof(libvlc_media_stats_t, field) == offsetof(TVLCStats, field));
LUMIVO_SAME_OFFSET(i_read_bytes)
LUMIVO_SAME_OFFSET(f_input_bitrate)
LUMIVO_SAME_OFFSET(i_demux_read_bytes)
LUMIVO_SAME_OFFSET(f_demux_bitrate)
LUMIVO_SAME_OFFSET(i_demux_corrupted)
LUMIVO_SAME_OFFSET(i_demux_discontinuity)
LUMIVO_SAME_OFFSET(i_decoded_video)
LUMIVO_SAME_OFFSET(i_decoded_audio)
LUMIVO_SAME_OFFSET(i_displayed_pictures)
LUMIVO_SAME_OFFSET(i_lost_pictures)
LUMIVO_SAME_OFFSET(i_played_abuffers)
LUMIVO_SAME_OFFSET(i_lost_abuffers)
LUMIVO_SAME_OFFSET(i_sent_packets)
LUMIVO_SAME_OFFSET(i_sent_bytes)
LUMIVO_SAME_OFFSET(f_send_bitrate)
#undef LUMIVO_SAME_OFFSET

namespace {

std::atomic<int> GPendingStops{0};

// A waiting GUI thread processes its messages this often.
constexpr std::chrono::milliseconds kStopPumpStep{10};

// The stops whose players draw into a window, until they let go of it.
std::mutex GWindowStopsLock;
std::vector<std::weak_ptr<TLibVLCStopJob>> GWindowStops;

}  // namespace

// One stop on its worker. The worker owns the job's player and media from
// the moment the caller gives up waiting (Abandoned) or asked for a release.
struct TLibVLCStopJob {
  std::shared_ptr<const TLibVLCApi> Api;
  libvlc_media_player_t* Player = nullptr;
  libvlc_media_t* Media = nullptr;
  bool Release = false;
  // The X window the player draws into, 0 for none: libvlc keeps it for
  // the player's video output until the stop has run (see VideoSurface.h).
  uint32_t Window = 0;
  // For the log line of a stop given up.
  std::string Name;
  std::chrono::milliseconds Timeout{0};

  std::mutex Lock;
  std::condition_variable Changed;
  bool Stopped = false, Released = false, Abandoned = false;

  // Under Lock: the caller need not wait any longer.
  bool Finished() const { return Stopped && (!Release || Released); }
  // Under Lock: the player may still hold Window.
  bool HoldsWindow() const { return !Stopped || ((Release || Abandoned) && !Released); }
};

namespace {

void RunStop(const std::shared_ptr<TLibVLCStopJob>& Job) {
  Job->Api->libvlc_media_player_stop(Job->Player);
  bool release;
  {
    std::lock_guard lock(Job->Lock);
    Job->Stopped = true;
    release = Job->Release || Job->Abandoned;
  }
  Job->Changed.notify_all();
  if (release) {
    Job->Api->libvlc_media_player_release(Job->Player);
    if (Job->Media) Job->Api->libvlc_media_release(Job->Media);
    {
      std::lock_guard lock(Job->Lock);
      Job->Released = true;
    }
    Job->Changed.notify_all();
  }
}

// True while a player being stopped may still draw into Window.
bool WindowHeldByAStop(uint32_t Window) {
  std::lock_guard lock(GWindowStopsLock);
  bool held = false;
  std::erase_if(GWindowStops, [&](const std::weak_ptr<TLibVLCStopJob>& Weak) {
    const std::shared_ptr<TLibVLCStopJob> job = Weak.lock();
    if (!job) return true;
    std::lock_guard jobLock(job->Lock);
    if (!job->HoldsWindow()) return true;
    held = held || job->Window == Window;
    return false;
  });
  return held;
}

std::string LibvlcError(const TLibVLCApi& Api) {
  const char* msg = Api.libvlc_errmsg();
  return msg && *msg ? std::string(msg) : std::string("no error text");
}

// An address for the log: credentials in it ("http://user:pass@host/")
// are masked.
std::string ForLog(const std::string& Mrl) {
  const size_t scheme = Mrl.find("://");
  if (scheme == std::string::npos) return Mrl;
  const size_t host = scheme + 3;
  const size_t at = Mrl.find('@', host);
  if (at == std::string::npos || Mrl.find('/', host) < at) return Mrl;
  return Mrl.substr(0, host) + "***" + Mrl.substr(at);
}

// "default" is a table text of the menus; libvlc knows it as "no value".
const char* OrNull(const std::string& Text) {
  return Text.empty() || Text == "default" ? nullptr : Text.c_str();
}

}  // namespace

struct TLibVLCLogContext {
  std::string Name;
  std::atomic<int> MinLevel{LIBVLC_WARNING};
};

namespace {

// Called on libvlc's threads: format, hand to the log (thread-safe, never
// pumps) and return.
void LogCallback(void* Data, int Level, const libvlc_log_t*, const char* Format, va_list Args) {
  try {
    const auto* ctx = static_cast<const TLibVLCLogContext*>(Data);
    if (Level < ctx->MinLevel.load(std::memory_order_relaxed)) return;
    char text[512];
    std::vsnprintf(text, sizeof text, Format, Args);
    Log(lcVLCThread, ctx->Name + ": " + text);
  } catch (...) {
  }
}

}  // namespace

int VolumeForBar(int BarValue) { return std::clamp(BarValue, 0, 100) * 2; }

int TLibVLC::PendingStops() { return GPendingStops.load(); }

bool TLibVLC::WaitForPendingStops(std::chrono::milliseconds Bound) {
  const auto deadline = std::chrono::steady_clock::now() + Bound;
  const bool pump = IsGuiThread();
  while (GPendingStops.load() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kStopPumpStep);
    if (pump) PumpMessages();
  }
  return true;
}

std::unique_ptr<TLibVLC> TLibVLC::Create(const std::string& Name, const std::string& LibPath,
                                         const std::vector<std::string>& Args, int LogLevel,
                                         QWidget* VideoParent, std::string& Error) {
  std::error_code ec;
  const std::string path =
      !LibPath.empty() && std::filesystem::is_regular_file(LibPath, ec) ? LibPath : kSoname;
  // Never closed again: libvlc does not support being unloaded, and a
  // second dlopen of the same file only counts a reference.
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    Error = "load library failed! " + std::string(why ? why : path);
    return nullptr;
  }
  auto api = std::make_shared<TLibVLCApi>();
#define LUMIVO_LIBVLC_BIND(name)                                        \
  api->name = reinterpret_cast<decltype(api->name)>(dlsym(lib, #name)); \
  if (!api->name) {                                                     \
    dlclose(lib);                                                       \
    Error = #name;                                                      \
    return nullptr;                                                     \
  }
  LUMIVO_LIBVLC_FUNCTIONS(LUMIVO_LIBVLC_BIND)
#undef LUMIVO_LIBVLC_BIND

  std::vector<const char*> argv;
  std::string joined;
  for (const std::string& a : Args)
    if (!a.empty()) {
      argv.push_back(a.c_str());
      joined += (joined.empty() ? "" : " ") + a;
    }
  libvlc_instance_t* instance = api->libvlc_new(static_cast<int>(argv.size()), argv.data());
  if (!instance) {
    Error = "libvlc_new failed (" + LibvlcError(*api) + ") with: " + joined;
    return nullptr;
  }

  std::unique_ptr<TLibVLC> vlc(new TLibVLC);
  vlc->FName = Name;
  vlc->FApi = std::move(api);
  vlc->FInstance = instance;
  vlc->FLogContext = std::make_unique<TLibVLCLogContext>();
  vlc->FLogContext->Name = Name;
  vlc->FLogContext->MinLevel = LogLevel;
  vlc->FApi->libvlc_log_set(instance, LogCallback, vlc->FLogContext.get());
  if (VideoParent) {
    // libvlc draws into the widget's own X window.
    MakeBlackVideoWindow(VideoParent);
    vlc->FVideoParent = VideoParent;
    vlc->FFullScreenForm = std::make_unique<TFormFS>();
  }
  return vlc;
}

TLibVLC::~TLibVLC() {
  if (FFullScreen && FControl) ToggleFullScreen(FControl, FCompanion ? FCompanion.data() : nullptr);
  // Never pumps here: the object is going.
  if (FPlayer || FMedia) StopPlayer(true, false);
  // Waits for callbacks still running, so the context can go.
  FApi->libvlc_log_unset(FInstance);
  FApi->libvlc_release(FInstance);
}

// --- The picture probe

struct TLibVLCPictureProbe {
  TLibVLC::TPictureShown Shown;
  std::vector<uint8_t> Buffer;
  size_t Planes[3] = {};  // offsets in Buffer
};

namespace {

// libvlc's video memory callbacks: planar 4:2:0 at the picture's own size,
// so that nothing is converted on the way.
unsigned ProbeSetup(void** Opaque, char* Chroma, unsigned* Width, unsigned* Height,
                    unsigned* Pitches, unsigned* Lines) {
  auto* probe = static_cast<TLibVLCPictureProbe*>(*Opaque);
  std::memcpy(Chroma, "I420", 4);
  const unsigned width = (*Width + 31) & ~31u, height = (*Height + 15) & ~15u;
  Pitches[0] = width;
  Pitches[1] = Pitches[2] = width / 2;
  Lines[0] = height;
  Lines[1] = Lines[2] = height / 2;
  const size_t luma = size_t{width} * height, chroma = luma / 4;
  probe->Buffer.assign(luma + 2 * chroma, 0);
  probe->Planes[0] = 0;
  probe->Planes[1] = luma;
  probe->Planes[2] = luma + chroma;
  return 1;
}

void ProbeCleanup(void*) {}

void* ProbeLock(void* Opaque, void** Planes) {
  auto* probe = static_cast<TLibVLCPictureProbe*>(Opaque);
  for (int i = 0; i < 3; ++i) Planes[i] = probe->Buffer.data() + probe->Planes[i];
  return nullptr;
}

void ProbeDisplay(void* Opaque, void*) {
  auto* probe = static_cast<TLibVLCPictureProbe*>(Opaque);
  probe->Shown(probe->Buffer.data(), probe->Planes[1]);
}

}  // namespace

void TLibVLC::SetLogLevel(int Level) { FLogContext->MinLevel = Level; }

void TLibVLC::SetPictureProbe(TPictureShown Shown) {
  // Kept to the end of the run: a player made with it may outlive this
  // object in a given-up stop.
  static std::mutex lock;
  static std::vector<std::unique_ptr<TLibVLCPictureProbe>> probes;
  FProbe = nullptr;
  if (!Shown) return;
  auto probe = std::make_unique<TLibVLCPictureProbe>();
  probe->Shown = std::move(Shown);
  FProbe = probe.get();
  std::lock_guard guard(lock);
  probes.push_back(std::move(probe));
}

bool TLibVLC::PlayMedia(const std::string& MRL, const std::vector<std::string>& Options,
                        QWidget* Window) {
  FMRL = MRL;
  FOptions = Options;
  libvlc_media_t* media = FMedia;
  if (!media) {
    const std::string trimmed = TrimSpaces(MRL);
    std::error_code ec;
    media = std::filesystem::exists(trimmed, ec)
                ? FApi->libvlc_media_new_path(FInstance, trimmed.c_str())
                : FApi->libvlc_media_new_location(FInstance, trimmed.c_str());
    if (!media) {
      Log(lcVLC, "ERROR: " + FName + ": no media for \"" + ForLog(trimmed) + "\" (" +
                     LibvlcError(*FApi) + ")");
      return false;
    }
  }
  for (const std::string& option : Options)
    if (!option.empty()) FApi->libvlc_media_add_option(media, option.c_str());
  // libvlc draws into X windows only. On another platform (offscreen, a
  // Wayland session without X) the widget has no X window: the instance was
  // made with the dummy video output then (its arguments; libvlc 3.0 does
  // not read a ":vout" of the media), and no made-up id is bound.
  const bool embed = FVideoParent && QGuiApplication::platformName() == QLatin1String("xcb");

  libvlc_media_player_t* player = FPlayer;
  if (!player) {
    player = FApi->libvlc_media_player_new_from_media(media);
    if (!player) {
      Log(lcVLC, "ERROR: " + FName + ": no player (" + LibvlcError(*FApi) + ")");
      if (media != FMedia) FApi->libvlc_media_release(media);
      return false;
    }
    if (FProbe) {
      FApi->libvlc_video_set_callbacks(player, ProbeLock, nullptr, ProbeDisplay, FProbe);
      FApi->libvlc_video_set_format_callbacks(player, ProbeSetup, ProbeCleanup);
    }
  }
  {
    std::lock_guard lock(FLock);
    // A new player's figures start at nothing: until it plays, GetStats
    // would give those of the stream before.
    if (player != FPlayer) FStats = TVLCStats{};
    FMedia = media;
    FPlayer = player;
    ++FPlays;
  }
  if (embed) {
    QWidget* area = Window ? Window : FVideoParent.data();
    QWidget* target = FreeVideoSurface(area, WindowHeldByAStop);
    if (target != area)
      Log(lcVLC, "ERROR: " + FName +
                     ": the video window is still held by a player being stopped; the "
                     "picture goes into a window of its own over it");
    FApi->libvlc_media_player_set_xwindow(player, static_cast<uint32_t>(target->winId()));
    // The window, not libvlc, handles keys and the mouse (hotkeys, OSD).
    FApi->libvlc_video_set_key_input(player, 0);
    FApi->libvlc_video_set_mouse_input(player, 0);
  }
  return Play();
}

bool TLibVLC::Play() {
  if (!FPlayer) return false;
  if (FApi->libvlc_media_player_play(FPlayer) != 0) {
    Log(lcVLC, "ERROR: " + FName + ": play failed (" + LibvlcError(*FApi) + ")");
    return false;
  }
  return true;
}

void TLibVLC::Pause() {
  if (FPlayer) FApi->libvlc_media_player_pause(FPlayer);
}

void TLibVLC::Stop() {
  if (FPlayer) StopPlayer(false, false);
}

void TLibVLC::StopAndRelease() {
  if (FPlayer || FMedia) StopPlayer(true, true);
}

void TLibVLC::StopAndReleaseAll(const std::vector<TLibVLC*>& Players) {
  TStopGroup group;
  for (TLibVLC* player : Players) group.Add(player);
}

void TLibVLC::StopPlayer(bool Release, bool Pump) {
  std::shared_ptr<TLibVLCStopJob> job = BeginStop(Release);
  if (!job) return;
  if (WaitForStops({job}, std::chrono::steady_clock::now() + FStopTimeout, Pump)) return;
  std::lock_guard lock(job->Lock);
  if (job->Finished()) return;  // done just now after all (Stop keeps its player)
  if (!Release) {
    // Out of the statistics thread's reach before the worker may free it.
    std::lock_guard state(FLock);
    if (FPlayer == job->Player) {
      FPlayer = nullptr;
      FMedia = nullptr;
    }
  }
  Abandon(*job);
}

std::shared_ptr<TLibVLCStopJob> TLibVLC::BeginStop(bool Release) {
  auto job = std::make_shared<TLibVLCStopJob>();
  job->Api = FApi;
  job->Player = FPlayer;
  job->Media = FMedia;
  job->Release = Release;
  job->Name = FName;
  job->Timeout = FStopTimeout;
  if (FVideoParent && job->Player) job->Window = FApi->libvlc_media_player_get_xwindow(job->Player);
  if (Release) {
    // From here on the object has no player: a play during the wait (the
    // wait may pump messages) makes a new one, and the statistics thread
    // never reaches the one being stopped.
    std::lock_guard lock(FLock);
    FPlayer = nullptr;
    FMedia = nullptr;
  }
  if (!job->Player) {  // a media without a player: nothing to stop
    if (job->Media) FApi->libvlc_media_release(job->Media);
    return nullptr;
  }

  if (job->Window) {
    std::lock_guard lock(GWindowStopsLock);
    GWindowStops.push_back(job);
  }
  {
    std::lock_guard lock(FLock);
    std::erase_if(FStopJobs, [](const std::weak_ptr<TLibVLCStopJob>& J) { return J.expired(); });
    FStopJobs.push_back(job);
  }
  ++GPendingStops;
  try {
    std::thread([job] {
      RunStop(job);
      if (--GPendingStops == 0) ReturnFreedMemory();
    }).detach();
  } catch (const std::system_error&) {  // no thread to be had: stop in place, unbounded
    RunStop(job);
    --GPendingStops;
  }
  return job;
}

bool TLibVLC::WaitForStops(const std::vector<std::shared_ptr<TLibVLCStopJob>>& Jobs,
                           std::chrono::steady_clock::time_point Deadline, bool Pump) {
  using Clock = std::chrono::steady_clock;
  // On the GUI thread the wait goes in short steps with the messages
  // processed between them: the window answers while libvlc stops.
  const bool pump = Pump && IsGuiThread();
  for (;;) {
    TLibVLCStopJob* open = nullptr;
    for (const auto& job : Jobs) {
      std::lock_guard lock(job->Lock);
      if (!job->Finished()) {
        open = job.get();
        break;
      }
    }
    if (!open) return true;
    const Clock::time_point now = Clock::now();
    if (now >= Deadline) return false;
    const Clock::time_point stepEnd = pump ? std::min(Deadline, now + kStopPumpStep) : Deadline;
    {
      std::unique_lock lock(open->Lock);
      open->Changed.wait_until(lock, stepEnd, [open] { return open->Finished(); });
    }
    if (pump) PumpMessages();
  }
}

void TLibVLC::GiveUp(TLibVLCStopJob& Job) {
  std::lock_guard lock(Job.Lock);
  if (!Job.Finished()) Abandon(Job);  // else done just now after all
}

void TLibVLC::Abandon(TLibVLCStopJob& Job) {
  // The worker frees the player (and the media) once libvlc returns.
  Job.Abandoned = true;
  if (!Job.Stopped)
    Log(lcVLC, "ERROR: " + Job.Name + ": the player did not stop within " +
                   IntText(Job.Timeout.count()) + " ms; it is released when libvlc returns");
}

// --- TStopGroup

TLibVLC::TStopGroup::~TStopGroup() { Wait(); }

void TLibVLC::TStopGroup::Add(TLibVLC* Player) {
  if (!Player) return;
  std::vector<std::shared_ptr<TLibVLCStopJob>> earlier;
  {
    std::lock_guard lock(Player->FLock);
    for (const std::weak_ptr<TLibVLCStopJob>& weak : Player->FStopJobs)
      if (std::shared_ptr<TLibVLCStopJob> job = weak.lock()) earlier.push_back(std::move(job));
  }
  for (std::shared_ptr<TLibVLCStopJob>& job : earlier) {
    bool running = false;
    {
      std::lock_guard lock(job->Lock);
      running = !job->Finished() && !job->Abandoned;
    }
    if (running && std::find(FJobs.begin(), FJobs.end(), job) == FJobs.end())
      Join(std::move(job), Player->FStopTimeout);
  }
  if (!Player->FPlayer && !Player->FMedia) return;
  if (std::shared_ptr<TLibVLCStopJob> job = Player->BeginStop(true))
    Join(std::move(job), Player->FStopTimeout);
}

void TLibVLC::TStopGroup::Join(std::shared_ptr<TLibVLCStopJob> Job,
                               std::chrono::milliseconds Timeout) {
  FJobs.push_back(std::move(Job));
  // The group's bound runs from the first stop.
  const auto end = std::chrono::steady_clock::now() + Timeout;
  if (FJobs.size() == 1 || end > FDeadline) FDeadline = end;
}

void TLibVLC::TStopGroup::Wait() {
  if (FJobs.empty()) return;
  // The group forgets its jobs first: the wait may pump messages, and a
  // handler may use the group again.
  std::vector<std::shared_ptr<TLibVLCStopJob>> jobs = std::move(FJobs);
  FJobs.clear();
  if (WaitForStops(jobs, FDeadline, true)) return;
  for (const auto& job : jobs) GiveUp(*job);
}

bool TLibVLC::IsPlaying() const {
  std::lock_guard lock(FLock);  // the statistics thread asks too
  return FPlayer && FApi->libvlc_media_player_is_playing(FPlayer) == 1;
}

bool TLibVLC::HasVideoOutput() const {
  std::lock_guard lock(FLock);  // a watcher may ask from its own thread
  return FPlayer && FApi->libvlc_media_player_has_vout(FPlayer) > 0;
}

static_assert(int(TLibVLC::TState::Opening) == libvlc_Opening &&
              int(TLibVLC::TState::Playing) == libvlc_Playing &&
              int(TLibVLC::TState::Ended) == libvlc_Ended &&
              int(TLibVLC::TState::Error) == libvlc_Error);

TLibVLC::TState TLibVLC::State() const {
  if (!FPlayer) return TState::None;
  const int state = FApi->libvlc_media_player_get_state(FPlayer);
  return state >= 0 && state <= libvlc_Error ? static_cast<TState>(state) : TState::None;
}

bool TLibVLC::GetStats(TVLCStats& S) {
  std::lock_guard lock(FLock);
  if (!FPlayer) return false;
  if (FMedia && FApi->libvlc_media_player_is_playing(FPlayer) == 1) {
    libvlc_media_stats_t stats;
    if (FApi->libvlc_media_get_stats(FMedia, &stats))
      std::memcpy(static_cast<void*>(&FStats), &stats, sizeof FStats);
  }
  CopyStats(FStats, S);
  return true;
}

void TLibVLC::SetVolume(int BarValue) {
  if (FPlayer) FApi->libvlc_audio_set_volume(FPlayer, VolumeForBar(BarValue));
}

void TLibVLC::SetMute(bool Mute) {
  if (FPlayer) FApi->libvlc_audio_set_mute(FPlayer, Mute ? 1 : 0);
}

void TLibVLC::SetAudioTrack(int Id) {
  if (FPlayer && FApi->libvlc_audio_set_track(FPlayer, Id) != 0)
    Log(lcVLC, "ERROR: " + FName + ": no audio track " + IntText(Id));
}

int TLibVLC::GetAudioTrack() const { return FPlayer ? FApi->libvlc_audio_get_track(FPlayer) : -1; }

std::string TLibVLC::GetAudioTracks() const {
  std::string text;
  if (!FPlayer) return text;
  libvlc_track_description_t* list = FApi->libvlc_audio_get_track_description(FPlayer);
  // The first entry is libvlc's "Disable".
  for (const libvlc_track_description_t* t = list ? list->p_next : nullptr; t; t = t->p_next)
    text += IntText(t->i_id) + " " + (t->psz_name ? t->psz_name : "") + "\r\n";
  if (list) FApi->libvlc_track_description_list_release(list);
  return text;
}

std::optional<TLibVLC::TVideoTrack> TLibVLC::OnlyVideoTrack() const {
  std::lock_guard lock(FLock);
  if (!FPlayer || !FMedia) return std::nullopt;
  // The codec from the media's tracks, whose ids are libvlc's own counting.
  std::vector<std::string> codecs;
  libvlc_media_track_t** tracks = nullptr;
  const unsigned count = FApi->libvlc_media_tracks_get(FMedia, &tracks);
  for (unsigned i = 0; i < count; ++i)
    if (tracks[i]->i_type == libvlc_track_video) {
      const uint32_t c = tracks[i]->i_codec;  // the fourcc's first letter in the low byte
      const char fourcc[] = {char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF),
                             char(c >> 24)};
      codecs.emplace_back(fourcc, 4);
    }
  if (tracks) FApi->libvlc_media_tracks_release(tracks, count);
  // The id from the player's list, which has the streams' own ids.
  std::vector<int> ids;
  libvlc_track_description_t* list = FApi->libvlc_video_get_track_description(FPlayer);
  for (const libvlc_track_description_t* t = list; t; t = t->p_next)
    if (t->i_id >= 0) ids.push_back(t->i_id);  // -1 is libvlc's "Disable"
  if (list) FApi->libvlc_track_description_list_release(list);
  if (codecs.size() != 1 || ids.size() != 1) return std::nullopt;
  return TVideoTrack{ids.front(), codecs.front()};
}

bool TLibVLC::HasVideoTrack() const {
  std::lock_guard lock(FLock);
  if (!FPlayer) return false;
  bool found = false;
  libvlc_track_description_t* list = FApi->libvlc_video_get_track_description(FPlayer);
  for (const libvlc_track_description_t* t = list; t && !found; t = t->p_next)
    found = t->i_id >= 0;  // -1 is libvlc's "Disable"
  if (list) FApi->libvlc_track_description_list_release(list);
  return found;
}

void TLibVLC::SetAspectRatio(const std::string& Ratio) {
  if (FPlayer) FApi->libvlc_video_set_aspect_ratio(FPlayer, OrNull(Ratio));
}

void TLibVLC::SetCropGeometry(const std::string& Geometry) {
  if (FPlayer) FApi->libvlc_video_set_crop_geometry(FPlayer, OrNull(Geometry));
}

namespace {
std::string TakeLibvlcText(const TLibVLCApi& Api, char* Text) {
  std::string out = Text ? Text : "";
  if (Text) Api.libvlc_free(Text);
  return out;
}
}  // namespace

std::string TLibVLC::GetAspectRatio() const {
  return FPlayer ? TakeLibvlcText(*FApi, FApi->libvlc_video_get_aspect_ratio(FPlayer)) : "";
}

std::string TLibVLC::GetCropGeometry() const {
  return FPlayer ? TakeLibvlcText(*FApi, FApi->libvlc_video_get_crop_geometry(FPlayer)) : "";
}

void TLibVLC::SetDeinterlace(const std::string& Mode) {
  if (!FPlayer || !FVideoParent) return;
  // libvlc 3.0 ignores a mode it does not know, so "off" must be null.
  FApi->libvlc_video_set_deinterlace(FPlayer,
                                     Mode.empty() || Mode == "none" ? nullptr : Mode.c_str());
}

void TLibVLC::SetAdjust(int Hue, double Contrast, double Brightness, double Saturation,
                        double Gamma) {
  if (!FPlayer) return;
  FApi->libvlc_video_set_adjust_float(FPlayer, libvlc_adjust_Contrast,
                                      static_cast<float>(Contrast));
  FApi->libvlc_video_set_adjust_float(FPlayer, libvlc_adjust_Brightness,
                                      static_cast<float>(Brightness));
  FApi->libvlc_video_set_adjust_float(FPlayer, libvlc_adjust_Hue, static_cast<float>(Hue));
  FApi->libvlc_video_set_adjust_float(FPlayer, libvlc_adjust_Saturation,
                                      static_cast<float>(Saturation));
  FApi->libvlc_video_set_adjust_float(FPlayer, libvlc_adjust_Gamma, static_cast<float>(Gamma));
  // The filter works on every picture even when it changes none of them.
  const auto off = [](double Value, double Neutral) { return std::abs(Value - Neutral) > 1e-3; };
  const bool needed = Hue != 0 || off(Contrast, 1) || off(Brightness, 1) ||
                      off(Saturation, 1) || off(Gamma, 1);
  FApi->libvlc_video_set_adjust_int(FPlayer, libvlc_adjust_Enable, needed ? 1 : 0);
}

void TLibVLC::ResetAdjust() {
  if (FPlayer) FApi->libvlc_video_set_adjust_int(FPlayer, libvlc_adjust_Enable, 0);
}

TLibVLC::TAdjust TLibVLC::GetAdjust() const {
  TAdjust a;
  if (!FPlayer) return a;
  a.Contrast = FApi->libvlc_video_get_adjust_float(FPlayer, libvlc_adjust_Contrast);
  a.Brightness = FApi->libvlc_video_get_adjust_float(FPlayer, libvlc_adjust_Brightness);
  a.Hue = FApi->libvlc_video_get_adjust_float(FPlayer, libvlc_adjust_Hue);
  a.Saturation = FApi->libvlc_video_get_adjust_float(FPlayer, libvlc_adjust_Saturation);
  a.Gamma = FApi->libvlc_video_get_adjust_float(FPlayer, libvlc_adjust_Gamma);
  return a;
}

bool TLibVLC::TakeSnapshot(const std::string& Path, int Width, int Height) {
  if (!FPlayer || !FVideoParent) return false;
  // libvlc takes unsigned sizes: -1 would be a picture four billion wide.
  const auto size = [](int v) { return v > 0 ? static_cast<unsigned>(v) : 0u; };
  if (FApi->libvlc_video_take_snapshot(FPlayer, 0, Path.c_str(), size(Width), size(Height)) != 0) {
    Log(lcVLC,
        "ERROR: " + FName + ": no snapshot into \"" + Path + "\" (" + LibvlcError(*FApi) + ")");
    return false;
  }
  return true;
}

uint32_t TLibVLC::BoundWindow() const {
  return FPlayer ? FApi->libvlc_media_player_get_xwindow(FPlayer) : 0;
}

std::string TLibVLC::GetVersion() const {
  const char* version = FApi->libvlc_get_version();
  return version ? version : "";
}

void TLibVLC::ToggleFullScreen(QWidget* Control, QWidget* Companion) {
  if (!FVideoParent || !Control) return;
  TFormFS* form = FFullScreenForm.get();
  // Taken out of Control, a companion would lie in the form under Control,
  // which covers the whole screen.
  if (Companion && Control->isAncestorOf(Companion)) Companion = nullptr;
  if (Companion) {
    if (FCompanion && FCompanion->parentWidget() == form) {
      FCompanion->setParent(FCompanionParent);
      FCompanion->show();
    } else {
      FCompanionParent = Companion->parentWidget();
      FCompanion = Companion;
      Companion->setParent(form);
      Companion->show();
    }
  }

  if (FFullScreen) {
    form->hide();
    Control->setParent(FControlParent);
    Control->setGeometry(FSavedBounds);
    Control->show();
    FFullScreen = false;
    return;
  }

  FSavedBounds = Control->geometry();
  FControlParent = Control->parentWidget();
  FControl = Control;
  QScreen* screen = Control->window()->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  // Re-parenting moves the native video window along (same X window), so
  // libvlc goes on drawing. The widget moved last is on top.
  Control->setParent(form);
  Control->setGeometry(0, 0, area.width(), area.height());
  Control->show();
  // Geometry before showing: without a window manager a full-screen request
  // alone gives a small window.
  form->setGeometry(area);
  form->show();
  form->raise();
  form->activateWindow();
  FFullScreen = true;
}

TPlayerPtr AdoptPlayer(std::unique_ptr<TLibVLC> Player) {
  // The player stops and releases its libvlc player as it goes.
  return TPlayerPtr(Player.release(), TPlayerFree{[](TLibVLC* P) { delete P; }});
}
