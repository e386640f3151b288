#pragma once
// TRecorder: a box window's running recording as its start settles it: the
// record folder, the file's name and extension (the file libvlc writes, the
// timer's RecordFile and the info file beside it all use them), the length
// of the next manual recording, and the watch over a started recording. The
// box window owns one; the recording operations (Recording.cpp,
// RecordButtons.cpp) and the record-timer scheduler work through it.
// GUI thread only.

#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BoxContext.h"
#include "LibVLC.h"

class TRecorder {
 public:
  // The watch looks at the recording once a second; a file that has not
  // grown between two looks by the last of these is not being written.
  static constexpr int kWatchIntervalMs = 1000;
  static constexpr int kWatchLooks = 8;

  explicit TRecorder(TBoxContext Context);
  ~TRecorder();
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;

  // --- The running recording's file
  // Folder ends with "/"; Extension is ".ts" for a dump, the container's for
  // a transcoded recording.
  void Settle(std::string Folder, std::string Name, std::string Extension);
  // No recording's file any more (a stop, or the start of the next one).
  void Forget();
  // Whether a started recording's file is settled.
  bool HasFile() const { return !FName.empty(); }
  const std::string& Folder() const { return FFolder; }
  const std::string& Name() const { return FName; }
  const std::string& Extension() const { return FExtension; }
  // Folder + Name + Extension: the file libvlc writes.
  std::string File() const { return FFolder + FName + FExtension; }
  // Folder + Name + ".nfo"; empty without a settled file.
  std::string InfoFile() const;

  // --- Manual recordings
  // The length in minutes of the next manual recording, as the record
  // button copies it from default_recordtime (text, as the setting).
  const std::string& ManualMinutes() const { return FManualMinutes; }
  void SetManualMinutes(std::string Minutes) { FManualMinutes = std::move(Minutes); }

  // --- The watch over a started recording
  // What one look at the recording finds.
  struct TWatchState {
    std::string File;
    uintmax_t LastSize = 0;
    int Looks = 0;
    bool Written = false;  // the file grew once: watched no longer
  };
  // One look: the reason the recording failed, empty while it is fine. The
  // record player's State (None without one): an error or no player fails
  // at once, an ended stream fails; otherwise the file must grow within
  // kWatchLooks looks.
  static std::string Look(TLibVLC::TState State, TWatchState& Watch);
  // Watches the recording whose file is settled now, every
  // kWatchIntervalMs, through the record player of the context's box:
  // Failed(Reason) runs once, with the watch stopped, when a look finds a
  // fault. The watch ends by itself once StillRunning says that recording
  // ended or another one started; a new Watch replaces the old one.
  void Watch(std::function<bool()> StillRunning,
             std::function<void(const std::string& Reason)> Failed);
  void StopWatch();
  bool Watching() const { return FWatchTimer && FWatchTimer->isActive(); }

 private:
  TBoxContext FContext;
  std::string FFolder, FName, FExtension;
  std::string FManualMinutes;
  std::unique_ptr<QTimer> FWatchTimer;
};
