/*
 * Tests the start-of-log dump. MaskSettingsLine replaces the values of user and password keys with
 * "hidden :)". OpenLogWithSettings opens the log, copies the settings file through that mask with
 * CRLF line ends, then writes a line of 119 underscores and a timestamped "Mode:" line. Further
 * cases cover a missing settings file, a log that is already open, no_logging, and a log path that
 * can't be opened.
 */
#include "StartLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "Log.h"
#include "Options.h"
#include "TempFolder.h"
#include "WordTables.h"

namespace {

class StartLogTest : public ::testing::Test {
 protected:
  // The log is global, so each test closes it to leave none open for the next.
  void TearDown() override { CloseLog(); }
  std::string LogFile() const { return Folder.File("Lumivo.log"); }
  std::string IniFile() const { return Folder.File("Lumivo.ini"); }

  TempFolder Folder;
  TOptions Opt;
};

// The separator line the dump writes after the settings lines.
const std::string kSeparator(119, '_');

}  // namespace

TEST(StartLog, MaskSettingsLine) {
  struct Case {
    const char* line;
    const char* logged;
  } const kCases[] = {
      {"server_user=bob", "server_user=hidden :)"},
      {"server_pass=enc:QUJD+/=", "server_pass=hidden :)"},
      {"vlcpass=x", "vlcpass=hidden :)"},
      {"user=a", "user=hidden :)"},
      {"server_user=", "server_user=hidden :)"},
      {"pass=", "pass="},  // 5 characters: nothing to hide
      {"user=", "user="},
      {"name=user=bob", "name="},  // cut at the first "=", the secret goes too
      {"pass=a user=b", "pass="},
      {"User=bob", "User=bob"},  // case-sensitive
      {"username=bob", "username=bob"},
      {"ip=127.0.0.1", "ip=127.0.0.1"},
      {"[Box_0]", "[Box_0]"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    // MaskSettingsLine works on one line and uses no state, so the cases are independent.
    EXPECT_EQ(MaskSettingsLine(c.line), c.logged);
  }
}

TEST_F(StartLogTest, DumpsMaskedSettingsSeparatorAndMode) {
  // The input mixes CRLF and LF line ends, has a blank line and ends without a newline.
  std::ofstream(IniFile(), std::ios::binary)
      << "[General]\r\nserver_user=bob\r\nserver_pass=secret\n\n[Box_0]\nname=Living room\n"
         "telnet_pass=";
  Opt.mode = pmServer;
  ASSERT_TRUE(OpenLogWithSettings(Opt, LogFile(), IniFile()));
  CloseLog();

  const std::string log = ReadFile(LogFile());
  // In the log every line ends in CRLF, the blank line is gone, and the empty telnet_pass is
  // masked too.
  const std::string raw =
      "[General]\r\nserver_user=hidden :)\r\nserver_pass=hidden :)\r\n[Box_0]\r\n"
      "name=Living room\r\ntelnet_pass=hidden :)\r\n" +
      kSeparator + "\r\n";
  ASSERT_EQ(log.substr(0, raw.size()), raw);
  // After the separator comes only the mode line, with a timestamp of hours, minutes, seconds and
  // milliseconds.
  EXPECT_TRUE(std::regex_match(log.substr(raw.size()),
                               std::regex(R"(\d\d:\d\d:\d\d:\d\d\d, FUNC  , Mode: server\r\n)")))
      << log;
  EXPECT_EQ(log.find("bob"), std::string::npos);
  EXPECT_EQ(log.find("secret"), std::string::npos);
}

TEST_F(StartLogTest, WithoutSettingsFileOnlySeparatorAndMode) {
  Opt.mode = pmClient;
  ASSERT_TRUE(OpenLogWithSettings(Opt, LogFile(), IniFile()));
  CloseLog();
  const std::string log = ReadFile(LogFile());
  EXPECT_EQ(log.rfind(kSeparator + "\r\n", 0), 0u) << log;
  EXPECT_NE(log.find(", FUNC  , Mode: client\r\n"), std::string::npos) << log;
}

TEST_F(StartLogTest, AlreadyOpenLogGetsTheDumpAppended) {
  const std::string other = Folder.File("other.log");
  ASSERT_TRUE(OpenLog(other));
  ASSERT_TRUE(OpenLogWithSettings(Opt, LogFile(), IniFile()));
  CloseLog();
  // With a log already open, the dump goes into that log and no second file is created.
  EXPECT_FALSE(std::filesystem::exists(LogFile()));
  EXPECT_NE(ReadFile(other).find("Mode: live"), std::string::npos);
}

TEST_F(StartLogTest, NoLoggingWritesNoFile) {
  std::ofstream(IniFile()) << "[General]\nno_logging=1\n";
  Opt.no_logging = true;
  // With no_logging set, the call returns false and creates no file.
  EXPECT_FALSE(OpenLogWithSettings(Opt, LogFile(), IniFile()));
  EXPECT_FALSE(LogIsOpen());
  EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

TEST_F(StartLogTest, UnopenableLogIsNoError) {
  // A log in a folder that doesn't exist leaves the log closed; the call reports false.
  EXPECT_FALSE(OpenLogWithSettings(Opt, Folder.File("missing/Lumivo.log"), IniFile()));
  EXPECT_FALSE(LogIsOpen());
}
