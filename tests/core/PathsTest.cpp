/*
 * Tests where the program keeps its data and which file counts as the program itself.
 * GetDataFolder builds its folder under an absolute XDG_CONFIG_HOME, or else under HOME/.config.
 * It names the folder after LUMIVO_VERSION, creates the missing levels and returns the name with a
 * trailing slash, even when creation fails. GetFileVersion gives the version only for this
 * executable, whatever path names it, and "no version" otherwise; AppDir is the executable's
 * folder. EnvGuard and TempFolder keep each test's environment and files to itself.
 */
#include "Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "LumivoVersion.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Sets (or with nullopt removes) one environment variable for a test and
// restores it afterwards.
class EnvGuard {
 public:
  // Old stays nullopt when the variable was unset, so the destructor removes it again instead of
  // leaving it set to an empty value.
  EnvGuard(const char* Name, std::optional<std::string> Value) : Name(Name) {
    if (const char* old = std::getenv(Name)) Old = old;
    Set(Value);
  }
  ~EnvGuard() { Set(Old); }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  void Set(const std::optional<std::string>& Value) {
    if (Value)
      setenv(Name, Value->c_str(), 1);
    else
      unsetenv(Name);
  }
  const char* Name;
  std::optional<std::string> Old;
};

// This is plain literal concatenation, so LUMIVO_VERSION must expand to a string literal.
const std::string kFolderName = "Lumivo v" LUMIVO_VERSION;

// Returns the permission bits, including setuid, setgid and sticky, or -1 when stat fails, so a
// folder that was never made cannot match 0700.
int ModeOf(const std::string& Path) {
  struct stat st{};
  if (stat(Path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

}  // namespace

TEST(PathsTest, DataFolderCreatesEveryMissingLevelPrivate) {
  TempFolder temp("lumivo-paths");
  ASSERT_FALSE(temp.Path.empty());
  const std::string config = temp.Path.string() + "/a/b/c";
  // None of a, a/b or a/b/c exists yet, so GetDataFolder has to create four levels.
  EnvGuard xdg("XDG_CONFIG_HOME", config);

  const std::string folder = GetDataFolder();
  EXPECT_EQ(folder, config + "/" + kFolderName + "/");
  EXPECT_TRUE(fs::is_directory(folder));
  for (const std::string& level :
       {temp.Path.string() + "/a", temp.Path.string() + "/a/b", config, config + "/" + kFolderName}) {
    SCOPED_TRACE(level);
    // Every level the call created must be private to its owner, not only the last one.
    EXPECT_EQ(ModeOf(level), 0700);
  }
  // An existing folder is used as it is.
  EXPECT_EQ(GetDataFolder(), folder);
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST(PathsTest, DataFolderBase) {
  TempFolder temp("lumivo-paths");
  ASSERT_FALSE(temp.Path.empty());
  const std::string home = temp.Path.string() + "/home";
  struct Case {
    const char* name;
    std::optional<std::string> xdg;
    std::string expectedBase;
  };
  const Case kCases[] = {
      {"XDG_CONFIG_HOME", temp.Path.string() + "/xdg", temp.Path.string() + "/xdg"},
      {"trailing slashes dropped", temp.Path.string() + "/xdg//", temp.Path.string() + "/xdg"},
      {"unset: HOME/.config", std::nullopt, home + "/.config"},
      {"empty: HOME/.config", std::string(), home + "/.config"},
      {"relative: ignored", std::string("relative/config"), home + "/.config"},
  };
  // HOME holds for all cases. The per-case XDG guard is destroyed at the end of each iteration, so
  // every case starts from the variable's original state.
  EnvGuard homeGuard("HOME", home);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EnvGuard xdg("XDG_CONFIG_HOME", c.xdg);
    const std::string folder = GetDataFolder();
    EXPECT_EQ(folder, c.expectedBase + "/" + kFolderName + "/");
    EXPECT_TRUE(fs::is_directory(folder));
  }
  // A relative XDG_CONFIG_HOME must not create anything under the working folder.
  EXPECT_FALSE(fs::exists("relative"));
}

TEST(PathsTest, DataFolderCannotBeCreated) {
  TempFolder temp("lumivo-paths");
  ASSERT_FALSE(temp.Path.empty());
  // A file where a folder should be: the name still comes back, unreported.
  const std::string blocker = temp.Path.string() + "/file";
  { FILE* f = fopen(blocker.c_str(), "w"); ASSERT_NE(f, nullptr); fclose(f); }
  // config cannot be created under a plain file, yet the full name with its slash is still
  // expected back.
  EnvGuard xdg("XDG_CONFIG_HOME", blocker + "/config");
  EXPECT_EQ(GetDataFolder(), blocker + "/config/" + kFolderName + "/");
}

TEST(PathsTest, FileVersionOfTheProgramItself) {
  const std::string version = GetFileVersion("/proc/self/exe");
  EXPECT_EQ(version, LUMIVO_VERSION);
  // Four decimal numbers joined by points.
  int dots = 0;
  bool digitBefore = false;
  for (char ch : version) {
    if (ch == '.') {
      EXPECT_TRUE(digitBefore) << version;
      ++dots;
      digitBefore = false;
    } else {
      EXPECT_TRUE(ch >= '0' && ch <= '9') << version;
      digitBefore = true;
    }
  }
  EXPECT_EQ(dots, 3);
  EXPECT_TRUE(digitBefore);

  TempFolder temp("lumivo-paths");
  ASSERT_FALSE(temp.Path.empty());
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  const std::string link = temp.Path.string() + "/link-to-self";
  fs::create_symlink(exe, link);
  // Same name, other folder: the name alone must not count.
  const std::string sameName = temp.Path.string() + "/" + exe.filename().string();
  { FILE* f = fopen(sameName.c_str(), "w"); ASSERT_NE(f, nullptr); fclose(f); }
  struct Case {
    const char* name;
    std::string file;
    std::string expected;
  };
  // The same-name file and /bin/sh show that neither the file name nor being an executable is
  // enough to yield the version.
  const Case kCases[] = {
      {"full path", exe.string(), LUMIVO_VERSION},
      {"AppDir + name", AppDir() + exe.filename().string(), LUMIVO_VERSION},
      {"relative path", fs::relative(exe).string(), LUMIVO_VERSION},
      {"symbolic link", link, LUMIVO_VERSION},
      {"same name in another folder", sameName, "no version"},
      {"a system program", "/bin/sh", "no version"},
      {"missing file", temp.Path.string() + "/missing", "no version"},
      {"empty name", "", "no version"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetFileVersion(c.file), c.expected);
  }
}

TEST(PathsTest, AppDirIsTheExecutablesFolder) {
  const std::string dir = AppDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  // read_symlink resolves /proc/self/exe to the real path of the running binary.
  EXPECT_EQ(dir, fs::read_symlink("/proc/self/exe").parent_path().string() + "/");
  EXPECT_TRUE(fs::is_directory(dir));
}
