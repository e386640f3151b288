#include "DateTime.h"

#include "Numbers.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
// The first and last day that TryEncodeDateTime accepts, as day numbers.
constexpr int64_t kMinDay = -693593;  // 1 January 0001
constexpr int64_t kMaxDay = 2958465;  // 31 December 9999

// Seconds east of UTC in force at the instant T; 0 when the C library cannot
// break T down (far outside any calendar the tz database covers).
long ZoneOffsetAt(time_t T) {
  tm local{};
  if (!localtime_r(&T, &local)) return 0;
  return local.tm_gmtoff;
}

// The day number of a civil date (0 is 30 December 1899). The caller has
// checked the fields.
int64_t DayNumber(int Year, int Month, int Day) {
  using namespace std::chrono;
  const sys_days date = year_month_day{year{Year}, month{static_cast<unsigned>(Month)},
                                       day{static_cast<unsigned>(Day)}};
  return date.time_since_epoch().count() + static_cast<int64_t>(kUnixDateDelta);
}

void AppendDigits(std::string& Out, int Value, int Width) {
  char buf[12];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + Value % 10);
    Value /= 10;
  } while (Value > 0 && n < static_cast<int>(sizeof buf));
  while (n < Width) buf[n++] = '0';
  while (n > 0) Out.push_back(buf[--n]);
}

}  // namespace

TDateTime UnixToLocalDateTime(int64_t Seconds) {
  const int64_t local = Seconds + ZoneOffsetAt(static_cast<time_t>(Seconds));
  return static_cast<double>(local) / kSecsPerDay + kUnixDateDelta;
}

int64_t LocalDateTimeToUnix(TDateTime DateTime) {
  const double rounded = std::nearbyint((DateTime - kUnixDateDelta) * kSecsPerDay);
  // Also false for NaN; the bounds keep the cast below defined.
  if (!(rounded > -9.2e18 && rounded < 9.2e18)) return 0;
  const time_t local = static_cast<time_t>(rounded);
  // The wall-clock fields of the local time, then mktime finds the offset in
  // force at that wall-clock time.
  tm fields{};
  if (!gmtime_r(&local, &fields)) return local;
  fields.tm_isdst = -1;
  fields.tm_wday = -1;  // mktime sets it on success; -1 is also a valid result
  const time_t result = mktime(&fields);
  if (fields.tm_wday == -1) return local;
  return result;
}

void ConvertEPGTime(std::string_view StartSecText, std::string_view DurationSecText,
                    TDateTime& Start, std::string& Text, bool TimeOnly, TDateTime& Stop) {
  int64_t start = 0;
  int64_t duration = 0;
  int64_t stop = 0;
  if (!ParseWhole(StartSecText, start, INT64_MIN, INT64_MAX) ||
      !ParseWhole(DurationSecText, duration, INT64_MIN, INT64_MAX))
    return;
  if (__builtin_add_overflow(start, duration, &stop)) return;
  Stop = UnixToLocalDateTime(stop);
  Start = UnixToLocalDateTime(start);
  Text = FormatDateTime(TimeOnly ? "hh:nn" : "dd.mm.yyyy", Start);
}

bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second,
                       int MilliSecond, TDateTime& Result) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > 31) return false;
  if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 ||
      MilliSecond < 0 || MilliSecond > 999)
    return false;
  using namespace std::chrono;
  if (!year_month_day{year{Year}, month{static_cast<unsigned>(Month)},
                      day{static_cast<unsigned>(Day)}}
           .ok())
    return false;
  const double date = static_cast<double>(DayNumber(Year, Month, Day));
  const double time =
      static_cast<double>(((Hour * 60 + Minute) * 60 + Second) * 1000 + MilliSecond) /
      static_cast<double>(kMSecsPerDay);
  // Before day 0 the time of day still counts forwards from the day's start.
  Result = date < 0 ? date - time : date + time;
  return true;
}

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second,
                         int MilliSecond) {
  TDateTime result = 0;
  TryEncodeDateTime(Year, Month, Day, Hour, Minute, Second, MilliSecond, result);
  return result;
}

bool DecodeDateTime(TDateTime DateTime, int& Year, int& Month, int& Day, int& Hour, int& Minute,
                    int& Second, int& MilliSecond) {
  if (!(DateTime > static_cast<double>(kMinDay - 1) && DateTime < static_cast<double>(kMaxDay + 1)))
    return false;
  const double whole = std::trunc(DateTime);
  int64_t dayNumber = static_cast<int64_t>(whole);
  int64_t ms = static_cast<int64_t>(std::nearbyint(std::fabs(DateTime - whole) * kMSecsPerDay));
  if (ms >= kMSecsPerDay) {  // rounded up to midnight: the next day begins
    ms -= kMSecsPerDay;
    ++dayNumber;
  }
  if (dayNumber < kMinDay || dayNumber > kMaxDay) return false;

  using namespace std::chrono;
  const year_month_day date{
      sys_days{days{dayNumber - static_cast<int64_t>(kUnixDateDelta)}}};
  Year = static_cast<int>(date.year());
  Month = static_cast<int>(static_cast<unsigned>(date.month()));
  Day = static_cast<int>(static_cast<unsigned>(date.day()));
  Hour = static_cast<int>(ms / 3600000);
  Minute = static_cast<int>(ms / 60000 % 60);
  Second = static_cast<int>(ms / 1000 % 60);
  MilliSecond = static_cast<int>(ms % 1000);
  return true;
}

std::string FormatDateTime(std::string_view Format, TDateTime DateTime) {
  int year, month, day, hour, minute, second, ms;
  if (!DecodeDateTime(DateTime, year, month, day, hour, minute, second, ms)) return {};

  struct Token {
    std::string_view Name;
    int Value;
    int Width;
  };
  // Longer tokens before their prefixes ("yyyy" before "yy").
  const Token tokens[] = {
      {"yyyy", year, 4},   {"yy", year % 100, 2}, {"mm", month, 2},   {"dd", day, 2},
      {"hh", hour, 2},     {"nn", minute, 2},     {"ss", second, 2},  {"zzz", ms, 3},
  };
  std::string out;
  out.reserve(Format.size() + 4);
  size_t pos = 0;
  while (pos < Format.size()) {
    const Token* match = nullptr;
    for (const auto& t : tokens) {
      if (Format.substr(pos, t.Name.size()) == t.Name) {
        match = &t;
        break;
      }
    }
    if (match) {
      AppendDigits(out, match->Value, match->Width);
      pos += match->Name.size();
    } else {
      out.push_back(Format[pos++]);
    }
  }
  return out;
}

namespace {
std::atomic<TDateTime (*)()> NowFunction{nullptr};
}  // namespace

void SetNowFunction(TDateTime (*Now)()) { NowFunction = Now; }

TDateTime NowDateTime() {
  if (auto* now = NowFunction.load()) return now();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t localSecs = static_cast<int64_t>(now.tv_sec) + ZoneOffsetAt(now.tv_sec);
  const int64_t localMs = localSecs * 1000 + now.tv_nsec / 1000000;
  return static_cast<double>(localMs) / static_cast<double>(kMSecsPerDay) + kUnixDateDelta;
}
