/*
 * Checks the TDateTime routines: Unix seconds to local time and back, rounding, parsing of EPG
 * start and duration text, encoding and decoding of calendar fields, formatting, and the clock
 * with a now function that can be injected. A test that depends on the zone creates a ZoneGuard
 * before it converts anything, so TZ is set and re-read for that test only and put back
 * afterwards. Tests that name a zone file call RequireZoneFile first. Text shows a value to the
 * second, which keeps the comparisons readable.
 */
#include "DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets TZ for one test and restores the previous value (or its absence).
class ZoneGuard {
 public:
  // Sets TZ and then calls tzset, so the C library reads the new zone. Without tzset, conversions
  // could go on using the zone it had already loaded.
  explicit ZoneGuard(const char* Zone) {
    // The old value is copied into a string, because a later setenv may overwrite the buffer that
    // getenv returned.
    if (const char* old = std::getenv("TZ")) Old = old;
    setenv("TZ", Zone, 1);
    tzset();
  }
  // Puts back the previous TZ. If there was none, it removes the variable, so the process returns
  // to its default zone rather than to an empty TZ, then re-reads the zone.
  ~ZoneGuard() {
    if (Old)
      setenv("TZ", Old->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  // Copying is deleted so that two guards can never both restore the same saved value.
  ZoneGuard(const ZoneGuard&) = delete;
  ZoneGuard& operator=(const ZoneGuard&) = delete;

 private:
  // Empty when TZ was not set before the guard.
  std::optional<std::string> Old;
};

// glibc falls back to UTC without a word when a zone file is missing, which
// would make the zone tests fail in puzzling ways: say what is missing.
void RequireZoneFile(const char* Zone) {
  // Zone names map to files under the system zoneinfo folder, so "Europe/Berlin" is checked as
  // /usr/share/zoneinfo/Europe/Berlin.
  const std::string file = std::string("/usr/share/zoneinfo/") + Zone;
  ASSERT_TRUE(std::filesystem::exists(file))
      << file << " is missing: the Debian package tzdata must be installed";
}

// Formats day first and to the second, so an expected local time can be written as plain text.
std::string Text(TDateTime DateTime) { return FormatDateTime("dd.mm.yyyy hh:nn:ss", DateTime); }

// TDateTime counts days, so one second is 1/86400. For example, 1/256 day comes to 337.5 seconds.
constexpr double kSecond = 1.0 / 86400;

}  // namespace

// Kept as a test of its own, so a missing tzdata package shows up under its own name as well as
// inside the zone tests.
TEST(DateTimeTest, ZoneFilesAreInstalled) {
  RequireZoneFile("Europe/Berlin");
  RequireZoneFile("America/New_York");
}

TEST(DateTimeTest, OneHourEastWithoutDaylightSaving) {
  // POSIX counts the offset westwards, so "UTC-1" means local = UTC + 1. Unix 0 therefore becomes
  // 01:00 on 1 January 1970. The string has no daylight rule, so 1782900000 (10:00 UTC on 1 July
  // 2026) becomes 11:00.
  ZoneGuard zone("UTC-1");  // POSIX sign: one hour east of UTC
  // Compares within a millisecond, because the double may differ from the encoded value in its
  // last bits.
  EXPECT_NEAR(UnixToLocalDateTime(0), EncodeDateTime(1970, 1, 1, 1, 0, 0, 0), kSecond / 1000);
  EXPECT_EQ(Text(UnixToLocalDateTime(0)), "01.01.1970 01:00:00");
  // The way back must give exactly second 0.
  EXPECT_EQ(LocalDateTimeToUnix(EncodeDateTime(1970, 1, 1, 1, 0, 0, 0)), 0);
  // The same offset in summer: this zone has no daylight time.
  EXPECT_EQ(Text(UnixToLocalDateTime(1782900000)), "01.07.2026 11:00:00");
}

// Each instant gets the offset in force at that instant, whatever today's is.
TEST(DateTimeTest, BerlinAcrossDaylightSavingChanges) {
  RequireZoneFile("Europe/Berlin");
  ZoneGuard zone("Europe/Berlin");
  // One instant per case, with the local text expected in Berlin.
  struct Case {
    const char* name;
    int64_t unix;
    const char* local;
    bool unique;  // the local time occurs once, so it converts back
  };
  // Berlin is UTC+1 in winter and UTC+2 in summer. On 29 March 1774745999 is 00:59:59 UTC, so
  // 01:59:59 local; one second later it is 03:00, and local 02:xx does not occur. On 25 October
  // 00:59:59 UTC is 02:59:59 summer time, and 01:00 UTC is 02:00 winter time, so 02:xx occurs
  // twice. 2147483648 is 2^31, one second past the largest 32-bit time_t.
  const Case kCases[] = {
      {"winter", 1768478400, "15.01.2026 13:00:00", true},
      {"summer", 1782900000, "01.07.2026 12:00:00", true},
      {"last second of CET in spring", 1774745999, "29.03.2026 01:59:59", true},
      {"first second of CEST", 1774746000, "29.03.2026 03:00:00", true},
      {"CEST, last hour before the change back", 1792886399, "25.10.2026 01:59:59", true},
      {"last second of CEST in autumn", 1792889999, "25.10.2026 02:59:59", false},
      {"first second of CET in autumn", 1792890000, "25.10.2026 02:00:00", false},
      {"CET after the repeated hour", 1792893600, "25.10.2026 03:00:00", true},
      {"beyond 2038", 2147483648, "19.01.2038 04:14:08", true},
  };
  // SCOPED_TRACE adds the case name to any failure inside this loop pass.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TDateTime local = UnixToLocalDateTime(c.unix);
    EXPECT_EQ(Text(local), c.local);
    // A local time in the repeated autumn hour belongs to two instants, so only cases marked
    // unique are converted back.
    if (c.unique) {
      EXPECT_EQ(LocalDateTimeToUnix(local), c.unix);
    }
  }
}

