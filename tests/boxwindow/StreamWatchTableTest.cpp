// The stream watch's table (TStreamWatch): the transitions that matter as
// rows, the rules that hold for every state, event and hold, and for every
// state the way out by events that surely come (the watch's turn, the
// source's answer to a question, the data of a stream played anew), never
// only by one that may be lost (a datagram, a picture).

#include "StreamWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using W = TStreamWatch;
using S = TStreamWatch::TState;
using E = TStreamWatch::TEvent;
using H = TStreamWatch::THold;

std::string Trace(S State, E Event, H Hold) {
  return std::string(W::StateName(State)) + " + " + std::string(W::EventName(Event)) + " (" +
         std::string(W::HoldName(Hold)) + ")";
}

std::vector<S> AllStates() {
  std::vector<S> all;
  for (int i = 0; i < W::kStateCount; ++i) all.push_back(static_cast<S>(i));
  return all;
}
std::vector<E> AllEvents() {
  std::vector<E> all;
  for (int i = 0; i < W::kEventCount; ++i) all.push_back(static_cast<E>(i));
  return all;
}
std::vector<H> AllHolds() {
  std::vector<H> all;
  for (int i = 0; i < W::kHoldCount; ++i) all.push_back(static_cast<H>(i));
  return all;
}

TEST(StreamWatchTable, RowsThatMatter) {
  struct Case {
    const char* Name;
    S State;
    E Event;
    H Hold;
    S Next;
    uint16_t Actions;
  };
  const uint16_t loss = W::aLogLoss | W::aShowLost;
  const Case kCases[] = {
      {"a start's data", S::Starting, E::DataCame, H::Free, S::Flowing, W::aShowPlaying},
      {"a start brings nothing", S::Starting, E::DataStopped, H::Free, S::Lost,
       loss | W::aAskSource},
      {"the data stops", S::Flowing, E::DataStopped, H::Free, S::Lost, loss | W::aAskSource},
      {"the picture stands", S::Flowing, E::PicturesStopped, H::Free, S::Still,
       loss | W::aAskSource},
      {"a paused picture is no still one", S::Flowing, E::PicturesStopped, H::Paused, S::Flowing,
       W::aNone},
      {"a time-shift's picture neither", S::Flowing, E::PicturesStopped, H::TimeShift, S::Flowing,
       W::aNone},
      {"a recording's still picture", S::Flowing, E::PicturesStopped, H::Recording, S::Still,
       loss | W::aAskSource},
      {"each turn asks again", S::Lost, E::Turn, H::Free, S::Lost, W::aAskSource},
      {"the box shows another channel", S::Lost, E::SourceElsewhere, H::Free, S::Lost,
       W::aShowLost | W::aZapBack},
      {"... while a recording reads the stream", S::Lost, E::SourceElsewhere, H::Recording,
       S::Lost, W::aShowLost | W::aZapBoxBack},
      {"... while live TV is paused", S::Lost, E::SourceElsewhere, H::Paused, S::Lost,
       W::aShowLost | W::aZapBoxBack},
      {"the box shows the channel", S::Lost, E::SourceSame, H::Free, S::Replaying,
       W::aShowLost | W::aReplay},
      {"the box does not answer", S::Lost, E::SourceSilent, H::Free, S::Replaying,
       W::aShowLost | W::aReplay},
      {"a recording waits for its data", S::Lost, E::SourceSame, H::Recording, S::Lost,
       W::aShowLost},
      {"a time-shift waits for its data", S::Lost, E::SourceSilent, H::TimeShift, S::Lost,
       W::aShowLost},
      {"the data comes again", S::Lost, E::DataCame, H::Recording, S::Flowing, W::aShowPlaying},
      {"a still picture plays anew", S::Still, E::SourceSame, H::Free, S::Replaying,
       W::aShowLost | W::aReplayPicture},
      {"a recording's still picture plays anew", S::Still, E::SourceSame, H::Recording,
       S::Replaying, W::aShowLost | W::aReplayPicture},
      {"a replay's data", S::Replaying, E::DataCame, H::Free, S::Flowing, W::aShowPlaying},
      {"a replay brings nothing by the turn", S::Replaying, E::Turn, H::Free, S::Lost,
       W::aShowLost | W::aAskSource},
      {"the server's stop", S::Flowing, E::ServerStopped, H::Free, S::ServerStopped,
       loss | W::aStopPlayers},
      {"the server's shutdown", S::Flowing, E::ServerShutDown, H::Free, S::ServerGone,
       loss | W::aStopPlayers},
      {"the server's start", S::ServerStopped, E::ServerStarted, H::Free, S::Replaying,
       W::aShowLost | W::aReplay},
      {"a stopped server's stream runs again", S::ServerStopped, E::SourceSame, H::Free,
       S::Replaying, W::aShowLost | W::aReplay},
      {"a stopped server no longer answers", S::ServerStopped, E::ServerSilent, H::Free,
       S::ServerGone, W::aShowLost},
      {"a server back plays nothing until asked", S::ServerGone, E::SourceStopped, H::Free,
       S::ServerGone, W::aAskServer},
      {"a missed stop: the server is asked", S::Lost, E::SourceStopped, H::Free, S::Lost,
       W::aAskServer},
      {"a server that went away", S::Lost, E::ServerSilent, H::Free, S::ServerGone,
       W::aShowLost},
      {"a stale answer after the user's stop", S::Idle, E::SourceSame, H::Free, S::Idle,
       W::aNone},
      {"a datagram while nothing plays", S::Idle, E::ServerStarted, H::Free, S::Idle, W::aNone},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const W::TStep step = W::Next(c.State, c.Event, c.Hold);
    EXPECT_EQ(W::StateName(step.Next), W::StateName(c.Next));
    EXPECT_EQ(step.Actions, c.Actions);
  }
}

