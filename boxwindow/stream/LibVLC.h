#pragma once
// TLibVLC: the program's only way into libvlc. One libvlc 3.0 instance with at
// most one media and one player; each box has five (TVLC). libvlc is opened
// at run time and bound by name.
//
// Threads: everything runs on the GUI thread except GetStats and IsPlaying,
// which the statistics thread calls, and HasVideoOutput. The player, the
// media and the statistics are guarded by an internal lock, so GetStats
// never reads from a player that is being released; the caller still takes
// WindowLock for TVLC::Stats.
//
// Failures: Create gives the error text to its caller (which logs it);
// PlayMedia and the other operations log their own failures under VLC
// (libvlc_errmsg read at once) and answer false. Operations on an object
// without a player do nothing.

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <chrono>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "VLC.h"  // TPlayerPtr
#include "VLCStats.h"

class QWidget;
class TFormFS;
class TVLC;
struct TLibVLCPictureProbe;
struct TLibVLCApi;
struct TLibVLCLogContext;
struct TLibVLCStopJob;
struct libvlc_instance_t;
struct libvlc_media_t;
struct libvlc_media_player_t;

// libvlc 3.0's unity gain is 100 where 1.1's was 50: twice the volume bar's
// value (0..100), capped at 200.
int VolumeForBar(int BarValue);

class TLibVLC {
 public:
  // The library: LibPath (the setting libvlcdll) when it names an existing
  // file, else the soname "libvlc.so.5".
  static constexpr const char* kSoname = "libvlc.so.5";
  // How long a stop may take before the player is given up (see Stop).
  static constexpr std::chrono::milliseconds kStopTimeout{3000};

  // Loads and binds libvlc and makes the instance from Args (empty entries
  // are left out: libvlc 3.0 refuses options it does not know, so a slot
  // with nothing valid to say stays empty). libvlc messages at LogLevel
  // (libvlc's levels: 0 debug, 2 notice, 3 warning, 4 error) and above go to
  // the VLC thread log. With VideoParent the picture goes into that widget,
  // which becomes a native window with a black background, and a full-screen
  // form is made. Null on failure, with Error "load library failed! ...",
  // the name of the first missing entry point, or the libvlc_new failure.
  static std::unique_ptr<TLibVLC> Create(const std::string& Name, const std::string& LibPath,
                                         const std::vector<std::string>& Args, int LogLevel,
                                         QWidget* VideoParent, std::string& Error);
  // Leaves full screen, stops and releases the player (bounded), releases
  // the instance. The library stays loaded (libvlc does not support being
  // unloaded, and a given-up stop may still run in it).
  ~TLibVLC();
  TLibVLC(const TLibVLC&) = delete;
  TLibVLC& operator=(const TLibVLC&) = delete;

  const std::string& Name() const { return FName; }
  const std::string& MRL() const { return FMRL; }
  const std::vector<std::string>& Options() const { return FOptions; }
  QWidget* VideoParent() const { return FVideoParent; }
  TFormFS* FullScreenForm() const { return FFullScreenForm.get(); }
  bool FullScreen() const { return FFullScreen; }
  bool HasPlayer() const { return FPlayer != nullptr; }
  // The plays begun so far (any thread): a new number is a new stream.
  uint64_t Plays() const { return FPlays; }

