/*
 * Table-driven tests of the text helpers. Each case names its input and expected result, and
 * SCOPED_TRACE labels failures with that name. The cases fix edge behavior a caller relies on:
 * empty input and separators, overlapping matches, out-of-range positions, blank handling, and
 * UTF-8 that is valid, cut or invalid. The conversion tests tie ToUtf8FromInput to the
 * Windows-1252 table, so any byte that is not UTF-8 converts the same way either path.
 */
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Counting is bytewise, so a lead byte shared by two multibyte characters counts twice.
TEST(TextHelpers, CountChar) {
  struct Case {
    const char* name;
    std::string text;
    char ch;
    int expected;
  };
  const Case kCases[] = {
      {"empty", "", 'a', 0},
      {"several", "a,b,,c", ',', 3},
      {"none", "abc", 'x', 0},
      {"byte of a UTF-8 sequence", "\xC3\xA4\xC3\xB6", '\xC3', 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CountChar(c.text, c.ch), c.expected);
  }
}

// Matches are found left to right, and scanning resumes after each inserted replacement. So "aaa"
// with "aa" becomes "ba", and a match formed by a replacement ("aab" to "ab") is not replaced
// again. An empty search yields an empty result, not the text.
TEST(TextHelpers, ReplaceAll) {
  struct Case {
    const char* name;
    std::string text, search, replacement, expected;
  };
  const Case kCases[] = {
      {"left to right, no overlap", "aaa", "aa", "b", "ba"},
      {"empty search gives empty", "abc", "", "x", ""},
      {"empty search, empty text", "", "", "x", ""},
      {"no occurrence", "abc", "x", "y", "abc"},
      {"empty text", "", "a", "b", ""},
      {"inserted text not rescanned", "ab", "a", "aa", "aab"},
      {"replacement forms a new match", "aab", "ab", "b", "ab"},
      {"delete", "a-b-c", "-", "", "abc"},
      {"whole text", "abc", "abc", "x", "x"},
      {"search longer than text", "ab", "abc", "x", "ab"},
      {"at both ends", "xax", "x", "yy", "yyayy"},
      {"multibyte", "Gr\xC3\xBC\xC3\x9F" "e", "\xC3\x9F", "ss", "Gr\xC3\xBCsse"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReplaceAll(c.text, c.search, c.replacement), c.expected);
  }
}

// Characters are reversed, not bytes: a valid multibyte sequence moves as a unit, while invalid,
// cut and lone continuation bytes each count as one. Reversing twice must restore every input,
// including the invalid ones.
TEST(TextHelpers, ReverseStr) {
  struct Case {
    const char* name;
    std::string text, expected;
  };
  const Case kCases[] = {
      {"empty", "", ""},
      {"ascii", "abc", "cba"},
      {"two-byte characters", "a\xC3\xA4\xC3\xB6", "\xC3\xB6\xC3\xA4" "a"},
      {"three and four bytes", "\xE2\x82\xAC" "x\xF0\x9F\x98\x80",
       "\xF0\x9F\x98\x80x\xE2\x82\xAC"},
      {"invalid byte counts as one", "\xFF" "a", "a\xFF"},
      {"cut sequence counts bytewise", "a\xC3", "\xC3" "a"},
      {"lone continuation bytes", "\x80\x81", "\x81\x80"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReverseStr(c.text), c.expected);
    EXPECT_EQ(ReverseStr(ReverseStr(c.text)), c.text);
  }
}

// from is a 1-based byte position. Anything below 1 counts as 1, and anything past the length
// gives empty. INT_MIN and INT_MAX test the extremes of that clamping.
TEST(TextHelpers, CopyFrom) {
  struct Case {
    const char* name;
    std::string text;
    int from;
    std::string expected;
  };
  const Case kCases[] = {
      {"from 1 is all", "hello", 1, "hello"},
      {"from 0 counts as 1", "hello", 0, "hello"},
      {"negative counts as 1", "hello", -7, "hello"},
      {"INT_MIN counts as 1", "hello", INT_MIN, "hello"},
      {"middle", "hello", 3, "llo"},
      {"last position", "hello", 5, "o"},
      {"just past the end", "hello", 6, ""},
      {"far past the end", "hello", INT_MAX, ""},
      {"empty text", "", 1, ""},
      {"byte positions", "\xC3\xA4x", 3, "x"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CopyFrom(c.text, c.from), c.expected);
  }
}

