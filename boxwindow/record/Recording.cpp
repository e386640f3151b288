// Recording and time-shift. vlc_record records the box's local re-stream
// (the one vlc_play shows live) into the record preset's folder, as a plain
// transport-stream dump or transcoded by the preset's compression preset.
// The time-shift pauses vlc_play, records raw into the box's time-shift file
// and plays that file back while the recording goes on.
//
// The record preset (the timer's, else the default one), the folder, the
// file name and the extension are settled once, when a recording starts:
// the file libvlc writes, the timer's RecordFile and the info file beside it
// all use them. GUI thread only.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "BoxControl.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "BoxWindowParts.h"
#include "Channel.h"
#include "CodecTables.h"
#include "GlobalFlags.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "Options.h"
#include "RecordInfo.h"
#include "Recorder.h"
#include "SettingsItems.h"
#include "SwitchBusy.h"
#include "TextHelpers.h"
#include "VLC.h"

using namespace boxwindow_parts;

namespace {

// vlc_record gets as many option slots as every other instance.
constexpr size_t kRecordSlots = 30;
// A record preset without a file-name syntax still names its files.
constexpr std::string_view kFallbackSyntax = "%C_%T";

std::string WithSlash(std::string Folder) {
  if (Folder.empty() || Folder.back() != '/') Folder += '/';
  return Folder;
}

// The extension of the file that BuildFileOutput names for this preset:
// the container's, ".ts" for none or one the table does not know.
std::string RecordExtension(const TCompPreset& Comp, bool TV) {
  const std::string_view container = TV ? Comp.mux_tv : Comp.mux_radio;
  if (ContainerMux(container).empty()) return ".ts";
  return std::string(ContainerExtension(container));
}

// libvlc opens the file only once the stream arrives, and tells of a file it
// cannot create nowhere but in its log: a file that cannot be made here
// fails the start at once. Empty when it can; a file made for the test goes
// again.
std::string CannotCreate(const std::string& Path) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(Path, ec);
  const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot write " + Path + " (" + std::strerror(errno) + ")";
  ::close(fd);
  if (!existed) ::unlink(Path.c_str());
  return {};
}

// The recording's file holds something.
bool RecordingWritten(const std::string& File) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(File, ec);
  return !ec && size > 0;
}

// The info file of a recording that wrote nothing (the record timer's tick
// may have written its first lines).
void RemoveInfoFile(const std::string& Path) {
  std::error_code ec;
  if (Path.empty() || !std::filesystem::remove(Path, ec)) return;
  Log(lcFunc, "info file " + Path + " removed: the recording wrote nothing");
}

}  // namespace

