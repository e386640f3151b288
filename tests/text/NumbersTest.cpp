/*
 * Table-driven tests of ParseWhole, ParsePort and ParseDecimal. Each case gives a text, the
 * options, and either the expected value or a failure. Every check also requires that a failed
 * parse leaves the output variable as it was. The round-trip tests feed a parser text it produced
 * or normalized and require the same value back.
 */
#include "Numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr int64_t kUntouched = 4242;  // what a failed parse must leave

TEST(Numbers, ParseWhole) {
  struct Case {
    const char* name;
    std::string text;
    int64_t min, max;
    TWholeForm form;
    int64_t expected;
    bool ok;
  };
  // The forms are aggregates set in field order. white and low only choose which bytes may
  // surround the number, plus also accepts a leading '+', and five caps the digits at 5 with no
  // blanks allowed.
  const TWholeForm white{TBlanks::White}, low{TBlanks::Low}, plus{TBlanks::None, true};
  const TWholeForm five{TBlanks::None, false, 5};
  // A minus is accepted only when min is below 0, so "-0" fails against 0..9. Digit limits count
  // leading zeros, so "065535" has six digits and fails. The case "far beyond uint64" checks that
  // overflow is caught even past 64-bit wraparound. kTypedCount accepts surrounding blanks but
  // refuses ten digits, even when they are mostly zeros.
  const Case kCases[] = {
      {"digits", "123", 0, 999, {}, 123, true},
      {"zero", "0", 0, 0, {}, 0, true},
      {"leading zeros", "0007", 0, 9, {}, 7, true},
      {"empty", "", 0, 9, {}, 0, false},
      {"blank only", " ", 0, 9, white, 0, false},
      {"letters", "12a", 0, 999, {}, 0, false},
      {"decimal point", "1.5", 0, 9, {}, 0, false},
      {"hex is no decimal", "0x1F", 0, 999, {}, 0, false},
      {"inner blank", "1 2", 0, 99, white, 0, false},
      // Blanks: which bytes may stand around the number.
      {"blank without Blanks", " 5", 0, 9, {}, 0, false},
      {"White takes blank, tab, CR, LF", " \t\r\n5\n\r\t ", 0, 9, white, 5, true},
      {"White refuses other control bytes", "\v5", 0, 9, white, 0, false},
      {"Low takes control bytes", "\v\x01 5\x1F", 0, 9, low, 5, true},
      {"Low refuses a byte above 32", "5!", 0, 9, low, 0, false},
      // Signs.
      {"minus when Min < 0", "-5", -9, 9, {}, -5, true},
      {"minus zero", "-0", -9, 9, {}, 0, true},
      {"no minus when Min >= 0", "-0", 0, 9, {}, 0, false},
      {"plus refused by default", "+5", -9, 9, {}, 0, false},
      {"plus with Form.Plus", "+5", 0, 9, plus, 5, true},
      {"plus then minus", "+-5", -9, 9, plus, 0, false},
      {"minus then plus", "-+5", -9, 9, plus, 0, false},
      {"sign alone", "-", -9, 9, plus, 0, false},
      {"blank after the sign", "- 5", -9, 9, white, 0, false},
      // Range and digits.
      {"below Min", "4", 5, 9, {}, 0, false},
      {"above Max", "10", 0, 9, {}, 0, false},
      {"five digits", "65535", 0, 99999, five, 65535, true},
      {"leading zero counts as a digit", "065535", 0, 99999, five, 0, false},
      {"int64 maximum", "9223372036854775807", INT64_MIN, INT64_MAX, {}, INT64_MAX, true},
      {"int64 minimum", "-9223372036854775808", INT64_MIN, INT64_MAX, {}, INT64_MIN, true},
      {"one above int64", "9223372036854775808", INT64_MIN, INT64_MAX, {}, 0, false},
      {"one below int64", "-9223372036854775809", INT64_MIN, INT64_MAX, {}, 0, false},
      {"far beyond uint64", "184467440737095516160", INT64_MIN, INT64_MAX, {}, 0, false},
      {"many leading zeros", "00000000000000000000000042", 0, 99, {}, 42, true},
      {"typed count", " 999999999 ", 0, 999999999, kTypedCount, 999999999, true},
      {"typed count, ten digits", "0000000001", 0, 999999999, kTypedCount, 0, false},
  };
  for (const auto& c : kCases) {
    // SCOPED_TRACE labels each failure with the case name, since all cases share one loop.
    SCOPED_TRACE(c.name);
    // Starting value at kUntouched lets the next check catch a parse that writes its output even
    // when it fails.
    int64_t value = kUntouched;
    EXPECT_EQ(ParseWhole(c.text, value, c.min, c.max, c.form), c.ok);
    EXPECT_EQ(value, c.ok ? c.expected : kUntouched);
  }
}

