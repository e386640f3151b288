#include "StartLog.h"

#include <fstream>
#include <string_view>
#include <vector>

#include "Log.h"
#include "Options.h"
#include "WordTables.h"

namespace {

void Mask(std::string& Line, std::string_view Key, std::string_view Hidden) {
  if (Line.find(Key) == std::string::npos || Line.size() <= 5) return;
  // Everything after the first "=" goes, even when that "=" belongs to
  // another key: what follows it might still be the secret.
  Line.resize(Line.find('=') + 1);
  size_t at = Line.find(Key);
  if (at != std::string::npos) Line.replace(at, Key.size(), Hidden);
}

std::vector<std::string> ReadLines(const std::string& FileName) {
  std::vector<std::string> lines;
  std::ifstream in(FileName, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // A file written on Windows has CR LF ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

std::string MaskSettingsLine(std::string Line) {
  Mask(Line, "user=", "user=hidden :)");
  Mask(Line, "pass=", "pass=hidden :)");
  return Line;
}

bool OpenLogWithSettings(const TOptions& Opt, const std::string& LogFile,
                         const std::string& SettingsFile) {
  if (Opt.no_logging) return false;
  if (!OpenLog(LogFile)) return false;
  std::vector<std::string> lines = ReadLines(SettingsFile);
  for (auto& line : lines) line = MaskSettingsLine(std::move(line));
  // The empty line meant to follow is left out: the log drops empty texts,
  // as it drops the blank lines between the file's sections.
  lines.emplace_back(119, '_');
  for (const auto& line : lines) Log(lcRaw, line);
  Log(lcFunc, "Mode: " + std::string(LookupWord(ModeNames, Opt.mode)));
  return true;
}
