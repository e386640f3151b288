#pragma once
// TVLCThread: the VLC statistics thread of one box window. Every 200 ms it
// copies the statistics of the window's playing instance ("vlc_play"; in
// server mode "vlc_provide" after it) into Box->VLC->Stats, where the status
// bar and the info OSD read them, and logs the lost audio buffers and
// pictures when their counts change, each at most once per
// LostLineInterval (without a sound device the count grows every round):
// a change sooner than that is logged when the interval has passed, with
// the count then. It idles while the options dialog holds
// the box (PauseEPG) and while SessionStarting, SwitchBusy, RecordTimerBusy
// or Starting is set.
//
// Threads. Start, RequestStop, Join and the destructor belong to the GUI
// thread. The body runs on its own std::thread and:
// - reads the window's Box and the box's players, and reads and writes
//   TVLC::Stats, only while holding WindowLock; it takes the lock by polling
//   (try_lock in 1 ms steps), so a stop is seen even while the GUI thread
//   holds the lock for a long time;
// - never waits for the GUI thread: what it changes on screen (hiding the
//   black cover once vlc_play plays in full screen, the video frame's cursor
//   when full screen begins or ends) is posted to the window as a queued
//   call, and only when that state changes;
// - sleeps in steps of at most 10 ms, so a stop is seen within about 10 ms
//   (plus one statistics read).
// The window outlives every run: its destructor joins the thread.
//
// It also tells the window's stream watch (TBoxWindow::PostWatchEvent,
// queued) what the stream does: vlc_base's input brings data (DataCame, at
// a new player's first data and after a quiet spell) or has read no new
// bytes for TBoxWindow::kNoStreamDataMs (DataStopped, once a spell); and
// vlc_play shows new pictures (PicturesCame, at a stream's first and after
// a still spell) or, while vlc_base's data comes, none for that long
// (PicturesStopped, once a spell): a picture that stands still, or pictures
// that all come too late and are lost. A stream's picture history is its
// own: a new player starts it afresh, and a stream that has shown none
// (radio, a picture not there yet) is watched by its data alone; one of
// few pictures is no still one while they come.
// It also watches vlc_play's picture: when no new picture has been decoded
// for kStillRounds rounds (a picture had been), it has the video frame
// covered with black (TBoxVideo::ShowNoPicture), and uncovered once
// pictures come again: nothing plays, and libvlc's output need not draw its
// last picture again, so a spot that an OSD form leaves could stay black
// over it. A paused picture (live TV paused, a paused time-shift) stays as
// it is.
//
// While no data comes (from the moment it tells the window of a stall, and
// as long as the window holds the stream as lost) the bitrates it copies
// are 0: libvlc keeps the bitrate it last computed while nothing is read,
// and a new player that has not played yet keeps nothing better.
//
// The body ends on Closing, StopAllThreads or its own stop request. It does
// not watch the program-wide StopVLCThreadFlag: with several box windows,
// one window's stop must not end the others' threads. (TBoxWindow's
// StopVLCThread raises that flag as well, for the waits that end on it.)

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "Log.h"
#include "RepeatedLine.h"
#include "StreamWatch.h"

class TBoxWindow;
class TLibVLC;
struct TVLCStats;

class TVLCThread {
 public:
  // The window whose box is watched; it must outlive this object.
  explicit TVLCThread(TBoxWindow& Window);
  // Ends and joins a running body.
  ~TVLCThread();
  TVLCThread(const TVLCThread&) = delete;
  TVLCThread& operator=(const TVLCThread&) = delete;

  // Starts a run of the body. Nothing (false) while a run has not ended yet
  // or once the program is closing. A run that ended is joined first.
  // ServerMode: the run also reads "vlc_provide" (a mode change stops the
  // thread, so the mode is fixed for a run). Throws std::system_error when
  // no thread can be made.
  bool Start(bool ServerMode);
  // Asks the body to leave its loop; returns at once.
  void RequestStop();
  // True from Start until the body has left its loop (or ended on an error).
  bool Running() const { return FRunning; }
  // Joins the body once it has ended; false (nothing done) while it runs.
  bool Join();

  // What the body has done so far (for tests and diagnosis): rounds run to
  // their end, rounds among them that read a player's statistics, and
  // 10 ms steps spent idle because of an idle flag.
  uint64_t Rounds() const { return FRounds; }
  uint64_t ReadRounds() const { return FReadRounds; }
  uint64_t IdleSteps() const { return FIdleSteps; }