TEST(Numbers, ParseWholeRoundTrip) {
  // The int64 extremes are the longest outputs of to_string. INT64_MIN has a magnitude that no
  // positive int64 can hold, so it must be parsed without negating a positive value first.
  for (int64_t v : {INT64_MIN, int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{65535}, INT64_MAX}) {
    SCOPED_TRACE(v);
    int64_t back = kUntouched;
    ASSERT_TRUE(ParseWhole(std::to_string(v), back, INT64_MIN, INT64_MAX));
    EXPECT_EQ(back, v);
  }
}

// A port is 1 to 65535 with at most five digits, leading zeros included. So "00080" gives 80,
// "080080" fails, and no sign is taken.
TEST(Numbers, ParsePort) {
  struct Case {
    const char* name;
    std::string text;
    TBlanks blanks;
    int32_t expected;
    bool ok;
  };
  const Case kCases[] = {
      {"lowest", "1", TBlanks::None, 1, true},
      {"highest", "65535", TBlanks::None, 65535, true},
      {"zero", "0", TBlanks::None, 0, false},
      {"above", "65536", TBlanks::None, 0, false},
      {"six digits", "080080", TBlanks::None, 0, false},
      {"leading zeros within five", "00080", TBlanks::None, 80, true},
      {"sign", "+80", TBlanks::None, 0, false},
      {"blanks refused", " 80", TBlanks::None, 0, false},
      {"blanks allowed", " 80\r\n", TBlanks::White, 80, true},
      {"empty", "", TBlanks::White, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // kUntouched, 4242, fits in int32, so the same sentinel works for the int32 output.
    int32_t port = kUntouched;
    EXPECT_EQ(ParsePort(c.text, port, c.blanks), c.ok);
    EXPECT_EQ(port, c.ok ? c.expected : kUntouched);
  }
}

// With Both, digits are required on both sides of the separator; with Either, on at least one. The
// normal text writes a point for the comma, as in "0,45" giving "0.45", and is written only on
// success. Signs, exponents, words and inner blanks fail. The length limit admits 16 characters
// and refuses 17.
TEST(Numbers, ParseDecimal) {
  struct Case {
    const char* name;
    std::string text;
    TDecimalSides sides;
    double expected;
    std::string normal;
    bool ok;
  };
  const auto both = TDecimalSides::Both, either = TDecimalSides::Either;
  const Case kCases[] = {
      {"whole", "25", both, 25, "25", true},
      {"decimal comma", "0,45", both, 0.45, "0.45", true},
      {"decimal point", "29.97", both, 29.97, "29.97", true},
      {"blanks around", " \t1,5\r\n", both, 1.5, "1.5", true},
      {"only the first separator counts", "1,5.0", either, 0, "", false},
      {"two commas", "1,,5", either, 0, "", false},
      {"no digits before, Both", ",5", both, 0, "", false},
      {"no digits after, Both", "5,", both, 0, "", false},
      {"no digits before, Either", ",5", either, 0.5, ".5", true},
      {"no digits after, Either", "5.", either, 5, "5.", true},
      {"separator alone", ",", either, 0, "", false},
      {"empty", "", either, 0, "", false},
      {"sign", "-1", either, 0, "", false},
      {"plus", "+1", either, 0, "", false},
      {"exponent", "1e5", either, 0, "", false},
      {"inf", "inf", either, 0, "", false},
      {"inner blank", "1 ,5", either, 0, "", false},
      {"16 characters", "1234567890123456", both, 1234567890123456.0, "1234567890123456", true},
      {"17 characters", "12345678901234567", both, 0, "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    double value = kUntouched;
    // normal starts as "untouched" so that a failed parse writing it would show.
    std::string normal = "untouched";
    EXPECT_EQ(ParseDecimal(c.text, value, c.sides, &normal), c.ok);
    EXPECT_EQ(value, c.ok ? c.expected : kUntouched);
    EXPECT_EQ(normal, c.ok ? c.normal : "untouched");
  }
}

// The test requires normalizing to be stable, for example "29,97" gives "29.97", which gives
// "29.97" again with the same value.
TEST(Numbers, ParseDecimalRoundTripOfItsNormalText) {
  for (const char* text : {"0,45", "25", "29,97", "0.001"}) {
    SCOPED_TRACE(text);
    double value = 0, again = 0;
    std::string normal, normalAgain;
    ASSERT_TRUE(ParseDecimal(text, value, TDecimalSides::Both, &normal));
    ASSERT_TRUE(ParseDecimal(normal, again, TDecimalSides::Both, &normalAgain));
    EXPECT_EQ(again, value);
    EXPECT_EQ(normalAgain, normal);
  }
}

}  // namespace
