/*
 * Owns the settings store and the settings object, fills in the built-in lists on a first run, and
 * runs the fixed sequences that read every section into the object and write it back. The
 * program's optional callbacks join both sequences: the window state before a save, the hotkeys at
 * the end of each.
 */
#include "Settings.h"

#include <exception>

#include "Log.h"
#include "OptionsSections.h"
#include "Paths.h"
#include "SettingsLists.h"

std::string SettingsFileName() { return GetDataFolder() + "Lumivo.ini"; }

TSettings::TSettings(std::string FileName)
    : FIniFile(std::make_unique<TIniFile>(std::move(FileName))),
      FOptions(std::make_unique<TOptions>()) {
  // The global points at the owned object; the destructor clears it only while it still points
  // there.
  Options = FOptions.get();
  try {
    FFirstRun = !FIniFile->SectionExists("General");
    if (FFirstRun) {
      TOptions& o = *FOptions;
      o.rememberstate = true;
      // Compression presets come first: the default record preset and server link the first of
      // them.
      if (o.comppreset_count == 0) CreateDefaultCompPresets(*FIniFile, o);
      if (o.recpreset_count == 0) CreateDefaultRecPreset(*FIniFile, o);
      if (o.kelbo_count == 0) CreateDefaultKelbo(*FIniFile, o);
      if (o.server_count == 0) CreateDefaultServer(*FIniFile, o);
      // Into the file at once: a first run that ends before its dialog's OK
      // or the close (a kill, a crash) still leaves a whole file with the
      // lists. Without [General] the next start is a first run again.
      if (!IsReadOnlyFile(FIniFile->FileName())) FIniFile->UpdateFile();
    }
  } catch (const std::exception&) {
    Log(lcFunc, "Options Init failed!");
  }
}

TSettings::~TSettings() {
  if (Options == FOptions.get()) Options = nullptr;
}

void TSettings::LoadSettings(bool FirstLoad) {
  TIniFile& ini = *FIniFile;
  TOptions& o = *FOptions;
  try {
    // In these two modes the boxes are neither read nor written, so the store's Box sections stay
    // as they were.
    if (o.mode != pmStream && o.mode != pmClient) ReadKelboes(ini, o, FirstLoad);
    ReadCompPresets(ini, o);
    ReadRecPresets(ini, o);
    ReadServers(ini, o);
    ReadGeneralOptions(ini, o, FirstLoad);
    ReadAdvancedOptions(ini, o);
    ReadVlcOptions(ini, o);
    ReadRecTimers(ini, o);
    if (o.rememberstate) ReadRememberOptions(ini, o);
    if (ReadHotkeys) ReadHotkeys(ini);
    ProtectPlainListPasswords(ini);
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("ERROR: LoadSettings(), ") + e.what());
  }
}

bool TSettings::SaveSettings() {
  TIniFile& ini = *FIniFile;
  TOptions& o = *FOptions;
  if (IsReadOnlyFile(ini.FileName())) return false;
  try {
    // Taken before any write, so the Remember section is written with the current window state.
    if (TakeWindowState) TakeWindowState(o);
    WriteGeneralOptions(ini, o);
    WriteAdvancedOptions(ini, o);
    WriteVlcOptions(ini, o);
    if (o.mode != pmStream && o.mode != pmClient) WriteKelboes(ini, o);
    WriteCompPresets(ini, o);
    WriteRecPresets(ini, o);
    WriteServers(ini, o);
    WriteRecTimers(ini, o);
    WriteRememberOptions(ini, o);
    if (WriteHotkeys) WriteHotkeys(ini);
    // A failed file write ends the save with false and skips the tidying.
    if (!ini.UpdateFile()) return false;
    TidyIniFile(ini.FileName());
    return true;
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("ERROR: SaveSettings(), ") + e.what());
    return false;
  }
}
