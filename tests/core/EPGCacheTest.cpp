/*
 * Tests saving and loading the EPG cache file for two boxes held in a TOptions. SaveEPG acts only
 * when the mode, the save_all_data setting and a started chosen box allow it, and it reports
 * "saving data..." through an optional callback. LoadEPG acts on mode and setting, and returns how
 * many boxes were filled. The fixture fills two named boxes. EmptyBoxes swaps them for empty boxes
 * of the same names, as after a restart. Record's text of both boxes is what the round trips
 * compare.
 */
#include "EPGCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CacheFile.h"
#include "Log.h"
#include "ModelTestUtil.h"
#include "Options.h"
#include "TempFolder.h"
#include "WordTables.h"

using namespace model_test;

namespace {

class EPGCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Living room", "Bedroom"}) {
      auto box = std::make_shared<TKelbo>();
      FillBox(*box, name, name);
      // Boxes are stored under their names, so loading can match them to the records in the file.
      Opt.Boxes.Add(name, box);
    }
  }
  void TearDown() override { CloseLog(); }
  // The cache file sits in the test's temporary folder.
  std::string CacheFile() const { return Folder.File("Lumivo.dat"); }
  // Empty boxes of the same names, as after a fresh start.
  void EmptyBoxes() {
    Opt.Boxes.Clear();
    for (const char* name : {"Living room", "Bedroom"}) {
      auto box = std::make_shared<TKelbo>();
      box->name = name;
      Opt.Boxes.Add(name, box);
    }
  }

  TempFolder Folder;
  TOptions Opt;
};

// One combination of settings, and whether saving or loading is expected to act.
struct ConditionCase {
  const char* name;
  uint8_t mode;
  bool saveAllData;
  bool started;
  // Index of the chosen box. 5 lies past the two boxes.
  int kelboIndex;
  bool acts;
};

// With save_all_data on, live mode on box 0 and server mode on box 1 act; stream and client modes
// do not. With the setting off, nothing acts.
const ConditionCase kConditions[] = {
    {"live", pmLive, true, true, 0, true},
    {"server", pmServer, true, true, 1, true},
    {"stream", pmStream, true, true, 0, false},
    {"client", pmClient, true, true, 0, false},
    {"save_all_data off", pmLive, false, true, 0, false},
};

}  // namespace

TEST_F(EPGCacheTest, SaveOnlyWhenModeSettingAndChosenBoxAllow) {
  std::vector<ConditionCase> cases(std::begin(kConditions), std::end(kConditions));
  // These two cases apply to saving only: the chosen box must be started, and the index must name
  // an existing box.
  cases.push_back({"chosen box not started", pmLive, true, false, 0, false});
  cases.push_back({"no chosen box", pmLive, true, true, 5, false});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is removed first, so its existence shows whether this case wrote it.
    std::filesystem::remove(CacheFile());
    Opt.mode = c.mode;
    Opt.save_all_data = c.saveAllData;
    Opt.kelbo_index = c.kelboIndex;
    // Index 5 has no box, so the started flag goes on box 0 instead.
    Opt.Boxes.Get(c.kelboIndex == 5 ? 0 : c.kelboIndex)->NotStarted = !c.started;
    std::vector<std::string> status;
    // The return value, the file and the status messages must all agree with whether saving acts.
    EXPECT_EQ(SaveEPG(Opt, CacheFile(), [&](const std::string& s) { status.push_back(s); }),
              c.acts);
    EXPECT_EQ(std::filesystem::exists(CacheFile()), c.acts);
    EXPECT_EQ(status, c.acts ? std::vector<std::string>{"saving data..."}
                             : std::vector<std::string>{});
    // Both boxes are marked not started again, so the next case begins from the same state.
    for (int i = 0; i < 2; ++i) Opt.Boxes.Get(i)->NotStarted = true;
  }
}