// Every value must survive Unix → local → Unix in a zone with no offset, in a fixed offset and in
// two zones with daylight rules. The values include negative seconds, both sides of 2^31 and the
// spring change.
TEST(DateTimeTest, UnixLocalUnixRoundTrip) {
  RequireZoneFile("Europe/Berlin");
  RequireZoneFile("America/New_York");
  // The hour that occurs twice in autumn cannot come back exactly and is left out.
  const int64_t kSeconds[] = {0,          -1,         -2208988800, 951782400,  1000000000,
                              1774745999, 1774746000, 1792886399,  1792893600, 2147483647,
                              2147483648, 4102444799, 4102444800,  32503680000};
  // "UTC0" is a POSIX zone with no offset.
  for (const char* zoneName : {"UTC0", "UTC-1", "Europe/Berlin", "America/New_York"}) {
    // The guard lives for one loop pass, so the zone is restored before the next one is set.
    ZoneGuard zone(zoneName);
    for (int64_t seconds : kSeconds) {
      SCOPED_TRACE(std::string(zoneName) + " " + std::to_string(seconds));
      // Exact equality: whole seconds must come back unchanged.
      EXPECT_EQ(LocalDateTimeToUnix(UnixToLocalDateTime(seconds)), seconds);
    }
  }
}

// Local seconds are rounded half to even, then the offset applies.
TEST(DateTimeTest, LocalDateTimeToUnixRounding) {
  // Sets a zero offset, so only the rounding decides the result.
  ZoneGuard zone("UTC0");
  // kUnixDateDelta maps to Unix 0 here, as the expected results show. Adding k/256 day adds k ×
  // 337.5 s, so 1/256 gives 337.5 → 338 and 3/256 gives 1012.5 → 1012.
  struct Case {
    const char* name;
    TDateTime dateTime;
    int64_t unix;
  };
  // 1/256 day is exactly 337.5 seconds.
  const Case kCases[] = {
      {"337.5 rounds to even 338", kUnixDateDelta + 1.0 / 256, 338},
      {"1012.5 rounds to even 1012", kUnixDateDelta + 3.0 / 256, 1012},
      {"-1012.5 rounds to even -1012", kUnixDateDelta - 3.0 / 256, -1012},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), 0},
      {"infinity", std::numeric_limits<double>::infinity(), 0},
      {"beyond 64-bit seconds", 1e300, 0},
  };
  // NaN, infinity and 1e300 days have no 64-bit second count, and each case expects 0.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LocalDateTimeToUnix(c.dateTime), c.unix);
  }
}

