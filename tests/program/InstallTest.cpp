// The install for the desktop: `cmake --install --strip` (as make install
// runs it) into a prefix of the test's own puts the program, its plug-ins, logos/, README, icon and a
// desktop entry where a desktop finds them, and the installed program
// starts from there, finds its plug-ins and ends in order on SIGTERM.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "ProgramHome.h"
#include "ProgramRun.h"
#include "TempFolder.h"
#include "WaitFor.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using testsupport::CanHaveOwnNetwork;
using testsupport::TProgramRun;
using testsupport::WaitFor;

// Runs Command through the shell, its output into Output; the exit code.
int Shell(const std::string& Command, const fs::path& Output) {
  const int status = std::system((Command + " >'" + Output.string() + "' 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class InstallTest : public ::testing::Test, protected TProgramHome {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Home.Path.empty());
    const fs::path output = Home / "install.txt";
    ASSERT_EQ(Shell("'" LUMIVO_CMAKE "' --install '" LUMIVO_BUILD_DIR "' --strip --prefix '" +
                      Prefix.string() + "'",
                  output),
              0)
        << ReadFile(output);
  }
  fs::path Prefix = Home / "prefix";
};

TEST_F(InstallTest, TheDesktopFindsTheProgramItsIconAndAValidEntry) {
  const fs::path exe = Prefix / "bin" / "lumivo";
  ASSERT_TRUE(fs::exists(exe));
  // The program's folder holds what the program looks for beside itself.
  const fs::path folder = fs::canonical(exe).parent_path();
  for (const char* name : {"lumivo", "Lumivo_neutrino.so", "Lumivo_neutrinohd.so", "README.md"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::is_regular_file(folder / name));
  }
  EXPECT_TRUE(fs::is_directory(folder / "logos"));
  // Installed without debug information: the built program has it.
  for (const char* name : {"lumivo", "Lumivo_neutrino.so", "Lumivo_neutrinohd.so"}) {
    SCOPED_TRACE(name);
    const fs::path sections = Home / "sections.txt";
    ASSERT_EQ(Shell("objdump -h '" + (folder / name).string() + "'", sections), 0);
    EXPECT_EQ(ReadFile(sections).find(".debug_info"), std::string::npos);
  }
  EXPECT_TRUE(fs::is_regular_file(Prefix / "share/icons/hicolor/scalable/apps/lumivo.svg"));

  const fs::path entry = Prefix / "share/applications/lumivo.desktop";
  ASSERT_TRUE(fs::is_regular_file(entry));
  const fs::path output = Home / "validate.txt";
  EXPECT_EQ(Shell("desktop-file-validate '" + entry.string() + "'", output), 0) << ReadFile(output);
  EXPECT_EQ(ReadFile(output), "") << "warnings or hints";
  const std::string text = ReadFile(entry);
  for (const char* line : {"\nName=Lumivo\n", "\nExec=lumivo\n", "\nIcon=lumivo\n",
                           "\nCategories=AudioVideo;Video;TV;Player;\n"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(text.find(line), std::string::npos) << text;
  }
}

// A first run from the install: the first-run dialog waits, SIGTERM ends the
// program in order. Then a run with settings loads the installed plug-ins.
TEST_F(InstallTest, TheInstalledProgramRunsFromItsFolderAndEndsInOrder) {
  if (!CanHaveOwnNetwork()) GTEST_SKIP() << "no network namespace can be made here";
  const std::string exe = (Prefix / "bin" / "lumivo").string();
  {
    TProgramRun run(exe, Home.Path, {"live"}, true);
    ASSERT_GT(run.Pid, 0);
    ASSERT_TRUE(WaitFor(
        [&] { return Log().find("first run, waiting for the options dialog...") != std::string::npos; },
        30s))
        << run.Stderr();
    // The dialog opens right after; a signal that came first cancels it as
    // it opens.
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(kill(run.Pid, SIGTERM), 0);
    EXPECT_EQ(run.WaitExit(20s), 0) << run.Stderr();
    EXPECT_NE(Log().find("byebye!"), std::string::npos) << Log();
  }

  fs::remove(Data / "Lumivo.log");
  WriteLiveSettings();
  TProgramRun run(exe, Home.Path, {"live"});
  ASSERT_GT(run.Pid, 0);
  EXPECT_TRUE(WaitFor(
      [&] { return Log().find("Lumivo_neutrino.so-> interface loaded") != std::string::npos; }, 30s))
      << Log() << run.Stderr();
  ASSERT_TRUE(WaitFor([&] { return Log().find("Mode: live") != std::string::npos; }, 30s))
      << run.Stderr();
  ASSERT_EQ(kill(run.Pid, SIGTERM), 0);
  EXPECT_EQ(run.WaitExit(20s), 0) << run.Stderr();
}

}  // namespace
