/*
 * Checks how a programme from the EPG is tied to a recording timer. FindProgramTimer returns the
 * list index of the timer that covers a programme, and FlagProgramTimer sets the programme's
 * HasTimer from that same search. SameTimerTime compares two times to six decimals of a day, and
 * ProgramEnded tells whether a programme's stop has passed. MakeProgramTimer builds a timer from a
 * channel and a programme. The helpers build timer lists and programmes from plain channel ids and
 * times, so each case states only what matters for the match.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Channel.h"
#include "ChannelProgram.h"
#include "ProgramTimer.h"
#include "SettingsItems.h"

namespace {

// TDateTime counts days, so one second is 1/86400 of a day; 45 minutes are 2700 of these, or
// 0.03125 of a day.
constexpr TDateTime kSecond = 1.0 / 86400;

struct TTimerSpec {
  const char* ChannelID;
  TDateTime Start, Stop;
};

// Each timer goes into the list under its channel id, in the order of Specs, so list indices
// follow the spec order.
TRecTimers TimersOf(const std::vector<TTimerSpec>& Specs) {
  TRecTimers timers;
  for (const TTimerSpec& spec : Specs) {
    auto timer = std::make_shared<TRecTimer>();
    timer->channel_id = spec.ChannelID;
    timer->start_datetime = spec.Start;
    timer->stopp_datetime = spec.Stop;
    timers.Add(spec.ChannelID, timer);
  }
  return timers;
}

TChannelProgram ProgramOf(const char* ChannelID, TDateTime Start, TDateTime Stop) {
  TChannelProgram program;
  program.ChannelID = ChannelID;
  program.Start = Start;
  program.Stop = Stop;
  return program;
}

}  // namespace

// Which timer covers a programme: its channel's, at its start or stop, to
// six decimal places of a day; the first one in list order.
TEST(ProgramTimer, MatchNeedsTheChannelAndTheStartOrTheStop) {
  const TDateTime start = EncodeDateTime(2026, 12, 15, 20, 15);
  const TDateTime stop = start + 45 * 60 * kSecond;
  struct TCase {
    const char* Name;
    std::vector<TTimerSpec> Timers;
    int Expected;
  };
  // Expected is the list-order index of the covering timer, or -1 when no timer covers the
  // programme.
  const TCase cases[] = {
      {"same start and stop", {{"a", start, stop}}, 0},
      {"same start only", {{"a", start, stop + 600 * kSecond}}, 0},
      {"same stop only", {{"a", start - 600 * kSecond, stop}}, 0},
      {"neither", {{"a", start + kSecond, stop + kSecond}}, -1},
      {"another channel at the same times", {{"b", start, stop}}, -1},
      {"another channel first, then its own", {{"b", start, stop}, {"a", start, stop}}, 1},
      {"the first of two of its own", {{"a", start, stop}, {"a", start, stop}}, 0},
      {"a difference below the sixth decimal", {{"a", start + 1e-8, stop + 1e-8}}, 0},
      {"no timers", {}, -1},
  };
  const TChannelProgram program = ProgramOf("a", start, stop);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRecTimers timers = TimersOf(c.Timers);
    EXPECT_EQ(FindProgramTimer(timers, program), c.Expected);
    TChannelProgram flagged = program;
    flagged.HasTimer = c.Expected < 0;  // the flag is set, not just raised
    FlagProgramTimer(timers, flagged);
    EXPECT_EQ(flagged.HasTimer, c.Expected >= 0);
  }
}

TEST(ProgramTimer, SameTimerTimeRoundsToSixDecimals) {
  // Both values round to 46000.123456, so they match, while 46000.123456 and 46000.123457 differ
  // in the sixth decimal and do not.
  EXPECT_TRUE(SameTimerTime(46000.1234564, 46000.1234561));
  EXPECT_FALSE(SameTimerTime(46000.123456, 46000.123457));
  EXPECT_TRUE(SameTimerTime(0, 0));
}

TEST(ProgramTimer, EndedOnlyAfterTheStop) {
  const TDateTime stop = EncodeDateTime(2026, 12, 15, 21);
  const TChannelProgram program = ProgramOf("a", stop - 3600 * kSecond, stop);
  EXPECT_FALSE(ProgramEnded(program, stop - 3600 * kSecond)) << "future";
  EXPECT_FALSE(ProgramEnded(program, stop - kSecond)) << "running";
  // The stop itself does not count as ended; only a time after it does.
  EXPECT_FALSE(ProgramEnded(program, stop)) << "at its stop";
  EXPECT_TRUE(ProgramEnded(program, stop + kSecond));
}

TEST(ProgramTimer, TheTimerOfAProgrammeTakesItsChannelAndTimes) {
  TChannel channel;
  channel.ChannelID = "c1";
  channel.Name = "Lumi Eins";
  channel.BouquetIndex = 2;
  // 46000.5 to 46000.55 is a span of 0.05 day, which is 72 minutes.
  TChannelProgram program = ProgramOf("c1", 46000.5, 46000.55);
  program.Title = "Nachrichten";
  program.EventID = "e42";
  auto preset = std::make_shared<TRecPreset>();
  const std::shared_ptr<TRecTimer> timer = MakeProgramTimer(channel, program, 3, preset);
  ASSERT_TRUE(timer);
  EXPECT_EQ(timer->name, "Nachrichten");
  EXPECT_EQ(timer->kelbo, 3);
  EXPECT_EQ(timer->event_typ, 0);
  EXPECT_EQ(timer->event_id, "e42");
  EXPECT_EQ(timer->bouquet_index, 2);
  EXPECT_EQ(timer->channel_id, "c1");
  EXPECT_EQ(timer->channel_name, "Lumi Eins");
  EXPECT_EQ(timer->start_datetime, 46000.5);
  EXPECT_EQ(timer->stopp_datetime, 46000.55);
  EXPECT_EQ(timer->audio_option, 0);
  EXPECT_EQ(timer->recpreset, preset);
  // The offset comes out as 5 and repeat as 0 although no argument gives either.
  EXPECT_EQ(timer->offset, 5);
  EXPECT_EQ(timer->repeat, 0);
  // The timer made covers the programme it was made from.
  TRecTimers timers;
  // Keyed here by the timer's name instead of a channel id, the timer is still found at index 0.
  timers.Add(timer->name, timer);
  EXPECT_EQ(FindProgramTimer(timers, program), 0);
}
