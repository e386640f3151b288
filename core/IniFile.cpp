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
  if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    s.remove_prefix(2);
  else if (!s.empty() && s[0] == '$')
    s.remove_prefix(1);
  else
    return false;
  if (s.empty() || s.front() == '-' || s.front() == '+') return false;
  int64_t value = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), value, 16);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  if (negative) value = -value;
  if (!negative && value > INT32_MAX && value <= static_cast<int64_t>(UINT32_MAX))
    value = static_cast<int32_t>(static_cast<uint32_t>(value));
  if (value < INT32_MIN || value > INT32_MAX) return false;
  Result = static_cast<int32_t>(value);
  return true;
}

}  // namespace

bool ParseIniInteger(std::string_view Text, int32_t& Result) {
  int64_t value = 0;
  if (!ParseWhole(Text, value, INT32_MIN, INT32_MAX, {TBlanks::Low, true}))
    return ParseIniHex(Text, Result);
  Result = static_cast<int32_t>(value);
  return true;
}

bool ParseIniDateTime(std::string_view Text, TDateTime& Result) {
  std::string_view s = TrimView(Text);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::string_view date = s.substr(0, std::min<size_t>(s.size(), 10));
  std::string_view rest = s.size() > 10 ? s.substr(10) : std::string_view();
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
    if (rest.size() != 5 && rest.size() != 8) return false;
    if (rest[2] != ':' || !ParseFixed(rest.substr(0, 2), hour) ||
        !ParseFixed(rest.substr(3, 2), minute))
      return false;
    if (rest.size() == 8 && (rest[5] != ':' || !ParseFixed(rest.substr(6, 2), second)))
      return false;
  }
  return TryEncodeDateTime(year, month, day, hour, minute, second, 0, Result);
}

bool IsReadOnlyFile(const std::string& FileName) {
  struct stat st{};
  if (::stat(FileName.c_str(), &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool WriteFileAtomic(const std::string& FileName, std::string_view Content, unsigned Mode) {
  std::string temp = FileName + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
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
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), FileName.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName)) {
  std::ifstream in(FFileName, std::ios::binary);
  if (!in) return;
  std::stringstream ss;
  ss << in.rdbuf();
  Parse(ss.str());
}

void TIniFile::Parse(std::string_view Text) {
  // A Windows file is converted once, as a whole, on the way in.
  std::string text = ToUtf8FromInput(Text);
  Section* current = nullptr;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view trimmed = TrimView(line);
    if (trimmed.empty() || trimmed.front() == ';') continue;
    if (trimmed.front() == '[' && trimmed.back() == ']') {
      std::string_view name = trimmed.substr(1, trimmed.size() - 2);
      current = Find(name);
      if (!current) {
        FSections.push_back({std::string(name), {}});
        current = &FSections.back();
      }
      continue;
    }
    if (!current) continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = TrimView(line.substr(0, eq));
    if (key.empty()) continue;
    std::string_view value = line.substr(eq + 1);
    bool known = false;
    for (auto& e : current->Entries)
      if (SameText(e.Key, key)) {
        e.Value = std::string(value);  // a repeated key: the last one counts
        known = true;
        break;
      }
    if (!known) current->Entries.push_back({std::string(key), std::string(value)});
  }
}

const TIniFile::Section* TIniFile::Find(std::string_view Name) const {
  for (const auto& s : FSections)
    if (SameText(s.Name, Name)) return &s;
  return nullptr;
}

TIniFile::Section* TIniFile::Find(std::string_view Name) {
  for (auto& s : FSections)
    if (SameText(s.Name, Name)) return &s;
  return nullptr;
}

const TIniFile::Entry* TIniFile::FindEntry(std::string_view Section, std::string_view Key) const {
  const auto* s = Find(Section);
  if (!s) return nullptr;
  for (const auto& e : s->Entries)
    if (SameText(e.Key, Key)) return &e;
  return nullptr;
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
  std::replace(value.begin(), value.end(), '\r', ' ');
  std::replace(value.begin(), value.end(), '\n', ' ');
  auto* s = Find(Section);
  if (!s) {
    FSections.push_back({std::string(Section), {}});
    s = &FSections.back();
  }
  for (auto& e : s->Entries)
    if (SameText(e.Key, Key)) {
      e.Value = std::move(value);
      return;
    }
  s->Entries.push_back({std::string(Key), std::move(value)});
}

int32_t TIniFile::ReadInteger(std::string_view Section, std::string_view Key,
                              int32_t Default) const {
  const Entry* e = FindEntry(Section, Key);
  int32_t value = Default;
  if (e && ParseIniInteger(e->Value, value)) return value;
  return Default;
}

void TIniFile::WriteInteger(std::string_view Section, std::string_view Key, int32_t Value) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, Value);
  WriteString(Section, Key, std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

bool TIniFile::ReadBool(std::string_view Section, std::string_view Key, bool Default) const {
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
  WriteString(Section, Key, FormatDateTime("dd.mm.yyyy hh:nn:ss", Value));
}

bool TIniFile::SectionExists(std::string_view Section) const { return Find(Section) != nullptr; }

bool TIniFile::ValueExists(std::string_view Section, std::string_view Key) const {
  return FindEntry(Section, Key) != nullptr;
}

void TIniFile::EraseSection(std::string_view Section) {
  std::erase_if(FSections, [&](const auto& s) { return SameText(s.Name, Section); });
}

void TIniFile::DeleteKey(std::string_view Section, std::string_view Key) {
  if (auto* s = Find(Section))
    std::erase_if(s->Entries, [&](const auto& e) { return SameText(e.Key, Key); });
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
  if (WriteFileAtomic(FFileName, Text(), 0600)) return true;
  Log(lcFunc, "ERROR: can't write " + FFileName + ": " + std::strerror(errno));
  return false;
}