  // Makes media (a path when the trimmed MRL names an existing file, else a
  // location) and player as needed, adds every non-empty option to the
  // media, binds the video to Window (else VideoParent; never for an
  // instance without video) with libvlc's key and mouse input off, and plays.
  bool PlayMedia(const std::string& MRL, const std::vector<std::string>& Options,
                 QWidget* Window = nullptr);
  // Resumes after Pause or Stop.
  bool Play();
  // Toggles pause.
  void Pause();
  // libvlc_media_player_stop can block on a dead stream: it runs on a worker
  // and the caller waits at most kStopTimeout. A player that does not stop
  // in time is given up: the worker releases it (and the media) when libvlc
  // returns, and this object is left without a player. Stop keeps a player
  // that stopped; StopAndRelease releases player and media.
  // StopAndRelease leaves the object without player and media at once, so a
  // play during its wait makes a new player; on the GUI thread the wait
  // processes messages every few milliseconds, so the window keeps
  // answering (Stop's does not: its player stays in the object meanwhile).
  void Stop();
  void StopAndRelease();
  // StopAndRelease of several players together: each stop starts when the
  // player is added (on its own worker; the player is without player and
  // media from then on), and one wait covers them all: Wait, or the end of
  // the group. The bound is the longest of theirs, counted from the first
  // stop, so a few dead streams cost one bound, not one each; the wait
  // pumps messages on the GUI thread. The group keeps no pointer to the
  // players: they may go while it waits. A player whose earlier stop still
  // runs (its wait is further out: a handler runs inside it) adds that stop
  // to the group: what starts after the group's wait never meets the old
  // player (a re-stream holds its port until libvlc has stopped it). GUI
  // thread.
  class TStopGroup {
   public:
    TStopGroup() = default;
    ~TStopGroup();
    TStopGroup(const TStopGroup&) = delete;
    TStopGroup& operator=(const TStopGroup&) = delete;
    // Null, or a player without player and media, adds nothing.
    void Add(TLibVLC* Player);
    void Wait();

   private:
    void Join(std::shared_ptr<TLibVLCStopJob> Job, std::chrono::milliseconds Timeout);
    std::vector<std::shared_ptr<TLibVLCStopJob>> FJobs;
    std::chrono::steady_clock::time_point FDeadline;
  };
  // A TStopGroup of Players (null entries are skipped), waited for.
  static void StopAndReleaseAll(const std::vector<TLibVLC*>& Players);
  bool IsPlaying() const;
  // The player has a video output: libvlc makes it when the first picture
  // has been decoded. Any thread.
  bool HasVideoOutput() const;
  // libvlc's player state; None without a player.
  enum class TState { None, Opening, Buffering, Playing, Paused, Stopped, Ended, Error };
  TState State() const;

  // Any thread. With a playing player and media the statistics are refreshed
  // first; with a player, S gets the last statistics read (all 0 for a player
  // that has not played yet); without one, S is left untouched and the
  // result is false.
  bool GetStats(TVLCStats& S);

  void SetVolume(int BarValue);  // see VolumeForBar
  void SetMute(bool Mute);
  // Id is a track id (the elementary stream id, for a TS the PID), as
  // GetAudioTracks lists it.
  void SetAudioTrack(int Id);
  int GetAudioTrack() const;  // -1 without a player or track
  // "<id> <name>\r\n" per audio track, libvlc's "Disable" entry left out.
  std::string GetAudioTracks() const;

  // The video track of the playing media when it has exactly one: the
  // elementary stream's id (for a TS the PID) and its codec's fourcc
  // ("mpgv", "h264"). Empty before the input has found it, and with several
  // (libvlc lists ids and codecs apart, and could pair them wrongly).
  // Any thread.
  struct TVideoTrack {
    int Id = 0;
    std::string Codec;
  };
  std::optional<TVideoTrack> OnlyVideoTrack() const;
  // The playing stream has a video track (any thread; false without one).
  bool HasVideoTrack() const;

  // "default" or empty restore libvlc's own choice.
  void SetAspectRatio(const std::string& Ratio);
  void SetCropGeometry(const std::string& Geometry);
  std::string GetAspectRatio() const;
  std::string GetCropGeometry() const;
  // A deinterlace mode ("mean", "blend", ...); "none" or empty switch it
  // off. Only for an instance with video.
  void SetDeinterlace(const std::string& Mode);
  // Sets the picture adjustment's values; its filter runs only while one of
  // them is off its neutral value (hue 0, the others 1). Before the picture
  // exists the player keeps both for the video output it makes.
  void SetAdjust(int Hue, double Contrast, double Brightness, double Saturation, double Gamma);
  void ResetAdjust();
  // The values (libvlc 3.0 cannot tell whether the filter is on).
  struct TAdjust {
    float Contrast = 0, Brightness = 0, Hue = 0, Saturation = 0, Gamma = 0;
  };
  TAdjust GetAdjust() const;

