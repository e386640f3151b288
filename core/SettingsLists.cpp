/*
 * Maps the numbered list sections of the settings store to the settings object's lists: boxes,
 * servers, record presets, compression presets and record timers. Each section Prefix_n holds one
 * item, and [Counter] holds the list's count. A table of key rows per item type gives each key its
 * default and field. TListDef bundles what one generic ReadList and WriteList need for every list
 * except the boxes, which are refilled in place. StoredCount decides how many sections are read.
 * Writing first erases every numbered section of the prefix, and deletes renumber positions and
 * clear or shift the links other items hold.
 */
#include "SettingsLists.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "IniFile.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "VLC.h"
#include "SettingsRows.h"

namespace {

// [Box_<n>] in writing order (reading differs only in that comppreset_online
// comes before stream_type, which changes nothing).
const TKeyRow<TKelbo> kBoxRows[] = {
    {"name", kDefaultBoxName, KEY_FIELD(TKelbo, name)},
    {"interface", kDefaultBoxInterface, KEY_FIELD(TKelbo, interface)},
    {"interface_box_name", "", KEY_FIELD(TKelbo, interface_box_name)},
    {"ip", "", KEY_FIELD(TKelbo, ip)},
    {"ip_inet", "", KEY_FIELD(TKelbo, ip_inet)},
    {"port", kDefaultBoxPort, KEY_FIELD(TKelbo, port)},
    {"user", "", KEY_FIELD(TKelbo, user)},
    {"pass", "", KEY_FIELD(TKelbo, pass), {}, TKeyKind::Secret},
    {"telnet_port", kDefaultBoxTelnetPort, KEY_FIELD(TKelbo, telnet_port)},
    {"telnet_user", kDefaultBoxTelnetUser, KEY_FIELD(TKelbo, telnet_user)},
    {"telnet_pass", "", KEY_FIELD(TKelbo, telnet_pass), {}, TKeyKind::Secret},
    {"telnet_nhttpd", kDefaultBoxTelnetNhttpd, KEY_FIELD(TKelbo, telnet_nhttpd)},
    {"isonline", "0", KEY_FIELD(TKelbo, isonline)},
    {"vlcip", "", KEY_FIELD(TKelbo, VLC->vlcip), {}, TKeyKind::Cut255},
    {"vlcport", kDefaultVlcPort, KEY_FIELD(TKelbo, VLC->vlcport)},
    {"vlcuser", "", KEY_FIELD(TKelbo, VLC->vlcuser)},
    {"vlcpass", "", KEY_FIELD(TKelbo, VLC->vlcpass), {}, TKeyKind::Secret},
    {"stream_type", "http", KEY_FIELD(TKelbo, stream_type), StreamTypeNames},
    {"comppreset_online", "0", KEY_FIELD(TKelbo, VLC->comppreset_online)},
};

// The port default is also what CreateDefaultServer gives its server, read from here through
// FindRow.
const TKeyRow<TServerItem> kServerRows[] = {
    {"name", "", KEY_FIELD(TServerItem, name)},
    {"ip", "", KEY_FIELD(TServerItem, ip)},
    {"port", "31327", KEY_FIELD(TServerItem, port)},
    {"user", "", KEY_FIELD(TServerItem, user)},
    {"pass", "", KEY_FIELD(TServerItem, pass), {}, TKeyKind::Secret},
    {"comppreset", "0", KEY_FIELD(TServerItem, comppreset)},
};

const TKeyRow<TRecPreset> kRecPresetRows[] = {
    {"name", "", KEY_FIELD(TRecPreset, name)},
    {"path", "", KEY_FIELD(TRecPreset, path)},
    {"filesyntax", "%T_%C_%P_-_%I", KEY_FIELD(TRecPreset, filesyntax)},
    {"comp_preset_tv", "0", KEY_FIELD(TRecPreset, comp_preset_tv)},
    {"comp_preset_radio", "0", KEY_FIELD(TRecPreset, comp_preset_radio)},
    {"with_playback", "1", KEY_FIELD(TRecPreset, with_playback)},
};

// The scale and frame rate defaults are text with a decimal comma, as the user types them.
const TKeyRow<TCompPreset> kCompPresetRows[] = {
    {"name", "", KEY_FIELD(TCompPreset, name)},
    {"vcodec", "", KEY_FIELD(TCompPreset, vcodec)},
    {"vbitrate", "", KEY_FIELD(TCompPreset, vbitrate)},
    {"vscale", "1,0", KEY_FIELD(TCompPreset, vscale)},
    {"vwidth", "0", KEY_FIELD(TCompPreset, vwidth)},
    {"vheight", "0", KEY_FIELD(TCompPreset, vheight)},
    {"vfps", "0,00", KEY_FIELD(TCompPreset, vfps)},
    {"acodec", "", KEY_FIELD(TCompPreset, acodec)},
    {"abitrate", "32", KEY_FIELD(TCompPreset, abitrate)},
    {"achannels", "2", KEY_FIELD(TCompPreset, achannels)},
    {"aallchannels", "1", KEY_FIELD(TCompPreset, aallchannels)},
    {"mux_tv", "", KEY_FIELD(TCompPreset, mux_tv)},
    {"mux_radio", "", KEY_FIELD(TCompPreset, mux_radio)},
};

// [RecordTimer_<n>] in writing order (the reader starts with kelbo; the
// order of reading changes nothing).
const TKeyRow<TRecTimer> kTimerRows[] = {
    {"event_typ", "0", KEY_FIELD(TRecTimer, event_typ)},
    {"name", "", KEY_FIELD(TRecTimer, name)},
    {"kelbo", "0", KEY_FIELD(TRecTimer, kelbo)},
    {"bouquet_index", "0", KEY_FIELD(TRecTimer, bouquet_index)},
    {"event_id", "", KEY_FIELD(TRecTimer, event_id)},
    {"channel_name", "", KEY_FIELD(TRecTimer, channel_name)},
    {"channel_id", "", KEY_FIELD(TRecTimer, channel_id)},
    {"start_datetime", "", KEY_FIELD(TRecTimer, start_datetime)},
    {"stopp_datetime", "", KEY_FIELD(TRecTimer, stopp_datetime)},
    {"audio_option", "0", KEY_FIELD(TRecTimer, audio_option)},
    {"recpreset", "0", KEY_FIELD(TRecTimer, recpreset)},
    {"repeat", "0", KEY_FIELD(TRecTimer, repeat)},
    {"repeat_count", "0", KEY_FIELD(TRecTimer, repeat_count)},
    {"repeat_weekdays", "", KEY_FIELD(TRecTimer, repeat_weekdays)},
    {"offset", "5", KEY_FIELD(TRecTimer, offset)},
};

// Sections are numbered from 0: ("Box", 3) gives "Box_3".
std::string SectionName(std::string_view Prefix, int N) {
  return std::string(Prefix) + "_" + std::to_string(N);
}

// One list of the family: its section prefix, its count in [Counter] and in
// the settings, its rows and its list.
template <typename T>
struct TListDef {
  std::string_view Prefix;
  std::string_view CountKey;
  // Points at the TOptions field holding the list's count, which each read and write sets from the
  // list.
  int32_t TOptions::*Count;
  std::span<const TKeyRow<T>> Rows;
  TNamedList<T>& (*List)(TOptions&);
  // The most sections read, whatever [Counter] says.
  int32_t Limit;
};

const TListDef<TServerItem> kServers{"Server",     "server_count", &TOptions::server_count,
                                     kServerRows,
                                     [](TOptions& o) -> TServers& { return o.Servers; },
                                     kMaxServers};
const TListDef<TRecPreset> kRecPresets{
    "RecPreset", "recpreset_count", &TOptions::recpreset_count, kRecPresetRows,
    [](TOptions& o) -> TRecPresets& { return o.Recording.RecPresets; }, kMaxPresets};
const TListDef<TCompPreset> kCompPresets{
    "CompPreset", "comppreset_count", &TOptions::comppreset_count, kCompPresetRows,
    [](TOptions& o) -> TCompPresets& { return o.CompPresets; }, kMaxPresets};
const TListDef<TRecTimer> kTimers{"RecordTimer", "rectimer_count", &TOptions::rectimer_count,
                                  kTimerRows,
                                  [](TOptions& o) -> TRecTimers& { return o.Recording.Timers; },
                                  kMaxRecTimers};

// The number of Name when it is Prefix, "_" and a number as the writers
// spell it ("Box_7"); -1 otherwise.
int SectionNumber(std::string_view Name, std::string_view Prefix) {
  // The name needs at least one character after "Prefix_"; the prefix is compared with SameText.
  if (Name.size() <= Prefix.size() + 1 || !SameText(Name.substr(0, Prefix.size()), Prefix) ||
      Name[Prefix.size()] != '_')
    return -1;
  const std::string_view digits = Name.substr(Prefix.size() + 1);
  // A leading zero is not the writers' spelling: "Box_07" gives -1, while "Box_0" gives 0.
  if (digits.size() > 1 && digits.front() == '0') return -1;
  int n = -1;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // All digits must be consumed and the value must fit an int: "Box_7a", "Box_-1" and a number
  // past int's range give -1.
  return r.ec == std::errc() && r.ptr == digits.data() + digits.size() ? n : -1;
}

// The [Counter] count of a list, cut to its highest numbered section and to
// Limit (logged with LogIt). A count that is absent, negative or no number
// at all is unknown: the sections the file holds are read, so that the next
// write of the list keeps them instead of erasing them.
int32_t StoredCount(const TIniFile& Ini, std::string_view CountKey, std::string_view Prefix,
                    int32_t Limit, bool LogIt = true) {
  const bool present = Ini.ValueExists("Counter", CountKey);
  const std::string stored = Ini.ReadString("Counter", CountKey, "");
  int32_t count = 0;
  // A stored value that does not parse, or is negative, makes the count unknown, just like an
  // absent key.
  const bool known = present && ParseIniInteger(stored, count) && count >= 0;
  // A known 0 ends here: no sections are scanned, and any left in the file are neither read nor
  // logged.
  if (known && count == 0) return 0;
  int32_t held = 0;
  for (const std::string& name : Ini.ReadSections())
    held = std::max(held, SectionNumber(name, Prefix) + 1);
  if (!known) {
    const int32_t read = std::min(held, Limit);
    // A file without the list at all says nothing.
    if (LogIt && (present || read > 0))
      Log(lcFunc, "[Counter] " + std::string(CountKey) +
                      (present ? "=" + stored + " is no count" : " is missing") + ": the " +
                      std::to_string(read) + " [" + std::string(Prefix) +
                      "_<n>] sections the file holds are read");
    return read;
  }
  // Example: kelbo_count=5 with only Box_0 to Box_2 reads 3 and logs that 5 is more than the file
  // holds.
  const int32_t read = std::min({count, held, Limit});
  if (read < count && LogIt)
    Log(lcFunc, "[Counter] " + std::string(CountKey) + "=" + std::to_string(count) +
                    (read == Limit && held > Limit
                         ? " is past the limit of " + std::to_string(Limit)
                         : " is more than the file holds") +
                    ": " + std::to_string(read) + " read");
  return read;
}

// Timers keep their position in Id, the other items in Index; for TRecTimer the plain overload
// wins over the template.
void SetPosition(TRecTimer& Item, int N) { Item.Id = N; }
template <typename T>
void SetPosition(T& Item, int N) {
  Item.Index = N;
}

// The previous items are only detached: others may still hold them.
template <typename T>
void ReadList(const TIniFile& Ini, TOptions& Opt, const TListDef<T>& Def) {
  auto& list = Def.List(Opt);
  // Clear only detaches the previous items, which stay valid for those still holding them; every
  // section gets a new object.
  list.Clear();
  const int count = StoredCount(Ini, Def.CountKey, Def.Prefix, Def.Limit);
  for (int n = 0; n < count; ++n) {
    auto item = std::make_shared<T>();
    SetPosition(*item, n);
    ReadRows<T>(Ini, SectionName(Def.Prefix, n), Def.Rows, *item, &Opt);
    // The list text is the name as read here; TNamedList offers no way to change it afterwards.
    list.Add(item->name, item);
  }
  // The count field takes what was read, so a [Counter] value that was cut is not kept.
  Opt.*Def.Count = list.Count();
}

// Every numbered section of Prefix: those of the old count and any past it.
void EraseSections(TIniFile& Ini, std::string_view Prefix) {
  // Erases by the name pattern, not by count, so sections past a stale count go as well and a
  // shorter list leaves none behind.
  for (const std::string& name : Ini.ReadSections())
    if (SectionNumber(name, Prefix) >= 0) Ini.EraseSection(name);
}

template <typename T>
void WriteList(TIniFile& Ini, TOptions& Opt, const TListDef<T>& Def) {
  auto& list = Def.List(Opt);
  // Section numbers follow the list order, not the items' own position fields; both count places
  // get the list's size.
  EraseSections(Ini, Def.Prefix);
  for (int n = 0; n < list.Count(); ++n)
    WriteRows<T>(Ini, SectionName(Def.Prefix, n), Def.Rows, *list.Get(n));
  Opt.*Def.Count = list.Count();
  Ini.WriteInteger("Counter", Def.CountKey, list.Count());
}

template <typename T>
void Renumber(TNamedList<T>& List) {
  // After a delete, positions become 0 to Count-1 again.
  for (int n = 0; n < List.Count(); ++n) SetPosition(*List.Get(n), n);
}

// A position link after the item at Deleted left its list.
void FixPosition(int32_t& Link, int Deleted) {
  // Example: with the item at 2 deleted, a link 2 becomes -1, 3 becomes 2, and 1 stays.
  if (Link == Deleted)
    Link = -1;
  else if (Link > Deleted)
    --Link;
}

template <typename T>
void ClearLink(std::shared_ptr<T>& Link, const T* Deleted) {
  // Compared by address: only links to that very object are cleared.
  if (Link.get() == Deleted) Link.reset();
}

}  // namespace

