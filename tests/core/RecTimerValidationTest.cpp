/*
 * Tests how ValidateTimers brings a list of recording timers up to date at a given Now. Repeating
 * timers move on to their next run whose stop lies after Now, counted repetitions are used up
 * along the way, clashes with the timer before are flagged, and stale Active, Done and Error flags
 * are reset. AdvanceTimerOnce, the single-period step, is the reference the multi-period jumps are
 * checked against; it also refuses timers that cannot move. EndOccurrenceByHand covers a recording
 * the user stopped. Times are compared as text to the minute, so tiny day-fraction differences do
 * not fail a case.
 */
#include "RecTimerValidation.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Hour and minute default to 0, so At(2031, 3, 9) is midnight at the start of that day.
TDateTime At(int Year, int Month, int Day, int Hour = 0, int Minute = 0) {
  return EncodeDateTime(Year, Month, Day, Hour, Minute);
}

// Comparing this text rather than the raw doubles ignores differences below a minute.
std::string Text(TDateTime DateTime) { return FormatDateTime("dd.mm.yyyy hh:nn", DateTime); }

// Only the times, the repeat kind and the event type are set; the contradiction cases use event
// type 1 for a switch timer.
std::shared_ptr<TRecTimer> MakeTimer(TDateTime Start, TDateTime Stop, int32_t Repeat = trOnce,
                                     int32_t EventTyp = 0) {
  auto timer = std::make_shared<TRecTimer>();
  timer->start_datetime = Start;
  timer->stopp_datetime = Stop;
  timer->repeat = Repeat;
  timer->event_typ = EventTyp;
  return timer;
}

// Every timer goes under the same key "timer", so the order of Timers alone gives the list order.
TRecTimers ListOf(const std::vector<std::shared_ptr<TRecTimer>>& Timers) {
  TRecTimers list;
  for (const auto& t : Timers) list.Add("timer", t);
  return list;
}

}  // namespace

