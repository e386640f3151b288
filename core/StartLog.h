#pragma once
// Opening the log at start: the log file, then a dump of the settings file
// with every user name and password masked, then the mode of the run. GUI
// thread, once the settings are loaded and the command line applied.

#include <string>

class TOptions;

// One line of the settings dump as it is logged. A line longer than 5
// characters that contains "user=" is cut after its first "=" and its
// "user=" becomes "user=hidden :)"; the same then for "pass=". So
// "server_user=bob" is logged "server_user=hidden :)" while a bare "pass="
// (nothing to hide) stays as it is.
std::string MaskSettingsLine(std::string Line);

// Nothing when no_logging is set. Otherwise creates LogFile when missing,
// opens the log on it (OpenLog: a file over 500000 bytes is emptied), and
// writes the masked lines of SettingsFile (when it exists), a line of 119
// "_", and "Mode: " + the mode word under FUNC. A log that cannot be opened
// is no error: the program runs without it. True when the log is open.
bool OpenLogWithSettings(const TOptions& Opt, const std::string& LogFile,
                         const std::string& SettingsFile);