// --- Boxes

void ReadKelboes(const TIniFile& Ini, TOptions& Opt, bool FirstLoad) {
  // Unlike ReadList, boxes are refilled in place. The count comes from the file, new box objects
  // are added only on FirstLoad, and a position without a box object is skipped. Boxes beyond the
  // count stay in the list unread.
  Opt.kelbo_count = StoredCount(Ini, "kelbo_count", "Box", kMaxBoxes);
  if (FirstLoad)
    while (Opt.Boxes.Count() < Opt.kelbo_count) Opt.Boxes.Add("", std::make_shared<TKelbo>());
  for (int n = 0; n < Opt.kelbo_count; ++n) {
    auto box = Opt.Boxes.Get(n);
    if (!box) continue;
    ReadRows<TKelbo>(Ini, SectionName("Box", n), kBoxRows, *box);
    // The object holds NormalizePluginName's form of the stored interface, not the stored
    // spelling.
    box->interface = NormalizePluginName(box->interface);
    // Every read resets the selected bouquet to the first and sets Index to the position;
    // DataLoaded is cleared only on FirstLoad.
    box->SelectedBouquetIndex = 0;
    box->Index = n;
    if (FirstLoad) box->DataLoaded = false;
  }
}

void WriteKelboes(TIniFile& Ini, TOptions& Opt) {
  // As in WriteList, the sections follow the list order and the count comes from the list, not
  // from kelbo_count.
  EraseSections(Ini, "Box");
  for (int n = 0; n < Opt.Boxes.Count(); ++n)
    WriteRows<TKelbo>(Ini, SectionName("Box", n), kBoxRows, *Opt.Boxes.Get(n));
  Opt.kelbo_count = Opt.Boxes.Count();
  Ini.WriteInteger("Counter", "kelbo_count", Opt.kelbo_count);
}

