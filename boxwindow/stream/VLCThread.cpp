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
    FStream = 0;
    ResetInputWatch(true);
    ResetPictureWatch();
    ResetNewPictureWatch(true);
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
        // The stream may go on (a replay of the picture alone): only its
        // clocks start anew; a new stream is seen by its player.
        ResetInputWatch(false);
        ResetPictureWatch();
        ResetNewPictureWatch(false);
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
      // Asked until it is known: a stream with video must show pictures.
      if (!FExpectsPictures)
        FExpectsPictures = vlc.VlcPlay->HasVideoTrack() ||
                           (vlc.VlcBase && vlc.VlcBase->HasVideoTrack());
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

void TVLCThread::ResetNewPictureWatch(bool NewStream) {
  FShownDecoded = -1;
  FShownLost = 0;
  FShownSince = std::chrono::steady_clock::now();
  // A new stream (or none): its pictures are its own.
  if (NewStream) {
    FHasPictures = FStillTold = FPicturesTold = FExpectsPictures = false;
    FStreamSince = FShownSince;
  }
}

void TVLCThread::WatchNewPictures(int64_t Decoded, int64_t Lost, bool Paused) {
  if (Decoded < 0 || Paused) {
    ResetNewPictureWatch(false);
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (FShownDecoded < 0 || Decoded < FShownDecoded) {
    // The first look, or a new picture player counting from 0.
    ResetNewPictureWatch(false);
    FShownDecoded = Decoded;
    FShownLost = Lost;
    return;
  }
  // A picture that comes too late to be shown is decoded and lost. The
  // few that wait in the output have their loss counted only with the
  // next decoded one: a stream shows pictures when more than those come
  // through, or when some came and none was lost. A stream of few pictures
  // (one or two a second) loses about every second one, late as each comes:
  // over a whole still-watch time it shows a quarter of them or more, where
  // a picture that stands loses all but those waiting (25 to 50 a second).
  const auto still = std::chrono::milliseconds(TBoxWindow::kNoStreamDataMs);
  const int64_t decoded = Decoded - FShownDecoded, lost = Lost - FShownLost;
  const int64_t shown = decoded - lost;
  const bool watchedLong = now - FShownSince >= still;
  if (shown > kPictureSlack || (shown >= 1 && lost == 0) || (watchedLong && shown >= 1 && shown * 4 >= decoded)) {
    FShownDecoded = Decoded;
    FShownLost = Lost;
    FShownSince = now;
    FHasPictures = true;
    FStillTold = false;
    if (!FPicturesTold) {
      FPicturesTold = true;
      PostEvent(TStreamWatch::TEvent::PicturesCame);
    }
    return;
  }
  // No new picture: one that stands, or every one lost. Only a stream that
  // showed pictures, or decodes them and loses them all, can stand; a
  // stream without pictures (radio, no key frame yet) is watched by its
  // data alone.
  // A stream with video that has shown none for kFirstPictureMs (longer
  // than a broadcast's key-frame interval) has no picture coming either.
  if (!FHasPictures && decoded <= kPictureSlack &&
      (!FExpectsPictures || now - FStreamSince < std::chrono::milliseconds(kFirstPictureMs)))
    return;
  if (FStillTold || FInputQuiet || !watchedLong) return;
  // Only while the data comes now: pictures that lag behind (a busy
  // machine's decoder) stop before the data of a stream that stops, and
  // that loss is the input watch's.
  if (now - FInputSince > std::chrono::milliseconds(kDataComesMs)) return;
  FStillTold = true;
  FPicturesTold = false;
  PostEvent(TStreamWatch::TEvent::PicturesStopped);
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

void TVLCThread::ResetInputWatch(bool NewStream) {
  FInputBytes = -1;
  FInputSince = std::chrono::steady_clock::now();
  FInputQuiet = false;
  // A new stream is told of once its data flows.
  if (NewStream) FFlowTold = false;
}

bool TVLCThread::NoInput() const { return FInputQuiet || FWindow.StreamLost(); }

void TVLCThread::WatchInput() {
  using Clock = std::chrono::steady_clock;
  TVLCStats input;
  bool running = false;
  uint64_t stream = 0;
  // vlc_base has a player from the stream's start to its stop; without one
  // (no stream, the user stopped) there is nothing to watch.
  LockedPass(lcVLCThread, [&](TVLC& vlc, std::vector<std::string>&) {
    running = vlc.VlcBase && vlc.VlcBase->GetStats(input);
    if (running) stream = vlc.VlcBase->Plays();
  });
  if (stream != FStream) {
    // vlc_base plays another stream (or none): everything of the last one
    // goes with it.
    FStream = stream;
    ResetInputWatch(true);
    ResetNewPictureWatch(true);
  }
  if (!running) return;
  const Clock::time_point now = Clock::now();
  const int64_t bytes = input.i_read_bytes;
  if (FInputBytes < 0 || bytes < FInputBytes) {
    // The first look since the clocks started anew.
    FInputBytes = bytes;
    FInputSince = now;
    return;
  }
  if (bytes > FInputBytes) {
    FInputBytes = bytes;
    FInputSince = now;
    FInputQuiet = false;
    if (!FFlowTold) {
      FFlowTold = true;
      PostEvent(TStreamWatch::TEvent::DataCame);
    }
    return;
  }
  if (now - FInputSince >= std::chrono::milliseconds(TBoxWindow::kNoStreamDataMs) &&
      !FInputQuiet) {
    // From now on no bitrate is shown; the window, told below, shows the
    // loss with the figures as they are then.
    FInputQuiet = true;
    FFlowTold = false;
    LockedPass(lcVLCThread, [](TVLC& vlc, std::vector<std::string>&) { ZeroBitrates(vlc.Stats); });
    PostEvent(TStreamWatch::TEvent::DataStopped);
  }
}

void TVLCThread::PostEvent(TStreamWatch::TEvent Event) { FWindow.PostWatchEvent(Event); }
