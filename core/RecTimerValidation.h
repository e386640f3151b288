#pragma once
// The record timers' check and repetition: ValidateTimers flags timers that
// contradict themselves or the timer before them and moves repeating timers
// whose time has passed on to their next date. Qt-free; the options dialog
// and the record-timer scheduler call it on the GUI thread.

#include "DateTime.h"
#include "SettingsItems.h"

// The repeat words of TRecTimer::repeat, by value.
enum TTimerRepeat : int32_t {
  trOnce = 0,
  trDaily = 1,
  trWeekly = 2,
  trTwoWeekly = 3,
  trFourWeekly = 4,
  trMonthly = 5,
  trWeekdays = 6,
};

// The weekday bits of repeat_weekdays (its decimal text), Monday to Sunday.
constexpr int32_t kWeekdayBits[7] = {256, 512, 1024, 2048, 4096, 8192, 16384};

// Checks every timer in list order against BoxNow (the current box's clock).
// Recording: a recording runs (otherwise every timer's Active is cleared).
// For each timer, the first that applies:
// - it and the timer before it in the list both record (event_typ 0) and
//   their spans overlap: Error, "start time is before last timer stop time".
//   The list is kept sorted by start, but a timer moved on here leaves it
//   out of order until the caller sorts it again, so the spans themselves
//   are compared (for a sorted list: the previous stop is later than this
//   start);
// - stop before start: Error, "stop time is before start time"; stop equal
//   to start: Error, "stop time is the same as start time";
// - otherwise Error is cleared, and a repeating timer whose start and stop
//   both lie at or before BoxNow moves on, period by period, until its stop
//   lies after BoxNow: every missed period is passed in this one call, and
//   its Done is cleared so that the scheduler starts it again at that date.
//   A timer that records right now (Active while Recording) does not move:
//   it still records in its offset minutes after its stop, and the
//   scheduler validates again once it has ended.
// How the kinds move:
// - daily, weekly, two-weekly, four-weekly: 1, 7, 14, 28 days added to
//   start and stop;
// - monthly: the start goes to the same day and time of the next month;
//   when that month is shorter (the 29th to the 31st), to its last day. The
//   stop keeps its distance from the start. Within one call the months are
//   counted from the timer's date as it was, so 31 January passed over
//   February and March lands on 30 April; once stored, the moved date is
//   all there is (the first day is not kept), so 31 January moved once to
//   28 February goes on to 28 March at the next move;
// - weekdays: day by day, at most 7 days per move, to the next day whose bit
//   is set in repeat_weekdays. A mask that is empty, not a decimal number or
//   without any weekday bit does not move the timer (it then behaves like a
//   once timer); the other timers are validated all the same.
// Counted repetition (repeat_count): 0 repeats without end, as stored files
// have always meant. A positive count is the number of moves left: each move
// lowers it by one, and the move that uses up the last one sets it to -1 (a
// negative count never moves), so the timer records at that last date and
// then stays where it is, also after the settings are written and read
// again. Missed periods use up the count as well.
void ValidateTimers(TRecTimers& Timers, TDateTime BoxNow, bool Recording);

// The start and stop of Timer moved on by one period of its repetition, as
// ValidateTimers moves them; repeat_count, Done and the flags stay as they
// are. False, and nothing changes, when the timer cannot move (once, an
// unknown repeat, a weekdays timer without a valid day in its mask, or a
// monthly date past the year 9999).
bool AdvanceTimerOnce(TRecTimer& Timer);

// The user stopped the recording of Timer by hand at BoxNow; the recording
// had started at RecordStart. That occurrence is over, also for the next
// run of the program, which knows only what the settings file holds (the
// run state is not stored): a repeating timer that has a next date moves on
// to it as ValidateTimers would (its count lowered, Done cleared); any other
// timer ends at BoxNow, and one stopped before its start begins where the
// recording began. Nothing changes once BoxNow lies after the timer's stop:
// it is not started again then anyway. True when the timer changed.
bool EndOccurrenceByHand(TRecTimer& Timer, TDateTime BoxNow, TDateTime RecordStart);