void CreateDefaultKelbo(TIniFile& Ini, TOptions& Opt) {
  auto box = std::make_shared<TKelbo>();
  box->interface.clear();
  // comppreset_online is a position in the compression preset list (DeleteCompPreset shifts it
  // like one); 2 is the third of the defaults that the first run creates before this box.
  box->VLC->comppreset_online = 2;
  Opt.kelbo_count = 1;
  Opt.kelbo_index = 0;
  AddKelbo(Opt, box);
  WriteKelboes(Ini, Opt);
}

std::shared_ptr<TKelbo> AddKelbo(TOptions& Opt, std::shared_ptr<TKelbo> Box) {
  // Without a box, a new one named "new box" gets the position it is about to take; a given box
  // keeps its Index.
  if (!Box) {
    Box = std::make_shared<TKelbo>();
    Box->name = "new box";
    Box->Index = Opt.Boxes.Count();
    Box->interface.clear();
  }
  Opt.Boxes.Add(Box->name, Box);
  return Box;
}

void DeleteKelbo(TOptions& Opt, int Index) {
  if (Index < 0 || Index >= Opt.Boxes.Count()) return;
  // The selection follows the box object, not its position: with boxes A, B and C, C selected at 2
  // and A deleted, kelbo_index becomes 1. When the selected box is the one deleted, or there was
  // none, it becomes 0. Timers on the deleted box get kelbo -1.
  auto selected = Opt.Boxes.Get(Opt.kelbo_index);
  Opt.Boxes.Delete(Index);
  Renumber(Opt.Boxes);
  int pos = selected ? Opt.Boxes.IndexOf(selected.get()) : -1;
  Opt.kelbo_index = pos < 0 ? 0 : pos;
  for (const auto& t : Opt.Recording.Timers) FixPosition(t.Object->kelbo, Index);
}

