/*
 * Tests the option-defaults table against the code that reads it: each key has one row and
 * OptionDefault finds it, a new TOptions holds each row's default, a settings file with an empty
 * [General] section loads the defaults, and the timeout fallbacks outside the table equal the
 * timeout_http row. The tests share SettingsFixture, called OptionDefaults here, whose WriteIni
 * and Load write and read a settings file.
 */
#include "OptionsSections.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "HttpClient.h"
#include "Kelbo.h"
#include "Options.h"
#include "SettingsFixture.h"

namespace {

using OptionDefaults = SettingsFixture;

TEST_F(OptionDefaults, EveryKeyHasOneRowAndItsDefaultIsFoundByKey) {
  std::set<std::string_view> keys;
  // The leading :: reaches the table function rather than the fixture alias of the same name;
  // insert returning false means a key was already seen in an earlier row.
  for (const TOptionDefault& d : ::OptionDefaults()) {
    SCOPED_TRACE(d.Key);
    EXPECT_TRUE(keys.insert(d.Key).second) << "two rows for one key";
    EXPECT_EQ(OptionDefault(d.Key), d.Default);
  }
  // An unknown key gives no text default and an integer default of 0.
  EXPECT_EQ(OptionDefault("no_such_key"), std::nullopt);
  EXPECT_EQ(OptionIntegerDefault("no_such_key"), 0);
}

TEST_F(OptionDefaults, ANewSettingsObjectHoldsEveryRowsDefault) {
  TOptions fresh;
  for (const TOptionDefault& d : ::OptionDefaults()) {
    SCOPED_TRACE(std::string(d.Section) + "/" + std::string(d.Key));
    // The row's "" stands for the home folder (see ReadVlcOptions).
    const std::string expected =
        d.Key == "timeshift_path" ? DefaultTimeshiftPath() : std::string(d.Default);
    EXPECT_EQ(OptionValueText(fresh, d.Key), expected);
  }
}

TEST_F(OptionDefaults, AFileWithoutTheKeysLoadsEveryRowsDefault) {
  WriteIni("[General]\n");
  auto settings = Load();
  for (const TOptionDefault& d : ::OptionDefaults()) {
    // ip_pc becomes one of the PC's addresses; the counters count the
    // built-in lists a first run creates.
    if (d.Key == "ip_pc" || d.Section == "Counter" || d.Key == "timeshift_path") continue;
    SCOPED_TRACE(d.Key);
    EXPECT_EQ(OptionValueText(settings->Opt(), d.Key), d.Default);
  }
}

// Code that needs a default besides the table uses the table's.
TEST_F(OptionDefaults, FallbacksOutsideTheTableAreTheTablesDefaults) {
  TIEHTTP http;
  const int32_t timeoutHttp = OptionIntegerDefault("timeout_http");
  struct Case {
    const char* name;
    int64_t actual, expected;
  };
  const Case kCases[] = {
      {"HttpTimeoutMs of 0", HttpTimeoutMs(0), timeoutHttp},
      {"a new connection", http.TimeoutMs(), timeoutHttp},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.actual, c.expected);
  }
  http.SetTimeoutMs(0);
  EXPECT_EQ(http.TimeoutMs(), timeoutHttp) << "0 selects the default";
}

}  // namespace
