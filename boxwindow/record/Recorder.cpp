/*
 * Keeps the running recording's folder, name and extension, from which the file and info paths are
 * built, and watches a started recording with one reused QTimer. Each tick first asks the caller's
 * StillRunning, then hands the record player's state and a per-watch TWatchState to Look, which
 * judges from that state and the file's growth whether the recording failed; a non-empty reason
 * stops the timer and goes to Failed.
 */
#include "Recorder.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "Kelbo.h"
#include "Log.h"
#include "VLC.h"

TRecorder::TRecorder(TBoxContext Context) : FContext(std::move(Context)) {}

TRecorder::~TRecorder() = default;

void TRecorder::Settle(std::string Folder, std::string Name, std::string Extension) {
  FFolder = std::move(Folder);
  FName = std::move(Name);
  FExtension = std::move(Extension);
}

void TRecorder::Forget() {
  FName.clear();
  FFolder.clear();
  FExtension.clear();
}

std::string TRecorder::InfoFile() const {
  // Example: folder "/rec/" and name "news" give "/rec/news.nfo"; the extension plays no part.
  if (FName.empty() || FFolder.empty()) return {};
  return FFolder + FName + ".nfo";
}

namespace {

// What a failure text says of a file that holds data: how much.
std::string KiloBytes(uintmax_t Bytes) { return std::to_string((Bytes + 1023) / 1024) + " KB"; }

}  // namespace

std::string TRecorder::Look(TLibVLC::TState State, TWatchState& Watch) {
  if (State == TLibVLC::TState::Error || State == TLibVLC::TState::None)
    return "libvlc cannot record " + Watch.File;
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(Watch.File, ec);
  // A file that cannot be measured, such as one libvlc has not opened yet, counts as empty.
  if (ec) size = 0;
  // The text says what the file keeps: a recording that ended after it
  // wrote something is no empty one.
  if (State == TLibVLC::TState::Ended)
    return size == 0 ? "the stream ended before anything was written to " + Watch.File
                     : "the stream ended; " + Watch.File + " keeps the " + KiloBytes(size) +
                           " written before";
  if (Watch.Written) return {};
  // Growth needs an earlier non-zero size: sizes 0, 4096 and 8192 at three looks set Written only
  // at the third.
  Watch.Written = Watch.LastSize > 0 && size > Watch.LastSize;
  Watch.LastSize = size;
  // Only looks without growth count; with kWatchLooks 8 the eighth such look fails, about eight
  // seconds in.
  if (Watch.Written || ++Watch.Looks < kWatchLooks) return {};
  return size == 0 ? Watch.File + " is not written"
                   : "nothing more is written to " + Watch.File + " after " + KiloBytes(size);
}

void TRecorder::Watch(std::function<bool()> StillRunning,
                      std::function<void(const std::string& Reason)> Failed) {
  if (!FWatchTimer) {
    FWatchTimer = std::make_unique<QTimer>();
    FWatchTimer->setInterval(kWatchIntervalMs);
  }
  QTimer* timer = FWatchTimer.get();
  // Drops the previous watch's slot, so only the new one runs on the reused timer.
  QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
  // Fresh counts for each watch; the file is taken now, so a later Settle or Forget does not
  // change it.
  auto watch = std::make_shared<TWatchState>();
  watch->File = File();
  QObject::connect(timer, &QTimer::timeout, timer,
                   [this, timer, watch, StillRunning = std::move(StillRunning),
                    Failed = std::move(Failed)] {
                     try {
                       // The recording it watches ended, or another one runs.
                       if (!StillRunning()) {
                         timer->stop();
                         return;
                       }
                       TKelbo* box = FContext.CurrentBox();
                       TLibVLC* record = box && box->VLC ? box->VLC->VlcRecord.get() : nullptr;
                       const std::string reason =
                           Look(record ? record->State() : TLibVLC::TState::None, *watch);
                       if (reason.empty()) return;
                       // Stopped before Failed, so Failed runs at most once per watch.
                       timer->stop();
                       Failed(reason);
                     } catch (const std::exception& E) {
                       Log(lcFunc, std::string("ERROR: recording watch, ") + E.what());
                     }
                   });
  timer->start();
}

void TRecorder::StopWatch() {
  if (FWatchTimer) FWatchTimer->stop();
}
