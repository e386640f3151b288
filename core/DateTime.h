#pragma once
// Date-times as the settings, the cache file and the plug-ins store them, and
// their conversion to and from Unix seconds. All functions are re-entrant and
// may run on any thread (the EPG thread converts event times). Nothing here
// reads the C library's locale.

#include <cstdint>
#include <string>
#include <string_view>

// Days since 30 December 1899 00:00 local time; the fraction is the time of
// day. A date before that day is negative with the time of day still counting
// forwards: -1.25 is 29 December 1899 06:00.
using TDateTime = double;

// The TDateTime of 1 January 1970 and the seconds of a day.
inline constexpr double kUnixDateDelta = 25569;
inline constexpr double kSecsPerDay = 86400;

// Unix seconds -> local date-time, with the zone offset (daylight saving
// included) that the tz database gives for that very instant, so an EPG event
// on the other side of a daylight-saving change gets its own offset.
TDateTime UnixToLocalDateTime(int64_t Seconds);

// Local date-time -> Unix seconds, the inverse of UnixToLocalDateTime: the
// date-time is rounded to whole seconds (halves to the even second), then the
// offset in force at that local time is taken off. A local time that occurs
// twice (the hour the clocks go back) or not at all (the hour they skip) is
// resolved by the C library's mktime. 0 when DateTime is not a finite number
// or lies beyond the range of 64-bit seconds.
int64_t LocalDateTimeToUnix(TDateTime DateTime);

// Converts an EPG event given as Unix start seconds and duration in seconds
// (decimal texts, 64-bit). Sets, in this order, Stop (start + duration), Start,
// and Text (Start as "hh:nn" when TimeOnly, else "dd.mm.yyyy"). When a text is
// not a decimal integer, or the sum does not fit 64 bits, it ends silently and
// the outputs not yet set keep their values: a failed call changes none.
void ConvertEPGTime(std::string_view StartSecText, std::string_view DurationSecText,
                    TDateTime& Start, std::string& Text, bool TimeOnly, TDateTime& Stop);

// Builds a date-time from calendar fields, without any time zone. The valid
// range is 1 January 0001 to 31 December 9999; Hour 0..23, Minute and Second
// 0..59, MilliSecond 0..999. False for anything else, Result unchanged.
bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second,
                       int MilliSecond, TDateTime& Result);
// As TryEncodeDateTime; 0 (30 December 1899 00:00) for invalid fields.
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour = 0, int Minute = 0,
                         int Second = 0, int MilliSecond = 0);

// Splits a date-time into calendar fields, rounded to the nearest millisecond
// (23:59:59.9996 is the next day's 00:00:00.000). False, with every output
// unchanged, when DateTime is not finite or outside the range of
// TryEncodeDateTime.
bool DecodeDateTime(TDateTime DateTime, int& Year, int& Month, int& Day, int& Hour, int& Minute,
                    int& Second, int& MilliSecond);

// Formats a date-time. Tokens (lower case only): "yyyy" year with at least
// four digits, "yy" its last two digits, "mm" month, "dd" day, "hh" hour
// 00..23, "nn" minute, "ss" second, "zzz" millisecond. "mm" is always the
// month: minutes are "nn". Every other character is copied as it is, so "."
// and ":" stay "." and ":" whatever the locale. Empty when DecodeDateTime
// fails.
std::string FormatDateTime(std::string_view Format, TDateTime DateTime);

// The local date-time now, to the millisecond; the clock set by
// SetNowFunction when one is set.
TDateTime NowDateTime();
// Replaces the clock that NowDateTime reads (tests run the record timers on
// a clock of their own); nullptr puts the system clock back. Set it while no
// other thread reads the time.
void SetNowFunction(TDateTime (*Now)());
