/*
 * Loads an INI-style settings file into memory, serves typed reads and writes of its values, and
 * writes the whole text back. Sections keep their file order in FSections, with FIndex mapping
 * each name, without regard to case, to its position there. Each section likewise keeps its
 * entries in order in Entries, with Keys mapping each key to an index into Entries. Both maps hold
 * positions into other members, so a copy must rebuild FIndex and a deletion must rebuild Keys.
 * Writing goes through WriteFileAtomic, which fills a temporary file beside the real target of any
 * symbolic link and renames it into place.
 */
#include "IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Log.h"
#include "Numbers.h"
#include "TextHelpers.h"

namespace {

// Trims the bytes <= 32 at both ends, as the file's names are read.
std::string_view TrimView(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

// A field of a date or time: digits only (its width the caller cut).
bool ParseFixed(std::string_view s, int& value) {
  int64_t v = 0;
  if (!ParseWhole(s, v, 0, INT32_MAX)) return false;
  value = static_cast<int>(v);
  return true;
}

// The hex forms of an integer: "0x" or "$" after the sign, read as 32-bit
// patterns ("$FFFFFFFF" is -1).
bool ParseIniHex(std::string_view Text, int32_t& Result) {
  std::string_view s = TrimView(Text);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // A hex prefix is required here; text that is neither decimal nor prefixed hex fails as a whole.
  if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    s.remove_prefix(2);
  else if (!s.empty() && s[0] == '$')
    s.remove_prefix(1);
  else
    return false;
  // A sign after the prefix, as in "0x-1", is refused here because from_chars would accept it.
  if (s.empty() || s.front() == '-' || s.front() == '+') return false;
  int64_t value = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), value, 16);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  if (negative) value = -value;
  // Only unsigned patterns wrap: "$FFFFFFFF" is 4294967295, which becomes -1. "-$80000000" gives
  // INT32_MIN, while "-$FFFFFFFF" gives -4294967295 and fails the range check below.
  if (!negative && value > INT32_MAX && value <= static_cast<int64_t>(UINT32_MAX))
    value = static_cast<int32_t>(static_cast<uint32_t>(value));
  if (value < INT32_MIN || value > INT32_MAX) return false;
  Result = static_cast<int32_t>(value);
  return true;
}

}  // namespace

bool ParseIniInteger(std::string_view Text, int32_t& Result) {
  int64_t value = 0;
  // The decimal form is tried first; only when it fails is the text read as hex.
  if (!ParseWhole(Text, value, INT32_MIN, INT32_MAX, {TBlanks::Low, true}))
    return ParseIniHex(Text, Result);
  Result = static_cast<int32_t>(value);
  return true;
}

bool ParseIniDateTime(std::string_view Text, TDateTime& Result) {
  std::string_view s = TrimView(Text);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The date is the first 10 bytes. Anything after them must be a time, joined by a blank or by
  // 'T'.
  std::string_view date = s.substr(0, std::min<size_t>(s.size(), 10));
  std::string_view rest = s.size() > 10 ? s.substr(10) : std::string_view();
  // "dd.mm.yyyy" is the form WriteDateTime writes; "yyyy-mm-dd" is also accepted.
  if (date.size() == 10 && date[2] == '.' && date[5] == '.') {
    if (!ParseFixed(date.substr(0, 2), day) || !ParseFixed(date.substr(3, 2), month) ||
        !ParseFixed(date.substr(6, 4), year))
      return false;
  } else if (date.size() == 10 && date[4] == '-' && date[7] == '-') {
    if (!ParseFixed(date.substr(0, 4), year) || !ParseFixed(date.substr(5, 2), month) ||
        !ParseFixed(date.substr(8, 2), day))
      return false;
  } else {
    return false;
  }
  if (!rest.empty()) {
    if (rest[0] != ' ' && rest[0] != 'T') return false;
    rest.remove_prefix(1);
    // The time is "hh:nn" or "hh:nn:ss"; without a time the result is midnight.
    if (rest.size() != 5 && rest.size() != 8) return false;
    if (rest[2] != ':' || !ParseFixed(rest.substr(0, 2), hour) ||
        !ParseFixed(rest.substr(3, 2), minute))
      return false;
    if (rest.size() == 8 && (rest[5] != ':' || !ParseFixed(rest.substr(6, 2), second)))
      return false;
  }
  // ParseFixed only bounds each field to 0..INT32_MAX, so whether a value such as "31.02" is a
  // real date is left to TryEncodeDateTime.
  return TryEncodeDateTime(year, month, day, hour, minute, second, 0, Result);
}