void ProtectPlainListPasswords(TIniFile& Ini) {
  // Goes over every Box and Server section the store holds, counted or not, handing
  // ProtectPlainSecrets the row table of its type.
  for (const std::string& name : Ini.ReadSections()) {
    if (SectionNumber(name, "Box") >= 0) ProtectPlainSecrets<TKelbo>(Ini, name, kBoxRows);
    if (SectionNumber(name, "Server") >= 0)
      ProtectPlainSecrets<TServerItem>(Ini, name, kServerRows);
  }
}

// The count each reader would use, computed without logging; a key that names no list gives 0.
int32_t ReadListCount(const TIniFile& Ini, std::string_view CountKey) {
  if (CountKey == "kelbo_count") return StoredCount(Ini, CountKey, "Box", kMaxBoxes, false);
  if (CountKey == kServers.CountKey) return StoredCount(Ini, CountKey, "Server", kMaxServers, false);
  if (CountKey == kRecPresets.CountKey)
    return StoredCount(Ini, CountKey, kRecPresets.Prefix, kMaxPresets, false);
  if (CountKey == kCompPresets.CountKey)
    return StoredCount(Ini, CountKey, kCompPresets.Prefix, kMaxPresets, false);
  if (CountKey == kTimers.CountKey)
    return StoredCount(Ini, CountKey, kTimers.Prefix, kMaxRecTimers, false);
  return 0;
}

