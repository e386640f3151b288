/*
 * Checks the file log: how Log stamps and tags each line, which switches silence it, how text is
 * escaped so that each call stays one line, that lines from different threads do not mix, and how
 * the file is emptied at a cap of 500000 bytes, both at opening and while running. The fixture
 * resets the global flags, marks the settings ready (without which nothing is written) and opens a
 * log in a fresh temporary folder. TearDown closes the log and resets the flags again.
 */
#include "Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "GlobalFlags.h"
#include "TempFolder.h"

namespace {

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramFlags();
    LogSwitches.SettingsReady = true;
    ASSERT_TRUE(OpenLog(LogFile()));
  }
  void TearDown() override {
    CloseLog();
    ResetProgramFlags();
  }
  std::string LogFile() const { return Folder.File("Lumivo.log"); }
  std::string Contents() const {
    std::ifstream in(LogFile(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  TempFolder Folder;
};

// Matches a whole file of exactly one line: a stamp of four numbers, a tag of up to six
// characters, the text, and CR LF. Group 1 is the tag and group 2 is the text.
const std::regex kStamped(R"(^\d\d:[0-5]\d:[0-6]\d:\d\d\d, (.{0,6}), (.*)\r\n$)");

}  // namespace

TEST_F(LogTest, EachCategoryWritesItsTagOnlyWhenItsSwitchIsOn) {
  struct Case {
    int category;
    std::atomic<bool> TLogSwitches::*sw;  // null: always written
    const char* tag;
  } const kCases[] = {
      {lcFunc, nullptr, "FUNC  "},
      {lcVLC, nullptr, "VLC   "},
      {lcVLCThread, &TLogSwitches::LogVlc, "VLCTRD"},
      {lcHTTP, nullptr, "HTTP  "},
      {lcEPG, &TLogSwitches::LogEpg, "EPG   "},
      {lcMsg, &TLogSwitches::LogMessages, "MSG   "},
      {lcMsgDet, &TLogSwitches::LogMessages, "MSGDET"},
      {lcTimer, &TLogSwitches::LogTimer, "TIMER "},
      {lcTCP, nullptr, "TCP   "},
      {lcRC, nullptr, "RC    "},
      {lcState, nullptr, "STATE "},
      {lcUDP, &TLogSwitches::LogUdp, "UDP   "},
      {lcDLL, nullptr, "DLL   "},
      {13, nullptr, ""},
      {-2, nullptr, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.category);
    // Each case starts from a fresh, empty file, so Contents holds only that case's line.
    CloseLog();
    std::filesystem::remove(LogFile());
    ASSERT_TRUE(OpenLog(LogFile()));
    // A switched category must write nothing until its switch is set. The switch is cleared again
    // at the end, so later cases start with it off.
    if (c.sw) {
      Log(c.category, "switched off");
      EXPECT_EQ(Contents(), "");
      (LogSwitches.*(c.sw)) = true;
    }
    Log(c.category, "some text");
    std::smatch m;
    std::string text = Contents();
    ASSERT_TRUE(std::regex_match(text, m, kStamped)) << text;
    EXPECT_EQ(m[1].str(), c.tag);
    EXPECT_EQ(m[2].str(), "some text");
    // The out-of-range categories 13 and -2 are still written, with an empty tag, and LogTag
    // agrees with what was written.
    EXPECT_EQ(LogTag(c.category), c.tag);
    if (c.sw) (LogSwitches.*(c.sw)) = false;
  }
}

TEST_F(LogTest, RawCategoryWritesTheTextAlone) {
  Log(lcRaw, "[General]");
  // Empty text writes nothing in either category, so the file holds only the raw line, without a
  // stamp.
  Log(lcRaw, "");
  Log(lcFunc, "");
  EXPECT_EQ(Contents(), "[General]\r\n");
}

// A text from outside (a peer's request, a datagram, a box's answer) with
// line breaks in it stays one entry: control characters are written out,
// and so are bytes that are no UTF-8, so the log stays a UTF-8 text; tabs
// and well-formed UTF-8 are kept.
TEST_F(LogTest, ControlCharactersAreWrittenOutSoEachCallIsOneLine) {
  struct Case {
    const char* Name;
    std::string Text;
    std::string Written;
  } const kCases[] = {
      {"CR LF with a forged entry", "test\r\n12:00:00:000, FUNC  , forged",
       "test\\r\\n12:00:00:000, FUNC  , forged"},
      {"lone LF and CR", "a\nb\rc", "a\\nb\\rc"},
      {"other C0, DEL", std::string("\x00\x01\x1b[2J\x7f", 7), "\\x00\\x01\\x1B[2J\\x7F"},
      {"tab and backslash stay", "a\tb\\n", "a\tb\\n"},
      {"UTF-8 stays", "Das Erste \xc3\xa4\xe2\x80\xa8", "Das Erste \xc3\xa4\xe2\x80\xa8"},
      {"four-byte UTF-8 stays", "\xf0\x9f\x93\xba TV", "\xf0\x9f\x93\xba TV"},
      {"Latin-1 umlaut", "GET /?channel=M\xfcnchen HTTP/1.1", "GET /?channel=M\\xFCnchen HTTP/1.1"},
      {"stray continuation and lead bytes", "a\x80" "b\xc3", "a\\x80b\\xC3"},
      {"cut sequence before ASCII", "\xe2\x80x \xc3\xa4", "\\xE2\\x80x \xc3\xa4"},
      {"overlong form, surrogate, past U+10FFFF", "\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80",
       "\\xC0\\xAF\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80"},
      {"bytes that never start UTF-8", "\xfe\xff", "\\xFE\\xFF"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    // Raw lines get the same escaping, just without stamp and tag.
    for (const int category : {lcTCP, lcRaw}) {
      CloseLog();
      std::filesystem::remove(LogFile());
      ASSERT_TRUE(OpenLog(LogFile()));
      Log(category, c.Text);
      const std::string text = Contents();
      if (category == lcRaw) {
        EXPECT_EQ(text, c.Written + "\r\n");
        continue;
      }
      std::smatch m;
      ASSERT_TRUE(std::regex_match(text, m, kStamped)) << text;
      EXPECT_EQ(m[2].str(), c.Written);
      // The only CR and LF left are the line's own terminator.
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
      EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 1);
    }
  }
}

TEST_F(LogTest, NothingIsWrittenWhenLoggingIsOffOrNotReady) {
  LogSwitches.NoLogging = true;
  // NoLogging silences every category from -1 to 13. After that, a log whose settings are not
  // ready writes nothing either.
  for (int c = -1; c <= 13; ++c) Log(c, "x");
  LogSwitches.NoLogging = false;
  LogSwitches.SettingsReady = false;
  Log(lcFunc, "before the settings exist");
  EXPECT_EQ(Contents(), "");
}

TEST_F(LogTest, ClosedLogDropsLinesQuietly) {
  CloseLog();
  EXPECT_FALSE(LogIsOpen());
  Log(lcFunc, "nowhere");
  ASSERT_TRUE(OpenLog(LogFile()));
  Log(lcFunc, "here");
  EXPECT_EQ(Contents().find("nowhere"), std::string::npos);
  EXPECT_NE(Contents().find("here"), std::string::npos);
}

TEST_F(LogTest, LinesOfManyThreadsNeverMix) {
  LogSwitches.LogEpg = true;
  constexpr int kThreads = 8, kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // 8 x 300 lines of about 190 bytes: all of them stay under the cap.
      std::string text = "thread " + std::to_string(t) + " " + std::string(150, char('a' + t));
      for (int i = 0; i < kLines; ++i) Log(i % 2 ? lcEPG : lcFunc, text);
    });
  for (auto& th : threads) th.join();
  std::istringstream in(Contents());
  std::string line;
  int count = 0;
  const std::regex one(R"(^\d\d:\d\d:\d\d:\d\d\d, (FUNC  |EPG   ), thread (\d) ([a-h]{150})\r$)");
  // getline strips the LF and leaves the CR at the end. Each line must match on its own and carry
  // its own thread's letter, and the final count shows that no line was lost.
  while (std::getline(in, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, one)) << line;
    EXPECT_EQ(m[3].str(), std::string(150, char('a' + std::stoi(m[2].str()))));
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

