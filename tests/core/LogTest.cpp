#include "Log.h"

#include <gtest/gtest.h>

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
    CloseLog();
    std::filesystem::remove(LogFile());
    ASSERT_TRUE(OpenLog(LogFile()));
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
    EXPECT_EQ(LogTag(c.category), c.tag);
    if (c.sw) (LogSwitches.*(c.sw)) = false;
  }
}

TEST_F(LogTest, RawCategoryWritesTheTextAlone) {
  Log(lcRaw, "[General]");
  Log(lcRaw, "");
  Log(lcFunc, "");
  EXPECT_EQ(Contents(), "[General]\r\n");
}

TEST_F(LogTest, NothingIsWrittenWhenLoggingIsOffOrNotReady) {
  LogSwitches.NoLogging = true;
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
      std::string text = "thread " + std::to_string(t) + " " + std::string(200, char('a' + t));
      for (int i = 0; i < kLines; ++i) Log(i % 2 ? lcEPG : lcFunc, text);
    });
  for (auto& th : threads) th.join();
  std::istringstream in(Contents());
  std::string line;
  int count = 0;
  const std::regex one(R"(^\d\d:\d\d:\d\d:\d\d\d, (FUNC  |EPG   ), thread (\d) ([a-h]{200})\r$)");
  while (std::getline(in, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, one)) << line;
    EXPECT_EQ(m[3].str(), std::string(200, char('a' + std::stoi(m[2].str()))));
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

TEST(LogOpen, ALongFileIsEmptiedAtStartAndAShortOneKept) {
  struct Case {
    size_t size;
    bool emptied;
  } const kCases[] = {{500000, false}, {500001, true}, {0, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    TempFolder folder;
    std::string path = folder.File("Lumivo.log");
    { std::ofstream(path, std::ios::binary) << std::string(c.size, 'x'); }
    ASSERT_TRUE(OpenLog(path));
    LogSwitches.SettingsReady = true;
    Log(lcRaw, "next");
    LogSwitches.SettingsReady = false;
    CloseLog();
    size_t expected = (c.emptied ? 0 : c.size) + 6;
    EXPECT_EQ(std::filesystem::file_size(path), expected);
  }
}

TEST(LogOpen, AMissingFileIsCreatedAndAnUnwritablePlaceFails) {
  TempFolder folder;
  std::string path = folder.File("Lumivo.log");
  ASSERT_TRUE(OpenLog(path));
  EXPECT_TRUE(std::filesystem::exists(path));
  CloseLog();
  EXPECT_FALSE(OpenLog(folder.File("missing/Lumivo.log")));
  EXPECT_FALSE(LogIsOpen());
}