// --- Servers

void ReadServers(const TIniFile& Ini, TOptions& Opt) { ReadList(Ini, Opt, kServers); }
void WriteServers(TIniFile& Ini, TOptions& Opt) { WriteList(Ini, Opt, kServers); }

void CreateDefaultServer(TIniFile& Ini, TOptions& Opt) {
  auto server = std::make_shared<TServerItem>();
  server->name = "Server";
  // The port comes from the server row's default, so the two cannot drift apart.
  server->port = FindRow<TServerItem>(kServerRows, "port")->Default;
  // Links the first compression preset, which is why the first run creates the compression presets
  // before the server.
  server->comppreset = Opt.GetCompPreset(0);
  Opt.server_count = 1;
  Opt.server_index = 0;
  AddServer(Opt, server);
  WriteServers(Ini, Opt);
}

std::shared_ptr<TServerItem> AddServer(TOptions& Opt, std::shared_ptr<TServerItem> Server) {
  if (!Server) {
    Server = std::make_shared<TServerItem>();
    Server->name = "new server";
    Server->Index = Opt.Servers.Count();
  }
  Opt.Servers.Add(Server->name, Server);
  return Server;
}

void DeleteServer(TOptions& Opt, int Index) {
  if (Index < 0 || Index >= Opt.Servers.Count()) return;
  // An out-of-range index does nothing; the remaining servers are renumbered.
  Opt.Servers.Delete(Index);
  Renumber(Opt.Servers);
}

