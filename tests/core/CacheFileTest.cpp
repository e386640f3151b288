/*
 * Tests that WriteCacheFile stores each box's record back to back and that ReadCacheFile gives
 * each record to the box of the same name. A write leaves one file with mode 0600 and no temporary
 * file. A failed write, or a folder in the file's place, leaves the disk as it was, and a symbolic
 * link stays a link. Loading stops at the first broken record, leaves boxes without a record
 * alone, and returns how many boxes it filled. Record serialises a box, so states can be compared
 * as strings.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CacheFile.h"
#include "GlobalFlags.h"
#include "Log.h"
#include "ModelTestUtil.h"
#include "TempFolder.h"

using namespace model_test;

namespace {

// Filled by FillBox; the tag makes each box's record differ, so a misplaced record shows in a
// comparison.
std::shared_ptr<TKelbo> Box(const std::string& Name, const std::string& Tag) {
  auto box = std::make_shared<TKelbo>();
  FillBox(*box, Name, Tag);
  return box;
}

// Only the name is set, which is the key ReadCacheFile matches records by.
std::shared_ptr<TKelbo> EmptyBox(const std::string& Name) {
  auto box = std::make_shared<TKelbo>();
  box->name = Name;
  return box;
}

void WriteFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary) << Bytes;
}

}  // namespace

TEST(CacheFile, TwoBoxesRoundTrip) {
  TempFolder folder;
  const std::string path = folder.File("Lumivo.dat");
  TKelboes saved;
  saved.Add("Living room", Box("Living room", "A"));
  saved.Add("Bedroom", Box("Bedroom", "B"));
  ASSERT_TRUE(WriteCacheFile(path, saved));
  EXPECT_EQ(ReadFile(path), Record(*saved.Get(0)) + Record(*saved.Get(1)))
      << "the records back to back, nothing else";

  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Owner read and write only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Path)) ++files;
  EXPECT_EQ(files, 1) << "no temporary file left behind";

  TKelboes loaded;
  loaded.Add("Living room", EmptyBox("Living room"));
  loaded.Add("Bedroom", EmptyBox("Bedroom"));
  // Counts the boxes that got a record; each of them is marked DataLoaded.
  EXPECT_EQ(ReadCacheFile(path, loaded), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(loaded.Get(i)->DataLoaded);
    EXPECT_EQ(Record(*loaded.Get(i)), Record(*saved.Get(i)));
  }
}

// The box list may have changed since the file was written: each record
// goes to the box of its name, wherever it stands now.
TEST(CacheFile, RecordsGoToTheBoxOfTheirName) {
  TempFolder folder;
  const std::string path = folder.File("Lumivo.dat");
  TKelboes saved;
  saved.Add("A", Box("A", "a"));
  saved.Add("Gone", Box("Gone", "g"));
  saved.Add("B", Box("B", "b"));
  ASSERT_TRUE(WriteCacheFile(path, saved));

  // Gone has no box now and New has no record, while A and B have swapped places, so 2 of the 3
  // records are placed.
  TKelboes boxes;
  boxes.Add("B", EmptyBox("B"));
  boxes.Add("New", Box("New", "n"));
  boxes.Add("A", EmptyBox("A"));
  const std::string newBefore = Record(*boxes.Get(1));
  EXPECT_EQ(ReadCacheFile(path, boxes), 2);
  EXPECT_EQ(Record(*boxes.Get(0)), Record(*saved.Get(2)));
  EXPECT_EQ(Record(*boxes.Get(2)), Record(*saved.Get(0)));
  // New keeps its own data and is not marked loaded.
  EXPECT_EQ(Record(*boxes.Get(1)), newBefore);
  EXPECT_FALSE(boxes.Get(1)->DataLoaded);
}

// With duplicate names, the n-th record of a name goes to the n-th box of that name.
TEST(CacheFile, TwoBoxesOfOneNameGetTheirRecordsInOrder) {
  TempFolder folder;
  const std::string path = folder.File("Lumivo.dat");
  TKelboes saved;
  saved.Add("Box", Box("Box", "first"));
  saved.Add("Box", Box("Box", "second"));
  ASSERT_TRUE(WriteCacheFile(path, saved));
  TKelboes boxes;
  boxes.Add("Box", EmptyBox("Box"));
  boxes.Add("Box", EmptyBox("Box"));
  EXPECT_EQ(ReadCacheFile(path, boxes), 2);
  EXPECT_EQ(Record(*boxes.Get(0)), Record(*saved.Get(0)));
  EXPECT_EQ(Record(*boxes.Get(1)), Record(*saved.Get(1)));
}

TEST(CacheFile, ABrokenRecordEndsTheLoadingAndChangesNoOtherBox) {
  TempFolder folder;
  const std::string path = folder.File("Lumivo.dat");
  const std::string first = Record(*Box("A", "a"));
  const std::string second = Record(*Box("B", "b"));
  // The second record loses its last three bytes, so it cannot be read whole.
  WriteFile(path, first + second.substr(0, second.size() - 3));

  TKelboes boxes;
  boxes.Add("A", EmptyBox("A"));
  boxes.Add("B", Box("B", "old"));
  const std::string bBefore = Record(*boxes.Get(1));
  // Only A's record is whole, so 1 is returned and B keeps its old data.
  EXPECT_EQ(ReadCacheFile(path, boxes), 1);
  EXPECT_EQ(Record(*boxes.Get(0)), first);
  EXPECT_TRUE(boxes.Get(0)->DataLoaded);
  EXPECT_EQ(Record(*boxes.Get(1)), bBefore);
  EXPECT_FALSE(boxes.Get(1)->DataLoaded);
}

TEST(CacheFile, MissingOrEmptyFilesLoadNothing) {
  TempFolder folder;
  TKelboes boxes;
  boxes.Add("A", Box("A", "a"));
  const std::string before = Record(*boxes.Get(0));
  EXPECT_EQ(ReadCacheFile(folder.File("none.dat"), boxes), 0);
  WriteFile(folder.File("empty.dat"), "");
  EXPECT_EQ(ReadCacheFile(folder.File("empty.dat"), boxes), 0);
  EXPECT_EQ(Record(*boxes.Get(0)), before);
  EXPECT_FALSE(boxes.Get(0)->DataLoaded);
}

TEST(CacheFile, AFailedWriteKeepsTheOldFile) {
  TempFolder folder;
  TKelboes boxes;
  boxes.Add("A", Box("A", "a"));
  // A missing parent folder makes the write fail.
  EXPECT_FALSE(WriteCacheFile(folder.File("no/such/folder/Lumivo.dat"), boxes));

  // A file that cannot be replaced: a folder stands in its place.
  const std::string path = folder.File("Lumivo.dat");
  std::filesystem::create_directory(path);
  std::filesystem::path inside = std::filesystem::path(path) / "keep";
  WriteFile(inside.string(), "x");
  // The folder cannot be replaced, so the write fails and the file inside stays unchanged.
  EXPECT_FALSE(WriteCacheFile(path, boxes));
  EXPECT_EQ(ReadFile(inside.string()), "x");
}

// A folder where the cache file should be is named as what it is, at start
// and at close, and left alone; a link to the file stays a link.
TEST(CacheFile, AFolderInItsPlaceIsNamedAndALinkStays) {
  // Flags are reset and SettingsReady is set before the log opens; the flags are reset again after
  // the log closes.
  TempFolder folder;
  ResetProgramFlags();
  LogSwitches.SettingsReady = true;
  ASSERT_TRUE(OpenLog(folder.File("Lumivo.log")));
  TKelboes boxes;
  boxes.Add("A", Box("A", "a"));

  const std::string path = folder.File("Lumivo.dat");
  std::filesystem::create_directories(std::filesystem::path(path) / "inside");
  EXPECT_EQ(ReadCacheFile(path, boxes), 0);
  EXPECT_FALSE(WriteCacheFile(path, boxes));
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(path) / "inside"));
  const std::string log = ReadFile(folder.File("Lumivo.log"));
  EXPECT_NE(log.find("LoadEPG(), " + path + " is a directory, not read"), std::string::npos) << log;
  EXPECT_NE(log.find("SaveEPG(), " + path + " is a directory, not written"), std::string::npos)
      << log;
  // The folder is reported as a folder, not as a file that is too large.
  EXPECT_EQ(log.find("too large"), std::string::npos);
  CloseLog();
  ResetProgramFlags();

  const std::string link = folder.File("linked.dat");
  // The relative target real.dat resolves in the link's own folder, so the write lands there and
  // the link is not turned into a file.
  std::filesystem::create_symlink("real.dat", link);
  ASSERT_TRUE(WriteCacheFile(link, boxes));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(folder.File("real.dat")), Record(*boxes.Get(0)));
  TKelboes loaded;
  loaded.Add("A", EmptyBox("A"));
  EXPECT_EQ(ReadCacheFile(link, loaded), 1);
}