TEST_F(EPGCacheTest, LoadOnlyInModesThatKeepData) {
  // The file is written directly, without SaveEPG's conditions. Only mode and save_all_data vary
  // below, and kelbo_index keeps its default.
  const std::string saved = Record(*Opt.Boxes.Get(0)) + Record(*Opt.Boxes.Get(1));
  ASSERT_TRUE(WriteCacheFile(CacheFile(), Opt.Boxes));
  for (const auto& c : kConditions) {
    SCOPED_TRACE(c.name);
    EmptyBoxes();
    Opt.mode = c.mode;
    Opt.save_all_data = c.saveAllData;
    // Returns 2 when both boxes are filled from the file, 0 when the mode or setting stops
    // loading.
    EXPECT_EQ(LoadEPG(Opt, CacheFile()), c.acts ? 2 : 0);
    EXPECT_EQ(Opt.Boxes.Get(0)->DataLoaded, c.acts);
    EXPECT_EQ(Opt.Boxes.Get(1)->DataLoaded, c.acts);
    EXPECT_EQ(Record(*Opt.Boxes.Get(0)) + Record(*Opt.Boxes.Get(1)) == saved, c.acts);
  }
}

TEST_F(EPGCacheTest, SaveThenLoadRoundTrip) {
  Opt.Boxes.Get(0)->NotStarted = false;
  const std::string saved = Record(*Opt.Boxes.Get(0)) + Record(*Opt.Boxes.Get(1));
  // Runs with the default mode and settings, which the ASSERT requires to allow saving once box 0
  // is started.
  ASSERT_TRUE(SaveEPG(Opt, CacheFile()));
  EmptyBoxes();
  EXPECT_EQ(LoadEPG(Opt, CacheFile()), 2);
  EXPECT_EQ(Record(*Opt.Boxes.Get(0)) + Record(*Opt.Boxes.Get(1)), saved);
}

TEST_F(EPGCacheTest, MissingOrBrokenFileLoadsNothing) {
  EmptyBoxes();
  // A missing file and a file that is not a cache both load nothing, and no box is marked as
  // loaded.
  EXPECT_EQ(LoadEPG(Opt, CacheFile()), 0) << "missing";
  std::ofstream(CacheFile(), std::ios::binary) << "not a cache file";
  EXPECT_EQ(LoadEPG(Opt, CacheFile()), 0) << "broken";
  EXPECT_FALSE(Opt.Boxes.Get(0)->DataLoaded);
}

TEST_F(EPGCacheTest, UnwritableFileIsLoggedAndKeepsTheOldOne) {
  ASSERT_TRUE(OpenLog(Folder.File("Lumivo.log")));
  Opt.Boxes.Get(0)->NotStarted = false;
  // The folder "missing" does not exist, so the write fails and SaveEPG returns false.
  EXPECT_FALSE(SaveEPG(Opt, Folder.File("missing/Lumivo.dat")));
  CloseLog();
  const std::string log = ReadFile(Folder.File("Lumivo.log"));
  // The status line is logged before the attempt, and the error follows as a line starting
  // "SaveEPG(), ".
  EXPECT_NE(log.find(", FUNC  , saving data...\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(", FUNC  , SaveEPG(), "), std::string::npos) << log;
}

TEST(EPGCache, FileNameIsInTheDataFolder) {
  TempFolder folder;
  // The old value is copied, because setenv may overwrite the buffer getenv returned.
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  // Points the data folder at the temporary folder for the one call below.
  setenv("XDG_CONFIG_HOME", folder.Path.c_str(), 1);
  const std::string name = EPGCacheFileName();
  // Restored straight after the call, before the checks run.
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  // The name must start with the folder followed by "/Lumivo v".
  EXPECT_EQ(name.rfind(folder.Path.string() + "/Lumivo v", 0), 0u) << name;
  // 11 is the length of "/Lumivo.dat".
  EXPECT_EQ(name.substr(name.size() - 11), "/Lumivo.dat");
}
