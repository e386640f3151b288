#include "RecTimerValidation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "Numbers.h"
#include "TextHelpers.h"

namespace {

// A timer further behind the clock than this has no sensible date (the
// calendar of TDateTime spans about 3.65 million days): it is left alone
// rather than walked through millennia.
constexpr double kMaxBehindDays = 4e6;

// Days of the kinds that move by a fixed span; 0 for the others.
int PeriodDays(int32_t Repeat) {
  switch (Repeat) {
    case trDaily: return 1;
    case trWeekly: return 7;
    case trTwoWeekly: return 14;
    case trFourWeekly: return 28;
    default: return 0;
  }
}

// The weekday bits of a repeat_weekdays text; 0 when it is not a decimal
// number or names no weekday.
uint32_t WeekdayMask(const std::string& Text) {
  int64_t value = 0;
  if (!ParseWhole(Text, value, 0, 999999999, kTypedCount)) return 0;
  uint32_t mask = 0;
  for (int32_t bit : kWeekdayBits) mask |= static_cast<uint32_t>(value) & static_cast<uint32_t>(bit);
  return mask;
}

// The weekday of DateTime's day, Monday 0 to Sunday 6 (day 0, 30 December
// 1899, was a Saturday).
int WeekdayOf(TDateTime DateTime) {
  const int64_t day = static_cast<int64_t>(std::trunc(DateTime));
  return static_cast<int>(((day + 5) % 7 + 7) % 7);
}

bool IsLeapYear(int Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

int DaysInMonth(int Year, int Month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return Month == 2 && IsLeapYear(Year) ? 29 : kDays[Month - 1];
}

// DateTime moved on by Months calendar months, at the same time of day, on
// the same day or the last day of a shorter month. False past the year 9999.
bool MonthsLater(TDateTime DateTime, int64_t Months, TDateTime& Result) {
  int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
  if (!DecodeDateTime(DateTime, y, m, d, h, n, s, ms)) return false;
  const int64_t total = static_cast<int64_t>(m - 1) + Months;
  const int64_t year = y + total / 12;
  if (year > 9999) return false;
  const int newYear = static_cast<int>(year);
  const int newMonth = static_cast<int>(total % 12) + 1;
  return TryEncodeDateTime(newYear, newMonth, std::min(d, DaysInMonth(newYear, newMonth)), h, n, s,
                           ms, Result);
}

void Shift(TRecTimer& Timer, double Days) {
  Timer.start_datetime += Days;
  Timer.stopp_datetime += Days;
}

// At most Wanted moves, or fewer when a counted repetition has fewer left.
int64_t Allowed(int64_t Wanted, const TRecTimer& Timer) {
  return Timer.repeat_count > 0 ? std::min<int64_t>(Wanted, Timer.repeat_count) : Wanted;
}

// Fixed spans: all periods in one step, the least number that brings the
// stop after Now.
int64_t MoveFixed(TRecTimer& Timer, TDateTime Now, int Period) {
  const double stop = Timer.stopp_datetime;
  int64_t k = static_cast<int64_t>(std::floor((Now - stop) / Period)) + 1;
  // Rounding of the division may be one off either way.
  while (stop + static_cast<double>(k * Period) <= Now) ++k;
  while (k > 1 && stop + static_cast<double>((k - 1) * Period) > Now) --k;
  k = Allowed(k, Timer);
  Shift(Timer, static_cast<double>(k * Period));
  return k;
}

// Monthly: the months are counted from the timer's present date, so a day
// that a short month cut is back in the longer months of the same call.
int64_t MoveMonthly(TRecTimer& Timer, TDateTime Now) {
  const TDateTime start = Timer.start_datetime;
  const double duration = Timer.stopp_datetime - start;
  int y = 0, m = 0, ny = 0, nm = 0, day = 0, h = 0, n = 0, s = 0, ms = 0;
  if (!DecodeDateTime(start, y, m, day, h, n, s, ms) ||
      !DecodeDateTime(Now, ny, nm, day, h, n, s, ms))
    return 0;
  auto endsAfterNow = [&](int64_t k, bool& Valid) {
    TDateTime moved = 0;
    Valid = MonthsLater(start, k, moved);
    return Valid && moved + duration > Now;
  };
  // A guess at or below the answer (a long duration ends later months
  // sooner), then a few steps either way.
  const int64_t months = (static_cast<int64_t>(ny) - y) * 12 + (nm - m);
  int64_t k = std::max<int64_t>(1, months - 2 - static_cast<int64_t>(duration / 28));
  bool valid = true;
  for (int guard = 0; k > 1 && guard < 1000; ++guard) {
    if (!endsAfterNow(k - 1, valid)) break;
    --k;
  }
  for (int guard = 0; !endsAfterNow(k, valid) && guard < 1000; ++guard) {
    if (!valid) return 0;
    ++k;
  }
  k = Allowed(k, Timer);
  TDateTime moved = 0;
  if (!MonthsLater(start, k, moved)) return 0;
  Timer.start_datetime = moved;
  Timer.stopp_datetime = moved + duration;
  return k;
}

// Weekdays: day by day to the chosen days; a long way behind, whole weeks
// are skipped at once (each passes every chosen day exactly once).
int64_t MoveWeekdays(TRecTimer& Timer, TDateTime Now) {
  const int perWeek = std::max(1, std::popcount(WeekdayMask(Timer.repeat_weekdays)));
  int64_t moves = 0;
  bool jumped = false;
  while (!(Timer.repeat_count > 0 && moves >= Timer.repeat_count)) {
    if (!AdvanceTimerOnce(Timer)) break;
    ++moves;
    if (Timer.stopp_datetime > Now) break;
    if (jumped) continue;
    // The start now lies on a chosen day: skip the whole weeks that still
    // end at or before Now.
    jumped = true;
    int64_t weeks = static_cast<int64_t>(std::floor((Now - Timer.stopp_datetime) / 7));
    while (weeks > 0 && Timer.stopp_datetime + static_cast<double>(weeks * 7) > Now) --weeks;
    if (Timer.repeat_count > 0) weeks = std::min(weeks, (Timer.repeat_count - moves) / perWeek);
    Shift(Timer, static_cast<double>(weeks * 7));
    moves += weeks * perWeek;
  }
  return moves;
}

// Moves a repeating timer whose stop is at or before Now on until its stop
// lies after Now (or its count runs out).
void MovePast(TRecTimer& Timer, TDateTime Now) {
  if (!(Now - Timer.stopp_datetime < kMaxBehindDays)) return;
  int64_t moves = 0;
  if (const int period = PeriodDays(Timer.repeat))
    moves = MoveFixed(Timer, Now, period);
  else if (Timer.repeat == trMonthly)
    moves = MoveMonthly(Timer, Now);
  else if (Timer.repeat == trWeekdays)
    moves = MoveWeekdays(Timer, Now);
  if (moves == 0) return;
  if (Timer.repeat_count > 0) {
    const int64_t left = Timer.repeat_count - moves;
    Timer.repeat_count = left > 0 ? static_cast<int32_t>(left) : -1;
  }
  Timer.Done = false;
}

bool Overlap(const TRecTimer& A, const TRecTimer& B) {
  return A.start_datetime < B.stopp_datetime && B.start_datetime < A.stopp_datetime;
}

void SetError(TRecTimer& Timer, const char* Text) {
  Timer.Error = true;
  Timer.ErrorText = Text;
}

}  // namespace

bool AdvanceTimerOnce(TRecTimer& Timer) {
  if (const int period = PeriodDays(Timer.repeat)) {
    Shift(Timer, period);
    return true;
  }
  if (Timer.repeat == trMonthly) {
    TDateTime moved = 0;
    if (!MonthsLater(Timer.start_datetime, 1, moved)) return false;
    Timer.stopp_datetime = moved + (Timer.stopp_datetime - Timer.start_datetime);
    Timer.start_datetime = moved;
    return true;
  }
  if (Timer.repeat == trWeekdays) {
    const uint32_t mask = WeekdayMask(Timer.repeat_weekdays);
    for (int days = 1; mask != 0 && days <= 7; ++days) {
      if (mask & static_cast<uint32_t>(kWeekdayBits[WeekdayOf(Timer.start_datetime + days)])) {
        Shift(Timer, days);
        return true;
      }
    }
  }
  return false;
}

void ValidateTimers(TRecTimers& Timers, TDateTime BoxNow, bool Recording) {
  const TRecTimer* previous = nullptr;
  for (const auto& item : Timers) {
    TRecTimer* timer = item.Object.get();
    if (!timer) continue;
    const TRecTimer* before = previous;
    previous = timer;

    if (!Recording) timer->Active = false;
    if (before && before->event_typ == 0 && timer->event_typ == 0 && Overlap(*before, *timer)) {
      SetError(*timer, "start time is before last timer stop time");
      continue;
    }
    timer->Error = false;
    timer->ErrorText.clear();
    if (timer->stopp_datetime < timer->start_datetime) {
      SetError(*timer, "stop time is before start time");
      continue;
    }
    if (timer->stopp_datetime == timer->start_datetime) {
      SetError(*timer, "stop time is the same as start time");
      continue;
    }
    if (timer->repeat <= trOnce || timer->repeat_count < 0) continue;
    if (Recording && timer->Active) continue;
    if (BoxNow >= timer->start_datetime && BoxNow >= timer->stopp_datetime) MovePast(*timer, BoxNow);
  }
}

bool EndOccurrenceByHand(TRecTimer& Timer, TDateTime BoxNow, TDateTime RecordStart) {
  if (BoxNow > Timer.stopp_datetime) return false;
  if (Timer.repeat > trOnce && Timer.repeat_count >= 0 && AdvanceTimerOnce(Timer)) {
    // As a move of ValidateTimers: the one that uses up the count sets -1.
    if (Timer.repeat_count > 0)
      Timer.repeat_count = Timer.repeat_count > 1 ? Timer.repeat_count - 1 : -1;
    Timer.Done = false;
    return true;
  }
  if (Timer.start_datetime > BoxNow) Timer.start_datetime = std::min(RecordStart, BoxNow);
  Timer.stopp_datetime = BoxNow;
  return true;
}
