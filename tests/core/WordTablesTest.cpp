/*
 * Checks the word tables that settings are stored by: each table's words are non-empty and
 * distinct, and LookupWord maps a position to its word and back. A word differing in case, length
 * or a leading blank finds -1, and a position outside the table gives an empty word. The
 * program-mode enum must also equal its position in ModeNames.
 */
#include "WordTables.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

namespace {

struct TableCase {
  const char* name;
  TWordTable table;
};

// The tables put through every generic check; a table is checked here only once it is listed.
const TableCase kTables[] = {
    {"ModeNames", ModeNames},
    {"StreamTypeNames", StreamTypeNames},
    {"PriorityNames", PriorityNames},
    {"SleepModeNames", SleepModeNames},
    {"DeinterlaceModes", DeinterlaceModes},
    {"VideoOutputs", VideoOutputs},
    {"AspectRatioValues", AspectRatioValues},
    {"CropValues", CropValues},
};

TEST(WordTables, WordsAreUniqueAndNotEmpty) {
  for (const auto& c : kTables) {
    SCOPED_TRACE(c.name);
    std::set<std::string_view> seen;
    for (std::string_view word : c.table) {
      EXPECT_FALSE(word.empty());
      EXPECT_TRUE(seen.insert(word).second) << word;
    }
  }
}

TEST(WordTables, RoundTrip) {
  for (const auto& c : kTables) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < static_cast<int>(c.table.size()); ++i) {
      const std::string_view word = LookupWord(c.table, i);
      EXPECT_EQ(LookupWord(c.table, word), i) << word;
      // The look-up compares text, not addresses.
      EXPECT_EQ(LookupWord(c.table, std::string(word)), i) << word;
    }
  }
}

TEST(WordTables, MissesAndOutOfRange) {
  for (const auto& c : kTables) {
    SCOPED_TRACE(c.name);
    // Each miss is a variant of the table's first word that differs from it in one respect; the
    // upper-case form changes only a to z.
    const std::string first(LookupWord(c.table, 0));
    std::string upper = first;
    for (char& ch : upper)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    struct Miss {
      const char* name;
      std::string word;
    };
    const Miss kMisses[] = {
        {"empty", ""},
        {"other case", upper},
        {"prefix", first.substr(0, first.size() - 1)},
        {"longer", first + "x"},
        {"blank before", " " + first},
        {"unknown", "no such word"},
    };
    for (const auto& m : kMisses) {
      SCOPED_TRACE(m.name);
      EXPECT_EQ(LookupWord(c.table, m.word), -1);
    }
    // Negative, extreme and one-past-the-end positions must all give an empty word rather than
    // read outside the table.
    for (int position : {-1, INT_MIN, static_cast<int>(c.table.size()), INT_MAX}) {
      SCOPED_TRACE(position);
      EXPECT_TRUE(LookupWord(c.table, position).empty());
    }
  }
}

// The settings store these words and the code keeps the enum: they must agree.
TEST(WordTables, ProgramModeIsThePositionInModeNames) {
  struct Case {
    const char* word;
    TProgramMode mode;
  };
  const Case kCases[] = {
      {"live", pmLive},
      {"stream", pmStream},
      {"client", pmClient},
      {"server", pmServer},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.word);
    // The enum values must equal the positions, so reordering ModeNames without TProgramMode, or
    // the other way round, fails here.
    EXPECT_EQ(LookupWord(ModeNames, c.word), c.mode);
    EXPECT_EQ(LookupWord(ModeNames, c.mode), c.word);
  }
}

// A word with a blank or a colon is an ordinary word.
TEST(WordTables, WordsWithBlanksAndColons) {
  EXPECT_GE(LookupWord(SleepModeNames, "power off"), 0);
  EXPECT_EQ(LookupWord(SleepModeNames, "power"), -1);
  EXPECT_GE(LookupWord(AspectRatioValues, "16:9"), 0);
  // Only asks that looking up 16:10 gives the same result in both tables.
  EXPECT_EQ(LookupWord(AspectRatioValues, "16:10"), LookupWord(CropValues, "16:10"));
}

}  // namespace
