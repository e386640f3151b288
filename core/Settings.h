#pragma once
// TSettings: the settings of the run. It owns the settings store (the file
// Lumivo.ini held in memory) and the settings object (global Options) with
// all its lists, and runs the load and save sequences. The program makes it
// once at start-up on the GUI thread; the options dialog edits what it holds.

#include <functional>
#include <memory>
#include <string>

#include "IniFile.h"
#include "Options.h"

class TSettings {
 public:
  // Makes the store from FileName and the settings object (which becomes
  // the global Options). When the store has no [General] section (a first
  // run), rememberstate is set and the built-in lists are created and
  // written to the store: compression presets, record preset, box, server;
  // the store is then written to the file (unless that is read-only).
  explicit TSettings(std::string FileName);
  ~TSettings();
  TSettings(const TSettings&) = delete;
  TSettings& operator=(const TSettings&) = delete;

  TIniFile& IniFile() { return *FIniFile; }
  TOptions& Opt() { return *FOptions; }
  bool IsFirstRun() const { return FFirstRun; }

  // Reads every section into the settings object. FirstLoad: the program is
  // starting or changing its mode. A failure ends the load silently; what
  // was read so far stays.
  void LoadSettings(bool FirstLoad);

  // Writes every section and the file, then tidies the file. Nothing when
  // the file is read-only. False when nothing was written or a step failed.
  bool SaveSettings();

  // Filled in by the program: takes the window state into [Remember]'s
  // fields before a save, and reads and writes the [hotkeys] section.
  std::function<void(TOptions&)> TakeWindowState;
  std::function<void(const TIniFile&)> ReadHotkeys;
  std::function<void(TIniFile&)> WriteHotkeys;

 private:
  std::unique_ptr<TIniFile> FIniFile;
  std::unique_ptr<TOptions> FOptions;
  bool FFirstRun = false;
};

// The settings file: the data folder + "Lumivo.ini".
std::string SettingsFileName();
