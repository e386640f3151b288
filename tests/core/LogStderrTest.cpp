// Lines logged while the log file is not open reach standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "GlobalFlags.h"
#include "Log.h"
#include "TempFolder.h"

namespace {

// Standard error goes to a file while the capture lives.
class StderrCapture {
 public:
  // Flushes first so that text already buffered goes to the old target. It then keeps a duplicate
  // of descriptor 2 for the restore and points descriptor 2 at the file. Closing f afterwards
  // leaves descriptor 2 open on its own copy.
  explicit StderrCapture(const std::string& Path) {
    fflush(stderr);
    FSaved = dup(STDERR_FILENO);
    FILE* f = fopen(Path.c_str(), "wb");
    dup2(fileno(f), STDERR_FILENO);
    fclose(f);
  }
  ~StderrCapture() {
    fflush(stderr);
    dup2(FSaved, STDERR_FILENO);
    close(FSaved);
  }

 private:
  int FSaved = -1;
};

}  // namespace

// Traced: only a log that is ready, not silenced and not yet open sends lines to standard error.
// Once the log is open, lines go to the file alone.
TEST(LogStderr, OnlyWhileTheLogIsClosedAndSettingsReady) {
  struct Case {
    const char* name;
    bool ready, noLogging, logOpen;
    bool toStderr;
  } const kCases[] = {
      {"before the log opens", true, false, false, true},
      {"log open: the file only", true, false, true, false},
      {"settings not ready", false, false, false, false},
      {"no_logging", true, true, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    LogSwitches.SettingsReady = c.ready;
    LogSwitches.NoLogging = c.noLogging;
    if (c.logOpen) {
      ASSERT_TRUE(OpenLog(folder.File("Lumivo.log")));
    }
    {
      StderrCapture capture(folder.File("stderr"));
      Log(lcFunc, "ERROR: early");
      // With LogEpg off this writes nothing, which is why the size check below finds exactly one
      // line.
      Log(lcEPG, "switched off");  // its switch still rules
    }
    CloseLog();
    const std::string err = ReadFile(folder.File("stderr"));
    if (c.toStderr) {
      // The placeholder stamp has the length of a real one, so the size matches only a single
      // stamped line.
      EXPECT_EQ(err.size(), std::string("hh:nn:ss:zzz, FUNC  , ERROR: early\r\n").size()) << err;
      EXPECT_NE(err.find(", FUNC  , ERROR: early\r\n"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    if (c.logOpen) {
      EXPECT_NE(ReadFile(folder.File("Lumivo.log")).find("ERROR: early"), std::string::npos);
    }
  }
  ResetProgramFlags();
}