// Shared by the SplitAt and SplitAtTrim tables: the text and separator in, the expected left and
// right out.
struct SplitCase {
  const char* name;
  std::string text, separator, left, right;
};

// Splits at the first occurrence and trims only space characters around each part, so tabs
// survive. With no separator, or an empty one, left gets the trimmed text and right becomes empty.
TEST(TextHelpers, SplitAt) {
  const SplitCase kCases[] = {
      {"trimmed around the separator", "  key = value  ", "=", "key", "value"},
      {"no separator: trimmed text left", "  just text  ", "=", "just text", ""},
      {"first occurrence", "a = b = c", "=", "a", "b = c"},
      {"separator first", "=x", "=", "", "x"},
      {"separator last", "x=", "=", "x", ""},
      {"longer separator", "a := b", ":=", "a", "b"},
      {"empty separator never occurs", " a=b ", "", "a=b", ""},
      {"empty text", "", "=", "", ""},
      {"only blanks are trimmed", "\tkey = v\t", "=", "\tkey", "v\t"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Both outputs start as "old", so a case that expects empty shows that the function assigns
    // both.
    std::string left = "old", right = "old";
    SplitAt(c.text, c.separator, left, right);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
}

// Trims control bytes and the blank around each part. Code 127 and bytes above 127 are kept.
TEST(TextHelpers, SplitAtTrim) {
  const SplitCase kCases[] = {
      {"controls and blanks", "\t key \x01=\r\n value \x1F", "=", "key", "value"},
      {"no separator", " \t text\r\n", "=", "text", ""},
      {"bytes above 127 stay", "\xC3\xA4 = \xC3\xB6", "=", "\xC3\xA4", "\xC3\xB6"},
      {"code 127 stays", "\x7F" "a=b\x7F", "=", "\x7F" "a", "b\x7F"},
      {"empty separator never occurs", " a=b ", "", "a=b", ""},
      {"empty text", "", "=", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string left = "old", right = "old";
    SplitAtTrim(c.text, c.separator, left, right);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
}

// Callers split a field in place: the text may be a view of an output.
TEST(TextHelpers, SplitIntoItsOwnInput) {
  // left is both the text and the first output, so the split must read the whole text before
  // writing left.
  std::string left = " key = value ", right;
  SplitAt(left, "=", left, right);
  EXPECT_EQ(left, "key");
  EXPECT_EQ(right, "value");

  // Now right is both the text and the second output.
  right = "\tname : x\t";
  SplitAtTrim(right, ":", left, right);
  EXPECT_EQ(left, "name");
  EXPECT_EQ(right, "x");
}

// The decimal character is turned into a point before strict parsing. Only its first occurrence is
// replaced, and a point always stays a point. Text not consumed entirely, a tab before the number,
// inf, nan, hex or an overflowing value gives 0.0. Surrounding spaces, signs and exponents are
// accepted.
TEST(TextHelpers, StrToFloatDec) {
  struct Case {
    const char* name;
    std::string text;
    char decimal;
    double expected;
  };
  const Case kCases[] = {
      {"decimal comma", "0,45", ',', 0.45},
      {"not a number", "abc", ',', 0.0},
      {"empty", "", ',', 0.0},
      {"point with point", "1.5", '.', 1.5},
      {"point stays a point", "1.5", ',', 1.5},
      {"comma without comma setting", "1,5", '.', 0.0},
      {"only the first comma is replaced", "1,000,5", ',', 0.0},
      {"negative", "-2,5", ',', -2.5},
      {"plus sign", "+3", '.', 3.0},
      {"exponent", "1e3", '.', 1000.0},
      {"no digit before the point", ",5", ',', 0.5},
      {"no digit after the point", "5,", ',', 5.0},
      {"blanks around", " 2,5 ", ',', 2.5},
      {"trailing garbage", "2,5x", ',', 0.0},
      {"inner blank", "2, 5", ',', 0.0},
      {"tab is no blank", "\t2", '.', 0.0},
      {"point alone", ".", '.', 0.0},
      {"sign alone", "-", '.', 0.0},
      {"two signs", "+-1", '.', 0.0},
      {"double minus", "--1", '.', 0.0},
      {"inf", "inf", '.', 0.0},
      {"negative infinity", "-infinity", '.', 0.0},
      {"nan", "nan", '.', 0.0},
      {"hex", "0x10", '.', 0.0},
      {"overflow", "1e999", '.', 0.0},
      {"other decimal char", "3_25", '_', 3.25},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // EXPECT_DOUBLE_EQ allows a few units in the last place, because values such as 0.45 come from
    // decimal conversion.
    EXPECT_DOUBLE_EQ(StrToFloatDec(c.text, c.decimal), c.expected);
  }
}

// The count is occurrences plus one, and each search starts one byte after the previous match. So
// overlaps count: "aaa" with "aa" matches at 0 and 1, giving 3. An empty text or separator gives
// 0.
TEST(TextHelpers, CountFields) {
  struct Case {
    const char* name;
    std::string text, separator;
    int expected;
  };
  const Case kCases[] = {
      {"trailing separator", "a,b,", ",", 3},
      {"empty text", "", ",", 0},
      {"empty separator", "abc", "", 0},
      {"no separator", "abc", ",", 1},
      {"empty middle field", "a,,c", ",", 3},
      {"separator alone", ",", ",", 2},
      {"long separator", "a::b", "::", 2},
      {"overlapping occurrences count twice", "aaa", "aa", 3},
      {"overlapping colons", ":::", "::", 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CountFields(c.text, c.separator), c.expected);
  }
}

// Fields are numbered from 1 and follow each other without overlap, so "aaa" split by "aa" is ""
// then "a". Any number outside the existing fields, an empty text or an empty separator yields
// empty.
TEST(TextHelpers, GetField) {
  struct Case {
    const char* name;
    std::string text, separator;
    int n;
    std::string expected;
  };
  const Case kCases[] = {
      {"a,,c field 1", "a,,c", ",", 1, "a"},
      {"a,,c field 2 is empty", "a,,c", ",", 2, ""},
      {"a,,c field 3", "a,,c", ",", 3, "c"},
      {"a,,c field 4 does not exist", "a,,c", ",", 4, ""},
      {"field 0 is empty", "a,,c", ",", 0, ""},
      {"negative field", "a,,c", ",", -1, ""},
      {"no separator: the whole text", "abc", ",", 1, "abc"},
      {"no separator: no field 2", "abc", ",", 2, ""},
      {"empty text", "", ",", 1, ""},
      {"empty separator", "a,b", "", 1, ""},
      {"after a trailing separator", "a,b,", ",", 3, ""},
      {"empty first field", ",b", ",", 1, ""},
      {"long separator", "a::b::c", "::", 2, "b"},
      {"last field runs to the end", "a::b::c", "::", 3, "c"},
      // Unlike CountFields, fields follow each other without overlap.
      {"overlap: field 1", "aaa", "aa", 1, ""},
      {"overlap: field 2", "aaa", "aa", 2, "a"},
      {"overlap: no field 3", "aaa", "aa", 3, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetField(c.text, c.separator, c.n), c.expected);
  }
}

TEST(TextHelpers, GetFieldInt) {
  // The text has fourteen ';'-separated fields, so case n reads field n; 15 lies past the end.
  const std::string text = "10;-5;+7;x;;2147483647;2147483648;-2147483648; 3;3 ;1.5;+-3;0x1F;007";
  struct Case {
    const char* name;
    int n;
    int expected;
  };
  // Only a field that is entirely a decimal int32, with an optional sign, converts. Blanks on
  // either side, one past the int32 range, a point, two signs or hex give 0. "007" reads as 7, not
  // as octal.
  const Case kCases[] = {
      {"plain", 1, 10},
      {"negative", 2, -5},
      {"plus sign", 3, 7},
      {"letters", 4, 0},
      {"empty field", 5, 0},
      {"int32 maximum", 6, 2147483647},
      {"above int32", 7, 0},
      {"int32 minimum", 8, -2147483647 - 1},
      {"leading blank", 9, 0},
      {"trailing blank", 10, 0},
      {"decimal point", 11, 0},
      {"two signs", 12, 0},
      {"hex", 13, 0},
      {"leading zeros are decimal", 14, 7},
      {"missing field", 15, 0},
      {"field 0", 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetFieldInt(text, ";", c.n), c.expected);
  }
}

TEST(TextHelpers, Trim) {
  struct Case {
    const char* name;
    // trim points at either TrimWhite or TrimSpaces, so one table covers both.
    std::string (*trim)(std::string_view);
    std::string text, expected;
  };
  // TrimWhite removes only blank, tab, CR and LF, so vertical tab and form feed stay. TrimSpaces
  // removes only the blank.
  const Case kCases[] = {
      {"TrimWhite removes tab, CR, LF, blank", TrimWhite, " \t\r\n x \r\n\t ", "x"},
      {"TrimWhite keeps inner white", TrimWhite, "\ta b\n", "a b"},
      {"TrimWhite keeps other controls", TrimWhite, "\v x\f", "\v x\f"},
      {"TrimWhite of white only", TrimWhite, " \t\r\n", ""},
      {"TrimSpaces removes blanks", TrimSpaces, "  x y  ", "x y"},
      {"TrimSpaces keeps the tab", TrimSpaces, " \tx\t ", "\tx\t"},
      {"TrimSpaces of blanks only", TrimSpaces, "   ", ""},
      {"TrimSpaces of empty", TrimSpaces, "", ""},
      {"non-ASCII stays", TrimWhite, " \xC3\xA4 ", "\xC3\xA4"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.trim(c.text), c.expected);
  }
}

// left and right choose the ends to trim. Only runs touching a chosen end go, so inner runs of 'x'
// stay.
TEST(TextHelpers, TrimChar) {
  struct Case {
    const char* name;
    std::string text;
    bool left, right;
    std::string expected;
  };
  const Case kCases[] = {
      {"both ends", "xxaxx", true, true, "a"},
      {"left only", "xxaxx", true, false, "axx"},
      {"right only", "xxaxx", false, true, "xxa"},
      {"neither", "xxaxx", false, false, "xxaxx"},
      {"inner run stays", "xaxxax", true, true, "axxa"},
      {"all of it", "xxx", true, true, ""},
      {"all of it from the left", "xxx", true, false, ""},
      {"empty", "", true, true, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TrimChar(c.text, 'x', c.left, c.right), c.expected);
  }
}

// Copies are appended after existing entries, and n of zero or below adds nothing.
TEST(TextHelpers, AddRepeated) {
  struct Case {
    const char* name;
    int n;
    std::vector<std::string> expected;
  };
  const Case kCases[] = {
      {"appends after what is there", 3, {"a", "b", "b", "b"}},
      {"zero adds nothing", 0, {"a"}},
      {"negative adds nothing", -2, {"a"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> list{"a"};
    AddRepeated(list, c.n, "b");
    EXPECT_EQ(list, c.expected);
  }
}

// Keeps at most max bytes, never ending inside a valid multibyte character, so the cut falls back
// to that character's start. Invalid bytes count as one-byte characters. The last case is 254 'a'
// plus a two-byte character, 256 bytes in all; a limit of 255 drops the whole two-byte character.
TEST(TextHelpers, CutUtf8) {
  const std::string euro = "\xE2\x82\xAC";
  const std::string smile = "\xF0\x9F\x98\x80";
  struct Case {
    const char* name;
    std::string text;
    size_t max;
    std::string expected;
  };
  const Case kCases[] = {
      {"shorter than the limit", "abc", 10, "abc"},
      {"exactly the limit", "abc", 3, "abc"},
      {"ascii cut", "abc", 2, "ab"},
      {"zero", "abc", 0, ""},
      {"before a two-byte character", "a\xC3\xA4", 2, "a"},
      {"after a two-byte character", "a\xC3\xA4" "b", 3, "a\xC3\xA4"},
      {"inside a three-byte character, 1", "a" + euro, 2, "a"},
      {"inside a three-byte character, 2", "a" + euro, 3, "a"},
      {"after a three-byte character", "a" + euro + "b", 4, "a" + euro},
      {"inside a four-byte character", smile + "x", 3, ""},
      {"after a four-byte character", smile + "x", 4, smile},
      {"invalid bytes are single characters", "\xFF\xFF", 1, "\xFF"},
      {"255 bytes on a boundary", std::string(254, 'a') + "\xC3\xA4", 255, std::string(254, 'a')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CutUtf8(c.text, c.max), c.expected);
  }
}

// Strict UTF-8: overlong forms, surrogates, code points above U+10FFFF, lone continuation bytes,
// cut sequences and bytes that never occur in UTF-8 all fail.
TEST(TextHelpers, IsValidUtf8) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  const Case kCases[] = {
      {"empty", "", true},
      {"ascii", "abc", true},
      {"two bytes", "\xC3\xA4", true},
      {"three bytes", "\xE2\x82\xAC", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"highest code point", "\xF4\x8F\xBF\xBF", true},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"overlong two bytes", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"overlong four bytes", "\xF0\x80\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"lone continuation", "a\x80", false},
      {"cut sequence", "\xE2\x82", false},
      {"latin-1 umlaut", "Gr\xFC\xDF" "e", false},
      {"FF", "\xFF", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsValidUtf8(c.text), c.valid);
  }
}

// The character at a position: its whole length, 0 where none starts.
TEST(TextHelpers, Utf8CharLength) {
  struct Case {
    const char* name;
    std::string text;
    size_t at, length;
  };
  // The character must be complete and valid. Overlong and surrogate sequences give 0 just like a
  // continuation byte or a cut sequence.
  const Case kCases[] = {
      {"ascii", "abc", 1, 1},
      {"two bytes after ascii", "a\xC3\xA4", 1, 2},
      {"three bytes", "\xE2\x82\xAC", 0, 3},
      {"four bytes", "\xF0\x9F\x98\x80", 0, 4},
      {"inside a character", "\xC3\xA4", 1, 0},
      {"cut at the end", "a\xE2\x82", 1, 0},
      {"overlong", "\xC0\xAF", 0, 0},
      {"surrogate", "\xED\xA0\x80", 0, 0},
      {"latin-1 umlaut before ascii", "\xFC" "b", 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8CharLength(c.text, c.at), c.length);
  }
}

TEST(TextHelpers, Cp1252) {
  struct Case {
    uint8_t code;
    char32_t expected;
  };
  // The first table spot-checks chosen codes of the 0x80 to 0x9F block, where the expected code
  // point differs from the byte or, for five undefined codes, equals it.
  const Case kCases[] = {
      {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x89, 0x2030}, {0x8A, 0x0160},
      {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022},
      {0x96, 0x2013}, {0x99, 0x2122}, {0x9C, 0x0153}, {0x9F, 0x0178},
      // The five undefined codes keep their value.
      {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(Cp1252ToCodePoint(c.code), c.expected);
  }
  // The loop over all 256 bytes requires that bytes outside 0x80 to 0x9F map to their own value.
  // It also requires that every single byte converts through ToUtf8FromInput exactly as
  // Cp1252ToUtf8 gives it.
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const auto byte = static_cast<uint8_t>(code);
    if (code < 0x80 || code >= 0xA0) {
      EXPECT_EQ(Cp1252ToCodePoint(byte), char32_t(code));
    }
    // A lone byte of 0x80 and up is no UTF-8, so input conversion must use
    // the same table.
    EXPECT_EQ(ToUtf8FromInput(std::string(1, static_cast<char>(byte))), Cp1252ToUtf8(byte));
  }
}

TEST(TextHelpers, ToUtf8FromInput) {
  struct Case {
    const char* name;
    std::string bytes, expected;
  };
  // Text that is entirely valid UTF-8 stays unchanged. Otherwise every byte, even those forming
  // valid sequences, is read as Windows-1252 and re-encoded, so the output is valid UTF-8 in every
  // case.
  const Case kCases[] = {
      {"empty", "", ""},
      {"ascii stays", "Tagesschau 20:00", "Tagesschau 20:00"},
      {"valid UTF-8 stays", "\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"latin-1 umlauts", "Gr\xFC\xDF" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
      {"euro", "5 \x80", "5 \xE2\x82\xAC"},
      {"bullet and dash", "\x95 a \x96 b", "\xE2\x80\xA2 a \xE2\x80\x93 b"},
      {"undefined code keeps its value", "\x81", "\xC2\x81"},
      {"no-break space", "\xA0", "\xC2\xA0"},
      {"y diaeresis", "\xFF", "\xC3\xBF"},
      // One bad byte makes the whole text Windows-1252.
      {"valid part is re-read too", "\xC3\xA4\xE4", "\xC3\x83\xC2\xA4\xC3\xA4"},
      {"overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"cut sequence", "\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string out = ToUtf8FromInput(c.bytes);
    EXPECT_EQ(out, c.expected);
    EXPECT_TRUE(IsValidUtf8(out));
    EXPECT_EQ(ToUtf8FromInput(out), out);  // converting twice changes nothing
  }
}

}  // namespace
