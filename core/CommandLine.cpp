/*
 * Parses the arguments into an optional mode and a nolog flag, then lays them over the loaded
 * settings.
 */
#include "CommandLine.h"

#include "Options.h"
#include "WordTables.h"

TCommandLine ParseCommandLine(std::span<const std::string_view> Args) {
  TCommandLine result;
  if (Args.empty()) return result;
  int mode = LookupWord(ModeNames, Args[0]);
  // An unlisted word looks up as negative and means live.
  result.Mode = mode < 0 ? int{pmLive} : mode;
  result.NoLog = Args.size() >= 2 && Args[1] == "nolog";
  return result;
}

void ApplyCommandLine(const TCommandLine& Line, TOptions& Opt) {
  if (Line.Mode) Opt.mode = static_cast<uint8_t>(*Line.Mode);
  if (Line.NoLog) Opt.no_logging = true;
}
