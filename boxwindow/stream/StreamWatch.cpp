#include "StreamWatch.h"

#include <array>

namespace {

using S = TStreamWatch::TState;
using E = TStreamWatch::TEvent;
using H = TStreamWatch::THold;
using W = TStreamWatch::TWhy;
using A = TStreamWatch::TAction;

// Which holds a row is for.
enum THolds : uint8_t {
  hFree = 1 << 0,
  hRec = 1 << 1,
  hPaused = 1 << 2,
  hShift = 1 << 3,
  hTimeShift = hPaused | hShift,  // paused live TV or its playback
  hHeld = hRec | hTimeShift,      // something reads the stream that a replay would cut
  hNotShift = hFree | hRec,
  hAny = 0xff,
};

constexpr uint8_t Bit(H Hold) { return uint8_t(1u << static_cast<int>(Hold)); }

// A row's state: one state, or any.
constexpr int kAnyState = -1;
// A row's next state: the one it has.
constexpr int kSame = -1;

struct TRow {
  int State;  // S, or kAnyState
  E Event;
  uint8_t Holds;
  int Next;  // S, or kSame
  uint16_t Actions;
  W Why;
  bool KeepWhy;
};

constexpr int St(S State) { return static_cast<int>(State); }

// Shorthands for the rows' actions.
constexpr uint16_t kLoss = A::aLogLoss | A::aShowLost;
constexpr uint16_t kLossAsk = kLoss | A::aAskSource;
constexpr uint16_t kServerEnded = kLoss | A::aStopPlayers;

constexpr TRow Row(S State, E Event, uint8_t Holds, S Next, uint16_t Actions, W Why) {
  return {St(State), Event, Holds, St(Next), Actions, Why, false};
}
// The state and the reason stay.
constexpr TRow Keep(S State, E Event, uint8_t Holds, uint16_t Actions) {
  return {St(State), Event, Holds, kSame, Actions, W::None, true};
}
constexpr TRow Any(E Event, S Next, W Why) {
  return {kAnyState, Event, hAny, St(Next), A::aNone, Why, false};
}
constexpr TRow AnyKeep(E Event) { return {kAnyState, Event, hAny, kSame, A::aNone, W::None, true}; }

// The first row that matches decides; a pair that no row names changes
// nothing (the event is stale or of no meaning there).
constexpr TRow kRows[] = {
    // --- In every state: the user's stop and start, and what holds the
    // stream.
    Any(E::Stop, S::Idle, W::None),
    Any(E::Start, S::Starting, W::None),
    // A picture that stood still is paused now: nothing to watch but data.
    Row(S::Still, E::Paused, hAny, S::Flowing, A::aNone, W::None),
    Row(S::Still, E::TimeShiftPlays, hAny, S::Flowing, A::aNone, W::None),
    // The stream, held no longer, may be played anew now.
    Keep(S::Lost, E::RecordingEnded, hAny, A::aAskSource),
    Keep(S::Still, E::RecordingEnded, hAny, A::aAskSource),
    Keep(S::ServerStopped, E::RecordingEnded, hAny, A::aAskSource),
    Keep(S::ServerGone, E::RecordingEnded, hAny, A::aAskSource),
    AnyKeep(E::Paused),
    AnyKeep(E::TimeShiftPlays),
    AnyKeep(E::RecordingStarted),
    AnyKeep(E::RecordingEnded),
    // Nothing plays; the server's end is shown all the same.
    Row(S::Idle, E::ServerShutDown, hAny, S::Idle, A::aShowLost, W::ServerShutDown),

    // --- A start waits for the data; the statistics thread tells of it
    // either way within kNoStreamDataMs of the new player.
    Row(S::Starting, E::DataCame, hAny, S::Flowing, A::aShowPlaying, W::None),
    Row(S::Starting, E::PicturesCame, hAny, S::Flowing, A::aShowPlaying, W::None),
    Row(S::Starting, E::DataStopped, hAny, S::Lost, kLossAsk, W::NoData),
    Row(S::Starting, E::PicturesStopped, hNotShift, S::Still, kLossAsk, W::NoPicture),
    Row(S::Starting, E::ServerStopped, hAny, S::ServerStopped, kServerEnded, W::ServerStopped),
    Row(S::Starting, E::ServerShutDown, hAny, S::ServerGone, kServerEnded, W::ServerShutDown),

    // --- Flowing.
    Row(S::Flowing, E::DataStopped, hAny, S::Lost, kLossAsk, W::NoData),
    Row(S::Flowing, E::PicturesStopped, hNotShift, S::Still, kLossAsk, W::NoPicture),
    Row(S::Flowing, E::ServerStopped, hAny, S::ServerStopped, kServerEnded, W::ServerStopped),
    Row(S::Flowing, E::ServerShutDown, hAny, S::ServerGone, kServerEnded, W::ServerShutDown),

    // --- Lost: no data. Each turn asks the source; a box on another
    // channel is zapped back, else the stream plays anew, unless a
    // recording or a time-shift reads it: that waits for the data.
    Row(S::Lost, E::DataCame, hAny, S::Flowing, A::aShowPlaying, W::None),
    Row(S::Lost, E::PicturesCame, hAny, S::Flowing, A::aShowPlaying, W::None),
    Keep(S::Lost, E::Turn, hAny, A::aAskSource),
    Keep(S::Lost, E::ServerStarted, hAny, A::aAskSource),
    Row(S::Lost, E::SourceElsewhere, hFree, S::Lost, A::aShowLost | A::aZapBack, W::ZappingBack),
    Row(S::Lost, E::SourceElsewhere, hHeld, S::Lost, A::aShowLost | A::aZapBoxBack,
        W::ZappingBack),
    Row(S::Lost, E::SourceSame, hFree, S::Replaying, A::aShowLost | A::aReplay, W::NoData),
    Row(S::Lost, E::SourceSilent, hFree, S::Replaying, A::aShowLost | A::aReplay, W::NoData),
    Row(S::Lost, E::SourceSame, hHeld, S::Lost, A::aShowLost, W::NoData),
    Row(S::Lost, E::SourceSilent, hHeld, S::Lost, A::aShowLost, W::NoData),
    // A server that answers but plays nothing (a [STOP] missed) is asked;
    // its "ok" is SourceSame.
    Keep(S::Lost, E::SourceStopped, hAny, A::aAskServer),
    Row(S::Lost, E::ServerSilent, hAny, S::ServerGone, A::aShowLost, W::ServerSilent),
    Row(S::Lost, E::ServerStopped, hAny, S::ServerStopped, kServerEnded, W::ServerStopped),
    Row(S::Lost, E::ServerShutDown, hAny, S::ServerGone, kServerEnded, W::ServerShutDown),

    // --- Still: the data comes, the picture stands. The picture player
    // plays anew first (Feed makes the next one a whole replay); a
    // recording keeps its input.
    Row(S::Still, E::PicturesCame, hAny, S::Flowing, A::aShowPlaying, W::None),
    Row(S::Still, E::DataStopped, hAny, S::Lost, A::aShowLost, W::NoData),
    Keep(S::Still, E::Turn, hAny, A::aAskSource),
    Keep(S::Still, E::ServerStarted, hAny, A::aAskSource),
    Row(S::Still, E::SourceElsewhere, hFree, S::Still, A::aShowLost | A::aZapBack, W::ZappingBack),
    Row(S::Still, E::SourceElsewhere, hHeld, S::Still, A::aShowLost | A::aZapBoxBack,
        W::ZappingBack),
    Row(S::Still, E::SourceSame, hNotShift, S::Replaying, A::aShowLost | A::aReplayPicture,
        W::NoPicture),
    Row(S::Still, E::SourceSilent, hNotShift, S::Replaying, A::aShowLost | A::aReplayPicture,
        W::NoPicture),
    Keep(S::Still, E::SourceStopped, hAny, A::aAskServer),
    Row(S::Still, E::ServerSilent, hAny, S::ServerGone, A::aShowLost, W::ServerSilent),
    Row(S::Still, E::ServerStopped, hAny, S::ServerStopped, kServerEnded, W::ServerStopped),
    Row(S::Still, E::ServerShutDown, hAny, S::ServerGone, kServerEnded, W::ServerShutDown),

    // --- Replaying: the new players' data decides; a turn without it is a
    // loss again, and the source is asked again.
    Row(S::Replaying, E::DataCame, hAny, S::Flowing, A::aShowPlaying, W::None),
    Row(S::Replaying, E::PicturesCame, hAny, S::Flowing, A::aShowPlaying, W::None),
    Row(S::Replaying, E::DataStopped, hAny, S::Lost, A::aShowLost, W::NoData),
    Row(S::Replaying, E::PicturesStopped, hNotShift, S::Still, A::aShowLost, W::NoPicture),
    Row(S::Replaying, E::ReplayFailed, hAny, S::Lost, A::aShowLost, W::NoData),
    Row(S::Replaying, E::Turn, hAny, S::Lost, A::aShowLost | A::aAskSource, W::NoData),
    Row(S::Replaying, E::ServerStopped, hAny, S::ServerStopped, kServerEnded, W::ServerStopped),
    Row(S::Replaying, E::ServerShutDown, hAny, S::ServerGone, kServerEnded, W::ServerShutDown),

    // --- Client: the server stopped its stream. Its [START] or a turn
    // that finds its stream running plays it; a server that no longer
    // answers is gone; one that plays nothing for a few turns (a missed
    // [START], a restart between two turns) is asked (Feed counts). The
    // server's end has ended what a recording read: a held stream plays
    // again once the recording has ended (its watch ends it).
    Row(S::ServerStopped, E::ServerStarted, hFree, S::Replaying, A::aShowLost | A::aReplay,
        W::ServerStopped),
    Keep(S::ServerStopped, E::Turn, hAny, A::aAskSource),
    Row(S::ServerStopped, E::SourceSame, hFree, S::Replaying, A::aShowLost | A::aReplay,
        W::ServerStopped),
    Keep(S::ServerStopped, E::SourceStopped, hAny, A::aNone),
    Row(S::ServerStopped, E::ServerSilent, hAny, S::ServerGone, A::aShowLost, W::ServerSilent),
    Row(S::ServerStopped, E::ServerShutDown, hAny, S::ServerGone, A::aShowLost,
        W::ServerShutDown),

    // --- Client: the server does not answer. Each turn asks it again; once
    // it is back it runs no stream until asked.
    Row(S::ServerGone, E::ServerStarted, hFree, S::Replaying, A::aShowLost | A::aReplay,
        W::ServerSilent),
    Keep(S::ServerGone, E::Turn, hAny, A::aAskSource),
    Row(S::ServerGone, E::SourceSame, hFree, S::Replaying, A::aShowLost | A::aReplay,
        W::ServerSilent),
    Keep(S::ServerGone, E::SourceStopped, hAny, A::aAskServer),
    Row(S::ServerGone, E::ServerStopped, hAny, S::ServerStopped, A::aShowLost, W::ServerStopped),
};

bool Matches(const TRow& R, S State, E Event, H Hold) {
  return (R.State == kAnyState || R.State == St(State)) && R.Event == Event &&
         (R.Holds & Bit(Hold)) != 0;
}

}  // namespace

