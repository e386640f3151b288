/*
 * Each parser trims the allowed blanks and checks sign and digit layout by hand before converting,
 * so the output is written only once every check has passed. ParsePort is ParseWhole with a fixed
 * range and form, and ParseDecimal hands its checked text, with "." as separator, to
 * std::from_chars.
 */
#include "Numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

bool IsBlank(char c, TBlanks Blanks) {
  switch (Blanks) {
    case TBlanks::None: return false;
    case TBlanks::White: return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    // The cast keeps bytes from 0x80 up, negative as a signed char, from counting as blanks.
    case TBlanks::Low: return static_cast<unsigned char>(c) <= 32;
  }
  return false;
}

std::string_view Trimmed(std::string_view Text, TBlanks Blanks) {
  while (!Text.empty() && IsBlank(Text.front(), Blanks)) Text.remove_prefix(1);
  while (!Text.empty() && IsBlank(Text.back(), Blanks)) Text.remove_suffix(1);
  return Text;
}

bool AllDigits(std::string_view Text) {
  for (char c : Text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool ParseWhole(std::string_view Text, int64_t& Value, int64_t Min, int64_t Max,
                TWholeForm Form) {
  std::string_view s = Trimmed(Text, Form.Blanks);
  bool negative = false;
  // With Min >= 0 a "-" is left in place and fails AllDigits, so "-0" is refused although 0 is in
  // range.
  if (!s.empty() && s.front() == '-' && Min < 0) {
    negative = true;
    s.remove_prefix(1);
  } else if (!s.empty() && s.front() == '+' && Form.Plus) {
    s.remove_prefix(1);
  }
  if (s.empty() || !AllDigits(s)) return false;
  if (Form.MaxDigits > 0 && s.size() > static_cast<size_t>(Form.MaxDigits)) return false;
  // The magnitude in unsigned arithmetic, so that INT64_MIN's fits too.
  constexpr uint64_t kLimit = uint64_t{std::numeric_limits<int64_t>::max()} + 1;
  uint64_t magnitude = 0;
  for (char c : s) {
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying: with magnitude 922337203685477580, digit 8 gives exactly kLimit
    // and passes, digit 9 fails because (kLimit - 9) / 10 is 922337203685477579.
    if (magnitude > (kLimit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  if (!negative && magnitude == kLimit) return false;
  // Unsigned 0 - magnitude wraps to the two's complement, so kLimit, reachable only here, becomes
  // INT64_MIN.
  const int64_t v = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  if (v < Min || v > Max) return false;
  Value = v;
  return true;
}

bool ParsePort(std::string_view Text, int32_t& Port, TBlanks Blanks) {
  int64_t value = 0;
  // Five digits at most: "000080" fails on its length before its value 80 is looked at.
  if (!ParseWhole(Text, value, 1, 65535, {Blanks, false, 5})) return false;
  Port = static_cast<int32_t>(value);
  return true;
}

bool ParseDecimal(std::string_view Text, double& Value, TDecimalSides Sides,
                  std::string* Normal) {
  std::string t(Trimmed(Text, TBlanks::White));
  if (t.empty() || t.size() > 16) return false;
  const size_t sep = t.find_first_of(",.");
  if (sep == std::string::npos) {
    if (!AllDigits(t)) return false;
  } else {
    // Only the first separator is replaced; a second one stays in the fraction and fails
    // AllDigits, so "1.2,3" is refused.
    t[sep] = '.';
    const std::string_view whole = std::string_view(t).substr(0, sep),
                           fraction = std::string_view(t).substr(sep + 1);
    if (!AllDigits(whole) || !AllDigits(fraction)) return false;
    const bool enough = Sides == TDecimalSides::Both ? !whole.empty() && !fraction.empty()
                                                     : !whole.empty() || !fraction.empty();
    if (!enough) return false;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return false;
  Value = value;
  if (Normal) *Normal = std::move(t);
  return true;
}