TEST(LogOpen, ALongFileIsEmptiedAtStartAndAShortOneKept) {
  // The size at opening, then after one more line ("next" + CR LF): a line
  // that would pass the cap empties the file first.
  struct Case {
    size_t size;
    size_t opened, written;
  } const kCases[] = {
      {500000, 500000, 6},
      {499994, 499994, 500000},
      {499995, 499995, 6},
      {500001, 0, 6},
      {0, 0, 6},
  };
  // Traced with the cap of 500000: 499994 plus the line's 6 bytes makes exactly 500000 and is
  // kept. 499995 would make 500001, so the file is emptied first and holds 6. 500000 is kept at
  // opening but emptied by the line. 500001 is emptied already at opening.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    TempFolder folder;
    std::string path = folder.File("Lumivo.log");
    { std::ofstream(path, std::ios::binary) << std::string(c.size, 'x'); }
    ASSERT_TRUE(OpenLog(path));
    EXPECT_EQ(std::filesystem::file_size(path), c.opened);
    // This test has no fixture, so the settings are marked ready only around this one call.
    LogSwitches.SettingsReady = true;
    Log(lcRaw, "next");
    LogSwitches.SettingsReady = false;
    CloseLog();
    EXPECT_EQ(std::filesystem::file_size(path), c.written);
  }
}

