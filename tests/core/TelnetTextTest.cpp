// The telnet console's text from the box's bytes: line ends, BS, escape
// sequences (also cut when they never end), control bytes, UTF-8 with the
// Windows-1252 fallback, split reads, markup left as text, the line cap.
#include "TelnetText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table: each read is fed in order to a fresh TTelnetText, and the text shown
// afterwards must equal expected byte for byte.
struct Case {
  const char* name;
  std::vector<std::string> reads;  // one Feed each
  std::string expected;
};

// A string of N copies of C, used to build inputs longer than the sequence and line limits.
std::string Repeat(char C, size_t N) { return std::string(N, C); }

TEST(TelnetText, BytesToTheTextShown) {
  // Worked limits from two rows: the overlong CSI is ESC, '[' and 40 digits, so 32 bytes end it
  // after 30 digits and the other 10 digits plus "mx" are shown; the OSC is a four-byte introducer
  // plus 300 letters, so 256 bytes take 252 letters and 48 remain.
  const Case kCases[] = {
      {"plain text", {"hello box"}, "hello box"},
      {"CR LF ends a line", {"one\r\ntwo\r\n"}, "one\ntwo\n"},
      {"LF alone ends a line", {"one\ntwo"}, "one\ntwo"},
      {"CR NUL is a CR", {std::string("one\r\0\ntwo", 9)}, "one\ntwo"},
      {"a lone CR starts the line over", {"progress 10%\rprogress 20%"}, "progress 20%"},
      {"a lone CR before nothing keeps the line", {"# \r"}, "# "},
      {"BS takes back a character", {"ecx\bho"}, "echo"},
      {"the shell's BS blank BS", {"ab\b \b"}, "a"},
      {"BS takes back a whole UTF-8 character", {"a\xc3\xa4\b"}, "a"},
      {"BS at the start of a line", {"\bx", "\r\by"}, "y"},
      {"BS does not reach into the line above", {"ab\n\b\bc"}, "ab\nc"},
      {"tab to the next column of eight", {"ab\tc"}, "ab      c"},
      {"colour in a prompt", {"\x1b[1;32mroot@box\x1b[0m:~# "}, "root@box:~# "},
      {"cursor movement and erasing", {"\x1b[2J\x1b[H\x1b[?25lA\x1b[10;20HB\x1b[K"}, "AB"},
      {"OSC title ended by BEL", {"\x1b]0;root@box: /tmp\x07# "}, "# "},
      {"OSC title ended by ESC backslash", {"\x1b]2;title\x1b\\# "}, "# "},
      {"two-byte sequences", {"\x1b" "7a\x1b" "8\x1b=b\x1b>"}, "ab"},
      {"character set selection", {"\x1b(Bx\x1b)0y"}, "xy"},
      {"ESC ESC starts over", {"\x1b\x1b[31mred"}, "red"},
      {"a control byte inside CSI is carried out", {"a\x1b[1\nb"}, "a\nb"},
      {"a sequence split between reads", {"\x1b[3", "1mred\x1b", "[0m!"}, "red!"},
      {"an unterminated sequence at the end shows nothing", {"abc\x1b[12"}, "abc"},
      {"an overlong CSI is cut after 32 bytes",
       {"\x1b[" + Repeat('1', 40) + "mx"}, Repeat('1', 10) + "mx"},
      {"an OSC that never ends is cut after 256 bytes",
       {"\x1b]0;" + Repeat('a', 300)}, Repeat('a', 48)},
      {"other control bytes are dropped", {std::string("a\x07" "b\0c\x7f\x01\x0e" "d", 9)}, "abcd"},
      {"valid UTF-8", {"gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac \xf0\x9f\x93\xba"},
       "gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac \xf0\x9f\x93\xba"},
      {"UTF-8 split between reads", {"gr\xc3", "\xbc\xe2\x82", "\xac"}, "gr\xc3\xbc\xe2\x82\xac"},
      {"Latin-1 bytes read as Windows-1252", {"caf\xe9!"}, "caf\xc3\xa9!"},
      {"Windows-1252 above 0x7F", {"\x80\x93\x9f"}, "\xe2\x82\xac\xe2\x80\x9c\xc5\xb8"},
      {"an unused Windows-1252 byte", {"\x81"}, "\xef\xbf\xbd"},
      {"an overlong form is no UTF-8", {"\xc0\xaf"}, "\xc3\x80\xc2\xaf"},
      {"a surrogate is no UTF-8", {"\xed\xa0\x80"}, "\xc3\xad\xc2\xa0\xe2\x82\xac"},
      {"a broken sequence before a line end", {"\xe2\x82\r\n"}, "\xc3\xa2\xe2\x80\x9a\n"},
      {"markup is text", {"<b>bold</b> &amp;"}, "<b>bold</b> &amp;"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new object per row, so no half-read sequence or partial UTF-8 character carries over from
    // the row before.
    TTelnetText text;
    // Rows with several reads check that a sequence or character cut between two Feed calls is
    // finished by the next call.
    for (const std::string& read : c.reads) text.Feed(read);
    EXPECT_EQ(text.Text(), c.expected);
  }
}

TEST(TelnetText, KeepsTheNewestLinesAndWrapsOverlongOnes) {
  // The constructor argument caps the lines kept: five lines fed into a cap of three leave the
  // newest three, and Line counts from the oldest one kept.
  TTelnetText text(3);
  text.Feed("1\n2\n3\n4\n5");
  EXPECT_EQ(text.Text(), "3\n4\n5");
  EXPECT_EQ(text.LineCount(), 3u);
  EXPECT_EQ(text.Line(0), "3");
  EXPECT_EQ(text.Line(2), "5");

  TTelnetText one(1);
  one.Feed("a\nb\nc");
  EXPECT_EQ(one.Text(), "c");

  TTelnetText wide;
  // Ten bytes past kMaxLineBytes with no line end: the first kMaxLineBytes bytes must form one
  // line and the ten left over a second.
  wide.Feed(Repeat('x', TTelnetText::kMaxLineBytes + 10));
  ASSERT_EQ(wide.LineCount(), 2u);
  EXPECT_EQ(wide.Line(0).size(), TTelnetText::kMaxLineBytes);
  EXPECT_EQ(wide.Line(1), Repeat('x', 10));

  // After Clear the text is empty but LineCount is expected to be one: the empty current line
  // still counts.
  wide.Clear();
  EXPECT_EQ(wide.Text(), "");
  EXPECT_EQ(wide.LineCount(), 1u);
}

}  // namespace
