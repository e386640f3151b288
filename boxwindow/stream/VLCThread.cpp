#include "VLCThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "FrmBlackScreen.h"
#include "GlobalFlags.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "TextHelpers.h"
#include "VLC.h"

namespace {

using namespace std::chrono_literals;

enum TIdleReason : int { irNone, irPauseEPG, irSessionStarting, irSwitchBusy, irRecordTimer,
                         irStarting };

// The thread runs below normal priority (one nice step down). A refusal
// changes nothing: the statistics are cheap either way.
void LowerPriority() {
  const id_t tid = static_cast<id_t>(gettid());
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, tid);
  if (errno == 0 && nice < 19) setpriority(PRIO_PROCESS, tid, nice + 1);
}

// libvlc gives the demux bitrate in bytes per microsecond; shown and logged
// is that figure times 1000, a whole number, halves to the even one.
double RoundHalfEven(double Value) {
  if (!std::isfinite(Value)) return 0;
  double whole = std::floor(Value);
  const double rest = Value - whole;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
  return whole;
}

// What no data brings: the bitrates libvlc last computed stay in its
// statistics while nothing is read.
void ZeroBitrates(TVLCStats& Stats) {
  Stats.f_input_bitrate = 0;
  Stats.f_demux_bitrate = 0;
  Stats.f_send_bitrate = 0;
}

// Takes WindowLock by polling, so that the thread never sits in the lock
// while the GUI thread (which may hold it across a long player stop) asks it
// to end. False when End() became true first.
template <typename F>
bool PollLock(std::unique_lock<std::recursive_mutex>& Lock, F End) {
  while (!Lock.try_lock()) {
    if (End()) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace

TVLCThread::TVLCThread(TBoxWindow& Window) : FWindow(Window) {}

TVLCThread::~TVLCThread() {
  RequestStop();
  if (FThread.joinable()) FThread.join();
}

bool TVLCThread::Start(bool ServerMode) {
  if (Closing || FRunning) return false;
  if (FThread.joinable()) FThread.join();  // the last run has ended
  FServerMode = ServerMode;
  FStop = false;
  FRunning = true;
  try {
    FThread = std::thread([this] { Execute(); });
  } catch (...) {
    FRunning = false;
    throw;
  }
  return true;
}

void TVLCThread::RequestStop() {
  {
    std::lock_guard lock(FWakeLock);
    FStop = true;
  }
  FWake.notify_all();
}

void TVLCThread::SetLostLineInterval(std::chrono::milliseconds Interval) {
  FLostBuffers.SetInterval(Interval);
  FLostPictures.SetInterval(Interval);
}

bool TVLCThread::Join() {
  if (FRunning) return false;
  if (FThread.joinable()) FThread.join();
  return true;
}

bool TVLCThread::ShouldEnd() const { return FStop || Closing || StopAllThreads; }

int TVLCThread::IdleReason() {
  bool pausedByDialog = false;
  {
    std::unique_lock<std::recursive_mutex> lock(WindowLock, std::defer_lock);
    if (!PollLock(lock, [this] { return ShouldEnd(); })) return irNone;
    const TKelbo* box = FWindow.Box;
    pausedByDialog = box && box->PauseEPG;
  }
  if (pausedByDialog) return irPauseEPG;
  if (SessionStarting) return irSessionStarting;
  if (SwitchBusy) return irSwitchBusy;
  if (RecordTimerBusy) return irRecordTimer;
  if (::Starting) return irStarting;
  return irNone;
}

bool TVLCThread::SleepRound(int Ms) {
  // The thread sleeps through most of a session: steps of 10 ms would wake
  // it 100 times a second for 5 rounds. A stop wakes it at once.
  for (int slept = 0; slept < Ms; slept += kRoundStepMs) {
    // The options dialog's pause is seen at the next round's start; these
    // are the flags that can be read without the lock.
    if (ShouldEnd() || SessionStarting || SwitchBusy || RecordTimerBusy || ::Starting)
      return false;
    std::unique_lock lock(FWakeLock);
    FWake.wait_for(lock, std::chrono::milliseconds(std::min(kRoundStepMs, Ms - slept)),
                   [this] { return FStop.load(); });
  }
  return !ShouldEnd();
}

void TVLCThread::Execute() {
  LowerPriority();
  pthread_setname_np(pthread_self(), "lumivo-vlcstat");
  try {
    FLostBuffers.Reset();
    FLostPictures.Reset();
    FPlayedInFullscreen = false;
    FLastFullscreen = -1;
    ResetInputWatch();
    ResetPictureWatch();
    ResetNewPictureWatch();
    {
      std::unique_lock<std::recursive_mutex> lock(WindowLock, std::defer_lock);
      if (PollLock(lock, [this] { return ShouldEnd(); })) {
        TKelbo* box = FWindow.Box;
        if (box && box->VLC) box->VLC->Stats.i_lost_abuffers = box->VLC->Stats.i_lost_pictures = 0;
      }
    }
    while (!ShouldEnd()) {
      if (const int idle = IdleReason(); idle != irNone) {
        if (idle == irSessionStarting || idle == irSwitchBusy) {
          FLostBuffers.Reset();
          FLostPictures.Reset();
        }
        // A switch shows the black cover again: once vlc_play plays after
        // it, the cover goes again.
        FPlayedInFullscreen = false;
        ResetInputWatch();
        ResetPictureWatch();
        ResetNewPictureWatch();
        ++FIdleSteps;
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdleStepMs));
        continue;
      }
      if (!SleepRound(kPeriodMs)) continue;
      try {
        ReadStatistics();
        SyncScreen();
        WatchInput();
      } catch (const std::exception& e) {
        Log(lcVLCThread, std::string("ERROR: ") + e.what());
      } catch (...) {
        Log(lcVLCThread, "ERROR: statistics round failed");
      }
      try {
        LogLostCounts();
      } catch (...) {
        // Only log lines would be missing.
      }
      ++FRounds;
    }
  } catch (...) {
    // Nothing may leave a thread body; the loop itself catches what its
    // rounds raise, this is the start's lock or flags.
    Log(lcVLCThread, "ERROR: statistics thread ended on an error");
  }
  FRunning = false;
}