  // The round's period and the idle step; within a round's period the
  // flags are looked at every kRoundStepMs.
  static constexpr int kPeriodMs = 200;
  static constexpr int kIdleStepMs = 10;
  static constexpr int kRoundStepMs = 50;
  // Rounds without a new picture before the video frame is covered.
  static constexpr int kStillRounds = 2;
  // New pictures (decoded and not lost) it takes for a stream to show
  // pictures: more than the few that wait in the output, whose loss libvlc
  // counts only with the next decoded one.
  static constexpr int kPictureSlack = 5;
  // Data that came this recently still comes, for the still-picture watch.
  static constexpr int kDataComesMs = 1000;
  // A stream with video shows its first picture within this time.
  static constexpr int kFirstPictureMs = 10000;
  // The shortest time between two lines of one lost count; tests shorten
  // it. Set it while the thread does not run.
  static constexpr std::chrono::seconds kLostLineInterval{10};
  void SetLostLineInterval(std::chrono::milliseconds Interval);

 private:
  void Execute();
  bool ShouldEnd() const;
  // 0 when the round may read; else the first idle flag that is set, in
  // the order PauseEPG, SessionStarting, SwitchBusy, RecordTimerBusy,
  // Starting (1 to 5).
  int IdleReason();
  // Sleeps Ms in steps of kRoundStepMs; false when a stop or an idle flag
  // cut it short.
  bool SleepRound(int Ms);
  void ReadStatistics();
  void SyncScreen();
  void LogLostCounts();
  // One pass over the window's box's players: Work(vlc, lines) runs under
  // WindowLock, taken by polling (the thread never blocks on the GUI
  // thread), when the box has its player holder; the lines it gives are
  // logged under Category after the lock is released (the status bar waits
  // for the lock meanwhile).
  template <typename F>
  void LockedPass(TLogCategory Category, F&& Work);
  // Copies Player's statistics into Target with the demux bitrate scaled;
  // false (Target untouched) when the player gave none.
  bool CopyFresh(TLibVLC& Player, TVLCStats& Target);
  void PostHideBlackScreen();
  void PostCursorSync();
  // One look at vlc_base's input for the stream watch.
  void WatchInput();
  // No data comes: vlc_base's input has stood still for the watch's time,
  // or the window holds the stream as lost.
  bool NoInput() const;
  // One look at vlc_play's decoded pictures; Decoded is the count read this
  // round (-1: no picture player), Paused whether the picture is paused.
  void WatchPicture(int64_t Decoded, bool Paused);
  void ResetPictureWatch();
  // One look at vlc_play's shown pictures (decoded and not lost) for the
  // stream watch; Lost is the count of lost pictures read this round.
  void WatchNewPictures(int64_t Decoded, int64_t Lost, bool Paused);
  // NewStream: the stream's history goes too; else only the clocks start
  // anew (an idle spell, a new picture player of the same stream).
  void ResetNewPictureWatch(bool NewStream);
  void PostNoPicture(bool Cover);
  void ResetInputWatch(bool NewStream);
  void PostEvent(TStreamWatch::TEvent Event);

  TBoxWindow& FWindow;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  // RequestStop wakes a round's sleep at once through these.
  std::mutex FWakeLock;
  std::condition_variable FWake;
  std::atomic<bool> FRunning{false};
  bool FServerMode = false;  // set before the body starts, read by it

  // --- The body's own state (only the worker touches it during a run).
  TRepeatedLine FLostBuffers{kLostLineInterval}, FLostPictures{kLostLineInterval};
  bool FPlayedInFullscreen = false;  // vlc_play played in full screen last round
  int FLastFullscreen = -1;          // FullscreenActive last seen; -1 not yet
  // The data watch: vlc_base's read bytes at the last look (-1: no look
  // yet), when they last grew (or the watch began), and whether the window
  // was told of the data since the player's start or the last quiet spell.
  int64_t FInputBytes = -1;
  // The stream watched: vlc_base's play count at the last look (0: none).
  uint64_t FStream = 0;
  std::chrono::steady_clock::time_point FInputSince;
  bool FFlowTold = false;
  // vlc_base's input has stood still for TBoxWindow::kNoStreamDataMs.
  bool FInputQuiet = false;
  // The picture watch: vlc_play's decoded pictures at the last look (-1: no
  // look yet), rounds since they last grew, and whether the frame was last
  // told to be covered.
  int64_t FDecoded = -1;
  int FStillRounds = 0;
  bool FCoverTold = false;
  // The new-picture watch of the stream vlc_play plays: its decoded and
  // lost pictures when new ones last came (decoded -1: no look yet), and
  // since when; whether it has shown pictures, and whether the window was
  // told of a still picture, or of new pictures, since.
  int64_t FShownDecoded = -1, FShownLost = 0;
  std::chrono::steady_clock::time_point FShownSince;
  bool FHasPictures = false, FStillTold = false, FPicturesTold = false;
  // The stream has a video track, and when it began.
  bool FExpectsPictures = false;
  std::chrono::steady_clock::time_point FStreamSince;

  std::atomic<uint64_t> FRounds{0}, FReadRounds{0}, FIdleSteps{0};
};
