/*
 * Walks folders with std::filesystem listings and stat calls, and keeps the entries that pass the
 * attribute mask and the filter. Their paths and formatted modification times go into Files and
 * FileDates in parallel. Execute resets the results and fires BeforeExecute. For each directory it
 * then either searches that folder once or drains a sorted queue of folders that SubFolders fills.
 * SearchFolder gives OnNewPath its chance to abort before each folder is read, and AfterExecute
 * runs last.
 */
#include "FindFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "DateTime.h"

namespace fs = std::filesystem;

namespace {

// ASCII only: bytes outside a-z, UTF-8 sequences included, stay as they are.
std::string Upper(std::string Text) {
  for (char& c : Text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return Text;
}

// Letter case ignored (ASCII), then byte order, so the order is total.
bool NameLess(const std::string& A, const std::string& B) {
  const std::string a = Upper(A);
  const std::string b = Upper(B);
  // Example: "a" and "A" upper-case alike, so the bytes decide and "A" comes first.
  return a != b ? a < b : A < B;
}

// The extension with its point, as the filter compares it: from the last
// "." of the name (".profile" is all extension); empty without a point.
std::string ExtensionOf(const std::string& Name) {
  // Example: "a.tar.gz" gives ".gz", and "README" gives an empty string.
  const size_t dot = Name.rfind('.');
  return dot == std::string::npos ? std::string() : Name.substr(dot);
}

std::vector<std::string> SplitPatterns(const std::string& Filter) {
  std::vector<std::string> patterns;
  size_t from = 0;
  // Example: "*.so;;*.txt" gives "*.SO" and "*.TXT"; empty parts between semicolons are skipped,
  // and an empty filter gives no patterns.
  while (from <= Filter.size()) {
    const size_t at = std::min(Filter.find(';', from), Filter.size());
    if (at > from) patterns.push_back(Upper(Filter.substr(from, at - from)));
    from = at + 1;
  }
  return patterns;
}

struct TEntry {
  std::string Name;
  std::string Path;
  bool IsDir = false;
  bool Hidden = false;
  bool ReadOnly = false;
  int64_t Size = 0;
  int64_t ModifiedUnix = 0;
};

// Reads the entry Name of Folder; false when it cannot be read. A symbolic
// link stands for what it points at; a broken one for itself.
bool ReadEntry(const std::string& Folder, const std::string& Name, TEntry& Entry) {
  Entry.Name = Name;
  Entry.Path = Folder + Name;
  struct stat st {};
  // stat follows a link; if that fails, as for a broken link, lstat describes the link itself.
  if (::stat(Entry.Path.c_str(), &st) != 0 && ::lstat(Entry.Path.c_str(), &st) != 0) return false;
  Entry.IsDir = S_ISDIR(st.st_mode);
  Entry.Hidden = !Name.empty() && Name.front() == '.';
  // Read-only means no write bit for owner, group or others, whoever runs the search.
  Entry.ReadOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  Entry.Size = Entry.IsDir ? 0 : static_cast<int64_t>(st.st_size);
  Entry.ModifiedUnix = static_cast<int64_t>(st.st_mtime);
  return true;
}

std::vector<std::string> NamesIn(const std::string& Folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // A missing or unreadable folder sets ec and yields no names; an error while stepping ends the
  // listing with the names read so far.
  fs::directory_iterator it(Folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    names.push_back(it->path().filename().string());
  return names;
}

}  // namespace

void ThhFindFile::Execute() {
  FAbort = false;
  Files.clear();
  FileDates.clear();
  FileCount = 0;
  DirCount = 0;
  TotalSize = 0;
  if (BeforeExecute) BeforeExecute(*this);

  for (std::string& directory : Directories) {
    if (directory.empty()) continue;
    // The trailing slash is written back into Directories, since the loop variable is a reference.
    if (directory.back() != '/') directory += '/';
    if (!Recurse) {
      // Without Recurse, an abort from OnNewPath also skips the remaining directories.
      if (!SearchFolder(directory)) break;
      continue;
    }
    // Every folder before its sub-folders, in order of the full paths.
    std::vector<std::string> queue{directory};
    while (!queue.empty() && !FAbort) {
      const std::string folder = queue.front();
      queue.erase(queue.begin());
      for (std::string& sub : SubFolders(folder)) queue.push_back(std::move(sub));
      SearchFolder(folder);
      // Sorting the whole queue after each folder puts its sub-folders ahead of later siblings:
      // "/d/a/", then "/d/a/x/", before "/d/b/".
      std::sort(queue.begin(), queue.end(), NameLess);
    }
    if (FAbort) break;
  }

  if (AfterExecute) AfterExecute(*this);
}

bool ThhFindFile::SearchFolder(const std::string& Folder) {
  if (OnNewPath) {
    bool abort = false;
    OnNewPath(*this, Folder, abort);
    if (abort) {
      FAbort = true;
      return false;
    }
  }

  const bool everything = Filter == "*.*";
  const bool foldersOnly = Attributes == ffDirectory;
  const std::vector<std::string> patterns = SplitPatterns(Filter);
  std::vector<TEntry> taken;
  for (const std::string& name : NamesIn(Folder)) {
    TEntry entry;
    if (!ReadEntry(Folder, name, entry)) continue;
    if (entry.IsDir && !(Attributes & ffDirectory)) continue;
    if (entry.Hidden && !(Attributes & ffHidden)) continue;
    if (entry.ReadOnly && StrictRO && !(Attributes & ffReadOnly)) continue;
    if (entry.IsDir) {
      ++DirCount;
    } else {
      ++FileCount;
      TotalSize += entry.Size;
    }

    bool take = everything;
    if (!take) {
      // Example: "libX.So" gives "*.SO", equal to the pattern made from "*.so".
      const std::string upperExt = "*" + Upper(ExtensionOf(entry.Name));
      const std::string upperPath = Upper(entry.Path);
      for (const std::string& pattern : patterns) {
        if (pattern.find("*.") != std::string::npos)
          take = pattern == upperExt || (entry.IsDir && (Attributes & ffDirectory));
        else
          take = upperPath.find(pattern) != std::string::npos;
        if (take) break;
      }
    }
    if (!take) continue;
    if (entry.IsDir && everything && foldersOnly) entry.Path += '/';
    taken.push_back(std::move(entry));
  }

  if (Sorted)
    std::sort(taken.begin(), taken.end(),
              [](const TEntry& A, const TEntry& B) { return NameLess(A.Name, B.Name); });
  for (const TEntry& entry : taken) {
    Files.push_back(entry.Path);
    // Each time is formatted as its entry is stored, which keeps FileDates aligned with Files.
    FileDates.push_back(FormatDateTime("dd.mm.yyyy hh:nn:ss", UnixToLocalDateTime(entry.ModifiedUnix)));
  }
  return true;
}

std::vector<std::string> ThhFindFile::SubFolders(const std::string& Folder) const {
  std::vector<std::string> folders;
  for (const std::string& name : NamesIn(Folder)) {
    if (name.front() == '.' && !(Attributes & ffHidden)) continue;
    const std::string path = Folder + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    folders.push_back(path + '/');
  }
  return folders;
}