// ConvertEPGTime reads the start as Unix seconds and the duration in seconds. The stop is worked
// out in Unix seconds and only then turned into local time. So 01:30 plus 3600 s on 29 March shows
// 03:30, and 01:30 summer time plus 10800 s on 25 October shows 03:30 winter time. The text is
// "hh:nn" when timeOnly is set, otherwise "dd.mm.yyyy".
TEST(DateTimeTest, ConvertEPGTime) {
  RequireZoneFile("Europe/Berlin");
  ZoneGuard zone("Europe/Berlin");
  struct Case {
    const char* name;
    const char* startText;
    const char* durationText;
    bool timeOnly;
    bool ok;
    // Only checked when ok; the failing cases leave these fields out.
    const char* start;  // expected, when ok
    const char* stop;
    const char* text;
  };
  // The start must be unsigned decimal digits only; a minus sign on the duration is accepted.
  // Blanks, a plus sign, a decimal point, letters, a value past 64 bits or a sum that overflows
  // make the call fail.
  const Case kCases[] = {
      {"time only", "1782900000", "5400", true, true, "01.07.2026 12:00:00",
       "01.07.2026 13:30:00", "12:00"},
      {"date", "1782900000", "5400", false, true, "01.07.2026 12:00:00", "01.07.2026 13:30:00",
       "01.07.2026"},
      {"stop after the spring change", "1774744200", "3600", true, true, "29.03.2026 01:30:00",
       "29.03.2026 03:30:00", "01:30"},
      {"stop after the autumn change", "1792884600", "10800", false, true,
       "25.10.2026 01:30:00", "25.10.2026 03:30:00", "25.10.2026"},
      {"beyond 32 bits", "2147483648", "0", true, true, "19.01.2038 04:14:08",
       "19.01.2038 04:14:08", "04:14"},
      {"negative duration", "1782900000", "-60", true, true, "01.07.2026 12:00:00",
       "01.07.2026 11:59:00", "12:00"},
      {"empty start", "", "60", true, false},
      {"empty duration", "1782900000", "", true, false},
      {"letters", "abc", "60", true, false},
      {"trailing letter", "1782900000x", "60", true, false},
      {"leading blank", " 1782900000", "60", true, false},
      {"decimal point", "1782900000", "60.5", true, false},
      {"plus sign", "+1782900000", "60", true, false},
      {"out of 64-bit range", "99999999999999999999", "60", true, false},
      {"sum overflows", "9223372036854775807", "1", true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Sentinel values show whether a failing call wrote any output.
    TDateTime start = -7;
    TDateTime stop = -9;
    std::string text = "unchanged";
    ConvertEPGTime(c.startText, c.durationText, start, text, c.timeOnly, stop);
    if (c.ok) {
      EXPECT_EQ(Text(start), c.start);
      EXPECT_EQ(Text(stop), c.stop);
      EXPECT_EQ(text, c.text);
    } else {
      // On failure all three outputs must be exactly as they were before the call.
      EXPECT_EQ(start, -7);
      EXPECT_EQ(stop, -9);
      EXPECT_EQ(text, "unchanged");
    }
  }
}

// Day 0 is 30.12.1899 and one unit is one day. For negative values the whole part counts back
// while the time still counts forwards: 29.12.1899 06:00 is day −1 plus a quarter, stored as
// −1.25. The range runs from 1.1.1 (−693593) to 31.12.9999 (2958465).
TEST(DateTimeTest, EncodeDecode) {
  struct Case {
    const char* name;
    int year, month, day, hour, minute, second, ms;
    // NaN marks cases whose exact value is not given.
    double expected;  // NaN: only the round trip is checked
  };
  // NaN never compares equal, so it is tested with isnan below and never passed to EXPECT_EQ.
  const double any = std::numeric_limits<double>::quiet_NaN();
  const Case kCases[] = {
      {"day zero", 1899, 12, 30, 0, 0, 0, 0, 0},
      {"before day zero the time counts forwards", 1899, 12, 29, 6, 0, 0, 0, -1.25},
      {"Unix epoch", 1970, 1, 1, 0, 0, 0, 0, 25569},
      {"noon", 2000, 1, 1, 12, 0, 0, 0, 36526.5},
      {"first day", 1, 1, 1, 0, 0, 0, 0, -693593},
      {"last day", 9999, 12, 31, 0, 0, 0, 0, 2958465},
      {"last millisecond", 9999, 12, 31, 23, 59, 59, 999, any},
      {"leap day 2000", 2000, 2, 29, 7, 8, 9, 10, any},
      {"leap day 2024", 2024, 2, 29, 23, 59, 59, 999, any},
      {"negative date with time", 1800, 6, 15, 18, 30, 15, 250, any},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TDateTime value = 0;
    ASSERT_TRUE(TryEncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.ms, value));
    if (!std::isnan(c.expected)) {
      // Exact comparison is possible because these expected values are whole days, halves or
      // quarters.
      EXPECT_EQ(value, c.expected);
    }
    // The plain EncodeDateTime must agree with the Try form whenever the fields are valid.
    EXPECT_EQ(EncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.ms), value);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // Decoding must give back every field down to the millisecond, so the round trip is exact at
    // that resolution.
    ASSERT_TRUE(DecodeDateTime(value, y, mo, d, h, mi, s, ms));
    EXPECT_EQ(y, c.year);
    EXPECT_EQ(mo, c.month);
    EXPECT_EQ(d, c.day);
    EXPECT_EQ(h, c.hour);
    EXPECT_EQ(mi, c.minute);
    EXPECT_EQ(s, c.second);
    EXPECT_EQ(ms, c.ms);
  }
}

