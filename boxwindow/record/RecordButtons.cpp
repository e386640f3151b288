// A box window's recording operations: the record and stop-record buttons'
// clicks (the record-timer scheduler presses the main form's too), the manual
// recording's throw-away timer, the stop of vlc_record, and the start of the
// recorder's watch (TRecorder), whose fault stops the recording as failed.
// GUI thread only.
//
// The control bar's buttons press these clicks. The window tells of every
// change of the recording (RecordingChanged), which the buttons and the
// info OSD's record flag follow.

#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "BoxControl.h"
#include "BoxMenuCommands.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "FrmOSD_Info.h"
#include "FrmOptions.h"
#include "FrmSplash.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "Numbers.h"
#include "OSDForms.h"
#include "Options.h"
#include "OptionsSections.h"
#include "RecTimerValidation.h"
#include "Recorder.h"
#include "SettingsItems.h"
#include "TextHelpers.h"
#include "VLC.h"

namespace {

// The record preset a start will use: a click makes a manual recording with
// the default preset, the scheduler starts its timer with the timer's own.
std::shared_ptr<TRecPreset> PresetToStart(const TRecording& Rec, bool ByUser) {
  return ByUser ? Rec.GetDefaultRecPreset() : Rec.RecPresetFor(Rec.CurrentTimer.get());
}

bool IsFolder(const std::string& Path) {
  std::error_code ec;
  return std::filesystem::is_directory(Path, ec);
}

// A manual recording's length; default_recordtime's default when the
// setting holds no number.
int64_t ManualMinutes(const std::string& Text) {
  int64_t minutes = 0;
  if (!ParseWhole(Text, minutes, 0, 999999, {TBlanks::White, false, 6}))
    return OptionIntegerDefault("default_recordtime");
  return minutes;
}

// The options dialog on its "VLC" page, sub-page "Record Presets", modal,
// as the main menu's "Options" command shows it; nothing before the dialog
// exists.
void OpenRecordPresets(TBoxWindow& Form) {
  if (!FrmOptions) return;
  FrmOptions->PgcOptions->setCurrentWidget(FrmOptions->TabVLC);
  FrmOptions->PgcVLC->setCurrentWidget(FrmOptions->TabSheet7);
  Form.MenuCommands->Options1Click();
}

// libvlc makes the recording's file once the stream arrives, and an empty
// one when it stops before: a file that stayed empty is no recording.
void RemoveEmpty(const std::string& File) {
  std::error_code ec;
  if (File.empty() || std::filesystem::file_size(File, ec) != 0 || ec) return;
  std::filesystem::remove(File, ec);
}

// Starts watching the recording that has just started: one that libvlc
// does not write is stopped as the stop button does (a time-shift ends, live
// TV plays again), then marked failed.
void WatchRecording(TBoxWindow& Form) {
  std::shared_ptr<TRecTimer> timer = Options->Recording.CurrentTimer;
  Form.Recorder().Watch(
      [timer] {
        return Options && Options->Recording.Recording && Options->Recording.CurrentTimer == timer;
      },
      [&Form](const std::string& Reason) {
        Form.BtnRecordONClick(false);
        Form.RecordingFailed(Reason);
      });
}

// The user stopped the recording of Timer, which had started at
// RecordStart. A timer of the list is not to record that occurrence again,
// not even after a restart of the program, which reads only the settings
// file: its new dates are written there at once. A manual recording's timer
// is not in the list and stays as it is.
void EndTimerOccurrence(const std::shared_ptr<TRecTimer>& Timer, TDateTime RecordStart,
                        TDateTime Now) {
  TRecording& rec = Options->Recording;
  if (!Timer || rec.Timers.IndexOf(Timer.get()) < 0) return;
  if (!EndOccurrenceByHand(*Timer, Now, RecordStart)) return;
  Log(lcFunc, "RecordTimer: stopped by the user! (" + Timer->name + ")");
  rec.Timers.Sort(
      [](const TRecTimer& A, const TRecTimer& B) { return CompareByTimerStart(A, B) < 0; });
  if (FrmOptions) FrmOptions->WriteTimers();
}

}  // namespace

void TBoxWindow::BtnRecordOffClick(bool ByUser) {
  if (!Options) return;
  TRecording& rec = Options->Recording;
  // While a recording runs the stop button covers this one.
  if (rec.Recording) return;
  // A click hears why in a message box; a timer of the scheduler, which
  // runs unattended, gets the reason as its error and the status line.
  const auto refuse = [&](const std::string& Message, const std::string& Reason) {
    rec.Recording = false;
    emit RecordingChanged(false);
    if (ByUser)
      ShowMessageFlat(Message);
    else
      RecordingFailed(Reason);
  };

  std::shared_ptr<TRecPreset> preset = PresetToStart(rec, ByUser);
  if (!preset) return refuse("No default record preset!", "no default record preset");
  if (preset->path.empty()) {
    if (!ByUser) return refuse({}, "record preset \"" + preset->name + "\" has no record path");
    ShowMessageFlat("Missing record path!");
    OpenRecordPresets(*this);
    // The dialog may have deleted the preset or given it a path.
    preset = PresetToStart(rec, ByUser);
    if (!preset || preset->path.empty()) {
      rec.Recording = false;
      emit RecordingChanged(false);
      return;
    }
  }
  if (!IsFolder(preset->path))
    return refuse("Record path is not available!",
                  "record path " + preset->path + " is not available");

  if (ByUser) {
    if (TimerRecord) TimerRecord->stop();
    Recorder().SetManualMinutes(Options->default_recordtime);
    if (TimerRecord) TimerRecord->start();
  }
  RecordOffClick(ByUser);
  ShowInfoBar();
  PumpMessages();
}