// --- Record presets

void ReadRecPresets(const TIniFile& Ini, TOptions& Opt) { ReadList(Ini, Opt, kRecPresets); }
void WriteRecPresets(TIniFile& Ini, TOptions& Opt) { WriteList(Ini, Opt, kRecPresets); }

void CreateDefaultRecPreset(TIniFile& Ini, TOptions& Opt) {
  auto preset = std::make_shared<TRecPreset>();
  preset->name = "default";
  preset->filesyntax = "%T_%C_%P_-_%I";
  preset->comp_preset_tv = preset->comp_preset_radio = Opt.GetCompPreset(0);
  preset->with_playback = true;
  Opt.recpreset_count = 1;
  Opt.recpreset_index = 0;
  AddRecPreset(Opt, preset);
  WriteRecPresets(Ini, Opt);
}

std::shared_ptr<TRecPreset> AddRecPreset(TOptions& Opt, std::shared_ptr<TRecPreset> Preset) {
  if (!Preset) {
    Preset = std::make_shared<TRecPreset>();
    Preset->name = "new record preset";
    Preset->Index = Opt.Recording.RecPresets.Count();
    Preset->with_playback = true;
  }
  Opt.Recording.RecPresets.Add(Preset->name, Preset);
  return Preset;
}

void DeleteRecPreset(TOptions& Opt, int Index) {
  auto& list = Opt.Recording.RecPresets;
  // Get gives null out of range, so a bad index does nothing.
  auto deleted = list.Get(Index);
  if (!deleted) return;
  list.Delete(Index);
  Renumber(list);
  // Timers and the default that held the deleted preset lose the link (null) rather than take a
  // neighbour. The default's index then follows its renumbered position, or is 0 without one.
  for (const auto& t : Opt.Recording.Timers) ClearLink(t.Object->recpreset, deleted.get());
  ClearLink(Opt.DefaultRecPreset, deleted.get());
  Opt.Recording.DefaultRecPresetIndex = Opt.DefaultRecPreset ? Opt.DefaultRecPreset->Index : 0;
}

// --- Compression presets

void ReadCompPresets(const TIniFile& Ini, TOptions& Opt) { ReadList(Ini, Opt, kCompPresets); }
void WriteCompPresets(TIniFile& Ini, TOptions& Opt) { WriteList(Ini, Opt, kCompPresets); }

// Three presets at positions 0 to 2. The first has empty video and audio codecs, which the info
// file's compression block reads as no compression; there, sizes of "0" stand for the source's
// size.
void CreateDefaultCompPresets(TIniFile& Ini, TOptions& Opt) {
  struct Default {
    const char *name, *vcodec, *vbitrate, *vscale, *acodec, *abitrate, *achannels, *mux_tv;
  } const kDefaults[] = {
      {"no compression", "", "0", "0,00", "", "0", "0", "MPEG-TS"},
      {"H264_500_0.45_64_2", "H-264", "500", "0,45", "MP3", "64", "2", "MKV"},
      {"DIVX_500_0.45_64_2", "DIVX 3", "500", "0,45", "MP3", "64", "2", "AVI"},
  };
  for (const auto& d : kDefaults) {
    auto p = std::make_shared<TCompPreset>();
    p->Index = Opt.CompPresets.Count();
    p->name = d.name;
    p->vcodec = d.vcodec;
    p->vbitrate = d.vbitrate;
    p->vscale = d.vscale;
    p->vwidth = p->vheight = "0";
    p->vfps = "0,00";
    p->acodec = d.acodec;
    p->abitrate = d.abitrate;
    p->achannels = d.achannels;
    p->aallchannels = true;
    p->mux_tv = d.mux_tv;
    p->mux_radio = "MP3";
    Opt.CompPresets.Add(p->name, p);
  }
  Opt.comppreset_count = 3;
  Opt.comppreset_index = 0;
  WriteCompPresets(Ini, Opt);
}