// One repeating (or not) timer, validated once at Now: where it ends up.
TEST(RecTimerValidationTest, MovesOnToTheNextDateAfterNow) {
  struct Case {
    const char* name;
    int32_t repeat;
    const char* weekdays;
    int32_t count;
    TDateTime start, stop, now;
    const char* wantStart;
    const char* wantStop;
    int32_t wantCount;
  };
  // A stop equal to Now counts as past, so the daily case with Now at 21:00 moves to 2 March. With
  // Now at 4 March 22:00, the runs of 2, 3 and 4 March have all stopped, so the next run is 5
  // March. At 4 March 20:30 the run of 4 March is still going and is kept.
  const Case kCases[] = {
      {"once never moves", trOnce, "", 0, At(2031, 3, 1, 20), At(2031, 3, 1, 21),
       At(2031, 3, 9), "01.03.2031 20:00", "01.03.2031 21:00", 0},
      {"unknown repeat does not move", 7, "", 0, At(2031, 3, 1, 20), At(2031, 3, 1, 21),
       At(2031, 3, 9), "01.03.2031 20:00", "01.03.2031 21:00", 0},
      {"daily before its stop stays", trDaily, "", 0, At(2031, 3, 1, 20), At(2031, 3, 1, 21),
       At(2031, 3, 1, 20, 30), "01.03.2031 20:00", "01.03.2031 21:00", 0},
      {"daily at its stop moves", trDaily, "", 0, At(2031, 3, 1, 20), At(2031, 3, 1, 21),
       At(2031, 3, 1, 21), "02.03.2031 20:00", "02.03.2031 21:00", 0},
      {"daily three days missed lands on the next day to come", trDaily, "", 0,
       At(2031, 3, 1, 20), At(2031, 3, 1, 21), At(2031, 3, 4, 22), "05.03.2031 20:00",
       "05.03.2031 21:00", 0},
      {"daily lands on today's run while it runs", trDaily, "", 0, At(2031, 3, 1, 20),
       At(2031, 3, 1, 21), At(2031, 3, 4, 20, 30), "04.03.2031 20:00", "04.03.2031 21:00", 0},
      {"daily over midnight", trDaily, "", 0, At(2031, 3, 1, 23), At(2031, 3, 2, 1),
       At(2031, 3, 2, 2), "02.03.2031 23:00", "03.03.2031 01:00", 0},
      {"daily years behind", trDaily, "", 0, At(2001, 3, 1, 20), At(2001, 3, 1, 21),
       At(2031, 3, 4, 22), "05.03.2031 20:00", "05.03.2031 21:00", 0},
      {"weekly", trWeekly, "", 0, At(2031, 3, 1, 20), At(2031, 3, 1, 21), At(2031, 3, 2),
       "08.03.2031 20:00", "08.03.2031 21:00", 0},
      {"weekly three weeks missed", trWeekly, "", 0, At(2031, 3, 1, 20), At(2031, 3, 1, 21),
       At(2031, 3, 20), "22.03.2031 20:00", "22.03.2031 21:00", 0},
      {"twoweekly", trTwoWeekly, "", 0, At(2031, 3, 1, 20), At(2031, 3, 1, 21), At(2031, 3, 2),
       "15.03.2031 20:00", "15.03.2031 21:00", 0},
      {"fourweekly", trFourWeekly, "", 0, At(2031, 3, 1, 20), At(2031, 3, 1, 21),
       At(2031, 3, 2), "29.03.2031 20:00", "29.03.2031 21:00", 0},
      {"monthly December to January", trMonthly, "", 0, At(2030, 12, 15, 20),
       At(2030, 12, 15, 21), At(2030, 12, 16), "15.01.2031 20:00", "15.01.2031 21:00", 0},
      {"monthly 31 January to end of February", trMonthly, "", 0, At(2031, 1, 31, 20),
       At(2031, 1, 31, 21), At(2031, 2, 1), "28.02.2031 20:00", "28.02.2031 21:00", 0},
      {"monthly 31 January to 29 February of a leap year", trMonthly, "", 0,
       At(2032, 1, 31, 20), At(2032, 1, 31, 21), At(2032, 2, 1), "29.02.2032 20:00",
       "29.02.2032 21:00", 0},
      {"monthly 28 February goes on to 28 March", trMonthly, "", 0, At(2031, 2, 28, 20),
       At(2031, 2, 28, 21), At(2031, 3, 1), "28.03.2031 20:00", "28.03.2031 21:00", 0},
      {"monthly missed months count from the first day", trMonthly, "", 0, At(2031, 1, 31, 20),
       At(2031, 1, 31, 21), At(2031, 4, 1), "30.04.2031 20:00", "30.04.2031 21:00", 0},
      {"monthly keeps the span over midnight", trMonthly, "", 0, At(2031, 1, 31, 23),
       At(2031, 2, 1, 1), At(2031, 2, 2), "28.02.2031 23:00", "01.03.2031 01:00", 0},
      {"monthly years behind", trMonthly, "", 0, At(2001, 5, 10, 20), At(2001, 5, 10, 21),
       At(2031, 3, 11), "10.04.2031 20:00", "10.04.2031 21:00", 0},
      {"weekdays Monday after a Friday", trWeekdays, "256", 0, At(2031, 3, 7, 20),
       At(2031, 3, 7, 21), At(2031, 3, 8), "10.03.2031 20:00", "10.03.2031 21:00", 0},
      {"weekdays Monday and Wednesday", trWeekdays, "1280", 0, At(2031, 3, 10, 20),
       At(2031, 3, 10, 21), At(2031, 3, 11), "12.03.2031 20:00", "12.03.2031 21:00", 0},
      {"weekdays mask with blanks and foreign bits", trWeekdays, " 4353 ", 0,
       At(2031, 3, 10, 20), At(2031, 3, 10, 21), At(2031, 3, 11), "14.03.2031 20:00",
       "14.03.2031 21:00", 0},
      {"weekdays years behind", trWeekdays, "4352", 0, At(2020, 1, 6, 20), At(2020, 1, 6, 21),
       At(2031, 3, 11, 12), "14.03.2031 20:00", "14.03.2031 21:00", 0},
      {"weekdays empty mask stays", trWeekdays, "", 0, At(2031, 3, 7, 20), At(2031, 3, 7, 21),
       At(2031, 3, 8), "07.03.2031 20:00", "07.03.2031 21:00", 0},
      {"weekdays mask no number stays", trWeekdays, "Mo", 0, At(2031, 3, 7, 20),
       At(2031, 3, 7, 21), At(2031, 3, 8), "07.03.2031 20:00", "07.03.2031 21:00", 0},
      {"weekdays mask without a weekday bit stays", trWeekdays, "65", 0, At(2031, 3, 7, 20),
       At(2031, 3, 7, 21), At(2031, 3, 8), "07.03.2031 20:00", "07.03.2031 21:00", 0},
      {"weekdays negative mask stays", trWeekdays, "-256", 0, At(2031, 3, 7, 20),
       At(2031, 3, 7, 21), At(2031, 3, 8), "07.03.2031 20:00", "07.03.2031 21:00", 0},
      // Counted repetition: the moves left, -1 once used up.
      {"count lowered by one per move", trDaily, "", 3, At(2031, 3, 1, 20), At(2031, 3, 1, 21),
       At(2031, 3, 1, 22), "02.03.2031 20:00", "02.03.2031 21:00", 2},
      {"count of one used up by its last move", trDaily, "", 1, At(2031, 3, 1, 20),
       At(2031, 3, 1, 21), At(2031, 3, 1, 22), "02.03.2031 20:00", "02.03.2031 21:00", -1},
      {"missed periods use up the count", trDaily, "", 2, At(2031, 3, 1, 20),
       At(2031, 3, 1, 21), At(2031, 3, 9), "03.03.2031 20:00", "03.03.2031 21:00", -1},
      {"count several missed periods", trWeekly, "", 10, At(2031, 3, 1, 20),
       At(2031, 3, 1, 21), At(2031, 3, 20), "22.03.2031 20:00", "22.03.2031 21:00", 7},
      {"used-up count never moves", trDaily, "", -1, At(2031, 3, 1, 20), At(2031, 3, 1, 21),
       At(2031, 3, 9), "01.03.2031 20:00", "01.03.2031 21:00", -1},
      {"count 0 repeats without end", trDaily, "", 0, At(2031, 3, 1, 20), At(2031, 3, 1, 21),
       At(2031, 3, 9), "09.03.2031 20:00", "09.03.2031 21:00", 0},
      {"monthly count", trMonthly, "", 2, At(2031, 1, 31, 20), At(2031, 1, 31, 21),
       At(2031, 6, 1), "31.03.2031 20:00", "31.03.2031 21:00", -1},
      {"weekdays count across skipped weeks", trWeekdays, "7936", 12, At(2031, 3, 3, 20),
       At(2031, 3, 3, 21), At(2031, 3, 31, 12), "19.03.2031 20:00", "19.03.2031 21:00", -1},
  };
  // Monthly keeps the day of the first start wherever the month has that day. From 31 January with
  // Now on 1 April, the timer passes 28 February and 31 March and lands on 30 April. A weekly
  // timer with 10 left and Now on 20 March moves to 8, 15 and 22 March and keeps 7. A daily timer
  // with 2 left stops after two moves, on 3 March, well before Now, with a count of -1.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto timer = MakeTimer(c.start, c.stop, c.repeat);
    timer->repeat_weekdays = c.weekdays;
    timer->repeat_count = c.count;
    // Done is set before the call, so the check below can see whether validation cleared it.
    timer->Done = true;
    TRecTimers list = ListOf({timer});
    // The last argument is false because no recording is running; ActiveTimerWhileRecording covers
    // that flag.
    ValidateTimers(list, c.now, false);
    EXPECT_EQ(Text(timer->start_datetime), c.wantStart);
    EXPECT_EQ(Text(timer->stopp_datetime), c.wantStop);
    EXPECT_EQ(timer->repeat_count, c.wantCount);
    // No case here is an error, not even masks that cannot be read or have no weekday; those
    // timers just stay where they are.
    EXPECT_FALSE(timer->Error) << timer->ErrorText;
    // Done is cleared exactly when the timer moved, so it runs again.
    EXPECT_EQ(timer->Done, timer->start_datetime == c.start);
  }
}

