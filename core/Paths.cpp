#include "Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Log.h"
#include "LumivoVersion.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoVersion = "no version";

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  // A service or a stripped environment may lack HOME; the account knows it.
  std::vector<char> buf(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found &&
      found->pw_dir)
    return found->pw_dir;
  return {};
}

// The XDG base-directory rule: a relative $XDG_CONFIG_HOME is invalid and
// ignored, or the data folder would move with the working folder.
std::string ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : HomeFolder() + "/.config";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base == "/") base.clear();  // avoids "//Lumivo v..."
  return base;
}

// mkdir of every prefix of Path: create_directories would use mode 0777 and
// leave the settings (and their passwords) readable by others under a lax
// umask.
void MakeFolders(const std::string& Path) {
  for (size_t pos = Path.find('/', 1); pos != std::string::npos; pos = Path.find('/', pos + 1))
    ::mkdir(Path.substr(0, pos).c_str(), 0700);
  ::mkdir(Path.c_str(), 0700);
}

}  // namespace

std::string GetFileVersion(const std::string& FileName) {
  if (FileName.empty()) return kNoVersion;
  std::error_code ec;
  const fs::path self = fs::canonical("/proc/self/exe", ec);
  if (ec) return kNoVersion;
  const fs::path file = fs::canonical(FileName, ec);
  if (ec || file != self) return kNoVersion;
  return LUMIVO_VERSION;
}

std::string AppDir() {
  std::error_code ec;
  // read_symlink, not canonical: after a rebuild the link reads
  // ".../lumivo (deleted)", whose folder is still the right one.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    Log(lcFunc, "ERROR: cannot read /proc/self/exe: " + ec.message());
    return {};
  }
  std::string dir = exe.parent_path().string();
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir;
}

std::string GetDataFolder() {
  const std::string folder = ConfigHome() + "/Lumivo v" LUMIVO_VERSION;
  MakeFolders(folder);
  return folder + "/";
}