std::shared_ptr<TCompPreset> AddCompPreset(TOptions& Opt, std::shared_ptr<TCompPreset> Preset) {
  if (!Preset) {
    Preset = std::make_shared<TCompPreset>();
    Preset->name = "new compression preset";
    Preset->Index = Opt.CompPresets.Count();
  }
  Opt.CompPresets.Add(Preset->name, Preset);
  return Preset;
}

void DeleteCompPreset(TOptions& Opt, int Index) {
  // Shared links held by servers, record presets and the default are cleared. Position links (each
  // box's comppreset_online, custom_comppreset_index) are shifted by FixPosition, so one at the
  // deleted position becomes -1.
  auto deleted = Opt.CompPresets.Get(Index);
  if (!deleted) return;
  Opt.CompPresets.Delete(Index);
  Renumber(Opt.CompPresets);
  const TCompPreset* gone = deleted.get();
  for (const auto& s : Opt.Servers) ClearLink(s.Object->comppreset, gone);
  for (const auto& p : Opt.Recording.RecPresets) {
    ClearLink(p.Object->comp_preset_tv, gone);
    ClearLink(p.Object->comp_preset_radio, gone);
  }
  ClearLink(Opt.DefaultCompPreset, gone);
  for (const auto& b : Opt.Boxes) FixPosition(b.Object->VLC->comppreset_online, Index);
  FixPosition(Opt.custom_comppreset_index, Index);
}

// --- Record timers

void ReadRecTimers(const TIniFile& Ini, TOptions& Opt) {
  ReadList(Ini, Opt, kTimers);
  // Read timers have Ids 0 to Count-1, and NextTimerId is Count. AddRecTimer increments first, so
  // with 3 timers read, the first one added gets Id 4.
  Opt.NextTimerId = Opt.Recording.Timers.Count();
}

void WriteRecTimers(TIniFile& Ini, TOptions& Opt) { WriteList(Ini, Opt, kTimers); }

std::shared_ptr<TRecTimer> AddRecTimer(TOptions& Opt, const TKelbo* Box,
                                       std::shared_ptr<TRecTimer> Timer, int RecPresetPosition,
                                       int Offset) {
  ++Opt.NextTimerId;
  // A given timer keeps all its fields but Id.
  if (!Timer) {
    Timer = std::make_shared<TRecTimer>();
    // A new timer takes the box's position and current channel, start and stop both now, the
    // record preset at RecPresetPosition, and Offset; without a box its kelbo is 0.
    Timer->kelbo = Box ? Box->Index : 0;
    if (Box)
      Box->CurrentChannelForTimer(Timer->bouquet_index, Timer->channel_name, Timer->channel_id);
    Timer->start_datetime = Timer->stopp_datetime = NowDateTime();
    Timer->recpreset = Opt.Recording.GetRecPreset(RecPresetPosition);
    Timer->offset = Offset;
  }
  Timer->Id = Opt.NextTimerId;
  Opt.Recording.Timers.Add(Timer->name, Timer);
  // A stable sort by start, so equal starts keep the order they were added in. Id is left as
  // assigned and no longer matches the position.
  Opt.Recording.Timers.Sort([](const TRecTimer& a, const TRecTimer& b) {
    return CompareByTimerStart(a, b) < 0;
  });
  return Timer;
}

void DeleteRecTimer(TOptions& Opt, int Index) {
  auto& list = Opt.Recording.Timers;
  if (!list.Get(Index)) return;
  list.Delete(Index);
  // Renumbering sets every timer's Id to its position, including the Ids AddRecTimer gave.
  Renumber(list);
}

int CompareByTimerStart(const TRecTimer& A, const TRecTimer& B) {
  // Only start_datetime counts; equal starts give 0.
  if (A.start_datetime < B.start_datetime) return -1;
  if (A.start_datetime > B.start_datetime) return 1;
  return 0;
}
