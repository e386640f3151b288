#pragma once
// Readers and writers of the scalar settings sections: [General] (with
// [Counter] on reading), [Advanced], [VLC] and [Remember]. They read into and
// write from the given settings object. GUI thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TIniFile;
class TOptions;

// The settings table of these sections is the one place of their defaults:
// loading reads a missing key as its row's default, a new TOptions starts
// with them, the options dialog's reset shows them.

// Sets every setting of these sections to its row's default, as loading a
// file without them would (the time-shift folder: DefaultTimeshiftPath()).
void SetOptionDefaults(TOptions& Opt);

// Every row, in the order of the file ([Counter] after [General]'s rows).
struct TOptionDefault {
  std::string_view Section, Key, Default;  // Default as it stands in the file
};
std::vector<TOptionDefault> OptionDefaults();

// The default of Key as it stands in the file; nullopt for a key no row of
// these sections has.
std::optional<std::string_view> OptionDefault(std::string_view Key);
// The same read as an integer setting; 0 when there is no such row.
int32_t OptionIntegerDefault(std::string_view Key);

// Key's value in Opt as the file would hold it (a password protected);
// nullopt for a key no row of these sections has.
std::optional<std::string> OptionValueText(TOptions& Opt, std::string_view Key);

// FirstLoad: the program is starting (or changing its mode): only then are
// `mode` and `kelbo_index` taken from the file.
void ReadGeneralOptions(TIniFile& Ini, TOptions& Opt, bool FirstLoad);
void WriteGeneralOptions(TIniFile& Ini, TOptions& Opt);
void ReadAdvancedOptions(const TIniFile& Ini, TOptions& Opt);
void WriteAdvancedOptions(TIniFile& Ini, TOptions& Opt);
void ReadVlcOptions(const TIniFile& Ini, TOptions& Opt);
void WriteVlcOptions(TIniFile& Ini, TOptions& Opt);
void ReadRememberOptions(const TIniFile& Ini, TOptions& Opt);
void WriteRememberOptions(TIniFile& Ini, TOptions& Opt);

// Leaves exactly one empty line before every section header after the first
// line of the file. Nothing when the file does not exist; a failed write
// leaves the file as it was.
void TidyIniFile(const std::string& FileName);
