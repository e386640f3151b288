// The stream watch's carrying out: TStreamWatch decides, this file shows,
// asks, zaps and plays again.
// A box that is switched off, in standby, zapped to another transponder by
// its own remote control, or out of reach all look alike to the data watch:
// no data. A Neutrino HD box serves the channel it shows whatever PIDs are
// asked for: zapped by its remote, or back from a restart on another
// channel, it sends that channel. So every loss first asks the box which
// channel it shows, and a box that shows another one is zapped back before
// anything plays: by the program's own zap when nothing holds the stream,
// and alone (the plug-in's zap) when a recording or a time-shift reads it,
// whose open stream then carries the program's channel again. A client
// asks its server instead: whether its stream port takes connections, and
// whether it answers at all; and every replay of a client reads the
// server's channel first (a zap on the server changed it).
//
// The actions that wait are the program's own retry: they hold SwitchBusy
// against timers and the statistics thread, never against the user. A zap,
// stop or transport change of the user that comes inside one of their
// waits ends them (EndRetryForUser, YieldToUser) and runs there and then;
// the actions, back from the wait, touch nothing more.
// GUI thread only, except PostWatchEvent.

#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <mutex>
#include <string>

#include "BoxControl.h"
#include "BoxInterface.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "BoxWindowParts.h"
#include "GlobalFlags.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "Options.h"
#include "SettingsItems.h"
#include "SwitchBusy.h"
#include "TextHelpers.h"
#include "VLC.h"
#include "WordTables.h"

namespace {

using E = TStreamWatch::TEvent;
using H = TStreamWatch::THold;
using W = TStreamWatch::TWhy;

constexpr uint16_t kWaitingActions =
    TStreamWatch::aStopPlayers | TStreamWatch::aAskSource | TStreamWatch::aZapBack |
    TStreamWatch::aZapBoxBack | TStreamWatch::aAskServer | TStreamWatch::aReplayPicture |
    TStreamWatch::aReplay;

bool IsClient() { return boxwindow_parts::Mode() == pmClient; }

}  // namespace

void TBoxWindow::CreateStreamWatch() {
  TimerWatchTurn = new QTimer(this);
  TimerWatchTurn->setInterval(kReplayMs);
  connect(TimerWatchTurn, &QTimer::timeout, this, [this] {
    if (!FWatch.NeedsTurns()) {
      TimerWatchTurn->stop();
      return;
    }
    // A busy moment skips this turn; the next one comes.
    if (MayAct() && FWatchActing == 0) WatchEvent(E::Turn);
  });
}

TStreamWatch::THold TBoxWindow::WatchHold() const {
  if (!Options) return H::Free;
  const bool paused = Box && Box->VLC && Box->VLC->Paused;
  if (Options->Recording.TimeshiftPlaying) return paused ? H::Paused : H::TimeShift;
  if (paused) return H::Paused;
  return Options->Recording.Recording ? H::Recording : H::Free;
}

bool TBoxWindow::MayAct() const {
  if (Closing || StopAllThreads || !Options || !Box || Box->NotStarted || !Box->VLC ||
      !Box->VLC->VlcBase)
    return false;
  return !Box->PauseEPG && !SessionStarting && !SwitchBusy && !RecordTimerBusy && !::Starting;
}

void TBoxWindow::PostWatchEvent(TStreamWatch::TEvent Event) {
  const QPointer<TBoxWindow> window(this);
  QMetaObject::invokeMethod(
      this,
      [window, Event] {
        try {
          if (window) window->WatchEvent(Event);
        } catch (const std::exception& e) {
          Log(lcVLC, std::string("ERROR: stream watch, ") + e.what());
        } catch (...) {
          Log(lcVLC, "ERROR: stream watch failed");
        }
      },
      Qt::QueuedConnection);
}

void TBoxWindow::WatchEvent(TStreamWatch::TEvent Event) {
  if (FWatchActing > 0 && Event != E::Start && Event != E::Stop) {
    FWatchPending.push_back(Event);
    return;
  }
  FeedWatch(Event);
  while (FWatchActing == 0 && !FWatchPending.empty()) {
    const E next = FWatchPending.front();
    FWatchPending.erase(FWatchPending.begin());
    FeedWatch(next);
  }
}

void TBoxWindow::FeedWatch(TStreamWatch::TEvent Event) {
  const TStreamWatch::TState before = FWatch.State();
  if (Event == E::Start || Event == E::Stop) FWatchPending.clear();
  const uint16_t actions = FWatch.Feed(Event, WatchHold());
  if (FWatch.State() != before)
    Log(lcVLC, "stream watch: " + std::string(TStreamWatch::StateName(before)) + " -> " +
                   std::string(TStreamWatch::StateName(FWatch.State())) + " (" +
                   std::string(TStreamWatch::EventName(Event)) + ")");
  CarryOut(actions, before);
  SyncWatchTurns();
}

