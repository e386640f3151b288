#pragma once
// The program's arguments: "lumivo [live|stream|client|server] [nolog]".
// Pure functions; the caller applies the result after the settings are
// loaded, since the arguments win over the settings file.

#include <optional>
#include <span>
#include <string_view>

class TOptions;

struct TCommandLine {
  // A TProgramMode; empty without arguments (the settings file's mode stays).
  std::optional<int> Mode;
  bool NoLog = false;
};

// Args are the arguments after the program's name. The first one chooses the
// mode by its exact, case-sensitive word; any other first word (even "Live")
// means live. A second argument "nolog" switches logging off.
TCommandLine ParseCommandLine(std::span<const std::string_view> Args);

// Puts the parsed choice into the settings object: the mode when one was
// given, and no_logging when NoLog (never clears a no_logging of the file).
void ApplyCommandLine(const TCommandLine& Line, TOptions& Opt);
