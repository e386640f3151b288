#pragma once
// The EPG cache at start and close: whether Lumivo.dat is read into the
// boxes or written from them, by the mode of the run, save_all_data and the
// chosen box's state. GUI thread, while no box's EPG thread runs (at start
// before the box session, at close after the EPG thread ended, and around a
// mode change).

#include <functional>
#include <string>

class TOptions;

// The cache file: the data folder + "Lumivo.dat".
std::string EPGCacheFileName();

// Reads FileName into Opt.Boxes, only in live and server mode with
// save_all_data set; a missing or broken file is no error. Returns how many
// boxes got their data.
int LoadEPG(TOptions& Opt, const std::string& FileName);

// Writes every box of Opt.Boxes to FileName, only in live and server mode
// with save_all_data set and when the chosen box (kelbo_index) has started.
// Status is first given "saving data..." to show and log; without one the
// text is only logged. A failure is logged as "SaveEPG(), " + the cause.
// True when the file was written.
bool SaveEPG(const TOptions& Opt, const std::string& FileName,
             const std::function<void(const std::string&)>& Status = nullptr);
