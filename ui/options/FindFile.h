#pragma once
// ThhFindFile: lists the files of one or more folders (and optionally their
// sub-folders) that match a filter: the plug-in candidates in the program
// folder and the channel logos in its "logos" folder. Any thread; one
// object serves one search at a time.
//
// Usage:
//   ThhFindFile find;
//   find.Directories = {AppDir};
//   find.Filter = "*.so";                 // patterns joined by ";"
//   find.Execute();
//   for (const std::string& path : find.Files) ...   // full paths, by name
//
// What the entry attributes mean here: hidden is a name that starts with
// "."; read-only is an entry without any write permission bit; system and
// volume entries do not exist. Entries that cannot be read are left out; a
// folder that does not exist or cannot be read gives no results and no
// error.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The entry attributes, with the values of the attribute mask.
enum TFindFileAttr : unsigned {
  ffReadOnly = 1,
  ffHidden = 2,
  ffSysFile = 4,
  ffVolumeID = 8,
  ffDirectory = 16,
};

class ThhFindFile {
 public:
  using TNotifyEvent = std::function<void(ThhFindFile& Sender)>;
  // Called with each folder before it is searched; setting Abort ends the
  // search there.
  using TNewPathEvent =
      std::function<void(ThhFindFile& Sender, const std::string& NewPath, bool& Abort)>;

  // Runs the search: clears Files, FileDates and the counters, then searches
  // every non-empty entry of Directories in order (each gets a trailing "/"
  // in place), with Recurse each folder before its sub-folders in
  // alphabetical order of the paths. Runs BeforeExecute first and
  // AfterExecute last, also after an abort.
  void Execute();

  // True when OnNewPath ended the last search.
  bool Aborted() const { return FAbort; }

  // --- Settings of the search
  std::vector<std::string> Directories;
  // Patterns joined by ";". "*.*" as the whole filter takes everything; a
  // pattern with "*." takes the entries with that extension, letter case
  // ignored (and every listed folder when ffDirectory is set); any other
  // pattern takes the entries whose full path contains it, letter case
  // ignored.
  std::string Filter = "*.*";
  // Which entries are listed besides plain files: ffHidden lists hidden
  // ones, ffDirectory folders. With the mask ffDirectory alone and the filter
  // "*.*", folders are listed with a trailing "/".
  unsigned Attributes = ffReadOnly | ffHidden | ffSysFile;
  bool Recurse = false;
  // The entries of each folder in name order (letter case ignored); off:
  // in the order the file system gives them.
  bool Sorted = true;
  // With StrictRO and without ffReadOnly, read-only entries are left out.
  bool StrictRO = false;

  TNotifyEvent BeforeExecute;
  TNotifyEvent AfterExecute;
  TNewPathEvent OnNewPath;

  // --- Results
  // Full paths of the entries taken.
  std::vector<std::string> Files;
  // The last-modified time of each entry of Files, at the same index, as
  // "dd.mm.yyyy hh:nn:ss" local time.
  std::vector<std::string> FileDates;
  // Every listed entry, taken or not: files, folders and the files' bytes.
  int FileCount = 0;
  int DirCount = 0;
  int64_t TotalSize = 0;

 private:
  // Searches Folder (ending in "/"); false when OnNewPath aborted.
  bool SearchFolder(const std::string& Folder);
  // The sub-folders of Folder that the walk descends into, each ending in
  // "/": not hidden ones without ffHidden, and no symbolic links (a link
  // back up would never end).
  std::vector<std::string> SubFolders(const std::string& Folder) const;

  bool FAbort = false;
};