bool TVLCThread::CopyFresh(TLibVLC& Player, TVLCStats& Target) {
  TVLCStats fresh;
  if (!Player.GetStats(fresh)) return false;  // no player
  // Scaled on this copy only: the stored value is never scaled again.
  fresh.f_demux_bitrate = static_cast<float>(RoundHalfEven(double(fresh.f_demux_bitrate) * 1000));
  CopyStats(fresh, Target);
  return true;
}

template <typename F>
void TVLCThread::LockedPass(TLogCategory Category, F&& Work) {
  std::vector<std::string> lines;
  {
    std::unique_lock<std::recursive_mutex> lock(WindowLock, std::defer_lock);
    if (!PollLock(lock, [this] { return ShouldEnd(); })) return;
    TKelbo* box = FWindow.Box;
    if (!box || !box->VLC) return;
    Work(*box->VLC, lines);
  }
  for (const std::string& line : lines) Log(Category, line);
}

void TVLCThread::ReadStatistics() {
  int64_t decoded = -1, lost = 0;
  bool paused = false;
  LockedPass(lcVLCThread, [&](TVLC& vlc, std::vector<std::string>& lines) {
    bool read = false;
    if (vlc.VlcPlay && vlc.VlcPlay->HasPlayer()) {
      TVLCStats play;
      // Decoded, not displayed: libvlc's output shows the last picture
      // again now and then while nothing comes.
      if (vlc.VlcPlay->GetStats(play)) {
        decoded = play.i_decoded_video;
        lost = play.i_lost_pictures;
      }
    }
    // The program pauses vlc_play only with this flag set.
    paused = vlc.Paused;
    // In server mode vlc_provide's figures are the ones kept.
    for (TLibVLC* player : {vlc.VlcPlay.get(), FServerMode ? vlc.VlcProvide.get() : nullptr}) {
      if (!player || !CopyFresh(*player, vlc.Stats)) continue;
      read = true;
      if (NoInput()) ZeroBitrates(vlc.Stats);
      const double bitrate = std::clamp<double>(vlc.Stats.f_demux_bitrate, -1e15, 1e15);
      lines.push_back("vlc_status, demux_bitrate=" + IntText(static_cast<int64_t>(bitrate)));
    }
    if (read) ++FReadRounds;
  });
  if (!FServerMode) {
    WatchPicture(decoded, paused);
    WatchNewPictures(decoded, lost, paused);
  }
}

void TVLCThread::ResetNewPictureWatch() {
  FShownDecoded = -1;
  FShownLost = 0;
  FShownSince = std::chrono::steady_clock::now();
  FPicturesCame = false;
  FStillToldOnce = false;
  // A lost stream's replay keeps what the stream showed before it.
  if (!FWindow.StreamLost()) FHasPictures = false;
}

