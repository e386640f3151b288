/*
 * Byte-level helpers over std::string_view that build every result in locals. Utf8SequenceAt, the
 * one UTF-8 check here, drives ReverseStr, IsValidUtf8, Utf8CharLength and ToUtf8FromInput; a
 * Windows-1252 table plus AppendUtf8 turns single bytes into UTF-8. TrimIf and SplitTrimmed take
 * the byte test to drop as a predicate, so the trim and split helpers differ only in it. Whole
 * numbers go through ParseWhole from Numbers.h, decimals through std::from_chars.
 */
#include "TextHelpers.h"

#include <DataDLL.h>

#include "Numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

// Length of the well-formed UTF-8 sequence starting at Text[i], 0 when none
// starts there. The second-byte ranges exclude overlong forms, surrogates and
// code points above U+10FFFF.
size_t Utf8SequenceAt(std::string_view Text, size_t i) {
  // Read as uint8_t so that comparisons with 0x80 and up work where char is signed.
  auto byte = [&](size_t k) { return static_cast<uint8_t>(Text[k]); };
  const uint8_t c = byte(i);
  if (c < 0x80) return 1;
  size_t len = 0;
  uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // 0xC0 and 0xC1 fall to the last branch: they could only start overlong two-byte forms.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    // After E0 the second byte must be A0 or more, else the form is overlong; after ED at most 9F,
    // since ED A0 80 and up would be surrogates.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    // F0 needs 90 or more to avoid overlong forms, F4 at most 8F to stay at or below U+10FFFF; F5
    // and up are refused above.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of Text gives 0; i must lie inside Text, so the subtraction
  // cannot wrap.
  if (Text.size() - i < len) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (size_t k = 2; k < len; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  return len;
}

// Cp must be at most 0x10FFFF. Example: 0x20AC gives E2 82 AC, as 0x20AC >> 12 is 2, (0x20AC >> 6)
// & 0x3F is 0x02 and 0x20AC & 0x3F is 0x2C.
void AppendUtf8(std::string& Out, char32_t Cp) {
  if (Cp < 0x80) {
    Out += static_cast<char>(Cp);
  } else if (Cp < 0x800) {
    Out += static_cast<char>(0xC0 | (Cp >> 6));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else if (Cp < 0x10000) {
    Out += static_cast<char>(0xE0 | (Cp >> 12));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Cp >> 18));
    Out += static_cast<char>(0x80 | ((Cp >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  }
}

// Codes 0x80 to 0x9F, the only part of Windows-1252 that differs from
// Latin-1. The undefined codes keep their own value.
constexpr std::array<char32_t, 32> kCp1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The cast makes bytes from 0x80 up count as kept text, not as control characters.
bool IsBlankOrControl(char c) { return static_cast<uint8_t>(c) <= 32; }

bool IsWhite(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

template <typename Pred>
std::string_view TrimIf(std::string_view Text, Pred Drop) {
  // The second loop stops at b, so a text made only of dropped bytes gives an empty view.
  size_t b = 0, e = Text.size();
  while (b < e && Drop(Text[b])) ++b;
  while (e > b && Drop(Text[e - 1])) --e;
  return Text.substr(b, e - b);
}

template <typename Pred>
void SplitTrimmed(std::string_view Text, std::string_view Separator, std::string& Left,
                  std::string& Right, Pred Drop) {
  // Built apart first: Text may be a view of Left or Right.
  const size_t at = Separator.empty() ? std::string_view::npos : Text.find(Separator);
  std::string left, right;
  // Right is cleared in this case too, whatever it held before the call.
  if (at == std::string_view::npos) {
    left = TrimIf(Text, Drop);
  } else {
    left = TrimIf(Text.substr(0, at), Drop);
    right = TrimIf(Text.substr(at + Separator.size()), Drop);
  }
  Left = std::move(left);
  Right = std::move(right);
}

}  // namespace

std::string IfThenStr(bool Condition, std::string_view A, std::string_view B) {
  return std::string(Condition ? A : B);
}

int CountChar(std::string_view Text, char Ch) {
  int n = 0;
  for (char c : Text)
    if (c == Ch) ++n;
  return n;
}

std::string ReplaceAll(std::string_view Text, std::string_view Search,
                       std::string_view Replacement) {
  // An empty Search would match at every position; the early return keeps the loop from running
  // without end.
  if (Search.empty()) return {};
  std::string out;
  size_t from = 0;
  for (size_t at = Text.find(Search); at != std::string_view::npos;
       at = Text.find(Search, from)) {
    // Reserved once, at the first match, sized to Text; enough when Replacement is no longer than
    // Search.
    if (out.empty()) out.reserve(Text.size());
    out.append(Text, from, at - from);
    out.append(Replacement);
    // Scanning resumes after the match, so "aaa" with "aa" matches once at 0, the next search from
    // 2 finds nothing and the result is "ba".
    from = at + Search.size();
  }
  out.append(Text, from);
  return out;
}

std::string ReverseStr(std::string_view Text) {
  std::string out(Text.size(), '\0');
  size_t end = Text.size();
  // Each character is copied whole to the back of what is left of out. For "aé" (61 C3 A9): "a"
  // goes to out[2], the two bytes of "é" to out[0..1], giving C3 A9 61.
  for (size_t i = 0; i < Text.size();) {
    size_t len = Utf8SequenceAt(Text, i);
    if (len == 0) len = 1;
    end -= len;
    Text.copy(out.data() + end, len, i);
    i += len;
  }
  return out;
}

std::string CopyFrom(std::string_view Text, int From) {
  // Position 1 is index 0: From 3 on "abcd" gives "cd"; From 0 or less gives all of Text.
  const size_t start = From < 1 ? 0 : static_cast<size_t>(From) - 1;
  if (start >= Text.size()) return {};
  return std::string(Text.substr(start));
}

void SplitAt(std::string_view Text, std::string_view Separator, std::string& Left,
             std::string& Right) {
  SplitTrimmed(Text, Separator, Left, Right, [](char c) { return c == ' '; });
}

void SplitAtTrim(std::string_view Text, std::string_view Separator, std::string& Left,
                 std::string& Right) {
  SplitTrimmed(Text, Separator, Left, Right, IsBlankOrControl);
}

double StrToFloatDec(std::string_view Text, char DecimalChar) {
  std::string text(Text);
  if (DecimalChar != '.') {
    const size_t at = text.find(DecimalChar);
    if (at != std::string::npos) text[at] = '.';
  }
  // Only blanks are trimmed here; a tab around the number makes it fail and give 0.
  std::string_view s = TrimIf(std::string_view(text), [](char c) { return c == ' '; });
  // from_chars takes no "+" but reads "inf", "nan" and the like, which are
  // no decimal numbers: after the sign a digit or the point must follow.
  const bool plus = !s.empty() && s.front() == '+';
  if (plus) s.remove_prefix(1);
  // A "-" after a "+" is not taken as a sign, so "+-5" gives first "-" and the result 0.
  const size_t sign = (!plus && !s.empty() && s.front() == '-') ? 1 : 0;
  const char first = s.size() > sign ? s[sign] : '\0';
  // Example: "-inf" has sign 1 and first "i", so it gives 0 before from_chars would read infinity.
  if (first != '.' && (first < '0' || first > '9')) return 0.0;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return 0.0;
  return value;
}

int CountFields(std::string_view Text, std::string_view Separator) {
  if (Text.empty() || Separator.empty()) return 0;
  // The next search starts one byte after the last match, so overlaps count: "aaa" with "aa" finds
  // 0 and 1, n = 3.
  int n = 1;
  for (size_t at = Text.find(Separator); at != std::string_view::npos;
       at = Text.find(Separator, at + 1))
    ++n;
  return n;
}

std::string GetField(std::string_view Text, std::string_view Separator, int N) {
  if (Text.empty() || Separator.empty() || N < 1) return {};
  size_t start = 0;
  // N - 1 separators are skipped, each search resuming after the whole separator. Example:
  // "a;b;c", ";", 2 gives start 2, the next ";" at 3, field "b".
  for (int field = 1; field < N; ++field) {
    const size_t at = Text.find(Separator, start);
    if (at == std::string_view::npos) return {};
    start = at + Separator.size();
  }
  const size_t at = Text.find(Separator, start);
  // npos as the length takes the rest of Text for the last field.
  return std::string(Text.substr(start, at == std::string_view::npos ? at : at - start));
}

int GetFieldInt(std::string_view Text, std::string_view Separator, int N) {
  const std::string field = GetField(Text, Separator, N);
  int64_t value = 0;
  // No blanks, a "+" allowed, no digit limit; the int32 range makes the cast below exact.
  if (!ParseWhole(field, value, INT32_MIN, INT32_MAX, {.Plus = true})) return 0;
  return static_cast<int>(value);
}

std::string TrimChar(std::string_view Text, char Ch, bool Left, bool Right) {
  size_t b = 0, e = Text.size();
  if (Left)
    while (b < e && Text[b] == Ch) ++b;
  if (Right)
    while (e > b && Text[e - 1] == Ch) --e;
  return std::string(Text.substr(b, e - b));
}

std::string TrimSpaces(std::string_view Text) { return TrimChar(Text, ' ', true, true); }

std::string TrimWhite(std::string_view Text) { return std::string(TrimIf(Text, IsWhite)); }

void AddRepeated(std::vector<std::string>& List, int N, std::string_view Text) {
  for (int i = 0; i < N; ++i) List.emplace_back(Text);
}

std::string CutUtf8(std::string_view Text, size_t MaxBytes) {
  return std::string(Text.substr(0, lumivo_abi::Utf8CutLength(Text, MaxBytes)));
}

size_t Utf8CharLength(std::string_view Text, size_t At) { return Utf8SequenceAt(Text, At); }

bool IsValidUtf8(std::string_view Text) {
  for (size_t i = 0; i < Text.size();) {
    const size_t len = Utf8SequenceAt(Text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

char32_t Cp1252ToCodePoint(uint8_t Code) {
  return (Code >= 0x80 && Code <= 0x9F) ? kCp1252High[Code - 0x80] : Code;
}

std::string Cp1252ToUtf8(uint8_t Code) {
  std::string out;
  AppendUtf8(out, Cp1252ToCodePoint(Code));
  return out;
}

std::string ToUtf8FromInput(std::string_view Bytes) {
  // The test covers the whole text: one stray byte makes every byte be converted, so "é" (C3 A9)
  // beside a lone E9 becomes "Ã©é".
  if (IsValidUtf8(Bytes)) return std::string(Bytes);
  std::string out;
  // A hint only: bytes 80 to 9F can grow to three bytes and A0 up to two, so out may still grow
  // past it.
  out.reserve(Bytes.size() + Bytes.size() / 2);
  for (char c : Bytes) AppendUtf8(out, Cp1252ToCodePoint(static_cast<uint8_t>(c)));
  return out;
}

bool SameText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    // Only ASCII letters are folded; bytes from 0x80 up must match exactly.
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

std::string IntText(int64_t Value) {
  // 24 bytes hold any int64; INT64_MIN, the longest, has 20 characters with its sign.
  char text[24];
  return std::string(text, std::to_chars(text, text + sizeof text, Value).ptr);
}

bool IsDigits(std::string_view Text) {
  if (Text.empty()) return false;
  for (char c : Text)
    if (c < '0' || c > '9') return false;
  return true;
}
