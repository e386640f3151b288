// The stream watch: a stream that stops flowing is noticed, shown, logged
// and played again. The statistics thread looks at vlc_base's input (the
// stream as it comes from the box) and at vlc_play's pictures, and tells
// the window, by queued calls, when no data has arrived for
// kNoStreamDataMs, when a stream that showed pictures has shown no new one
// for that long while its data comes (a picture that stands still, or
// pictures that all come too late to be shown), and when the stream flows
// again (VLCThread.cpp). The window then shows "no stream from box!" (a
// client: "no stream from server!", its stream is the server's), logs the
// loss once, and plays the stream again at once and every kReplayMs until
// it flows (the status line says what plays again), or until the user
// zaps or stops (StopStream ends the watch). A radio stream has no
// pictures to watch.
// A box that is switched off, in standby (it answers the stream request
// and closes), zapped to another transponder by its own remote control, or
// out of reach all look alike here: no data. And a Neutrino HD box serves
// the channel it shows whatever PIDs are asked for: zapped by its remote,
// or back from a restart on another channel, it sends that channel's data
// to the program's stream address. So each replay first asks the box which
// channel it shows: a box that shows another one is zapped back to the
// program's channel by the zap itself; a box that does not answer is
// played again as before. A recording that reads the stream is left to its
// own watch (TRecorder), which reports it failed when its input ends; a
// picture that stands still while its data comes to a recording is no
// reason to end the recording.
// A client's server that went away and came back runs no stream until it
// is asked for one: the replay asks it as the restart does. A client also
// hears its server's announcements: a [STOP] (a zap on the server, its
// user's stop) or [SHUTDOWN] makes the stream lost at once, and a stream
// the server stopped itself is waited for, not asked for, until its
// [START] or the server's stream port takes connections again. After the
// server's stream was down, the channel the server shows is read again
// before the stream plays: a zap on the server changed it.
//
// A replay is the program's own retry: it holds SwitchBusy against timers
// and the statistics thread, never against the user. A zap, stop or
// transport change of the user that comes inside one of its waits ends it
// (EndRetryForUser) and runs there and then; the replay, back from the
// wait, touches nothing more.
// GUI thread only, except StreamLost.

#include <QTimer>
#include <string>

#include "BoxControl.h"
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
constexpr const char* kZappingBack = "box showed another channel, zapping back...";
constexpr const char* kServerGone = "connection to server lost!";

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
  TakeStreamAsLost("ERROR: no stream data for " + std::to_string(kNoStreamDataMs / 1000) + " s (" +
                   Box->VLC->VlcBase->MRL() + ")");
}

void TBoxWindow::PictureStalled() {
  // A recording reads the stream, whose data comes: a replay would end it.
  if (FStreamLost || !MayReplay() || !Box->VLC->VlcBase->HasPlayer() ||
      Options->Recording.Recording)
    return;
  TakeStreamAsLost("ERROR: no new picture for " + std::to_string(kNoStreamDataMs / 1000) +
                   " s while stream data comes (" + Box->VLC->VlcBase->MRL() + ")");
}

void TBoxWindow::TakeStreamAsLost(const std::string& Why) {
  FStreamLost = true;
  FServerStopped = FServerStreamDown = false;
  FLostStatus = NoStreamText();
  Log(lcVLC, Why);
  SetStatus(FLostStatus, true);
  BoxVideo->ShowNoPicture(true);
  TimerReplay->start();
  ReplayStream();
}

void TBoxWindow::ServerStreamEnded(TServerLoss Loss) {
  if (!Box || !Box->VLC || boxwindow_parts::Mode() != pmClient) return;
  const bool gone = Loss == TServerLoss::ShutDown;
  const char* text = gone ? kServerGone : kNoStreamFromServer;
  if (FStreamLost) {
    // Lost already: the watch's turns go on, waiting as the server said.
    FServerStopped = !gone;
    FServerStreamDown = true;
    FLostStatus = text;
    if (!FReplaying) SetStatus(FLostStatus, true);
    return;
  }
  if (!MayReplay() || !Box->VLC->VlcBase->HasPlayer()) {
    if (gone) SetStatus(text, true);
    return;
  }
  FStreamLost = true;
  FServerStopped = !gone;
  FServerStreamDown = true;
  FLostStatus = text;
  Log(lcVLC, std::string(gone ? "the server shut down (" : "the server stopped its stream (") +
                 Box->VLC->VlcBase->MRL() + ")");
  {
    // Nothing comes from here on: the status bar shows no bitrate.
    std::lock_guard<std::recursive_mutex> lock(WindowLock);
    TVLCStats& stats = Box->VLC->Stats;
    stats.f_input_bitrate = stats.f_demux_bitrate = stats.f_send_bitrate = 0;
  }
  SetStatus(FLostStatus, true);
  BoxVideo->ShowNoPicture(true);
  TimerReplay->start();
  // The players stop now; the server's stream may still be going down, so
  // nothing plays before the server's [START] or the watch's next turn.
  ReplayStream(false);
}