void TBoxWindow::StartRecording() {
  if (!Options || !Box || !Box->VLC) return;
  TOptions& o = *Options;
  TRecording& rec = o.Recording;
  if (rec.Recording) return;
  try {
    TVLC& vlc = *Box->VLC;
    const std::shared_ptr<TRecTimer> timer = rec.CurrentTimer;
    const std::shared_ptr<TRecPreset> preset = rec.RecPresetFor(timer.get());
    if (!preset) return RecordingFailed("no default record preset");
    if (preset->path.empty())
      return RecordingFailed("record preset \"" + preset->name + "\" has no record path");
    if (!vlc.VlcRecord) return RecordingFailed("vlc_record does not exist");

    const std::shared_ptr<TChannel> channel = Box->CurrentChannel();
    bool tv = true;
    {
      auto lock = Box->LockModel();
      tv = channel->TV();
    }
    const std::shared_ptr<TCompPreset> comp = tv ? preset->comp_preset_tv : preset->comp_preset_radio;
    if (!comp && !vlc.Paused)
      Log(lcVLC, "record preset \"" + preset->name + "\" has no compression preset for " +
                     (tv ? "TV" : "radio") + ": recording without transcoding");
    // A time-shift always records what arrives, untouched.
    const bool raw = vlc.Paused || !comp || (tv ? comp->vcodec : comp->acodec).empty();

    const std::string folder = WithSlash(preset->path);
    // The name and the chain's file output are built from one preset copy
    // and one instant, so both name the same file.
    TRecPreset naming = *preset;
    naming.path = folder;
    if (naming.filesyntax.empty()) naming.filesyntax = kFallbackSyntax;
    const TDateTime now = NowDateTime();
    std::string name, extension = ".ts";
    std::vector<std::string> list(kRecordSlots);
    {
      auto lock = Box->LockModel();
      name = vlc.Paused ? "timeshift" + IntText(Box->Index)
                        : TVLC::BuildRecordName(*channel, naming.filesyntax, timer.get(), now);
      if (raw) {
        list[0] = ":demux=dump";
        list[1] = ":demuxdump-file=" + folder + name + extension;
      } else {
        std::string transcode, output;
        if (!TVLC::BuildTranscode(*channel, comp.get(), transcode) ||
            !TVLC::BuildFileOutput(*channel, comp.get(), naming, timer.get(), now, output))
          return RecordingFailed("no output chain for vlc_record");
        extension = RecordExtension(*comp, tv);
        vlc.MRLRecord = ":sout=#" + transcode + output;
        Log(lcVLC, "VLC_MRL_record: " + vlc.MRLRecord);
        list[0] = vlc.MRLRecord;
        if (comp->aallchannels) list[1] = ":sout-all";
      }
    }
    // libvlc 3.0 reads the caching of an http:// input from
    // ":network-caching" (":http-caching" is gone).
    list[2] = ":network-caching=" + IntText(o.cache_http_stream);
    if (tv) {
      list[3] = ":sout-ts-es-id-pid";
      list[4] = ":ts-es-id-pid";
    } else {
      list[3] = ":no-sout-ts-es-id-pid";
    }
    // Always the local re-stream: what vlc_play shows may be the time-shift
    // file, which this very recording writes.
    const std::string source =
        "http://" + o.ip_pc + ":" + IntText(PortPlus(o.internal_port, Box->Index, "internal_port"));
    Log(lcVLC, "vlc_record args[]: " + TVLC::JoinOptions(list, 10));
    Log(lcVLC, "Play (vlc_record): " + source);

    if (const std::string error = CannotCreate(folder + name + extension); !error.empty())
      return RecordingFailed(error);

    // Without playback the picture stops while recording; a time-shift keeps
    // its paused picture.
    if (!preset->with_playback && !vlc.Paused && vlc.VlcPlay) {
      std::lock_guard<std::recursive_mutex> lock(WindowLock);
      Log(lcVLC, "VLC_Stop(vlc_play)");
      vlc.VlcPlay->StopAndRelease();
    }
    bool playing = false;
    {
      std::lock_guard<std::recursive_mutex> lock(WindowLock);
      playing = vlc.VlcRecord->PlayMedia(source, list, nullptr);
    }
    if (!playing) return RecordingFailed("vlc_record does not play " + source);

    Recorder().Settle(folder, name, extension);
    if (timer) timer->RecordFile = folder + name;
    rec.Recording = true;
    rec.RecordStart = BoxNow();
  } catch (const std::exception& E) {
    RecordingFailed(E.what());
  }
}

void TBoxWindow::RecordingFailed(const std::string& Reason) {
  if (!Options) return;
  TRecording& rec = Options->Recording;
  if (Box && Box->VLC && Box->VLC->VlcRecord && Box->VLC->VlcRecord->HasPlayer()) {
    Log(lcVLC, "VLC_Stop(vlc_record)");
    Box->VLC->VlcRecord->StopAndRelease();
  }
  rec.Recording = false;
  if (const std::shared_ptr<TRecTimer> timer = rec.CurrentTimer) {
    timer->Active = false;
    timer->Done = true;
    timer->Error = true;
    timer->ErrorText = "recording failed: " + Reason;
  }
  FinishRecordingNfo(false);
  emit RecordingChanged(false);
  PostWatchEvent(TStreamWatch::TEvent::RecordingEnded);
  SetStatus("recording failed! (" + Reason + ")", true);
}

