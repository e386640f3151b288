// The stream watch: a stream that stops flowing is noticed, shown, logged
// and played again. The statistics thread looks at vlc_base's input (the
// stream as it comes from the box) and tells the window, by queued calls,
// when no data has arrived for kNoStreamDataMs and when data flows again
// (VLCThread.cpp). The window then shows "no stream from box!" (a client:
// "no stream from server!", its stream is the server's), logs the loss
// once, and plays the stream again at once and every kReplayMs until
// data flows (the status line says what plays again), or until the user
// zaps or stops (StopStream ends the watch). A box that is switched off, in
// standby (it answers the stream request and closes), zapped to another
// transponder by its own remote control, or out of reach all look alike
// here: no data. A recording that reads the stream is left to its own
// watch (TRecorder), which reports it failed when its input ends.
// A client's server that went away and came back runs no stream until it
// is asked for one: the replay asks it as the restart does.
// GUI thread only, except StreamLost.

#include <QTimer>
#include <string>

#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "BoxWindowParts.h"
#include "GlobalFlags.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "Options.h"
#include "SwitchBusy.h"
#include "VLC.h"
#include "WordTables.h"

namespace {

constexpr const char* kNoStreamFromBox = "no stream from box!";
constexpr const char* kNoStreamFromServer = "no stream from server!";

const char* NoStreamText() {
  return boxwindow_parts::Mode() == pmClient ? kNoStreamFromServer : kNoStreamFromBox;
}

}  // namespace

void TBoxWindow::CreateStreamWatch() {
  TimerReplay = new QTimer(this);
  TimerReplay->setInterval(kReplayMs);
  connect(TimerReplay, &QTimer::timeout, this, [this] {
    if (!FStreamLost) {
      TimerReplay->stop();
      return;
    }
    // A busy moment skips this turn; the next one comes.
    if (MayReplay()) ReplayStream();
  });
}

bool TBoxWindow::MayReplay() const {
  if (Closing || StopAllThreads || FReplaying || !Options || !Box || Box->NotStarted ||
      !Box->VLC || !Box->VLC->VlcBase)
    return false;
  // What the statistics thread idles on, and a paused picture or a
  // time-shift playing back, which have no live stream to lose.
  if (Box->PauseEPG || SessionStarting || SwitchBusy || RecordTimerBusy || ::Starting) return false;
  return !Box->VLC->Paused && !Options->Recording.TimeshiftPlaying;
}

void TBoxWindow::StreamStalled() {
  if (FStreamLost || !MayReplay() || !Box->VLC->VlcBase->HasPlayer()) return;
  FStreamLost = true;
  Log(lcVLC, "ERROR: no stream data for " + std::to_string(kNoStreamDataMs / 1000) + " s (" +
                 Box->VLC->VlcBase->MRL() + ")");
  SetStatus(NoStreamText(), true);
  BoxVideo->ShowNoPicture(true);
  TimerReplay->start();
  ReplayStream();
}

void TBoxWindow::StreamFlowing() {
  // During a replay this is news of the player being replaced: the new one
  // is watched afresh.
  if (!FStreamLost || FReplaying) return;
  EndStreamWatch();
  PlayingStatus();
}

void TBoxWindow::EndStreamWatch() {
  FStreamLost = false;
  if (TimerReplay) TimerReplay->stop();
  if (BoxVideo) BoxVideo->ShowNoPicture(false);
}

bool TBoxWindow::ShowStreamLost() {
  if (!FStreamLost) return false;
  // Each replay's start would say "playing ..." while nothing flows.
  SetStatus(NoStreamText(), false);
  return true;
}

void TBoxWindow::ReplayStream() {
  if (!MayReplay()) return;
  FReplaying = true;
  const boxwindow_parts::TFinally done([this] { FReplaying = false; });
  // A switch of its own: input, timers and the statistics thread leave it
  // alone until the stream runs again.
  TSwitchBusyScope busy(this);
  busy.Take();
  // Every instance that reads the box's stream starts anew; vlc_record
  // does not (its recording fails, see the file head).
  TVLC& vlc = *Box->VLC;
  {
    TLibVLC::TStopGroup stopping;
    for (TLibVLC* player :
         {vlc.VlcPlay.get(), vlc.VlcProvide.get(), vlc.VlcCustom.get(), vlc.VlcBase.get()})
      if (player && player->HasPlayer()) {
        Log(lcVLC, "VLC_Stop(" + player->Name() + ")");
        stopping.Add(player);
      }
  }
  // The stop's wait processes messages: the user may have stopped
  // meanwhile, or the program closes.
  if (!FStreamLost || Closing || StopAllThreads) return;
  if (boxwindow_parts::Mode() == pmClient && !ServerStreamListening()) {
    AskServerToPlay();
    if (!FStreamLost || Closing || StopAllThreads) return;
  }
  StartStream(BoxVideo->Panel1);
  emit PlayStateChanged();
  ShowStreamLost();
}