// The moves of one call agree with single periods taken one by one (the
// way the calls of the past moved a timer), for every kind that keeps its
// day: whole-period and whole-week jumps must skip no date.
TEST(RecTimerValidationTest, JumpsAgreeWithSinglePeriods) {
  struct Kind {
    int32_t repeat;
    const char* weekdays;
  };
  const Kind kKinds[] = {{trDaily, ""},        {trWeekly, ""},           {trTwoWeekly, ""},
                         {trFourWeekly, ""},   {trMonthly, ""},          {trWeekdays, "256"},
                         {trWeekdays, "7936"}, {trWeekdays, "16384"},    {trWeekdays, "24832"}};
  // The run goes over midnight, from 22:15 to 0:05 the next day, so every move must keep the stop
  // on the day after the start.
  const TDateTime start = At(2031, 1, 15, 22, 15), stop = At(2031, 1, 16, 0, 5);
  for (const auto& kind : kKinds) {
    // Days behind range from none to 400, around one and two weeks, a month and more than a year.
    for (int behind : {0, 1, 3, 6, 7, 8, 13, 29, 95, 400}) {
      for (int32_t count : {0, 1, 5, 40}) {
        SCOPED_TRACE(std::to_string(kind.repeat) + " " + kind.weekdays + " behind " +
                     std::to_string(behind) + " count " + std::to_string(count));
        // Now falls behind days plus 0.3 of a day (7.2 hours) after the stop, so it never lands
        // exactly on a stop.
        const TDateTime now = stop + behind + 0.3;
        auto timer = MakeTimer(start, stop, kind.repeat);
        timer->repeat_weekdays = kind.weekdays;
        timer->repeat_count = count;
        TRecTimers list = ListOf({timer});
        ValidateTimers(list, now, false);

        // The reference timer is moved one period at a time by AdvanceTimerOnce, under the same
        // rule as ValidateTimers: it moves while its stop is not after Now and the count allows
        // another move.
        TRecTimer expected = *MakeTimer(start, stop, kind.repeat);
        expected.repeat_weekdays = kind.weekdays;
        int moves = 0;
        while (expected.stopp_datetime <= now && (count == 0 || moves < count)) {
          ASSERT_TRUE(AdvanceTimerOnce(expected));
          ++moves;
        }
        EXPECT_EQ(Text(timer->start_datetime), Text(expected.start_datetime));
        EXPECT_EQ(Text(timer->stopp_datetime), Text(expected.stopp_datetime));
        // A count of 0 stays 0, meaning endless; a count larger than the moves is lowered by them;
        // otherwise it is used up to -1. For example, a count of 5 when 6 moves would be needed
        // stops after 5 moves with -1.
        EXPECT_EQ(timer->repeat_count, count == 0 ? 0 : (count > moves ? count - moves : -1));
      }
    }
  }
}