// Rules over the whole product of states, events and holds.
TEST(StreamWatchTable, EveryStateEventAndHold) {
  const uint16_t plays = W::aReplay | W::aReplayPicture | W::aZapBack;
  for (const S state : AllStates())
    for (const E event : AllEvents())
      for (const H hold : AllHolds()) {
        SCOPED_TRACE(Trace(state, event, hold));
        const W::TStep step = W::Next(state, event, hold);
        if (event == E::Stop) {
          EXPECT_EQ(step.Next, S::Idle);
          EXPECT_EQ(step.Actions, W::aNone);
        }
        if (event == E::Start) {
          EXPECT_EQ(step.Next, S::Starting);
          EXPECT_EQ(step.Actions, W::aNone);
        }
        // What reads the stream is never cut: a time-shift's stream is
        // neither played anew nor zapped; a recording's keeps its input.
        if (hold == H::Paused || hold == H::TimeShift) {
          EXPECT_EQ(step.Actions & plays, 0);
        }
        if (hold == H::Recording) {
          EXPECT_EQ(step.Actions & (W::aReplay | W::aZapBack), 0);
        }
        // Only a stream that is not flowing is worked on.
        if (!W::IsLost(state) && state != S::Starting && state != S::Flowing) {
          EXPECT_EQ(step.Actions & ~W::aShowLost, 0);
        }
        // A replay's players are asked for nothing before their data tells.
        if (state == S::Replaying && event != E::Turn) {
          EXPECT_EQ(step.Actions & (W::aAskSource | plays), 0);
        }
        // The program's own zap only for a box that shows another channel.
        if (step.Actions & W::aZapBack) {
          EXPECT_EQ(event, E::SourceElsewhere);
        }
        // Every state the clock turns in asks on its turn.
        if (W::IsLost(state) && event == E::Turn) {
          EXPECT_NE(step.Actions & W::aAskSource, 0);
        }
      }
}

// A small world around the watch that answers its actions as a source
// that works again would: the box shows the program's channel, a server
// answers and plays once asked, a stream played anew brings data and
// pictures. Datagrams never come.
class TWorld {
 public:
  explicit TWorld(bool Client) : FClient(Client) {}

  void Feed(W& Watch, E Event, H Hold) {
    std::vector<E> queue{Event};
    for (size_t i = 0; i < queue.size() && i < 50; ++i) {
      const uint16_t a = Watch.Feed(queue[i], Hold);
      if (a & W::aStopPlayers) FServerPlays = false;
      if (a & W::aAskSource)
        queue.push_back(!FClient || FServerPlays ? E::SourceSame : E::SourceStopped);
      if (a & W::aZapBack) queue.insert(queue.end(), {E::Stop, E::Start, E::DataCame});
      if (a & W::aZapBoxBack) queue.push_back(E::DataCame);
      if (a & W::aAskServer) {
        FServerPlays = true;
        queue.push_back(E::SourceSame);
      }
      if (a & (W::aReplay | W::aReplayPicture))
        queue.insert(queue.end(), {E::DataCame, E::PicturesCame});
    }
  }

 private:
  bool FClient;
  bool FServerPlays = false;
};

