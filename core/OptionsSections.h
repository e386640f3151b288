#pragma once
// Readers and writers of the scalar settings sections: [General] (with
// [Counter] on reading), [Advanced], [VLC] and [Remember]. They read into and
// write from the given settings object. GUI thread.

#include <string>

class TIniFile;
class TOptions;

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