void TBoxWindow::FinishRecordingNfo(bool Finish) {
  if (!Options) return;
  TRecording& rec = Options->Recording;
  const TDateTime now = BoxNow();
  // Also while the program closes: its shut-down ends a running recording
  // through here, and an info file without its last lines would be lost.
  if (Finish && Recorder().HasFile()) {
    if (RecordingWritten(Recorder().File())) {
      AppendDurationLines(rec.Playlist, now - rec.ProgramStart);
      SaveRecordingNfo();
    } else {
      // No stream came: an info file would describe nothing (the stop
      // removes the recording's empty file).
      RemoveInfoFile(Recorder().InfoFile());
    }
  }
  rec.Playlist.clear();
  rec.LastProgramWritten = -1;
  rec.RecordStart = now;
  rec.ProgramStart = now;
  rec.FirstBlock = true;
  Recorder().Forget();
}

void TBoxWindow::SaveRecordingNfo() {
  const std::string path = Recorder().InfoFile();
  if (!Options || path.empty()) return;
  // The recording goes on without its info file.
  if (!SaveInfoFile(path, Options->Recording.Playlist))
    Log(lcFunc, "ERROR: info file " + path + " not written");
}

void TBoxWindow::PauseOrTimeshift() {
  if (!Options || !Box || !Box->VLC || !Box->VLC->VlcPlay || Closing || Mode() == pmServer) return;
  // The user's pause beats the watch playing a lost stream again.
  EndRetryForUser();
  TRecording& rec = Options->Recording;
  TVLC& vlc = *Box->VLC;
  std::lock_guard<std::recursive_mutex> lock(WindowLock);

  if (rec.TimeshiftPlaying) {
    // The time-shift file plays: pause and resume it.
    if (vlc.Paused) {
      vlc.Paused = false;
      vlc.VlcPlay->Play();
    } else {
      vlc.Paused = true;
      vlc.VlcPlay->Pause();
    }
    emit PlayStateChanged();
    BoxControl->ShowPlaying(vlc.Paused);
    PlayingStatus();
    PostWatchEvent(vlc.Paused ? TStreamWatch::TEvent::Paused
                              : TStreamWatch::TEvent::TimeShiftPlays);
    return;
  }

  if (!vlc.Paused) {
    // Live TV plays: the time-shift starts. Only one recording runs at a
    // time, so a running one ends first.
    if (rec.Recording) BtnRecordONClick(false);
    vlc.Paused = true;
    vlc.VlcPlay->Pause();
    // A manual recording; with Paused set it records raw into the box's
    // time-shift file.
    BtnRecordOffClick(true);
    if (!rec.Recording) {
      vlc.Paused = false;
      if (vlc.VlcPlay) vlc.VlcPlay->Play();
    }
    emit PlayStateChanged();
    BoxControl->ShowPlaying(vlc.Paused);
    // A time-shift that did not start keeps the recording's failure text.
    if (vlc.Paused) {
      PlayingStatus();
      PostWatchEvent(TStreamWatch::TEvent::Paused);
    }
    return;
  }

  // Live TV is paused and the time-shift file grows: play it back. PlayVideo
  // picks the file while Paused and TimeshiftPlaying are both set.
  Log(lcVLC, "VLC_Stop(vlc_play)");
  vlc.VlcPlay->StopAndRelease();
  rec.TimeshiftPlaying = true;
  PlayVideo(BoxVideo->Panel1);
  vlc.Paused = false;
  emit PlayStateChanged();
  BoxControl->ShowPlaying(false);
  PostWatchEvent(TStreamWatch::TEvent::TimeShiftPlays);
}