// 1900 is not a leap year, being divisible by 100 but not by 400. Years run from 1 to 9999, and
// each time field must lie in its clock range.
TEST(DateTimeTest, EncodeRejectsInvalidFields) {
  struct Case {
    const char* name;
    int year, month, day, hour, minute, second, ms;
  };
  const Case kCases[] = {
      {"29 February of a common year", 2023, 2, 29, 0, 0, 0, 0},
      {"29 February 1900", 1900, 2, 29, 0, 0, 0, 0},
      {"31 April", 2026, 4, 31, 0, 0, 0, 0},
      {"month 0", 2026, 0, 1, 0, 0, 0, 0},
      {"month 13", 2026, 13, 1, 0, 0, 0, 0},
      {"day 0", 2026, 1, 0, 0, 0, 0, 0},
      {"year 0", 0, 1, 1, 0, 0, 0, 0},
      {"year 10000", 10000, 1, 1, 0, 0, 0, 0},
      {"hour 24", 2026, 1, 1, 24, 0, 0, 0},
      {"minute 60", 2026, 1, 1, 0, 60, 0, 0},
      {"second 60", 2026, 1, 1, 0, 0, 60, 0},
      {"millisecond 1000", 2026, 1, 1, 0, 0, 0, 1000},
      {"negative hour", 2026, 1, 1, -1, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The sentinel 123.25 shows that a rejected call leaves the output untouched.
    TDateTime value = 123.25;
    EXPECT_FALSE(
        TryEncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.ms, value));
    EXPECT_EQ(value, 123.25);
    // The non-Try form reports invalid fields as 0.
    EXPECT_EQ(EncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.ms), 0);
  }
}

