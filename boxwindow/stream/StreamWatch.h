#pragma once
// TStreamWatch: what a box window knows of the stream it plays, and what it
// does when that stream stops: one state, one table, one place that
// decides. The window and the statistics thread only feed it events (the
// data came or stopped, pictures came or stood still, the server's
// announcements, what the box or the server answered, a replay, the user's
// start and stop, pause, time-shift, recording) and carry out the actions
// it returns (show this status, ask the source, zap back, play again, wait).
// No state waits for an event that may never come: every state the watch
// leaves only by the stream's return is left on the watch's turn too (the
// window's clock, every kReplayMs while NeedsTurns()), which asks the box
// or the server again.
//
// Two dimensions: the stream's state (TState) and what holds the stream
// (THold): a recording reads it, or live TV is paused or plays from the
// time-shift file. A held stream is never played anew (that would cut the
// recording's input): a lost one is waited for, and a box on another
// channel is zapped back alone, without the program's zap, so that the
// open stream carries the program's channel again.
//
// The table (StreamWatch.cpp) is a list of rows (state, event, hold) ->
// (next state, actions); the first row that matches decides. Next() is the
// table alone; Feed() adds what the table keeps apart from the state: the
// hold, the reason the status line gives, whether the loss was logged, the
// picture replays tried and the turns waited for a stopped server.
// GUI thread only, except State() and Lost(), which any thread may read.

#include <atomic>
#include <cstdint>
#include <string_view>

class TStreamWatch {
 public:
  enum class TState : uint8_t {
    Idle,           // nothing plays: no stream, or it was stopped
    Starting,       // a start (a zap, the user's play) waits for the stream's data
    Flowing,        // data comes, and pictures where the stream shows them
    Lost,           // no data comes: the source is asked, the stream played again
    Still,          // data comes, but no new picture: played again
    Replaying,      // a replay started the players anew and waits for their data
    ServerStopped,  // client: the server stopped its stream itself ([STOP])
    ServerGone,     // client: the server does not answer ([SHUTDOWN], or gone)
  };
  static constexpr int kStateCount = 8;

  enum class THold : uint8_t {
    Free,       // live TV plays; the stream may be played anew
    Recording,  // a recording reads the live stream
    Paused,     // live TV is paused: the time-shift recording reads the stream
    TimeShift,  // the time-shift file plays back; its recording still runs
  };
  static constexpr int kHoldCount = 4;

  enum class TEvent : uint8_t {
    Start,            // a start of the stream begins (zap, play, session, stream switch)
    Stop,             // the stream was stopped (the user, a zap)
    DataCame,         // the stream's data comes (first, or again)
    DataStopped,      // no data for kNoStreamDataMs
    PicturesCame,     // new pictures are shown
    PicturesStopped,  // no new picture shown while the data comes
    Turn,             // the watch's clock
    ServerStopped,    // client: the server's [STOP]
    ServerShutDown,   // client: the server's [SHUTDOWN]
    ServerStarted,    // client: the server's [START]
    SourceSame,       // asked: the box shows the channel; the server's stream runs
    SourceElsewhere,  // asked: the box shows another channel
    SourceSilent,     // asked: no answer (the box, or the server at all)
    SourceStopped,    // asked (client): the server answers, its stream does not run
    ServerSilent,     // asked (client): the server does not answer at all
    ReplayFailed,     // a replay could not start the stream
    Paused,           // live TV paused: the time-shift recording runs
    TimeShiftPlays,   // the time-shift file plays back (or its playback pauses)
    RecordingStarted,
    RecordingEnded,   // a recording or a time-shift ended
  };
  static constexpr int kEventCount = 20;

  // Actions, as bits: a transition may carry several, carried out in the
  // order of the bits.
  enum TAction : uint16_t {
    aNone = 0,
    aLogLoss = 1 << 0,        // log why the stream is lost (once per loss)
    aShowLost = 1 << 1,       // the status line says why (Why()), no bitrate; picture black
    aShowPlaying = 1 << 2,    // the status line says what plays; the picture uncovered
    aStopPlayers = 1 << 3,    // stop the players that read the stream, start nothing
    aAskSource = 1 << 4,      // ask the box which channel it shows, or probe the server
    aZapBack = 1 << 5,        // the program's zap to its own channel (a free stream)
    aZapBoxBack = 1 << 6,     // the box alone back to the program's channel (a held stream)
    aAskServer = 1 << 7,      // ask the server to play (a server that plays nothing)
    aReplayPicture = 1 << 8,  // play the picture anew: vlc_play alone
    aReplay = 1 << 9,         // play the stream anew (not vlc_record); a client reads the
                              // server's channel first
  };

  // Why the status line says what it says while the stream is not flowing.
  enum class TWhy : uint8_t {
    None,
    NoData,         // no data from the box (or the server's stream)
    NoPicture,      // data, but no new picture
    ZappingBack,    // the box showed another channel and is zapped back
    ServerStopped,  // client: the server stopped its stream
    ServerShutDown, // client: the server said it shuts down
    ServerSilent,   // client: the server does not answer
  };

  struct TStep {
    TState Next;
    uint16_t Actions;
    TWhy Why;  // the reason from now on
    bool KeepWhy = false;  // the reason stays as it was (Why is None then)
  };

  // The table alone: what Event does in State under Hold.
  static TStep Next(TState State, TEvent Event, THold Hold);

  // Feeds one event under Hold (what holds the stream now, as the
  // recording and the player say: it is read afresh at each event, so no
  // missed event leaves it stale): updates the state and the reason, and
  // returns the actions to carry out now.
  uint16_t Feed(TEvent Event, THold Hold);

  TState State() const { return FState.load(); }
  THold Hold() const { return FHold; }
  TWhy Why() const { return FWhy; }
  // The stream is not flowing and the watch works on it (any thread).
  bool Lost() const { return IsLost(FState.load()); }
  static bool IsLost(TState State);
  // The states that the watch's clock must turn in.
  bool NeedsTurns() const { return Lost(); }
  // Counts the starts and stops: a carry-out that waited (and so let
  // other events run) compares it to see whether its stream still is.
  uint64_t Epoch() const { return FEpoch; }
  // A user's command takes the stream over (its stop or start follows):
  // the actions under way give up.
  void YieldToUser() { ++FEpoch; }

  // Turns a stopped server's stream is waited for before the server is
  // asked to play: a missed [START], or a server that restarted between
  // two turns, runs no stream until asked.
  static constexpr int kServerStoppedTurns = 3;

  static std::string_view StateName(TState State);
  static std::string_view EventName(TEvent Event);
  static std::string_view HoldName(THold Hold);

 private:
  std::atomic<TState> FState{TState::Idle};
  THold FHold = THold::Free;
  TWhy FWhy = TWhy::None;
  bool FLossLogged = false;
  int FPictureReplays = 0;
  int FStoppedTurns = 0;
  uint64_t FEpoch = 0;
};
