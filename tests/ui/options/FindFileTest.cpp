// The file search over a small folder tree: filters, attributes, order,
// recursion, counters, dates and the abort.
#include "FindFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "DateTime.h"

namespace fs = std::filesystem;

namespace {

// The tree (sizes in bytes):
//   A.SO 3, b.so 5, c.txt 7, noext 1, .hidden.so 2, ro.so 4 (read-only),
//   other/z.so 1, sub/x.so 1, sub/deeper/y.so 1, sub/loop -> .. (link)
class FindFileTest : public ::testing::Test {
 protected:
  // Builds the tree described above under a fresh temporary folder, so each test starts from the
  // same files, sizes and attributes.
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    Root = Temp.path().toStdString() + "/";
    Write("A.SO", 3);
    Write("b.so", 5);
    Write("c.txt", 7);
    Write("noext", 1);
    Write(".hidden.so", 2);
    Write("ro.so", 4);
    // Mode 0444 clears every write bit, which is what makes ro.so count as read-only for the
    // StrictRO cases.
    ASSERT_EQ(::chmod((Root + "ro.so").c_str(), 0444), 0);
    fs::create_directories(Root + "other");
    fs::create_directories(Root + "sub/deeper");
    Write("other/z.so", 1);
    Write("sub/x.so", 1);
    Write("sub/deeper/y.so", 1);
    // The link points back at Root, so a walk that followed it would revisit Root's tree again and
    // again; the counting test expects it to be seen but not entered.
    fs::create_directory_symlink("..", Root + "sub/loop");
  }

  void Write(const std::string& Name, int Size) {
    // Writes Size copies of 'x', so a file's size in bytes equals Size; the temporary stream
    // closes at the end of the statement.
    std::ofstream(Root + Name) << std::string(static_cast<size_t>(Size), 'x');
  }

  // Files relative to Root.
  std::vector<std::string> Relative(const ThhFindFile& Find) const {
    std::vector<std::string> names;
    for (const std::string& path : Find.Files) {
      // rfind(Root, 0) is 0 only when the path begins with Root, so every listed name must be a
      // full path.
      EXPECT_EQ(path.rfind(Root, 0), 0u) << path << " is not a full path";
      // Drops the Root prefix, e.g. Root + "sub/x.so" becomes "sub/x.so".
      names.push_back(path.substr(Root.size()));
    }
    return names;
  }

  QTemporaryDir Temp;
  std::string Root;
};

TEST_F(FindFileTest, FiltersAndAttributes) {
  // The attributes used when a case does not test them: read-only, hidden and system files are all
  // let through.
  const unsigned kDefault = ffReadOnly | ffHidden | ffSysFile;
  const struct {
    const char* Name;
    const char* Filter;
    unsigned Attributes;
    bool StrictRO;
    bool Recurse;
    std::vector<std::string> Expected;
  } kCases[] = {
      {"extension, any letter case, sorted without case, hidden listed by default", "*.so",
       kDefault, false, false, {".hidden.so", "A.SO", "b.so", "ro.so"}},
      {"the pattern's letter case does not matter", "*.SO", kDefault, false, false,
       {".hidden.so", "A.SO", "b.so", "ro.so"}},
      {"hidden left out", "*.so", ffReadOnly, false, false, {"A.SO", "b.so", "ro.so"}},
      {"read-only listed without StrictRO", "*.so", ffHidden, false, false,
       {".hidden.so", "A.SO", "b.so", "ro.so"}},
      {"read-only left out with StrictRO", "*.so", ffHidden, true, false,
       {".hidden.so", "A.SO", "b.so"}},
      {"StrictRO with ffReadOnly keeps them", "*.so", kDefault, true, false,
       {".hidden.so", "A.SO", "b.so", "ro.so"}},
      {"two extension patterns", "*.txt;*.so", kDefault, false, false,
       {".hidden.so", "A.SO", "b.so", "c.txt", "ro.so"}},
      {"a file taken by two patterns is listed once", "*.so;b.so", kDefault, false, false,
       {".hidden.so", "A.SO", "b.so", "ro.so"}},
      {"everything: files with and without extension, no folders", "*.*", kDefault, false, false,
       {".hidden.so", "A.SO", "b.so", "c.txt", "noext", "ro.so"}},
      {"an extension pattern inside a longer filter is no wildcard", "*.*;*.txt", kDefault, false,
       false, {"c.txt"}},
      {"folders only: folders with a trailing separator", "*.*", ffDirectory, false, false,
       {"A.SO", "b.so", "c.txt", "noext", "other/", "ro.so", "sub/"}},
      {"with ffDirectory an extension pattern takes the folders too", "*.txt",
       ffDirectory | ffReadOnly, false, false, {"c.txt", "other", "sub"}},
      {"a text pattern matches anywhere in the full path", "deeper", kDefault, false, true,
       {"sub/deeper/y.so"}},
      {"recursion: each folder before its sub-folders, by path", "*.so", kDefault, false, true,
       {".hidden.so", "A.SO", "b.so", "ro.so", "other/z.so", "sub/x.so", "sub/deeper/y.so"}},
      {"no match", "*.dll", kDefault, false, true, {}},
  };
  // Each case gets its own ThhFindFile, so no setting or result carries over from the case before.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    ThhFindFile find;
    find.Directories = {Root};
    find.Filter = c.Filter;
    find.Attributes = c.Attributes;
    find.StrictRO = c.StrictRO;
    find.Recurse = c.Recurse;
    find.Execute();
    EXPECT_EQ(Relative(find), c.Expected);
    // FileDates runs parallel to Files, one date per listed file.
    EXPECT_EQ(find.FileDates.size(), find.Files.size());
    EXPECT_FALSE(find.Aborted());
  }
}