bool TStreamWatch::IsLost(TState State) {
  switch (State) {
    case TState::Lost:
    case TState::Still:
    case TState::Replaying:
    case TState::ServerStopped:
    case TState::ServerGone:
      return true;
    case TState::Idle:
    case TState::Starting:
    case TState::Flowing:
      break;
  }
  return false;
}

TStreamWatch::TStep TStreamWatch::Next(TState State, TEvent Event, THold Hold) {
  for (const TRow& r : kRows) {
    if (!Matches(r, State, Event, Hold)) continue;
    return {r.Next == kSame ? State : static_cast<TState>(r.Next), r.Actions,
            r.KeepWhy ? TWhy::None : r.Why, r.KeepWhy};
  }
  return {State, aNone, TWhy::None, true};
}

uint16_t TStreamWatch::Feed(TEvent Event, THold Hold) {
  FHold = Hold;
  const TState from = FState.load();
  TStep step = Next(from, Event, FHold);
  if (!step.KeepWhy) FWhy = step.Why;
  if (Event == TEvent::Start || Event == TEvent::Stop) ++FEpoch;

  // The loss is logged once, however often it is told.
  if (!IsLost(from)) FLossLogged = false;
  if (step.Actions & aLogLoss) {
    if (FLossLogged) step.Actions &= ~aLogLoss;
    FLossLogged = true;
  }
  // The picture player played anew once and the picture stands again:
  // the whole stream plays anew (the data itself may be what stands).
  if (step.Actions & aReplayPicture) {
    if (FPictureReplays > 0 && FHold == THold::Free) step.Actions ^= aReplayPicture | aReplay;
    ++FPictureReplays;
  }
  if (step.Next == TState::Flowing && Event == TEvent::PicturesCame) FPictureReplays = 0;
  if (step.Next == TState::Idle || step.Next == TState::Starting) FPictureReplays = 0;
  // A stopped server that plays nothing for kServerStoppedTurns turns.
  if (from != TState::ServerStopped) FStoppedTurns = 0;
  if (from == TState::ServerStopped && Event == TEvent::SourceStopped &&
      ++FStoppedTurns >= kServerStoppedTurns) {
    FStoppedTurns = 0;
    step.Actions |= aAskServer;
  }
  FState = step.Next;
  return step.Actions;
}

std::string_view TStreamWatch::StateName(TState State) {
  static constexpr std::array<std::string_view, kStateCount> kNames = {
      "idle", "starting", "flowing", "lost", "still", "replaying", "server stopped", "server gone"};
  return kNames[static_cast<size_t>(State)];
}

std::string_view TStreamWatch::EventName(TEvent Event) {
  static constexpr std::array<std::string_view, kEventCount> kNames = {
      "start",          "stop",           "data came",        "data stopped",
      "pictures came",  "pictures stopped", "turn",           "server stopped",
      "server shut down", "server started", "source same",    "source elsewhere",
      "source silent",  "source stopped", "server silent",    "replay failed",
      "paused",         "time-shift plays", "recording started", "recording ended"};
  return kNames[static_cast<size_t>(Event)];
}

std::string_view TStreamWatch::HoldName(THold Hold) {
  static constexpr std::array<std::string_view, kHoldCount> kNames = {"free", "recording",
                                                                      "paused", "time-shift"};
  return kNames[static_cast<size_t>(Hold)];
}