void TBoxWindow::SyncWatchTurns() {
  if (!TimerWatchTurn) return;
  if (!FWatch.NeedsTurns())
    TimerWatchTurn->stop();
  else if (!TimerWatchTurn->isActive())
    TimerWatchTurn->start();
  if (!FWatch.Lost() && BoxVideo && FWatch.State() == TStreamWatch::TState::Idle)
    BoxVideo->ShowNoPicture(false);
}

void TBoxWindow::CarryOut(uint16_t Actions, TStreamWatch::TState Before) {
  if (Actions & TStreamWatch::aShowLost)
    ShowLost(Actions & TStreamWatch::aLogLoss);
  else if (Actions & TStreamWatch::aLogLoss)
    Log(lcVLC, LossLine());
  if (Actions & TStreamWatch::aShowPlaying) {
    // A UDP start keeps its cover until the first picture.
    if (BoxVideo && !FUdpCovered) BoxVideo->ShowNoPicture(false);
    // The status showed the loss: it says what plays again. A stream that
    // starts shows the start's own status (caching, waiting for UDP data,
    // playing).
    if (TStreamWatch::IsLost(Before)) PlayingStatus();
  }
  if ((Actions & kWaitingActions) == 0) return;
  // Inside the actions of an event before (a question's answer) they run
  // on; else only when nothing holds the window (the next turn comes).
  if (FWatchActing == 0 && !MayAct()) return;
  ++FWatchActing;
  const boxwindow_parts::TFinally acted([this] { --FWatchActing; });
  TSwitchBusyScope busy(this);
  if (!SwitchBusy) busy.TakeForRetry([this] { FWatch.YieldToUser(); });
  const uint64_t epoch = FWatch.Epoch();
  if (Actions & TStreamWatch::aStopPlayers) {
    StopStreamReaders();
    if (WatchGaveUp(epoch)) return;
    emit PlayStateChanged();
  }
  if (Actions & TStreamWatch::aAskSource) AskSource();
  if (WatchGaveUp(epoch)) return;
  if (Actions & TStreamWatch::aZapBack) {
    // The zap holds the switch itself, as any zap; its stop and start
    // tell the watch.
    busy.Release();
    ZapTo(Box->CurrentChannel());
    return;
  }
  if (Actions & TStreamWatch::aZapBoxBack) ZapBoxBack();
  if (WatchGaveUp(epoch)) return;
  if (Actions & TStreamWatch::aAskServer) AskServer();
  if (WatchGaveUp(epoch)) return;
  if (Actions & TStreamWatch::aReplayPicture) ReplayPicture();
  if (WatchGaveUp(epoch)) return;
  if (Actions & TStreamWatch::aReplay) Replay();
}

bool TBoxWindow::WatchGaveUp(uint64_t Epoch) const {
  return Epoch != FWatch.Epoch() || Closing || StopAllThreads || !Box || !Box->VLC;
}

std::string TBoxWindow::LostText() const {
  const auto serverName = [this] {
    const std::shared_ptr<TServerItem> server = CurrentServer();
    return server ? (server->name.empty() ? server->ip : server->name) : std::string("?");
  };
  switch (FWatch.Why()) {
    case W::ZappingBack:
      return "box showed another channel, zapping back...";
    case W::ServerStopped:
      return "no stream from server!";
    case W::ServerShutDown:
      return "connection to server " + serverName() + " lost!";
    case W::ServerSilent:
      return "server " + serverName() + " does not answer!";
    case W::None:
    case W::NoData:
    case W::NoPicture:
      break;
  }
  return IsClient() ? "no stream from server!" : "no stream from box!";
}

std::string TBoxWindow::LossLine() const {
  const std::string mrl =
      Box && Box->VLC && Box->VLC->VlcBase ? Box->VLC->VlcBase->MRL() : std::string();
  const std::string seconds = std::to_string(kNoStreamDataMs / 1000);
  switch (FWatch.Why()) {
    case W::NoPicture:
      return "ERROR: no new picture for " + seconds + " s while stream data comes (" + mrl + ")";
    case W::ServerStopped:
      return "the server stopped its stream (" + mrl + ")";
    case W::ServerShutDown:
      return "the server shut down (" + mrl + ")";
    default:
      return "ERROR: no stream data for " + seconds + " s (" + mrl + ")";
  }
}

void TBoxWindow::ShowLost(bool LogLoss) {
  if (LogLoss) Log(lcVLC, LossLine());
  // Nothing comes: the status bar shows no bitrate.
  ClearBitrates();
  const std::string text = LostText();
  // Logged when it says something new; each turn says it again.
  SetStatus(text, StatusText() != QString::fromStdString(text));
  if (BoxVideo) BoxVideo->ShowNoPicture(true);
}