  // Writes a picture into the folder Path; a Width or Height below 1 (the
  // callers pass -1) keeps the picture's own. Only for an instance with
  // video; false when there is no picture to take.
  bool TakeSnapshot(const std::string& Path, int Width, int Height);
  // The X window the player draws into; 0 when none is bound.
  uint32_t BoundWindow() const;

  std::string GetVersion() const;

  // Moves Control (the widget holding the video) into the full-screen form
  // on the screen of its window, or back to its old parent and bounds.
  // Companion, when given, follows it into the form and back; one inside
  // Control goes along with Control and keeps its parent and its place
  // among its siblings there. The native video window is re-parented, not
  // re-created, so playback goes on.
  // Nothing for an instance without video.
  void ToggleFullScreen(QWidget* Control, QWidget* Companion);

  // Stops still running after their caller gave up on them.
  static int PendingStops();
  // For the program's end: waits until no stop runs any more (a player given
  // up may still be opening its video output in libvlc, and touches
  // libvlc's, the display's and the libraries' data until it returns), at
  // most Bound; on the GUI thread the messages are processed meanwhile.
  // True when none runs.
  static bool WaitForPendingStops(std::chrono::milliseconds Bound);

  // For measuring: the players made from now on show their pictures to a
  // memory output instead of the instance's video output, which calls Shown
  // (on libvlc's video output thread) at the moment each picture would be
  // on screen, with the picture's luma plane (Bytes bytes, its lines padded
  // with zeros). libvlc shows a picture again when no new one has come for
  // a while, so two calls may carry the same picture. Null: players made
  // afterwards show on their output again. A probe stays for the rest of the
  // run (a given-up stop may still show it a picture).
  using TPictureShown = std::function<void(const uint8_t* Luma, size_t Bytes)>;
  void SetPictureProbe(TPictureShown Shown);
  // For measuring: libvlc's messages from Level on (0 debug) go to the log
  // from now on; the instance was made with its own level. Any thread.
  void SetLogLevel(int Level);

 private:
  TLibVLC() = default;
  // A stop waited for here; Pump: the wait processes messages on the GUI
  // thread.
  void StopPlayer(bool Release, bool Pump);
  // Starts the stop on its worker; null when there was no player to stop.
  std::shared_ptr<TLibVLCStopJob> BeginStop(bool Release);
  // True when every job finished before Deadline.
  static bool WaitForStops(const std::vector<std::shared_ptr<TLibVLCStopJob>>& Jobs,
                           std::chrono::steady_clock::time_point Deadline, bool Pump);
  // After a wait that ran out: the worker keeps the player and frees it when
  // libvlc returns (logged unless the stop itself was done).
  static void GiveUp(TLibVLCStopJob& Job);
  // The same with Job.Lock held and the job not finished.
  static void Abandon(TLibVLCStopJob& Job);
  friend struct TLibVLCTestAccess;

  std::string FName;
  std::shared_ptr<TLibVLCApi> FApi;
  libvlc_instance_t* FInstance = nullptr;
  std::unique_ptr<TLibVLCLogContext> FLogContext;
  std::chrono::milliseconds FStopTimeout = kStopTimeout;

  mutable std::mutex FLock;  // FPlayer, FMedia, FStats against GetStats; FStopJobs
  // The stops begun, while they may still run.
  std::vector<std::weak_ptr<TLibVLCStopJob>> FStopJobs;
  libvlc_media_player_t* FPlayer = nullptr;
  libvlc_media_t* FMedia = nullptr;
  std::atomic<uint64_t> FPlays{0};
  TVLCStats FStats;

  std::string FMRL;
  std::vector<std::string> FOptions;

  QPointer<QWidget> FVideoParent;
  std::unique_ptr<TFormFS> FFullScreenForm;
  bool FFullScreen = false;
  QPointer<QWidget> FControl, FControlParent;
  QRect FSavedBounds;
  QPointer<QWidget> FCompanion, FCompanionParent;
  TLibVLCPictureProbe* FProbe = nullptr;
};

// A player as a box's holder owns it (TVLC): freed through the binding.
TPlayerPtr AdoptPlayer(std::unique_ptr<TLibVLC> Player);
