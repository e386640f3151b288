/*
 * Tests of ParseCommandLine, which reads a mode word and a nolog flag from the arguments, and of
 * ApplyCommandLine, which writes them into TOptions. Only exact lower-case words count. With no
 * arguments the mode stays unset, and the file's mode is kept.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "Options.h"
#include "WordTables.h"

// The first argument is the mode position, and any word there that is not an exact mode word gives
// pmLive; nolog counts only in second place.
TEST(CommandLine, ModeWordAndNoLog) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    std::optional<int> mode;
    bool nolog;
  } const kCases[] = {
      {"no arguments keep the file's mode", {}, std::nullopt, false},
      {"live", {"live"}, pmLive, false},
      {"stream", {"stream"}, pmStream, false},
      {"client", {"client"}, pmClient, false},
      {"server", {"server"}, pmServer, false},
      {"another case is no mode word", {"Server"}, pmLive, false},
      {"upper case", {"CLIENT"}, pmLive, false},
      {"unknown word", {"tv"}, pmLive, false},
      {"empty first argument", {""}, pmLive, false},
      {"nolog second", {"server", "nolog"}, pmServer, true},
      {"nolog after an unknown word", {"x", "nolog"}, pmLive, true},
      {"nolog alone is the mode position", {"nolog"}, pmLive, false},
      {"nolog in another case", {"stream", "NoLog"}, pmStream, false},
      {"nolog third", {"client", "x", "nolog"}, pmClient, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TCommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.Mode, c.mode);
    EXPECT_EQ(line.NoLog, c.nolog);
  }
}

// An unset mode leaves opt.mode at pmClient, while a given mode replaces it; nolog can turn
// no_logging on but never off.
TEST(CommandLine, ApplyReplacesModeAndOnlySetsNoLogging) {
  struct Case {
    const char* name;
    TCommandLine line;
    bool fileNoLogging;
    uint8_t expectedMode;
    bool expectedNoLogging;
  } const kCases[] = {
      {"nothing given", {}, false, pmClient, false},
      {"mode given", {pmStream, false}, false, pmStream, false},
      {"live given", {pmLive, false}, false, pmLive, false},
      {"nolog given", {pmServer, true}, false, pmServer, true},
      {"file's no_logging stays", {pmLive, false}, true, pmLive, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TOptions opt;
    // pmClient is set first, so a kept mode can be told apart from a written one.
    opt.mode = pmClient;
    opt.no_logging = c.fileNoLogging;
    ApplyCommandLine(c.line, opt);
    EXPECT_EQ(opt.mode, c.expectedMode);
    EXPECT_EQ(opt.no_logging.load(), c.expectedNoLogging);
  }
}
