// The record-timer scheduler: TimerRecord's one-second tick on the main
// form. It ends the running recording when its timer's time is over, keeps
// the recording's info file up to date while it runs, and starts the next
// due timer of the timer list, switching box, bouquet and channel first. The
// recording itself starts and stops through the record buttons' clicks
// (RecordButtons.cpp). GUI thread only; every time here is box time (the
// window's BoxNow).
//
// Choices of this scheduler beyond the plain sequence:
// - A tick that arrives while another runs (its waits pump messages) does
//   nothing (RecordTimerTicking).
// - A due timer that can never run (an event type other than 0 or 1, no
//   channel name, a box index outside the box list) is logged once and
//   marked Error with its reason, so it is not tried every second; the
//   options dialog's validation clears the mark, and the scheduler's own
//   validation after a recording or a missed repetition does so too, which
//   logs it once more.
// - A timer whose channel is not in the box's bouquet after the switch, or
//   whose box or channel could not be switched to, is marked Error with the
//   reason ("channel not found") and records nothing: what happens to play
//   is never recorded in its place.
// - The switch runs whenever the timer's box or channel differs from the
//   window's (two boxes on one satellite share channel ids), and the zap
//   whenever the found channel is not the current one by id or position.
// - A record timer whose recording did not start is marked Error and Done
//   and is never counted as running.
// - The current timer is passed over only while its recording runs: a
//   daily timer whose recording was stopped by hand, or failed, is still
//   the current one afterwards and must run again the next day.
// - Before the start check, a repeating timer whose stop has passed (missed
//   while the program did not run, or a switch-only timer already done) is
//   moved on by the validation, which also clears its Done: a daily timer
//   runs every day of one run of the program. Not while a recording runs:
//   the running timer's own stop must stay where it is.
// - The record path checked before a start is the one the recording uses:
//   the timer's record preset, else the default one. A timer without one
//   is Done and also marked Error, so the timer list shows why.
// - The info file's compression block names what the recording does: raw
//   for a record preset without a compression preset and for a time-shift.
// - After a validation the list is sorted by start again, so that list
//   order stays the order in which timers come due.
// - Every line the scheduler logs goes under FUNC, so a refused or failed
//   timer is in every log.
// - The ping waits for its answer (at most its time-out) instead of a fixed
//   500 ms, and PingReplied is cleared first, so an answer to an earlier
//   ping does not count. A box reached over the internet is not pinged, as
//   in the session start.

#include <QTimer>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Bouquet.h"
#include "BoxOSD.h"
#include "BoxVideo.h"
#include "BoxWindowGlobals.h"
#include "BoxWindowParts.h"
#include "Channel.h"
#include "ChannelProgram.h"
#include "Delay.h"
#include "FrmLumivo.h"
#include "Recorder.h"
#include "FrmOptions.h"
#include "GlobalFlags.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "Ping.h"
#include "RecTimerValidation.h"
#include "RecordInfo.h"
#include "SettingsItems.h"
#include "VLC.h"

using namespace boxwindow_parts;
using namespace std::chrono_literals;

