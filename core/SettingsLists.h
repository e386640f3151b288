#pragma once
// The five user-edited settings lists in numbered sections ([Box_<n>],
// [Server_<n>], [RecPreset_<n>], [CompPreset_<n>], [RecordTimer_<n>]) with
// their counts in [Counter]: reading, writing, first-run items, add and
// delete. They read into and write from the given settings object. GUI
// thread.
//
// Deleting an item renumbers the rest. Links that other items and the
// settings hold to the deleted item are cleared (a position link becomes -1),
// and position links to items behind it move down by one, so that no link
// silently points at another item after the next load.

#include <cstdint>
#include <memory>
#include <string_view>

#include "Kelbo.h"
#include "SettingsItems.h"

class TIniFile;
class TOptions;

// A list reads the items the file holds: a [Counter] count past the highest
// numbered section of its list is cut to that section (a gap below it still
// reads as an item of defaults), and no list reads more items than its limit
// below; either cut is logged (FUNC). A count that is negative or no number
// is unknown: the list reads every numbered section the file holds (up to
// its limit), logged too, so that a damaged count loses no item at the next
// write. An absent count reads as 0. Writing a list erases every numbered
// section of its prefix before it writes its items, so sections past a cut
// count do not linger in the file.
inline constexpr int32_t kMaxBoxes = 1000;
inline constexpr int32_t kMaxServers = 1000;
inline constexpr int32_t kMaxPresets = 1000;  // each of the two preset lists
inline constexpr int32_t kMaxRecTimers = 100000;

// The [Counter] value CountKey ("kelbo_count", ...) as its list reads it:
// cut as above, not logged. 0 for another key.
int32_t ReadListCount(const TIniFile& Ini, std::string_view CountKey);

// Stores the passwords of the box and server sections that the file holds
// in the clear protected (see ProtectPlainSecrets in SettingsRows.h).
void ProtectPlainListPasswords(TIniFile& Ini);

// Boxes. A re-read keeps the box objects and overwrites their settings; new
// objects are made only on the first load.
void ReadKelboes(const TIniFile& Ini, TOptions& Opt, bool FirstLoad);
void WriteKelboes(TIniFile& Ini, TOptions& Opt);
void CreateDefaultKelbo(TIniFile& Ini, TOptions& Opt);
// Appends Box under its name; without one a new box "new box" (the caller
// fills in the editor's values). Returns the box.
std::shared_ptr<TKelbo> AddKelbo(TOptions& Opt, std::shared_ptr<TKelbo> Box = nullptr);
void DeleteKelbo(TOptions& Opt, int Index);

void ReadServers(const TIniFile& Ini, TOptions& Opt);
void WriteServers(TIniFile& Ini, TOptions& Opt);
void CreateDefaultServer(TIniFile& Ini, TOptions& Opt);
std::shared_ptr<TServerItem> AddServer(TOptions& Opt, std::shared_ptr<TServerItem> Server = nullptr);
void DeleteServer(TOptions& Opt, int Index);

void ReadRecPresets(const TIniFile& Ini, TOptions& Opt);
void WriteRecPresets(TIniFile& Ini, TOptions& Opt);
void CreateDefaultRecPreset(TIniFile& Ini, TOptions& Opt);
std::shared_ptr<TRecPreset> AddRecPreset(TOptions& Opt, std::shared_ptr<TRecPreset> Preset = nullptr);
void DeleteRecPreset(TOptions& Opt, int Index);

void ReadCompPresets(const TIniFile& Ini, TOptions& Opt);
void WriteCompPresets(TIniFile& Ini, TOptions& Opt);
void CreateDefaultCompPresets(TIniFile& Ini, TOptions& Opt);
std::shared_ptr<TCompPreset> AddCompPreset(TOptions& Opt,
                                           std::shared_ptr<TCompPreset> Preset = nullptr);
void DeleteCompPreset(TOptions& Opt, int Index);

void ReadRecTimers(const TIniFile& Ini, TOptions& Opt);
void WriteRecTimers(TIniFile& Ini, TOptions& Opt);
// Appends Timer with the next id; without one a new timer for Box's current
// bouquet and channel (0 and empty texts when it has none), starting and
// stopping now, with the record preset at RecPresetPosition and Offset
// minutes. The list is then sorted by start. Returns the timer.
std::shared_ptr<TRecTimer> AddRecTimer(TOptions& Opt, const TKelbo* Box,
                                       std::shared_ptr<TRecTimer> Timer = nullptr,
                                       int RecPresetPosition = 0, int Offset = 5);
void DeleteRecTimer(TOptions& Opt, int Index);
