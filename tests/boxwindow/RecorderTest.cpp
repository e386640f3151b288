// The recording's file and the watch's decision, without a window.
#include "Recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempFolder.h"

namespace {

using TState = TLibVLC::TState;

TEST(RecorderTest, TheSettledFileNamesTheRecordingAndItsInfoFile) {
  TRecorder recorder({});
  EXPECT_FALSE(recorder.HasFile());
  EXPECT_EQ(recorder.InfoFile(), "") << "no info file without a recording";
  recorder.Settle("/rec/", "Lumi_Eins_2026", ".ps");
  EXPECT_TRUE(recorder.HasFile());
  EXPECT_EQ(recorder.File(), "/rec/Lumi_Eins_2026.ps");
  EXPECT_EQ(recorder.InfoFile(), "/rec/Lumi_Eins_2026.nfo");
  recorder.Forget();
  EXPECT_FALSE(recorder.HasFile());
  EXPECT_EQ(recorder.File(), "");
}

// A look per row, in order, on one watch of one file: what the player says
// and how big the file is decide.
TEST(RecorderTest, TheWatchFailsAPlayerInTroubleOrAFileThatDoesNotGrow) {
  const TempFolder folder("lumivo-recorder");
  ASSERT_FALSE(folder.Path.empty());
  const std::string file = folder.File("rec.ts");
  const auto grow = [&](size_t Bytes) {
    std::ofstream(file, std::ios::binary | std::ios::app) << std::string(Bytes, 'G');
  };
  struct Case {
    const char* name;
    TState state;
    size_t grows;  // bytes written before the look
    std::string reason;
  };
  const std::string notWritten = file + " is not written";
  const Case kCases[] = {
      {"no player", TState::None, 0, "libvlc cannot record " + file},
      {"an error", TState::Error, 0, "libvlc cannot record " + file},
      {"the stream ended", TState::Ended, 0,
       "the stream ended before anything was written to " + file},
      {"the stream ended after data", TState::Ended, 3000,
       "the stream ended; " + file + " keeps the 3 KB written before"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file);
    grow(c.grows);
    TRecorder::TWatchState watch{file};
    EXPECT_EQ(TRecorder::Look(c.state, watch), c.reason);
  }
  std::filesystem::remove(file);

  // Opening and empty for the first looks, then written: fine for good.
  TRecorder::TWatchState watch{file};
  EXPECT_EQ(TRecorder::Look(TState::Opening, watch), "");
  grow(100);
  EXPECT_EQ(TRecorder::Look(TState::Playing, watch), "") << "the first size";
  grow(100);
  EXPECT_EQ(TRecorder::Look(TState::Playing, watch), "");
  EXPECT_TRUE(watch.Written);
  for (int i = 0; i < 2 * TRecorder::kWatchLooks; ++i)
    EXPECT_EQ(TRecorder::Look(TState::Playing, watch), "") << "a written file is watched no longer";

  // Never growing: the last look fails it, and says what the file holds.
  TRecorder::TWatchState still{file};
  for (int i = 1; i < TRecorder::kWatchLooks; ++i)
    EXPECT_EQ(TRecorder::Look(TState::Playing, still), "") << "look " << i;
  EXPECT_EQ(TRecorder::Look(TState::Playing, still),
            "nothing more is written to " + file + " after 1 KB");
  std::filesystem::remove(file);
  TRecorder::TWatchState empty{file};
  for (int i = 1; i < TRecorder::kWatchLooks; ++i) TRecorder::Look(TState::Playing, empty);
  EXPECT_EQ(TRecorder::Look(TState::Playing, empty), notWritten);
}

}  // namespace