// AdvanceTimerOnce returns false and leaves both times untouched for a once timer, a negative
// repeat, a weekday mask without a weekday, and a monthly step past the calendar's last year.
TEST(RecTimerValidationTest, AdvanceOnceRefusesWhatCannotMove) {
  struct Case {
    const char* name;
    int32_t repeat;
    const char* weekdays;
    TDateTime start;
  };
  const Case kCases[] = {
      {"once", trOnce, "", At(2031, 3, 1, 20)},
      {"negative repeat", -1, "", At(2031, 3, 1, 20)},
      {"weekdays without a day", trWeekdays, "128", At(2031, 3, 1, 20)},
      {"monthly past the calendar", trMonthly, "", At(9999, 12, 10, 20)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The stop is one hour, 1/24 of a day, after the start.
    auto timer = MakeTimer(c.start, c.start + 1.0 / 24, c.repeat);
    timer->repeat_weekdays = c.weekdays;
    EXPECT_FALSE(AdvanceTimerOnce(*timer));
    EXPECT_EQ(timer->start_datetime, c.start);
    EXPECT_EQ(timer->stopp_datetime, c.start + 1.0 / 24);
  }
}

// Flags of a list of timers, in list order, at a time before all of them.
TEST(RecTimerValidationTest, FlagsContradictions) {
  struct Entry {
    TDateTime start, stop;
    int32_t eventTyp;
  };
  struct Case {
    const char* name;
    std::vector<Entry> timers;
    std::vector<std::string> wantErrors;  // empty text: no error
  };
  const TDateTime h20 = At(2031, 3, 1, 20), h21 = At(2031, 3, 1, 21);
  const TDateTime h2030 = At(2031, 3, 1, 20, 30), h2130 = At(2031, 3, 1, 21, 30);
  const std::string overlap = "start time is before last timer stop time";
  // Each timer is checked only against the one right before it in the list. An overlap between two
  // record timers flags the later one. A switch timer on either side does not, and neither does a
  // stop exactly at the next start. In the "only the timer right before counts" case the last
  // timer overlaps the first but follows a switch timer, so it passes.
  const Case kCases[] = {
      {"overlapping record timers", {{h20, h21, 0}, {h2030, h2130, 0}}, {"", overlap}},
      {"switch timer before a record timer", {{h20, h21, 1}, {h2030, h2130, 0}}, {"", ""}},
      {"record timer before a switch timer", {{h20, h21, 0}, {h2030, h2130, 1}}, {"", ""}},
      {"one ends as the next starts", {{h20, h21, 0}, {h21, h2130, 0}}, {"", ""}},
      {"only the timer right before counts",
       {{h20, h2130, 0}, {h2030, h2030 + 0.001, 1}, {h21, h2130, 0}},
       {"", "", ""}},
      {"stop before start", {{h21, h20, 0}}, {"stop time is before start time"}},
      {"stop equal to start", {{h20, h20, 0}}, {"stop time is the same as start time"}},
      {"a new timer at the start of another",
       {{h20, h21, 0}, {h20, h20, 0}},
       {"", "stop time is the same as start time"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::shared_ptr<TRecTimer>> timers;
    for (const auto& e : c.timers) {
      timers.push_back(MakeTimer(e.start, e.stop, trOnce, e.eventTyp));
      // A flag of an earlier validation goes when the timer is right now.
      timers.back()->Error = true;
      timers.back()->ErrorText = "old";
    }
    TRecTimers list = ListOf(timers);
    // Now on 1 February lies before every timer, so nothing moves and only the time and neighbour
    // checks decide the flags.
    ValidateTimers(list, At(2031, 2, 1), false);
    for (size_t i = 0; i < timers.size(); ++i) {
      SCOPED_TRACE(i);
      // An empty wanted text means both an empty ErrorText and Error false, so the "old" flag set
      // above must be gone.
      EXPECT_EQ(timers[i]->ErrorText, c.wantErrors[i]);
      EXPECT_EQ(timers[i]->Error, !c.wantErrors[i].empty());
    }
  }
}

// The daily timer starts at 21:00, before the first timer stops at 22:00, so it is flagged. A
// flagged timer keeps its date even though Now is four days past it.
TEST(RecTimerValidationTest, FlaggedRepeatingTimerDoesNotMove) {
  auto first = MakeTimer(At(2031, 3, 1, 20), At(2031, 3, 1, 22));
  auto second = MakeTimer(At(2031, 3, 1, 21), At(2031, 3, 1, 23), trDaily);
  TRecTimers list = ListOf({first, second});
  ValidateTimers(list, At(2031, 3, 5), false);
  EXPECT_TRUE(second->Error);
  EXPECT_EQ(Text(second->start_datetime), "01.03.2031 21:00");
}

// Two daily timers of one evening, days behind: the first moves on before
// the second is checked, and the second must not be taken for overlapping
// the first's new date.
TEST(RecTimerValidationTest, MovedTimerLeavesTheNextUnflagged) {
  auto early = MakeTimer(At(2031, 3, 1, 20), At(2031, 3, 1, 21), trDaily);
  auto late = MakeTimer(At(2031, 3, 1, 22), At(2031, 3, 1, 23), trDaily);
  auto once = MakeTimer(At(2031, 3, 5, 18), At(2031, 3, 5, 19));
  TRecTimers list = ListOf({early, late, once});
  // With Now at 4 March 23:30, both daily timers have stopped on 4 March and move to 5 March, the
  // once timer on 5 March stays as it is, and none of the three is flagged.
  ValidateTimers(list, At(2031, 3, 4, 23, 30), false);
  for (const auto& t : {early, late, once}) EXPECT_FALSE(t->Error) << t->ErrorText;
  EXPECT_EQ(Text(early->start_datetime), "05.03.2031 20:00");
  EXPECT_EQ(Text(late->start_datetime), "05.03.2031 22:00");
  EXPECT_EQ(Text(once->start_datetime), "05.03.2031 18:00");
}

// A weekday mask that is no number neither flags nor moves its timer, and the timers after it are
// still validated. The daily timer moves to 3 March because 2 March 21:00 is before Now, and the
// timer that ends before its start gets its error text.
TEST(RecTimerValidationTest, BadWeekdayMaskLeavesOthersValidated) {
  auto bad = MakeTimer(At(2031, 3, 1, 10), At(2031, 3, 1, 11), trWeekdays);
  bad->repeat_weekdays = "every day";
  auto daily = MakeTimer(At(2031, 3, 1, 20), At(2031, 3, 1, 21), trDaily);
  auto wrong = MakeTimer(At(2031, 3, 9, 20), At(2031, 3, 9, 19));
  TRecTimers list = ListOf({bad, daily, wrong});
  ValidateTimers(list, At(2031, 3, 3), false);
  EXPECT_FALSE(bad->Error);
  EXPECT_EQ(Text(bad->start_datetime), "01.03.2031 10:00");
  EXPECT_EQ(Text(daily->start_datetime), "03.03.2031 20:00");
  EXPECT_EQ(wrong->ErrorText, "stop time is before start time");
}

// Active belongs to the running recording: cleared when none runs, and the
// recording's own timer stays where it is while it still records after its
// stop (its offset minutes).
TEST(RecTimerValidationTest, ActiveTimerWhileRecording) {
  struct Case {
    const char* name;
    bool recording;
    bool wantActive;
    const char* wantStart;
  };
  const Case kCases[] = {
      {"recording keeps its timer", true, true, "01.03.2031 20:00"},
      {"no recording clears Active and moves", false, false, "02.03.2031 20:00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto timer = MakeTimer(At(2031, 3, 1, 20), At(2031, 3, 1, 21), trDaily);
    timer->Active = true;
    auto other = MakeTimer(At(2031, 3, 1, 22), At(2031, 3, 1, 23));
    other->Active = true;  // stale
    TRecTimers list = ListOf({timer, other});
    // Now is 21:03, three minutes after the stop. While a recording runs, both timers keep Active
    // and the daily timer is not moved. Without one, Active is cleared on both and the daily timer
    // moves to 2 March.
    ValidateTimers(list, At(2031, 3, 1, 21, 3), c.recording);
    EXPECT_EQ(timer->Active, c.wantActive);
    EXPECT_EQ(other->Active, c.wantActive);
    EXPECT_EQ(Text(timer->start_datetime), c.wantStart);
  }
}

TEST(RecTimerValidationTest, EmptyListAndNoNumberClock) {
  TRecTimers empty;
  // An empty list must pass through without effect.
  ValidateTimers(empty, At(2031, 3, 1), false);
  auto timer = MakeTimer(At(2031, 3, 1, 20), At(2031, 3, 1, 21), trDaily);
  TRecTimers list = ListOf({timer});
  // A Now that is not a number, or that is infinite, moves nothing.
  ValidateTimers(list, std::numeric_limits<double>::quiet_NaN(), false);
  EXPECT_EQ(Text(timer->start_datetime), "01.03.2031 20:00");
  ValidateTimers(list, std::numeric_limits<double>::infinity(), false);
  EXPECT_EQ(Text(timer->start_datetime), "01.03.2031 20:00");
}

// The user stopped a timer's recording at Now (it had started at Start
// minus 5 minutes): where the timer ends up.
TEST(RecTimerValidationTest, OccurrenceEndedByHand) {
  struct Case {
    const char* name;
    int32_t repeat;
    int32_t count;
    const char* weekdays;
    TDateTime now;
    bool changed;
    TDateTime start, stop;  // afterwards
    int32_t countAfter;
    bool done;  // afterwards, Done was set before
  };
  // 3 March 2031 is a Monday; the timer runs 20:00 to 21:00.
  const Case kCases[] = {
      {"once: ends now", trOnce, 0, "", At(2031, 3, 3, 20, 30), true, At(2031, 3, 3, 20),
       At(2031, 3, 3, 20, 30), 0, true},
      {"once, before its start: from the recording's start to now", trOnce, 0, "",
       At(2031, 3, 3, 19, 58), true, At(2031, 3, 3, 19, 55), At(2031, 3, 3, 19, 58), 0, true},
      {"once, after its stop: nothing", trOnce, 0, "", At(2031, 3, 3, 21, 2), false,
       At(2031, 3, 3, 20), At(2031, 3, 3, 21), 0, true},
      {"daily: the next day", trDaily, 0, "", At(2031, 3, 3, 20, 30), true, At(2031, 3, 4, 20),
       At(2031, 3, 4, 21), 0, false},
      {"weekly with three left", trWeekly, 3, "", At(2031, 3, 3, 20, 30), true,
       At(2031, 3, 10, 20), At(2031, 3, 10, 21), 2, false},
      {"daily, the last one: used up", trDaily, 1, "", At(2031, 3, 3, 20, 30), true,
       At(2031, 3, 4, 20), At(2031, 3, 4, 21), -1, false},
      {"daily, used up: ends now", trDaily, -1, "", At(2031, 3, 3, 20, 30), true,
       At(2031, 3, 3, 20), At(2031, 3, 3, 20, 30), -1, true},
      {"Mondays and Fridays", trWeekdays, 0, "4352", At(2031, 3, 3, 20, 30), true,
       At(2031, 3, 7, 20), At(2031, 3, 7, 21), 0, false},
      {"weekdays without a day: ends now", trWeekdays, 0, "128", At(2031, 3, 3, 20, 30), true,
       At(2031, 3, 3, 20), At(2031, 3, 3, 20, 30), 0, true},
      {"monthly", trMonthly, 0, "", At(2031, 3, 3, 20, 30), true, At(2031, 4, 3, 20),
       At(2031, 4, 3, 21), 0, false},
  };
  // The recording started at 19:55. A once timer gets its stop set to Now, and its start is set
  // back to 19:55 when Now came before its start; after its stop nothing changes and false is
  // returned. A repeating timer moves one period on, lowers its count and clears Done. A timer
  // that cannot move, because its count is used up or its mask has no day, is ended at Now like a
  // once timer and stays Done.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto timer = MakeTimer(At(2031, 3, 3, 20), At(2031, 3, 3, 21), c.repeat);
    timer->repeat_count = c.count;
    timer->repeat_weekdays = c.weekdays;
    timer->Done = true;
    // The third argument is the time the recording started, 19:55 here.
    EXPECT_EQ(EndOccurrenceByHand(*timer, c.now, At(2031, 3, 3, 19, 55)), c.changed);
    EXPECT_EQ(Text(timer->start_datetime), Text(c.start));
    EXPECT_EQ(Text(timer->stopp_datetime), Text(c.stop));
    EXPECT_EQ(timer->repeat_count, c.countAfter);
    EXPECT_EQ(timer->Done, c.done);
  }
}