void TBoxWindow::AskSource() {
  const uint64_t epoch = FWatch.Epoch();
  if (IsClient()) {
    // Its stream port first: a server that streams answers at once.
    if (ServerStreamListening()) return FeedWatch(E::SourceSame);
    std::string url, answer;
    if (const std::shared_ptr<TServerItem> server = CurrentServer()) {
      BuildInfoURL(boxwindow_parts::ServerHostPort(*server), "test", "", url);
      HttpGet(url, answer);
    }
    if (WatchGaveUp(epoch)) return;
    return FeedWatch(answer == "ok" ? E::SourceStopped : E::ServerSilent);
  }
  // Only a box the program drives is asked.
  if (!boxwindow_parts::LiveOrServer() || !Box->BoundInterface || !Box->HasCurrentChannel())
    return FeedWatch(E::SourceSame);
  std::string id;
  {
    const auto lock = Box->LockModel();
    id = Box->CurrentChannel()->ChannelID;
  }
  const std::shared_ptr<TBoxInterface> plugin = Box->BoundInterface;
  const std::string shown = TrimSpaces(plugin->GetCurrentChannelID(Box->Index));
  // The question's wait processes messages.
  if (WatchGaveUp(epoch)) return;
  if (shown.empty()) return FeedWatch(E::SourceSilent);
  if (shown == TrimSpaces(id)) return FeedWatch(E::SourceSame);
  Log(lcFunc, "box shows channel " + shown + ", not " + TrimSpaces(id) + ": zapping it back");
  FeedWatch(E::SourceElsewhere);
}

void TBoxWindow::ZapBoxBack() {
  // A recording or a time-shift reads the open stream: the box alone goes
  // back, the players stay, and the data of the program's channel comes
  // again on that stream.
  if (!Box->BoundInterface || !Box->HasCurrentChannel()) return;
  std::string id;
  bool isSub = false;
  {
    const auto lock = Box->LockModel();
    id = Box->CurrentChannel()->ChannelID;
    isSub = Box->CurrentChannel()->IsSubChannel;
  }
  Log(lcFunc, "zapping the box back to " + id + " (the stream is held)");
  const std::shared_ptr<TBoxInterface> plugin = Box->BoundInterface;
  if (!plugin->SetZapChannel(Box->Index, id, isSub, false, 0, 0))
    Log(lcFunc, "ERROR: the box did not zap back to " + id);
}

void TBoxWindow::AskServer() {
  // A server that plays nothing until asked (back from a restart, or its
  // [START] missed): its "ok" is a stream that runs.
  if (AskServerToPlay()) FeedWatch(E::SourceSame);
}

void TBoxWindow::StopStreamReaders() {
  // Every instance that reads the box's stream stops; vlc_record does not.
  TVLC& vlc = *Box->VLC;
  TLibVLC::TStopGroup stopping;
  for (TLibVLC* player :
       {vlc.VlcPlay.get(), vlc.VlcProvide.get(), vlc.VlcCustom.get(), vlc.VlcBase.get()})
    if (player && player->HasPlayer()) {
      Log(lcVLC, "VLC_Stop(" + player->Name() + ")");
      stopping.Add(player);
    }
}

void TBoxWindow::ReplayPicture() {
  // The data comes: vlc_base and what reads its re-stream (a recording)
  // stay, the picture player plays anew.
  TVLC& vlc = *Box->VLC;
  const uint64_t epoch = FWatch.Epoch();
  if (vlc.VlcPlay && vlc.VlcPlay->HasPlayer()) {
    TLibVLC::TStopGroup stopping;
    Log(lcVLC, "VLC_Stop(vlc_play)");
    stopping.Add(vlc.VlcPlay.get());
  }
  if (WatchGaveUp(epoch)) return;
  PlayVideo(BoxVideo->Panel1);
  if (WatchGaveUp(epoch)) return;
  emit PlayStateChanged();
}

void TBoxWindow::Replay() {
  const uint64_t epoch = FWatch.Epoch();
  StopStreamReaders();
  // The stop's wait processes messages: the user may have zapped or
  // stopped meanwhile, or the program closes.
  if (WatchGaveUp(epoch)) return;
  // A server may have zapped since its stream was last read.
  if (IsClient()) ReadServerChannel();
  if (WatchGaveUp(epoch)) return;
  StartStreamPlayers(BoxVideo->Panel1);
  if (WatchGaveUp(epoch)) return;
  emit PlayStateChanged();
  if (!Box->VLC->VlcBase->HasPlayer()) FeedWatch(E::ReplayFailed);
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