// A long run: the file never passes the cap; the line that would have
// passed it starts the emptied file, and the lines after it follow.
TEST_F(LogTest, ALogThatReachesItsCapWhileRunningIsEmptiedAndGoesOn) {
  const std::string filler(1000, 'f');
  size_t lines = 0;
  uintmax_t largest = 0, full = 0;
  // Lines of over 1000 bytes are written until the file shrinks; the size just before that is the
  // fullest the file got.
  for (; lines < 2000; ++lines) {
    const uintmax_t before = std::filesystem::file_size(LogFile());
    Log(lcFunc, std::to_string(lines) + " " + filler);
    const uintmax_t after = std::filesystem::file_size(LogFile());
    largest = std::max(largest, after);
    if (after < before) {  // emptied
      full = before;
      break;
    }
  }
  ASSERT_LT(lines, 2000u) << "never emptied";
  EXPECT_LE(largest, 500000u);
  // Each line takes a little over 1000 bytes with stamp and tag. A file within 1100 bytes of the
  // cap was therefore emptied only because the next line would not fit.
  EXPECT_GT(full, 500000u - 1100) << "emptied only when the next line did not fit";
  Log(lcFunc, "after");
  const std::string first = ", FUNC  , " + std::to_string(lines) + " " + filler + "\r\n";
  const std::string second = ", FUNC  , after\r\n";
  const std::string text = Contents();
  // 12 is the stamp's length. The file holds the line that did not fit, then "after".
  ASSERT_EQ(text.size(), 12 + first.size() + 12 + second.size()) << text.substr(0, 100);
  EXPECT_EQ(text.substr(12, first.size()), first);
  EXPECT_EQ(text.substr(12 + first.size() + 12), second);

  // Opened again, the file's own length counts towards the cap.
  CloseLog();
  { std::ofstream(LogFile(), std::ios::binary | std::ios::trunc) << std::string(499990, 'x'); }
  ASSERT_TRUE(OpenLog(LogFile()));
  Log(lcRaw, "1234567890");
  // 499990 plus "1234567890" and CR LF is 500002, past the cap, so the file is emptied and keeps
  // just the 12 bytes of this line.
  EXPECT_EQ(std::filesystem::file_size(LogFile()), 12u);
}

TEST(LogOpen, AMissingFileIsCreatedAndAnUnwritablePlaceFails) {
  TempFolder folder;
  std::string path = folder.File("Lumivo.log");
  ASSERT_TRUE(OpenLog(path));
  EXPECT_TRUE(std::filesystem::exists(path));
  CloseLog();
  // OpenLog creates a missing file but not a missing folder, and after a failure the log counts as
  // closed.
  EXPECT_FALSE(OpenLog(folder.File("missing/Lumivo.log")));
  EXPECT_FALSE(LogIsOpen());
}
