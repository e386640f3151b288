#pragma once
// Strict parsers of the numbers in our texts: settings, presets, box answers
// and peers' requests. Each reads the whole text; whatever the rules beside
// the declaration do not allow makes it fail. A failed parse returns false
// and leaves the output as it was. ASCII digits only, no locale, no
// exponent, no hex (the settings file's hex forms are IniFile's). Re-entrant.

#include <cstdint>
#include <string>
#include <string_view>

// Which bytes may stand around a number.
enum class TBlanks : uint8_t {
  None,   // none: the number is the whole text
  White,  // blank, tab, line feed and carriage return at both ends (as TrimWhite)
  Low,    // any byte of code <= 32 at both ends (as the settings file's values)
};

// What a whole number's text may hold besides its digits.
struct TWholeForm {
  TBlanks Blanks = TBlanks::None;
  bool Plus = false;  // a leading "+" is allowed (a "-" is whenever Min < 0)
  int MaxDigits = 0;  // most digits, leading zeros counted; 0: no limit
};

// The form of a count as users, presets and the box write one: blanks
// around, at most nine digits, no sign.
inline constexpr TWholeForm kTypedCount{TBlanks::White, false, 9};

// A decimal whole number from Min to Max: the allowed blanks, then a sign
// ("-" only when Min < 0, "+" only with Form.Plus), then at least one digit.
// A value beyond int64_t fails like any other out of range.
bool ParseWhole(std::string_view Text, int64_t& Value, int64_t Min, int64_t Max,
                TWholeForm Form = {});

// A port: 1 to 65535 in at most five digits, no sign.
bool ParsePort(std::string_view Text, int32_t& Port, TBlanks Blanks = TBlanks::None);

// Where a decimal number needs digits: on both sides of its separator
// ("0,45"), or on at least one (",5" and "5," too).
enum class TDecimalSides : uint8_t { Both, Either };

// A decimal number as users and the box write one ("0,45", "25", "29.97"):
// blanks (TBlanks::White) around, then at most 16 characters: ASCII digits
// with at most one "," or "." among them; no sign. Value gets the number;
// Normal, when given, the text with "." as its separator (what libvlc's
// option parser reads).
bool ParseDecimal(std::string_view Text, double& Value, TDecimalSides Sides,
                  std::string* Normal = nullptr);