void TBoxWindow::ServerStreamStarted() {
  if (FStreamLost && boxwindow_parts::Mode() == pmClient && MayReplay()) ReplayStream();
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
  FServerStopped = FServerStreamDown = false;
  if (TimerReplay) TimerReplay->stop();
  if (BoxVideo) BoxVideo->ShowNoPicture(false);
}

bool TBoxWindow::ShowStreamLost() {
  if (!FStreamLost) return false;
  // Each replay's start would say "playing ..." while nothing flows.
  SetStatus(FLostStatus, false);
  return true;
}

void TBoxWindow::ReplayStream(bool Play) {
  if (!MayReplay()) return;
  FReplaying = true;
  FReplayGaveWay = false;
  const boxwindow_parts::TFinally done([this] { FReplaying = false; });
  // The program's own retry: timers and the statistics thread leave it
  // alone until the stream runs again; a user's zap, stop or transport
  // change that comes inside one of its waits ends it and runs
  // (EndRetryForUser), and the start under way, if any, goes no further.
  TSwitchBusyScope busy(this);
  busy.TakeForRetry([this] {
    FReplayGaveWay = true;
    ++FStops;
  });
  // The box may show another channel (back from a restart, or zapped by
  // its own remote control to another transponder): a Neutrino box's stream
  // then has none of the PIDs asked for, a Neutrino HD box's carries the
  // other channel. The first replay asks too, before it plays that. The box
  // is zapped back by the zap's own steps and waits.
  if (BoxMayShowAnotherChannel()) {
    std::string id;
    {
      const auto lock = Box->LockModel();
      id = Box->CurrentChannel()->ChannelID;
    }
    const bool elsewhere = boxwindow_parts::BoxShowsAnotherChannel(*Box, id);
    // The question's wait processes messages.
    if (ReplayGivenUp()) return;
    if (elsewhere) {
      SetStatus(kZappingBack, true);
      // The zap holds the switch itself, as any zap; it ends the watch.
      busy.Release();
      FReplaying = false;
      ZapTo(Box->CurrentChannel());
      return;
    }
  }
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
  // The stop's wait processes messages: the user may have zapped or
  // stopped meanwhile, or the program closes.
  if (ReplayGivenUp()) return;
  if (!Play || (boxwindow_parts::Mode() == pmClient && !ServerStreamReady())) {
    if (ReplayGivenUp()) return;
    // The players have stopped; the next turn looks again.
    emit PlayStateChanged();
    ShowStreamLost();
    return;
  }
  if (ReplayGivenUp()) return;
  StartStream(BoxVideo->Panel1);
  if (ReplayGivenUp()) return;
  emit PlayStateChanged();
  ShowStreamLost();
}

bool TBoxWindow::ServerStreamReady() {
  if (!ServerStreamListening()) {
    FServerStreamDown = true;
    // A stream the server stopped itself is its user's or its zap's: the
    // server starts it again. A server that went away is asked, and plays
    // once it is back (its "ok").
    if (FServerStopped || !AskServerToPlay()) return false;
    if (ReplayGivenUp()) return false;
  }
  if (FServerStreamDown) {
    FServerStreamDown = false;
    ReadServerChannel();
  }
  return true;
}

void TBoxWindow::ReadServerChannel() {
  // As after the client's own zap: the server's current bouquet and
  // channel, then the channel's stream information (the server's stream
  // port and mode among it).
  if (!LoadBouquets() || !Box->HasCurrentChannel()) return;
  const std::shared_ptr<TChannel> channel = Box->CurrentChannel();
  RefreshStreamInfo(channel);
  BoxControl->FillChannels();
  UpdateTitle();
  emit BouquetChanged();
  emit ChannelChanged();
  emit StreamInfoChanged();
}

bool TBoxWindow::BoxMayShowAnotherChannel() const {
  // Only a box the program drives is zapped; a zap is refused while a
  // recording runs.
  return boxwindow_parts::LiveOrServer() && Box->BoundInterface && Box->HasCurrentChannel() &&
         !Options->Recording.Recording;
}

bool TBoxWindow::ReplayGivenUp() const {
  return FReplayGaveWay || !FStreamLost || Closing || StopAllThreads || !Box || !Box->VLC;
}