bool IsReadOnlyFile(const std::string& FileName) {
  struct stat st{};
  // A file that cannot be stat'ed, for example a missing one, counts as writable.
  if (::stat(FileName.c_str(), &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

namespace {

// The file a write to Path ends in: Path itself, or where its chain of
// symbolic links leads (also to a target that does not exist yet). Path
// when the chain is longer than the system would follow.
std::string LinkTarget(const std::string& Path) {
  std::string path = Path;
  // The chain is followed for at most 40 links.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // The buffer is one byte longer than the link's size (256 bytes when the size reads as 0), so
    // that a truncated result, with n equal to the buffer size, can be detected.
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    // Any failure here falls back to the path as given, never to part of the chain.
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) return Path;
    target.resize(static_cast<size_t>(n));
    // A relative link target is resolved against the directory of the link that holds it.
    if (target.front() != '/') {
      const size_t slash = path.rfind('/');
      target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
    }
    path = std::move(target);
  }
  return Path;
}

}  // namespace

bool WriteFileAtomic(const std::string& FileName, std::string_view Content, unsigned Mode) {
  // Renaming over a link would replace the link by a plain file.
  const std::string target = LinkTarget(FileName);
  // The temporary file lies in the target's own directory, so the rename below stays within one
  // file system and replaces the file in one step.
  std::string temp = target + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // The mode is set on the file itself, independent of the umask, before any content is written.
  bool ok = ::fchmod(fd, Mode) == 0;
  const char* p = Content.data();
  size_t left = Content.size();
  while (ok && left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else {
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  // The data is synced before the rename, so the final name never points at contents still
  // unwritten.
  ok = ok && ::fsync(fd) == 0;
  // close runs even after a failed write, so the descriptor is never leaked.
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    // errno is saved so that the caller, such as UpdateFile, reports the cause of the failure
    // rather than unlink's result.
    const int cause = errno;
    ::unlink(temp.c_str());
    errno = cause;
  }
  return ok;
}

size_t TIniFile::NoCaseHash::operator()(std::string_view Text) const {
  // FNV-1a over the lower-case bytes.
  uint64_t h = 14695981039346656037ull;
  for (char c : Text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

bool TIniFile::NoCaseEqual::operator()(std::string_view A, std::string_view B) const {
  return SameText(A, B);
}

TIniFile::Entry* TIniFile::Section::Find(std::string_view Key) {
  auto it = Keys.find(Key);
  return it == Keys.end() ? nullptr : &Entries[it->second];
}

void TIniFile::Section::Set(std::string_view Key, std::string Value) {
  if (Entry* e = Find(Key)) {
    e->Value = std::move(Value);
    return;
  }
  // A new key goes to the end of Entries, spelled as it was first given; later writes change only
  // its value.
  Keys.emplace(std::string(Key), Entries.size());
  Entries.push_back({std::string(Key), std::move(Value)});
}

TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName)) {
  std::ifstream in(FFileName, std::ios::binary);
  // A missing or unreadable file leaves the object empty; UpdateFile creates the file later.
  if (!in) return;
  std::stringstream ss;
  ss << in.rdbuf();
  Parse(ss.str());
}

TIniFile::TIniFile(const TIniFile& Other) : FFileName(Other.FFileName), FSections(Other.FSections) {
  // The copied FIndex would still point into Other's sections, so it is rebuilt over this object's
  // own.
  Reindex();
}

TIniFile& TIniFile::operator=(const TIniFile& Other) {
  if (this != &Other) {
    FFileName = Other.FFileName;
    FSections = Other.FSections;
    Reindex();
  }
  return *this;
}

void TIniFile::Reindex() {
  FIndex.clear();
  for (auto it = FSections.begin(); it != FSections.end(); ++it) FIndex.emplace(it->Name, it);
}

void TIniFile::Parse(std::string_view Text) {
  // A Windows file is converted once, as a whole, on the way in.
  std::string text = ToUtf8FromInput(Text);
  Section* current = nullptr;
  size_t pos = 0;
  // The test uses "<=" so that a last line without '\n' is still read; empty text is read as one
  // empty line.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    // CRLF line ends are accepted.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view trimmed = TrimView(line);
    // A ';' starts a comment only as the first non-blank byte. Comments are not kept, so Text
    // drops them.
    if (trimmed.empty() || trimmed.front() == ';') continue;
    // The name is taken between the brackets without trimming: "[]" gives an empty name and "[ a
    // ]" gives " a ".
    if (trimmed.front() == '[' && trimmed.back() == ']') {
      current = &FindOrAdd(trimmed.substr(1, trimmed.size() - 2));
      continue;
    }
    // Entries that come before the first section header are dropped.
    if (!current) continue;
    // The value is everything after the first '=', untrimmed, so "a = b" stores " b".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = TrimView(line.substr(0, eq));
    if (key.empty()) continue;
    // A repeated key: the last value counts, in the first one's place.
    current->Set(key, std::string(line.substr(eq + 1)));
  }
}

const TIniFile::Section* TIniFile::Find(std::string_view Name) const {
  auto it = FIndex.find(Name);
  return it == FIndex.end() ? nullptr : &*it->second;
}

TIniFile::Section* TIniFile::Find(std::string_view Name) {
  auto it = FIndex.find(Name);
  return it == FIndex.end() ? nullptr : &*it->second;
}

TIniFile::Section& TIniFile::FindOrAdd(std::string_view Name) {
  if (Section* s = Find(Name)) return *s;
  FSections.push_back({std::string(Name), {}, {}});
  FIndex.emplace(std::string(Name), std::prev(FSections.end()));
  return FSections.back();
}

const TIniFile::Entry* TIniFile::FindEntry(std::string_view Section, std::string_view Key) const {
  const auto* s = Find(Section);
  if (!s) return nullptr;
  auto it = s->Keys.find(Key);
  return it == s->Keys.end() ? nullptr : &s->Entries[it->second];
}

std::string TIniFile::ReadString(std::string_view Section, std::string_view Key,
                                 std::string_view Default) const {
  const Entry* e = FindEntry(Section, Key);
  return e ? e->Value : std::string(Default);
}

void TIniFile::WriteString(std::string_view Section, std::string_view Key,
                           std::string_view Value) {
  // Line breaks would split the entry into lines of their own.
  std::string value(Value);
  // Each CR and LF becomes a blank, so one value always stays on one line.
  std::replace(value.begin(), value.end(), '\r', ' ');
  std::replace(value.begin(), value.end(), '\n', ' ');
  FindOrAdd(Section).Set(Key, std::move(value));
}

int32_t TIniFile::ReadInteger(std::string_view Section, std::string_view Key,
                              int32_t Default) const {
  const Entry* e = FindEntry(Section, Key);
  int32_t value = Default;
  // A value that parses as neither decimal nor hex gives Default, the same as a missing key.
  if (e && ParseIniInteger(e->Value, value)) return value;
  return Default;
}

void TIniFile::WriteInteger(std::string_view Section, std::string_view Key, int32_t Value) {
  char buf[16];
  // 16 bytes hold the longest value, "-2147483648".
  auto r = std::to_chars(buf, buf + sizeof buf, Value);
  WriteString(Section, Key, std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

bool TIniFile::ReadBool(std::string_view Section, std::string_view Key, bool Default) const {
  // Any non-zero integer reads as true; text such as "true" is no integer and yields Default.
  return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(std::string_view Section, std::string_view Key, bool Value) {
  WriteString(Section, Key, Value ? "1" : "0");
}

TDateTime TIniFile::ReadDateTime(std::string_view Section, std::string_view Key,
                                 TDateTime Default) const {
  const Entry* e = FindEntry(Section, Key);
  TDateTime value = Default;
  if (e && ParseIniDateTime(e->Value, value)) return value;
  return Default;
}

void TIniFile::WriteDateTime(std::string_view Section, std::string_view Key, TDateTime Value) {
  // This format is read back by the "dd.mm.yyyy" branch of ParseIniDateTime.
  WriteString(Section, Key, FormatDateTime("dd.mm.yyyy hh:nn:ss", Value));
}

bool TIniFile::SectionExists(std::string_view Section) const { return Find(Section) != nullptr; }

bool TIniFile::ValueExists(std::string_view Section, std::string_view Key) const {
  return FindEntry(Section, Key) != nullptr;
}

void TIniFile::EraseSection(std::string_view Section) {
  auto it = FIndex.find(Section);
  if (it == FIndex.end()) return;
  // The section is erased while the index entry is still valid, and only then is the index entry
  // removed.
  FSections.erase(it->second);
  FIndex.erase(it);
}

void TIniFile::DeleteKey(std::string_view Section, std::string_view Key) {
  auto* s = Find(Section);
  if (!s || !s->Find(Key)) return;
  // Every entry that matches without regard to case is removed. Keys is then rebuilt because the
  // positions of the entries after it have shifted.
  std::erase_if(s->Entries, [&](const auto& e) { return SameText(e.Key, Key); });
  s->Keys.clear();
  for (size_t i = 0; i < s->Entries.size(); ++i) s->Keys.emplace(s->Entries[i].Key, i);
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const auto& s : FSections) names.push_back(s.Name);
  return names;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view Section) const {
  std::vector<std::string> keys;
  if (const auto* s = Find(Section))
    for (const auto& e : s->Entries) keys.push_back(e.Key);
  return keys;
}

// The file is written in section and entry order, with a blank line after each section. Original
// spacing is not preserved.
std::string TIniFile::Text() const {
  std::string out;
  for (const auto& s : FSections) {
    out.append("[").append(s.Name).append("]\n");
    for (const auto& e : s.Entries) out.append(e.Key).append("=").append(e.Value).append("\n");
    out.append("\n");
  }
  return out;
}

bool TIniFile::UpdateFile() const {
  // Mode 0600 lets only the owner read or write the file, and every write replaces it.
  if (WriteFileAtomic(FFileName, Text(), 0600)) return true;
  Log(lcFunc, "ERROR: can't write " + FFileName + ": " + std::strerror(errno));
  return false;
}