void TBoxWindow::RecordOffClick(bool Manual) {
  if (!Options || !ChannelComboHasSelection()) return;
  TRecording& rec = Options->Recording;
  if (Manual) {
    if (TimerRecord) TimerRecord->stop();
    auto timer = std::make_shared<TRecTimer>();
    timer->kelbo = Box->Index;
    timer->event_typ = 0;
    Box->CurrentChannelForTimer(timer->bouquet_index, timer->channel_name, timer->channel_id);
    const int64_t minutes = ManualMinutes(Recorder().ManualMinutes());
    const int64_t hours = minutes / 60, rest = minutes % 60;
    timer->start_datetime = BoxNow();
    timer->stopp_datetime =
        timer->start_datetime + static_cast<double>(hours * 60 + rest) / (24.0 * 60.0);
    // A manual recording ends at its own stop.
    timer->offset = 0;
    timer->recpreset = rec.GetDefaultRecPreset();
    // Not in the timer list: it lives as the current timer until the next
    // recording replaces it.
    rec.CurrentTimer = timer;
    Log(lcTimer, "manual record time: " + IntText(hours) + "h " + IntText(rest) + "m");
  }
  if (!FullscreenActive) HourglassOn();
  PumpMessages();
  FinishRecordingNfo(false);
  StartRecording();
  if (rec.Recording) {
    WatchRecording(*this);
    emit RecordingChanged(true);
    PostWatchEvent(TStreamWatch::TEvent::RecordingStarted);
  }
  if (TimerRecord) TimerRecord->start();
  HourglassOff();
  PumpMessages();
}

void TBoxWindow::RecordOnClick() {
  if (!Options || !ChannelComboHasSelection()) return;
  TRecording& rec = Options->Recording;
  if (TimerRecord) TimerRecord->stop();
  Recorder().StopWatch();
  if (!FullscreenActive) HourglassOn();
  PumpMessages();
  if (rec.CurrentTimer) {
    rec.CurrentTimer->Active = false;
    rec.CurrentTimer->Done = true;
  }
  const std::string file = Recorder().File();
  FinishRecordingNfo(true);
  StopRecordPlayer(Box);
  RemoveEmpty(file);
  rec.Recording = false;
  emit RecordingChanged(false);
  PostWatchEvent(TStreamWatch::TEvent::RecordingEnded);
  HourglassOff();
  PumpMessages();
  // The shut-down stops the scheduler for good.
  if (TimerRecord && !Closing) TimerRecord->start();
}

void TBoxWindow::StopRecordPlayer(TKelbo* OfBox) {
  if (!OfBox || !OfBox->VLC || !OfBox->VLC->VlcRecord) return;
  Log(lcVLC, "VLC_Stop(vlc_record)");
  OfBox->VLC->VlcRecord->StopAndRelease();
}

void TBoxWindow::BtnRecordONClick(bool ByUser) {
  // The statistics thread reads the players under this lock.
  std::lock_guard<std::recursive_mutex> lock(WindowLock);
  std::shared_ptr<TRecTimer> stopped;
  TDateTime recordStart = 0;
  if (ByUser && Options && Options->Recording.Recording) {
    stopped = Options->Recording.CurrentTimer;
    recordStart = Options->Recording.RecordStart;
  }
  RecordOnClick();
  if (stopped && Options && !Options->Recording.Recording)
    EndTimerOccurrence(stopped, recordStart, BoxNow());
  if (TFrmOSD_Info* info = InfoForm(OSD())) {
    info->SetVolume(FVolumeBar);
    info->SetRecording(IsRecording());
    if (IsPlaying()) ShowInfoBar();
  }
  PumpMessages();

  // The end of a time-shift: live TV again.
  if (!Options || !Box || !Box->VLC) return;
  TRecording& rec = Options->Recording;
  TVLC& vlc = *Box->VLC;
  if (!rec.TimeshiftPlaying && !vlc.Paused) return;
  rec.TimeshiftPlaying = false;
  vlc.Paused = false;
  emit PlayStateChanged();
  BoxControl->BtnPause->setChecked(false);
  if (!vlc.VlcPlay) return;
  // A stream stop releases vlc_play before it ends the recording: what it
  // stops is not started again here.
  const bool showing = vlc.VlcPlay->HasPlayer();
  Log(lcVLC, "VLC_Stop(vlc_play)");
  vlc.VlcPlay->StopAndRelease();
  if (showing && !Closing) PlayVideo(BoxVideo->Panel1);
}