TEST_F(FindFileTest, CountsEveryListedEntryTakenOrNot) {
  ThhFindFile find;
  find.Directories = {Root};
  find.Filter = "*.txt";
  find.Attributes = ffReadOnly | ffHidden | ffDirectory;
  find.Execute();
  // All six top-level files are counted though *.txt takes only c.txt; the two folders are other
  // and sub, and 3+5+7+1+2+4 gives 22 bytes.
  EXPECT_EQ(find.FileCount, 6);
  EXPECT_EQ(find.DirCount, 2);
  EXPECT_EQ(find.TotalSize, 3 + 5 + 7 + 1 + 2 + 4);

  // Recursing counts the sub-folders' entries; the link back up is a
  // folder entry, but the walk does not follow it.
  find.Recurse = true;
  find.Attributes = ffReadOnly | ffHidden;
  find.Filter = "*.so";
  find.Execute();
  // Nine files are counted: the six at the top plus z.so, x.so and y.so; nothing from sub/loop,
  // which would repeat them.
  EXPECT_EQ(find.FileCount, 9);
  EXPECT_EQ(find.DirCount, 0);
  // The seven .so files are the four at the top and one in each of other, sub and sub/deeper.
  EXPECT_EQ(find.Files.size(), 7u);
}

TEST_F(FindFileTest, DirectoriesInOrderEachWithATrailingSeparator) {
  ThhFindFile find;
  // "sub" lacks the separator, "" names no folder, and "other/" already ends in one.
  find.Directories = {Root + "sub", "", Root + "other/"};
  find.Filter = "*.so";
  std::vector<std::string> searched;
  find.OnNewPath = [&](ThhFindFile&, const std::string& Path, bool&) { searched.push_back(Path); };
  find.Execute();
  EXPECT_EQ(find.Directories,
            (std::vector<std::string>{Root + "sub/", "", Root + "other/"}));
  // OnNewPath fires once per searched folder, in the given order; the empty entry is skipped.
  EXPECT_EQ(searched, (std::vector<std::string>{Root + "sub/", Root + "other/"}));
  // Results keep the order of Directories rather than being sorted across them.
  EXPECT_EQ(Relative(find), (std::vector<std::string>{"sub/x.so", "other/z.so"}));
}

TEST_F(FindFileTest, AbortEndsTheSearchAndAfterExecuteStillRuns) {
  ThhFindFile find;
  find.Directories = {Root};
  find.Filter = "*.so";
  find.Recurse = true;
  std::vector<std::string> events;
  find.BeforeExecute = [&](ThhFindFile&) { events.push_back("before"); };
  find.AfterExecute = [&](ThhFindFile&) { events.push_back("after"); };
  find.OnNewPath = [&](ThhFindFile&, const std::string& Path, bool& Abort) {
    events.push_back(Path.substr(Root.size()));
    // Aborting on reaching sub/ stops before any of sub's files are taken; Root and other/ are
    // already done.
    Abort = Path == Root + "sub/";
  };
  find.Execute();
  // Root shows as "" once Root is cut off; folders come by path, other/ before sub/, and
  // AfterExecute runs though the search was aborted.
  EXPECT_EQ(events, (std::vector<std::string>{"before", "", "other/", "sub/", "after"}));
  EXPECT_TRUE(find.Aborted());
  EXPECT_EQ(Relative(find),
            (std::vector<std::string>{".hidden.so", "A.SO", "b.so", "ro.so", "other/z.so"}));

  // The next search starts afresh.
  find.OnNewPath = nullptr;
  // With the handler cleared, nothing aborts, so Aborted must be reset by Execute itself.
  find.Execute();
  EXPECT_FALSE(find.Aborted());
  EXPECT_EQ(find.Files.size(), 7u);
}

TEST_F(FindFileTest, MissingFolderGivesNothingAndClearsTheLastResult) {
  ThhFindFile find;
  find.Directories = {Root};
  find.Execute();
  ASSERT_FALSE(find.Files.empty());
  // Neither folder exists, so the search finds nothing, and the last run's results must not
  // survive.
  find.Directories = {Root + "missing", "/proc/self/fdinfo/nothing-here"};
  find.Recurse = true;
  find.Execute();
  EXPECT_TRUE(find.Files.empty());
  EXPECT_TRUE(find.FileDates.empty());
  EXPECT_EQ(find.FileCount, 0);
  EXPECT_EQ(find.DirCount, 0);
  EXPECT_EQ(find.TotalSize, 0);
}

TEST_F(FindFileTest, FileDatesAreLocalTimeDayFirst) {
  // Builds the time as local time, so the check does not depend on the machine's time zone.
  const int64_t when = LocalDateTimeToUnix(EncodeDateTime(2024, 12, 24, 18, 5, 30));
  const struct utimbuf times {static_cast<time_t>(when), static_cast<time_t>(when)};
  // Sets both the access and the modification time of b.so to that moment.
  ASSERT_EQ(::utime((Root + "b.so").c_str(), &times), 0);
  ThhFindFile find;
  find.Directories = {Root};
  find.Filter = "b.so";
  find.Execute();
  ASSERT_EQ(find.Files.size(), 1u);
  // Dates read day.month.year, then hours:minutes:seconds, each field padded with zeros.
  EXPECT_EQ(find.FileDates[0], "24.12.2024 18:05:30");
}

}  // namespace