// 2958466 is one day past 31.12.9999 and −693594 one day before 1.1.1; both are rejected, like the
// non-finite values.
TEST(DateTimeTest, DecodeRejectsOutOfRange) {
  const double kValues[] = {std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), 2958466, -693594, 1e300};
  for (double value : kValues) {
    SCOPED_TRACE(value);
    int y = 1, mo = 2, d = 3, h = 4, mi = 5, s = 6, ms = 7;
    EXPECT_FALSE(DecodeDateTime(value, y, mo, d, h, mi, s, ms));
    // A rejected decode must not write any output field.
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms}), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // Formatting a value that cannot be decoded gives an empty string.
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy", value), "");
  }
}

// dd, mm, yyyy, yy, hh, nn, ss and zzz are replaced, and mm is always the month. Letters in any
// other run length or in upper case are kept as written, as are other bytes. The value is rounded
// to the millisecond before it is split: 23:59:59.999 plus 0.6 ms is 999.6 ms, which rounds to
// 1000 and carries into 01.01.2027.
TEST(DateTimeTest, FormatDateTime) {
  const TDateTime when = EncodeDateTime(2026, 3, 9, 7, 5, 3, 45);
  struct Case {
    const char* name;
    const char* format;
    TDateTime dateTime;
    const char* expected;
  };
  const Case kCases[] = {
      {"log time", "hh:nn:ss:zzz", when, "07:05:03:045"},
      {"date", "dd.mm.yyyy", when, "09.03.2026"},
      {"EPG time", "hh:nn", when, "07:05"},
      {"recording name", "yy.mm.dd-hh.nn.ss", when, "26.03.09-07.05.03"},
      {"mm is the month even after hh", "hh:mm", when, "07:03"},
      {"literals, upper case and single letters stay", "Date D h m: dd|mm", when,
       "Date D h m: 09|03"},
      {"five y: four digits and a literal y", "yyyyy", when, "2026y"},
      {"three y: two digits and a literal y", "yyy", when, "26y"},
      {"zz alone is literal", "zz", when, "zz"},
      {"empty format", "", when, ""},
      {"UTF-8 passes through", "dd·mm", when, "09·03"},
      {"two-digit year of 2000", "yy", EncodeDateTime(2000, 1, 1), "00"},
      {"early year padded", "yyyy", EncodeDateTime(33, 1, 1), "0033"},
      {"rounds to the millisecond into the next year", "dd.mm.yyyy hh:nn:ss.zzz",
       EncodeDateTime(2026, 12, 31, 23, 59, 59, 999) + 0.0006 / 86400,
       "01.01.2027 00:00:00.000"},
      {"negative date", "dd.mm.yyyy hh:nn", -1.25, "29.12.1899 06:00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatDateTime(c.format, c.dateTime), c.expected);
  }
}

// "UTC-3" is three hours east. With no clock injected, NowDateTime must match the local now within
// a minute, so an offset that is wrong by hours fails.
TEST(DateTimeTest, NowIsLocalNow) {
  ZoneGuard zone("UTC-3");
  const TDateTime expected = UnixToLocalDateTime(std::time(nullptr));
  // A wrong offset would be hours off; the two clocks are read moments apart.
  EXPECT_NEAR(NowDateTime(), expected, 60 * kSecond);
}

namespace {
// Fixed instant, so the injected clock gives the same answer on every read.
TDateTime FixedNow() { return EncodeDateTime(2031, 7, 4, 12, 30, 15); }
}  // namespace

// SetNowFunction installs the function NowDateTime calls; nullptr goes back to the system clock.
// The test removes it at the end, so later tests see the real time.
TEST(DateTimeTest, InjectedClockAndBack) {
  // NowDateTime reads the injected clock until it is taken away again.
  SetNowFunction(&FixedNow);
  EXPECT_EQ(NowDateTime(), EncodeDateTime(2031, 7, 4, 12, 30, 15));
  // Two reads are equal, so nothing moves while the injected clock is in place.
  EXPECT_EQ(NowDateTime(), NowDateTime());
  SetNowFunction(nullptr);
  EXPECT_NEAR(NowDateTime(), UnixToLocalDateTime(std::time(nullptr)), 60 * kSecond);
  // Being more than a day from the fixed value shows that the injected clock no longer answers.
  EXPECT_GT(std::fabs(NowDateTime() - FixedNow()), 1.0);
}