void TVLCThread::WatchNewPictures(int64_t Decoded, int64_t Lost, bool Paused) {
  if (Decoded < 0 || Paused) {
    ResetNewPictureWatch();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (FShownDecoded < 0 || Decoded < FShownDecoded) {
    // The first look, or a new player counting from 0.
    FShownDecoded = Decoded;
    FShownLost = Lost;
    FShownSince = now;
    return;
  }
  // A picture that comes too late to be shown is decoded and lost.
  if ((Decoded - FShownDecoded) - (Lost - FShownLost) <= kPictureSlack) return;
  FShownDecoded = Decoded;
  FShownLost = Lost;
  FShownSince = now;
  FHasPictures = FPicturesCame = true;
  FStillToldOnce = false;
}

void TVLCThread::WatchStill(std::chrono::steady_clock::time_point Now, bool Lost) {
  const auto still = std::chrono::milliseconds(TBoxWindow::kNoStreamDataMs);
  // No data is the input watch's; a lost stream is played again already.
  if (Lost || !FHasPictures || FInputQuiet || Now - FShownSince < still) return;
  // Only while the data comes now: pictures that lag behind (a busy
  // machine's decoder) stop before the data of a stream that stops, and
  // that loss is the input watch's, with no bitrate beside it.
  if (Now - FInputSince > std::chrono::milliseconds(kDataComesMs)) return;
  if (FStillToldOnce && Now - FStillTold < still) return;
  FStillToldOnce = true;
  FStillTold = Now;
  PostToWindow(&TBoxWindow::PictureStalled);
}

void TVLCThread::ResetPictureWatch() {
  FDecoded = -1;
  FStillRounds = 0;
  // Nothing told before holds after a switch: its stop uncovered the frame,
  // or the stream is lost and the window keeps the frame covered.
  FCoverTold = false;
}

void TVLCThread::WatchPicture(int64_t Decoded, bool Paused) {
  if (Decoded < 0 || Paused) {
    ResetPictureWatch();
    return;
  }
  if (FDecoded < 0 || Decoded != FDecoded) {
    // The first look, pictures decoded since the last one, or a new player.
    const bool shown = FDecoded >= 0 && Decoded > FDecoded;
    FDecoded = Decoded;
    FStillRounds = 0;
    if (shown && FCoverTold) {
      FCoverTold = false;
      PostNoPicture(false);
    }
    return;
  }
  // No picture at all yet: the frame is black anyway.
  if (Decoded == 0 || FCoverTold || ++FStillRounds < kStillRounds) return;
  FCoverTold = true;
  PostNoPicture(true);
}

void TVLCThread::PostNoPicture(bool Cover) {
  const QPointer<TBoxWindow> window(&FWindow);
  QMetaObject::invokeMethod(
      &FWindow,
      [window, Cover] {
        if (!window || !window->BoxVideo) return;
        // A lost stream stays covered until its data flows (the window
        // uncovers it then); a switch that began meanwhile ends with its
        // own picture.
        if (!Cover && window->StreamLost()) return;
        if (Cover && SwitchBusy) return;
        window->BoxVideo->ShowNoPicture(Cover);
      },
      Qt::QueuedConnection);
}

void TVLCThread::SyncScreen() {
  const bool fullscreen = FullscreenActive;
  if (int(fullscreen) != FLastFullscreen) {
    FLastFullscreen = fullscreen;
    PostCursorSync();
  }
  bool plays = false;
  if (fullscreen) {
    std::unique_lock<std::recursive_mutex> lock(WindowLock, std::defer_lock);
    if (!PollLock(lock, [this] { return ShouldEnd(); })) return;
    const TKelbo* box = FWindow.Box;
    plays = box && box->VLC && box->VLC->VlcPlay && box->VLC->VlcPlay->IsPlaying();
  }
  if (plays && !FPlayedInFullscreen) PostHideBlackScreen();
  FPlayedInFullscreen = plays;
}

void TVLCThread::PostHideBlackScreen() {
  const QPointer<TBoxWindow> window(&FWindow);
  QMetaObject::invokeMethod(
      &FWindow,
      [window] {
        if (!window) return;
        std::lock_guard<std::recursive_mutex> lock(WindowLock);
        // Checked again here: a zap may have begun since the thread looked.
        const TKelbo* box = window->Box;
        if (!FullscreenActive || SwitchBusy || !FrmBlackScreen || !box || !box->VLC ||
            !box->VLC->VlcPlay || !box->VLC->VlcPlay->IsPlaying())
          return;
        FrmBlackScreen->HideAfter(0);
      },
      Qt::QueuedConnection);
}

void TVLCThread::PostCursorSync() {
  const QPointer<TBoxWindow> window(&FWindow);
  QMetaObject::invokeMethod(
      &FWindow,
      [window] {
        if (!window || !window->BoxVideo) return;
        QWidget* video = window->BoxVideo;
        const Qt::CursorShape shape = video->cursor().shape();
        if (FullscreenActive) {
          if (shape == Qt::ArrowCursor) video->setCursor(Qt::BlankCursor);
        } else if (shape == Qt::BlankCursor) {
          video->unsetCursor();
        }
      },
      Qt::QueuedConnection);
}

void TVLCThread::LogLostCounts() {
  LockedPass(lcVLC, [this](TVLC& vlc, std::vector<std::string>& lines) {
    // The counts logged are those of the instance whose figures are kept.
    TLibVLC* source = FServerMode && vlc.VlcProvide ? vlc.VlcProvide.get() : vlc.VlcPlay.get();
    const auto now = TRepeatedLine::Clock::now();
    const bool buffers = FLostBuffers.Due(vlc.Stats.i_lost_abuffers, now);
    const bool pictures = FLostPictures.Due(vlc.Stats.i_lost_pictures, now);
    TVLCStats fresh;
    CopyStats(vlc.Stats, fresh);
    // Left as it was without a player.
    if (source && (buffers || pictures)) source->GetStats(fresh);
    if (buffers) lines.push_back("lostbuffers: " + IntText(fresh.i_lost_abuffers));
    if (pictures) lines.push_back("lostpictures: " + IntText(fresh.i_lost_pictures));
  });
}

void TVLCThread::ResetInputWatch() {
  FInputBytes = -1;
  FInputSince = std::chrono::steady_clock::now();
  FStallToldOnce = false;
  FInputQuiet = false;
  // A new player (after a switch or a replay, which idle the thread, or a
  // stop) is told of once its data flows, even when the window took the
  // stream as lost again before this thread saw it found.
  FFlowTold = false;
}

bool TVLCThread::NoInput() const { return FInputQuiet || FWindow.StreamLost(); }

void TVLCThread::WatchInput() {
  using Clock = std::chrono::steady_clock;
  TVLCStats input;
  bool running = false;
  // vlc_base has a player from the stream's start to its stop; without one
  // (no stream, the user stopped) there is nothing to watch.
  LockedPass(lcVLCThread, [&](TVLC& vlc, std::vector<std::string>&) {
    running = vlc.VlcBase && vlc.VlcBase->GetStats(input);
  });
  if (!running) {
    ResetInputWatch();
    return;
  }
  const Clock::time_point now = Clock::now();
  const bool lost = FWindow.StreamLost();
  if (!lost) FFlowTold = false;
  // Pictures from before the loss do not tell that it is over.
  if (lost && !FWasLost) FPicturesCame = false;
  FWasLost = lost;
  const int64_t bytes = input.i_read_bytes;
  if (FInputBytes < 0 || bytes < FInputBytes) {
    // The first look, or a new player counting from 0.
    FInputBytes = bytes;
    FInputSince = now;
    return;
  }
  if (bytes > FInputBytes) {
    FInputBytes = bytes;
    FInputSince = now;
    FStallToldOnce = false;
    FInputQuiet = false;
    if (lost && !FFlowTold && PicturesFlow()) {
      FFlowTold = true;
      PostToWindow(&TBoxWindow::StreamFlowing);
    }
    WatchStill(now, lost);
    return;
  }
  const auto quiet = std::chrono::milliseconds(TBoxWindow::kNoStreamDataMs);
  if (now - FInputSince >= quiet && !FInputQuiet) {
    // From now on no bitrate is shown; the window, told below, shows the
    // loss with the figures as they are then.
    FInputQuiet = true;
    LockedPass(lcVLCThread, [](TVLC& vlc, std::vector<std::string>&) { ZeroBitrates(vlc.Stats); });
  }
  // Told again while it lasts: the window may have been unable to act (a
  // pause, the options dialog) when it was told first.
  if (!lost && now - FInputSince >= quiet && (!FStallToldOnce || now - FStallTold >= quiet)) {
    FStallToldOnce = true;
    FStallTold = now;
    PostToWindow(&TBoxWindow::StreamStalled);
  }
  WatchStill(now, lost);
}

void TVLCThread::PostToWindow(void (TBoxWindow::*Call)()) {
  const QPointer<TBoxWindow> window(&FWindow);
  QMetaObject::invokeMethod(
      &FWindow,
      [window, Call] {
        try {
          if (window) (window.data()->*Call)();
        } catch (const std::exception& e) {
          Log(lcVLC, std::string("ERROR: stream watch, ") + e.what());
        } catch (...) {
          Log(lcVLC, "ERROR: stream watch failed");
        }
      },
      Qt::QueuedConnection);
}
