#pragma once
// The settings store: the whole INI file held in memory for the run.
//
// - Sections are "[name]" lines followed by "key=value" lines. Empty lines,
//   lines starting with ";" and lines before the first section are dropped
//   when the file is read, so they do not survive a save.
// - Section and key names match without regard to (ASCII) case; values come
//   back exactly as stored.
// - A file that is not valid UTF-8 (one written on Windows) is read as
//   Windows-1252; the store holds UTF-8 only.
// - UpdateFile writes the whole store, sections in store order, each as its
//   name line, its key lines and one empty line; the file is replaced
//   atomically (temporary file and rename) and gets mode 0600. A settings
//   file that is a symbolic link stays one: its target is replaced.
// - A repeated section gathers its keys into the first; a repeated key keeps
//   its first place and its last value.
// - Sections and keys are found through hash indexes, so reading a file and
//   every lookup cost the same per key however large a section grows.
// GUI thread only.

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "DateTime.h"

class TIniFile {
 public:
  // Reads FileName; a missing or unreadable file gives an empty store.
  explicit TIniFile(std::string FileName);
  TIniFile(const TIniFile& Other);
  TIniFile& operator=(const TIniFile& Other);
  TIniFile(TIniFile&&) = default;
  TIniFile& operator=(TIniFile&&) = default;

  const std::string& FileName() const { return FFileName; }

  std::string ReadString(std::string_view Section, std::string_view Key,
                         std::string_view Default) const;
  void WriteString(std::string_view Section, std::string_view Key, std::string_view Value);

  // Decimal, or hexadecimal after "0x", "0X" or "$", optionally signed;
  // Default when the key is absent or its value is no 32-bit integer.
  int32_t ReadInteger(std::string_view Section, std::string_view Key, int32_t Default) const;
  void WriteInteger(std::string_view Section, std::string_view Key, int32_t Value);

  // An integer: every value other than 0 is true. Written as "1" or "0".
  bool ReadBool(std::string_view Section, std::string_view Key, bool Default) const;
  void WriteBool(std::string_view Section, std::string_view Key, bool Value);

  // Written "dd.mm.yyyy hh:nn:ss"; read in that form (seconds optional) or as
  // ISO 8601 ("yyyy-mm-dd hh:nn:ss" or with "T"). Default when absent or
  // unreadable.
  TDateTime ReadDateTime(std::string_view Section, std::string_view Key,
                         TDateTime Default) const;
  void WriteDateTime(std::string_view Section, std::string_view Key, TDateTime Value);

  bool SectionExists(std::string_view Section) const;
  bool ValueExists(std::string_view Section, std::string_view Key) const;
  void EraseSection(std::string_view Section);
  void DeleteKey(std::string_view Section, std::string_view Key);
  std::vector<std::string> ReadSections() const;
  // The key names of a section, in store order.
  std::vector<std::string> ReadSection(std::string_view Section) const;

  // The store as file text.
  std::string Text() const;
  // Writes the store to the file; false (logged) when that fails, the old
  // file then stays as it was.
  bool UpdateFile() const;

 private:
  // Names compared and hashed without regard to ASCII case; both take a
  // string_view, so a lookup makes no string.
  struct NoCaseHash {
    using is_transparent = void;
    size_t operator()(std::string_view Text) const;
  };
  struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view A, std::string_view B) const;
  };
  template <typename V>
  using NameMap = std::unordered_map<std::string, V, NoCaseHash, NoCaseEqual>;

  struct Entry {
    std::string Key;
    std::string Value;
  };
  struct Section {
    std::string Name;
    std::vector<Entry> Entries;  // in store order
    NameMap<size_t> Keys;        // key -> position in Entries
    Entry* Find(std::string_view Key);
    void Set(std::string_view Key, std::string Value);
  };

  void Parse(std::string_view Text);
  void Reindex();
  const Section* Find(std::string_view Name) const;
  Section* Find(std::string_view Name);
  Section& FindOrAdd(std::string_view Name);
  const Entry* FindEntry(std::string_view Section, std::string_view Key) const;

  std::string FFileName;
  std::list<Section> FSections;  // in store order; a list, so erasing is cheap
  NameMap<std::list<Section>::iterator> FIndex;
};

// Parses a date-time text of the settings file (see ReadDateTime); false and
// Result unchanged when it is not one.
bool ParseIniDateTime(std::string_view Text, TDateTime& Result);

// Parses an integer the way the settings store reads one.
bool ParseIniInteger(std::string_view Text, int32_t& Result);

// Whether the file exists and its mode bits allow no one to write it (a
// root process could still write it, so the bits are what counts).
bool IsReadOnlyFile(const std::string& FileName);

// Replaces FileName atomically with Content (temporary file in the same
// folder, then rename), giving it Mode. When FileName is a symbolic link the
// file it leads to is replaced (its folder takes the temporary file), so the
// link stays. False when any step fails, errno then telling why (EISDIR for
// a folder in the file's place); the old file is then untouched.
bool WriteFileAtomic(const std::string& FileName, std::string_view Content, unsigned Mode);