namespace {

constexpr int kTimerRecordMs = 1000;
constexpr int kPingTimeoutMs = 1000;

TDateTime Minutes(int32_t Count) { return Count / 1440.0; }

// A later than B by more than half a millisecond: times a day apart (or
// shifted by an offset) are sums of days and fractions, and must compare
// equal when they name the same moment.
constexpr TDateTime kSameMoment = 0.5 / 86400000.0;
bool Later(TDateTime A, TDateTime B) { return A - B > kSameMoment; }

bool RecordPathExists(const TRecTimer& Timer) {
  const std::shared_ptr<TRecPreset> preset = Options->Recording.RecPresetFor(&Timer);
  if (!preset || preset->path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_directory(preset->path, ec);
}

// TimerRecord runs again, unless the program is closing (the shut-down
// stopped it while a tick waited).
void RestartTimerRecord(TFrmLumivo& Form) {
  if (Form.TimerRecord && !Closing) Form.TimerRecord->start();
}

// The validation of the timer list, against the window's box clock; the
// timers it moved on go back to their place by start, so that list order
// stays the order in which timers are due.
void ValidateTimerList(TFrmLumivo& Form) {
  TRecording& rec = Options->Recording;
  if (FrmOptions)
    FrmOptions->ValidateTimers(rec.Timers);
  else
    ::ValidateTimers(rec.Timers, Form.BoxNow(), rec.Recording);
  rec.Timers.Sort(
      [](const TRecTimer& A, const TRecTimer& B) { return CompareByTimerStart(A, B) < 0; });
}

// A repeating timer whose stop has passed and that has a next date (a
// negative repeat_count has used up its repetitions).
bool WaitsToMoveOn(const TRecTimer& Timer, TDateTime Now) {
  if (Timer.repeat <= trOnce || Timer.repeat_count < 0 || Timer.Active ||
      !Later(Now, Timer.stopp_datetime))
    return false;
  TRecTimer next = Timer;
  return AdvanceTimerOnce(next);
}

// Whether Program (at its place in Channel's list) is the one being recorded
// for Timer: its EPG event, or for a timer without one the channel's
// current programme. Under the box's model lock.
bool IsRecordedProgram(const TChannel& Channel, const TChannelProgram& Program,
                       const TRecTimer& Timer) {
  if (!Timer.event_id.empty()) return Program.EventID == Timer.event_id;
  const TChannelProgram& current = Channel.CurrentProgram;
  if (!current.EventID.empty()) return Program.EventID == current.EventID;
  return current.Start > 0 && Program.Start == current.Start && Program.Stop == current.Stop;
}

// The info file while the recording runs: the compression block once, and
// a programme block when the recorded programme (next after the last one
// written) is found.
void UpdateInfoFile(TFrmLumivo& Form, const TRecTimer& Timer, TDateTime Now) {
  TKelbo* box = Form.Box;
  if (!box) return;
  TRecording& rec = Options->Recording;
  const std::shared_ptr<TChannel> channel = box->CurrentChannel();
  std::optional<TChannelProgram> program;
  int32_t position = -1;
  {
    const auto lock = box->LockModel();
    bool hasCompression = false;
    for (const std::string& line : rec.Playlist)
      hasCompression = hasCompression || line.find("[Compression]") != std::string::npos;
    if (!hasCompression) {
      // The block says what the recording does: a record preset without a
      // compression preset, and a time-shift, record raw.
      const std::shared_ptr<TRecPreset> recPreset = Options->Recording.RecPresetFor(&Timer);
      std::shared_ptr<TCompPreset> comp;
      if (recPreset)
        comp = channel->TV() ? recPreset->comp_preset_tv : recPreset->comp_preset_radio;
      if (box->VLC && box->VLC->Paused) comp = nullptr;
      AppendCompressionBlock(rec.Playlist, *channel, comp.get());
    }
    for (size_t i = 0; i < channel->Programs.size(); ++i) {
      const std::shared_ptr<TChannelProgram>& p = channel->Programs[i];
      if (!p || static_cast<int32_t>(i) <= rec.LastProgramWritten) continue;
      if (!IsRecordedProgram(*channel, *p, Timer)) continue;
      program = *p;
      position = static_cast<int32_t>(i);
      break;
    }
  }
  if (!program) return;
  rec.LastProgramWritten = position;
  if (!rec.FirstBlock) AppendStoppLines(rec.Playlist, rec.Elapsed, Now - rec.ProgramStart);
  rec.FirstBlock = false;
  AppendProgramBlock(rec.Playlist, Timer.name, *program, rec.Elapsed);
  // The folder and name are the recording's own; a failing save is ignored.
  if (Form.Recorder().HasFile()) Form.SaveRecordingNfo();
  rec.ProgramStart = Now;
}

// The first half of a tick: the running recording ends when its time is over, or
// its info file is brought up to date. True when the recording ended (the
// tick ends then).
bool RecordingTick(TFrmLumivo& Form) {
  TRecording& rec = Options->Recording;
  const std::shared_ptr<TRecTimer> timer = rec.CurrentTimer;
  const TDateTime now = Form.BoxNow();
  rec.Elapsed = now - rec.RecordStart;
  if (Later(now, timer->stopp_datetime + Minutes(timer->offset))) {
    Log(lcFunc, "RecordTimer: stop current timer! (" + timer->name + ")");
    rec.Recording = false;
    if (Form.TimerRecord) Form.TimerRecord->stop();
    Form.BtnRecordONClick(false);
    timer->Active = false;
    rec.CurrentTimer = nullptr;
    ValidateTimerList(Form);
    RestartTimerRecord(Form);
    return true;
  }
  UpdateInfoFile(Form, *timer, now);
  return false;
}

// A due timer that can never run is marked with the reason; true then.
bool Refused(TRecTimer& Timer) {
  std::string reason;
  if (Timer.event_typ < 0 || Timer.event_typ > 1 || Timer.channel_name.empty()) {
    Log(lcFunc, "RecordTimer: failed (no channel or wrong event_type)! (" + Timer.name + ")");
    reason = Timer.channel_name.empty() ? "no channel" : "wrong event type";
  } else if (!Options->Boxes.Get(Timer.kelbo)) {
    Log(lcFunc, "RecordTimer: failed (no such kelbo)! (" + Timer.name + ")");
    reason = "no such kelbo";
  } else {
    return false;
  }
  Timer.Error = true;
  Timer.ErrorText = reason;
  return true;
}

// Whether the timer's box answers a ping.
bool BoxAnswers(const TKelbo& Box) {
  if (Box.isonline) return true;
  if (Box.ip.empty()) return false;
  if (FrmOptions) {
    FrmOptions->PingReplied = false;
    FrmOptions->Ping(Box.ip, Box.port, kPingTimeoutMs);
    return FrmOptions->PingReplied;
  }
  try {
    const std::shared_ptr<TPing> ping = PingService();
    auto running = std::async(std::launch::async, [ping, host = Box.ip, port = Box.port] {
      return ping->Ping(host, port, kPingTimeoutMs);
    });
    // The ping's own time-out bounds the wait; the window keeps working.
    while (running.wait_for(0ms) != std::future_status::ready) DelayEx(10, false, true);
    const TPingReply reply = running.get();
    return reply.Resolved && reply.Replied;
  } catch (...) {
    return false;  // ping errors count as no reply
  }
}

// Brings the window to the timer's box, bouquet and channel. False, with
// the reason, when it is not there afterwards.
bool SwitchToTimerChannel(TFrmLumivo& Form, const TRecTimer& Timer, std::string& Failure) {
  const bool otherBox = !Form.Box || Form.Box->Index != Timer.kelbo;
  if (!otherBox && Form.Box->HasCurrentChannel() &&
      Form.CurrentChannel()->ChannelID == Timer.channel_id)
    return true;
  if (Form.TimerRecord) Form.TimerRecord->stop();
  if (otherBox) {
    // The box switch stops the old box's EPG grabber and statistics thread
    // and runs the new box's session start.
    Options->kelbo_index = Timer.kelbo;
    if (!Form.SwitchBox(Timer.kelbo) || !Form.Box || Form.Box->Index != Timer.kelbo) {
      Failure = "kelbo switch failed";
      return false;
    }
    if (Form.Box->NotStarted) {
      Failure = "kelbo not started";
      return false;
    }
  }
  TKelbo& box = *Form.Box;
  if (!box.HasCurrentBouquet() || box.CurrentBouquet()->Data.BouquetIndex != Timer.bouquet_index)
    Form.SwitchBouquet(Timer.bouquet_index, box.FindChannelById(Timer.channel_id));
  const std::shared_ptr<TChannel> channel = box.FindChannelById(Timer.channel_id);
  if (!channel) {
    Failure = "channel not found";
    return false;
  }
  const auto isCurrent = [&] {
    if (!box.HasCurrentChannel()) return false;
    const auto lock = box.LockModel();
    const std::shared_ptr<TChannel> current = box.CurrentChannel();
    return current->ChannelID == Timer.channel_id && current->ChannelIndex == channel->ChannelIndex;
  };
  if (!isCurrent()) Form.ZapTo(channel);
  if (!isCurrent()) {
    Failure = "channel switch failed";
    return false;
  }
  return true;
}

// A due timer that passed its checks starts: the switch to its box, bouquet
// and channel, then its recording (or nothing more for a switch-only one).
void StartTimer(TFrmLumivo& Form, const std::shared_ptr<TRecTimer>& Timer) {
  TRecording& rec = Options->Recording;
  TRecTimer& timer = *Timer;
  Log(lcFunc, "RecordTimer: start timer! (" + timer.name + ")");
  RecordTimerBusy = true;
  const TFinally done([&Form] {
    RestartTimerRecord(Form);
    RecordTimerBusy = false;
  });
  if (Form.BoxVideo->OSD) Form.BoxVideo->OSD->HideAll();
  rec.CurrentTimer = Timer;

  std::string failure;
  const bool switched = SwitchToTimerChannel(Form, timer, failure);
  RecordTimerBusy = false;
  if (switched && timer.event_typ == 0) {
    if (Form.TimerRecord) Form.TimerRecord->stop();
    Form.BtnRecordOffClick(false);
    if (rec.Recording && rec.CurrentTimer == Timer) {
      timer.Active = true;
      return;
    }
    // The recording said why (the timer's error and the status line).
    if (timer.Error) {
      Log(lcFunc, "RecordTimer: recording failed! (" + timer.name + ")");
      timer.Done = true;
      if (rec.CurrentTimer == Timer) rec.CurrentTimer = nullptr;
      return;
    }
    failure = "recording did not start";
    timer.Done = true;
  } else if (switched) {
    timer.Done = true;  // the switch was all it had to do
    rec.CurrentTimer = nullptr;
    return;
  }
  // Nothing records for this timer; a reason the recording gave stays.
  Log(lcFunc, "RecordTimer: " + failure + "! (" + timer.name + ")");
  Form.SetStatus("record timer failed: " + failure + "!", false);
  timer.Active = false;
  timer.Error = true;
  if (timer.ErrorText.empty()) timer.ErrorText = failure;
  if (rec.CurrentTimer == Timer) rec.CurrentTimer = nullptr;
}

// The second half of a tick: the first due timer in list order starts.
void StartCheck(TFrmLumivo& Form) {
  TRecording& rec = Options->Recording;
  if (rec.Timers.Empty()) return;
  if (!rec.Recording) {
    const TDateTime now = Form.BoxNow();
    bool moveOn = false;
    for (const auto& item : rec.Timers)
      moveOn = moveOn || WaitsToMoveOn(*item.Object, now);
    if (moveOn) ValidateTimerList(Form);
  }
  // The walk holds its own references: the switches below pump messages.
  std::vector<std::shared_ptr<TRecTimer>> timers;
  for (const auto& item : rec.Timers) timers.push_back(item.Object);
  const TDateTime now = Form.BoxNow();
  for (const std::shared_ptr<TRecTimer>& item : timers) {
    TRecTimer& timer = *item;
    if (timer.Done || timer.Error || timer.Active) continue;
    if (item == rec.CurrentTimer && rec.Recording) continue;
    if (rec.Recording) {
      // The running recording ends at its own stop when the next timer's
      // time has come; none starts meanwhile.
      if (rec.CurrentTimer && !Later(timer.start_datetime, now) &&
          !Later(now, timer.stopp_datetime))
        rec.CurrentTimer->offset = 0;
      continue;
    }
    if (Later(timer.start_datetime - Minutes(timer.offset), now) ||
        Later(now, timer.stopp_datetime))
      continue;
    if (Refused(timer)) continue;
    if (timer.event_typ == 0 && !RecordPathExists(timer)) {
      Log(lcFunc, "ERROR: RecordTimer: wrong, or missing, record path!");
      timer.Done = true;
      timer.Error = true;
      timer.ErrorText = "wrong, or missing, record path";
      rec.Recording = false;
      return;
    }
    const std::shared_ptr<TKelbo> box = Options->Boxes.Get(timer.kelbo);
    if (!BoxAnswers(*box)) {
      Log(lcFunc, "RecordTimer: Ping Kelbo (" + box->ip + ") failed! (" + timer.name + ")");
      continue;
    }
    StartTimer(Form, item);
    return;
  }
}

}  // namespace

void TFrmLumivo::CreateTimerRecord() {
  if (TimerRecord) return;
  TimerRecord = new QTimer(this);
  TimerRecord->setInterval(kTimerRecordMs);
  connect(TimerRecord, &QTimer::timeout, this, &TFrmLumivo::TimerRecordTimer);
}

void TFrmLumivo::TimerRecordTimer() {
  if (!Options || Closing || RecordTimerTicking) return;
  if (FrmOptions && FrmOptions->isVisible()) return;
  if (::Starting || SwitchBusy || !Options->record_active) return;
  RecordTimerTicking = true;
  const TFinally done([this] { RecordTimerTicking = false; });
  try {
    TRecording& rec = Options->Recording;
    if (rec.Recording && rec.CurrentTimer && RecordingTick(*this)) return;
    StartCheck(*this);
  } catch (const std::exception& e) {
    // Nothing leaves a slot; the program's error log gets it.
    Log(lcFunc, std::string("EXCEPTION: ") + e.what());
    RecordTimerBusy = false;
  }
}