TEST(StreamWatchTable, EveryStateHasAWayOutByEventsThatSurelyCome) {
  // How each state is reached, from idle.
  const std::vector<std::pair<S, std::vector<E>>> kPaths = {
      {S::Idle, {}},
      {S::Starting, {E::Start}},
      {S::Flowing, {E::Start, E::DataCame}},
      {S::Lost, {E::Start, E::DataCame, E::DataStopped}},
      {S::Still, {E::Start, E::DataCame, E::PicturesStopped}},
      {S::Replaying, {E::Start, E::DataCame, E::DataStopped, E::SourceSame}},
      {S::ServerStopped, {E::Start, E::DataCame, E::ServerStopped}},
      {S::ServerGone, {E::Start, E::DataCame, E::ServerShutDown}},
  };
  for (const bool client : {false, true})
    for (const auto& [target, path] : kPaths)
      for (const H hold : AllHolds()) {
        SCOPED_TRACE(std::string(client ? "client, " : "box, ") +
                     std::string(W::StateName(target)) + ", " + std::string(W::HoldName(hold)));
        W watch;
        // The path is walked without the world: its actions are not
        // answered, so the state is the one wanted.
        for (const E e : path) watch.Feed(e, H::Free);
        // Still needs pictures to stand; a held stream is held from here.
        ASSERT_EQ(W::StateName(watch.State()), W::StateName(target));
        TWorld world(client);
        H now = hold;
        // The statistics thread tells of every new player's data.
        if (target == S::Starting) world.Feed(watch, E::DataCame, now);
        for (int turn = 0; turn < 10 && watch.Lost(); ++turn) {
          // A recording or a time-shift ends in time (its timer, the user).
          if (turn == 3) {
            now = H::Free;
            world.Feed(watch, E::RecordingEnded, now);
          }
          world.Feed(watch, E::Turn, now);
        }
        const S expected = target == S::Idle ? S::Idle : S::Flowing;
        EXPECT_EQ(W::StateName(watch.State()), W::StateName(expected));
      }
}

// Feed keeps what the table leaves to it.
TEST(StreamWatchTable, FeedLogsALossOnceAndPlaysTheWholeStreamWhenThePictureStandsAgain) {
  W watch;
  watch.Feed(E::Start, H::Free);
  watch.Feed(E::DataCame, H::Free);
  EXPECT_NE(watch.Feed(E::DataStopped, H::Free) & W::aLogLoss, 0);
  EXPECT_EQ(watch.Why(), W::TWhy::NoData);
  // Replays that bring nothing do not log it again.
  EXPECT_NE(watch.Feed(E::SourceSame, H::Free) & W::aReplay, 0);
  watch.Feed(E::DataStopped, H::Free);
  EXPECT_EQ(watch.Feed(E::Turn, H::Free) & W::aLogLoss, 0);
  watch.Feed(E::SourceSame, H::Free);
  watch.Feed(E::DataCame, H::Free);
  EXPECT_EQ(watch.State(), S::Flowing);
  EXPECT_EQ(watch.Why(), W::TWhy::None);

  // The picture stands: vlc_play plays anew first; standing again, the
  // whole stream does; pictures that came end the count.
  EXPECT_NE(watch.Feed(E::PicturesStopped, H::Free) & W::aLogLoss, 0);
  EXPECT_EQ(watch.Feed(E::SourceSame, H::Free) & (W::aReplay | W::aReplayPicture),
            W::aReplayPicture);
  watch.Feed(E::DataCame, H::Free);
  watch.Feed(E::PicturesStopped, H::Free);
  EXPECT_EQ(watch.Feed(E::SourceSame, H::Free) & (W::aReplay | W::aReplayPicture), W::aReplay);
  watch.Feed(E::DataCame, H::Free);
  watch.Feed(E::PicturesCame, H::Free);
  watch.Feed(E::PicturesStopped, H::Free);
  EXPECT_EQ(watch.Feed(E::SourceSame, H::Free) & (W::aReplay | W::aReplayPicture),
            W::aReplayPicture);
  // A recording's picture only ever plays anew alone.
  watch.Feed(E::DataCame, H::Recording);
  watch.Feed(E::PicturesStopped, H::Recording);
  EXPECT_EQ(watch.Feed(E::SourceSame, H::Recording) & (W::aReplay | W::aReplayPicture),
            W::aReplayPicture);

  // A stopped server that plays nothing turn after turn is asked at last.
  W client;
  client.Feed(E::Start, H::Free);
  client.Feed(E::DataCame, H::Free);
  client.Feed(E::ServerStopped, H::Free);
  for (int i = 1; i < W::kServerStoppedTurns; ++i)
    EXPECT_EQ(client.Feed(E::SourceStopped, H::Free) & W::aAskServer, 0) << i;
  EXPECT_NE(client.Feed(E::SourceStopped, H::Free) & W::aAskServer, 0);

  // A start or stop moves the epoch; so does a user's command.
  const uint64_t epoch = client.Epoch();
  client.YieldToUser();
  EXPECT_NE(client.Epoch(), epoch);
}

TEST(StreamWatchTable, NamesAreUniqueInTheirVocabulary) {
  const auto unique = [](const std::vector<std::string>& Names) {
    for (size_t i = 0; i < Names.size(); ++i)
      for (size_t j = i + 1; j < Names.size(); ++j)
        if (Names[i] == Names[j] || Names[i].empty()) ADD_FAILURE() << Names[i];
  };
  std::vector<std::string> states, events, holds;
  for (const S s : AllStates()) states.emplace_back(W::StateName(s));
  for (const E e : AllEvents()) events.emplace_back(W::EventName(e));
  for (const H h : AllHolds()) holds.emplace_back(W::HoldName(h));
  unique(states);
  unique(events);
  unique(holds);
}

}  // namespace
