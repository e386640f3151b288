// Cancel for the list editors. The box, server and preset editors change
// the items of the run's lists as the user types, and "New" and "Delete"
// change the lists and their sections in the settings store at once (boxes
// are live objects that cannot be copied, so the editors cannot work on
// copies). Showing the dialog therefore notes the lists: their items in
// order with the values the editors and the deletes can change, and the
// settings that link into them, and the lists' sections of the store as
// they stand. Cancel puts all of it back, so that neither the store nor the
// running program keeps what was cancelled.
//
// Not given back: what the box test found out (a box's plug-in and its type
// name); that is a fact about the box, not an edit. Nor what the timer page
// changed: it writes each edit into the settings file at once.

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FrmOptions.h"
#include "IniFile.h"
#include "Kelbo.h"
#include "Options.h"

namespace {

// The store's sections of the four lists and their counts in [Counter].
constexpr const char* kListPrefixes[] = {"Box_", "Server_", "CompPreset_", "RecPreset_"};
constexpr const char* kCountKeys[] = {"kelbo_count", "server_count", "comppreset_count",
                                      "recpreset_count"};

bool IsListSection(const std::string& Name) {
  for (const char* prefix : kListPrefixes) {
    const std::string_view p(prefix);
    if (Name.size() > p.size() && std::equal(p.begin(), p.end(), Name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        }))
      return true;
  }
  return false;
}

// Sections and keys of the store, as stored (passwords stay protected).
struct TStoreCopy {
  struct TSection {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Keys;
    bool operator==(const TSection&) const = default;
  };
  std::vector<TSection> Sections;
  std::vector<std::pair<const char*, std::string>> Counts;  // absent: not noted

  void Take(const TIniFile& Ini) {
    for (const std::string& name : Ini.ReadSections()) {
      if (!IsListSection(name)) continue;
      TSection section{name, {}};
      for (const std::string& key : Ini.ReadSection(name))
        section.Keys.emplace_back(key, Ini.ReadString(name, key, ""));
      Sections.push_back(std::move(section));
    }
    for (const char* key : kCountKeys)
      if (Ini.ValueExists("Counter", key)) Counts.emplace_back(key, Ini.ReadString("Counter", key, ""));
  }

  bool operator==(const TStoreCopy&) const = default;

  // Sections written again go to the store's end: an unchanged store is
  // left alone, so that a Cancel without "New" or "Delete" keeps its order.
  void Restore(TIniFile& Ini) const {
    TStoreCopy now;
    now.Take(Ini);
    if (now == *this) return;
    for (const std::string& name : Ini.ReadSections())
      if (IsListSection(name)) Ini.EraseSection(name);
    for (const TSection& section : Sections)
      for (const auto& [key, value] : section.Keys) Ini.WriteString(section.Name, key, value);
    for (const char* key : kCountKeys) Ini.DeleteKey("Counter", key);
    for (const auto& [key, value] : Counts) Ini.WriteString("Counter", key, value);
  }
};

// A box's values that the editor writes.
struct TBoxValues {
  std::string name, ip, ip_inet, port, user, pass, telnet_port, telnet_user, telnet_pass,
      telnet_nhttpd;
  bool isonline = false;
  uint8_t stream_type = 0;
  std::string vlcip, vlcport, vlcuser, vlcpass;
  int32_t comppreset_online = 0;
  int32_t Index = 0;

  explicit TBoxValues(const TKelbo& Box)
      : name(Box.name), ip(Box.ip), ip_inet(Box.ip_inet), port(Box.port), user(Box.user),
        pass(Box.pass), telnet_port(Box.telnet_port), telnet_user(Box.telnet_user),
        telnet_pass(Box.telnet_pass), telnet_nhttpd(Box.telnet_nhttpd), isonline(Box.isonline),
        stream_type(Box.stream_type), vlcip(Box.VLC->vlcip), vlcport(Box.VLC->vlcport),
        vlcuser(Box.VLC->vlcuser), vlcpass(Box.VLC->vlcpass),
        comppreset_online(Box.VLC->comppreset_online), Index(Box.Index) {}

  void Restore(TKelbo& Box) const {
    Box.name = name;
    Box.ip = ip;
    Box.ip_inet = ip_inet;
    Box.port = port;
    Box.user = user;
    Box.pass = pass;
    Box.telnet_port = telnet_port;
    Box.telnet_user = telnet_user;
    Box.telnet_pass = telnet_pass;
    Box.telnet_nhttpd = telnet_nhttpd;
    Box.isonline = isonline;
    Box.stream_type = stream_type;
    Box.VLC->vlcip = vlcip;
    Box.VLC->vlcport = vlcport;
    Box.VLC->vlcuser = vlcuser;
    Box.VLC->vlcpass = vlcpass;
    Box.VLC->comppreset_online = comppreset_online;
    Box.Index = Index;
  }
};

// A list as it was: its entries and each item's values.
template <typename List, typename Values>
struct TListCopy {
  std::vector<std::pair<typename List::Item, Values>> Entries;

  void Take(const List& From) {
    Entries.clear();
    for (const auto& item : From) Entries.emplace_back(item, Values(*item.Object));
  }

  template <typename Put>
  void Restore(List& To, Put PutValues) const {
    To.Clear();
    for (const auto& [item, values] : Entries) {
      To.Add(item.Text, item.Object);
      PutValues(*item.Object, values);
    }
  }
};

}  // namespace

struct TFrmOptions::TListsSnapshot {
  TListCopy<TKelboes, TBoxValues> Boxes;
  TListCopy<TServers, TServerItem> Servers;
  TListCopy<TCompPresets, TCompPreset> CompPresets;
  TListCopy<TRecPresets, TRecPreset> RecPresets;
  // The timers' links into the box and record preset lists.
  std::vector<std::pair<std::shared_ptr<TRecTimer>, std::pair<int32_t, std::shared_ptr<TRecPreset>>>>
      TimerLinks;
  // The presets chosen on the timer page since: they are in the settings
  // file already and stay.
  std::vector<std::pair<std::shared_ptr<TRecTimer>, std::shared_ptr<TRecPreset>>> ChosenPresets;
  int32_t kelbo_index = 0, server_index = 0, comppreset_index = 0, recpreset_index = 0,
          custom_comppreset_index = 0, DefaultRecPresetIndex = 0;
  std::shared_ptr<TCompPreset> DefaultCompPreset;
  std::shared_ptr<TRecPreset> DefaultRecPreset;
  int32_t kelbo_count = 0, server_count = 0, comppreset_count = 0, recpreset_count = 0;
  TStoreCopy Store;
};

void TFrmOptions::TakeListsSnapshot() {
  if (!Options) return;
  const TOptions& o = *Options;
  auto snapshot = std::make_shared<TListsSnapshot>();
  snapshot->Boxes.Take(o.Boxes);
  snapshot->Servers.Take(o.Servers);
  snapshot->CompPresets.Take(o.CompPresets);
  snapshot->RecPresets.Take(o.Recording.RecPresets);
  for (const auto& timer : o.Recording.Timers)
    snapshot->TimerLinks.push_back({timer.Object, {timer.Object->kelbo, timer.Object->recpreset}});
  snapshot->kelbo_index = o.kelbo_index;
  snapshot->server_index = o.server_index;
  snapshot->comppreset_index = o.comppreset_index;
  snapshot->recpreset_index = o.recpreset_index;
  snapshot->custom_comppreset_index = o.custom_comppreset_index;
  snapshot->DefaultRecPresetIndex = o.Recording.DefaultRecPresetIndex;
  snapshot->DefaultCompPreset = o.DefaultCompPreset;
  snapshot->DefaultRecPreset = o.DefaultRecPreset;
  snapshot->kelbo_count = o.kelbo_count;
  snapshot->server_count = o.server_count;
  snapshot->comppreset_count = o.comppreset_count;
  snapshot->recpreset_count = o.recpreset_count;
  snapshot->Store.Take(IniFile());
  FListsShown = std::move(snapshot);
}

void TFrmOptions::RestoreListsSnapshot() {
  if (!FListsShown || !Options) return;
  const std::shared_ptr<TListsSnapshot> snapshot = std::move(FListsShown);
  TOptions& o = *Options;
  snapshot->Boxes.Restore(
      o.Boxes, [](TKelbo& Box, const TBoxValues& Values) { Values.Restore(Box); });
  snapshot->Servers.Restore(
      o.Servers, [](TServerItem& Server, const TServerItem& Values) {
        // What the server told at run time is no edit.
        std::string streamPort = std::move(Server.StreamPort);
        Server = Values;
        Server.StreamPort = std::move(streamPort);
      });
  const auto assign = [](auto& Item, const auto& Values) { Item = Values; };
  snapshot->CompPresets.Restore(o.CompPresets, assign);
  snapshot->RecPresets.Restore(o.Recording.RecPresets, assign);
  for (const auto& [timer, links] : snapshot->TimerLinks) {
    timer->kelbo = links.first;
    timer->recpreset = links.second;
  }
  // A preset that Cancel took out of the list again cannot stay chosen.
  for (const auto& [timer, preset] : snapshot->ChosenPresets)
    if (!preset || o.Recording.RecPresets.IndexOf(preset.get()) >= 0) timer->recpreset = preset;
  o.kelbo_index = snapshot->kelbo_index;
  o.server_index = snapshot->server_index;
  o.comppreset_index = snapshot->comppreset_index;
  o.recpreset_index = snapshot->recpreset_index;
  o.custom_comppreset_index = snapshot->custom_comppreset_index;
  o.Recording.DefaultRecPresetIndex = snapshot->DefaultRecPresetIndex;
  o.DefaultCompPreset = snapshot->DefaultCompPreset;
  o.DefaultRecPreset = snapshot->DefaultRecPreset;
  o.kelbo_count = snapshot->kelbo_count;
  o.server_count = snapshot->server_count;
  o.comppreset_count = snapshot->comppreset_count;
  o.recpreset_count = snapshot->recpreset_count;
  // "New" and "Delete" wrote their lists' sections into the store.
  snapshot->Store.Restore(IniFile());
  // The timer page wrote the timers and the file with the lists as they
  // were then: both again, with the lists given back.
  if (!snapshot->ChosenPresets.empty()) WriteTimers();
  // The list pages still show what was cancelled (a new item's entry and
  // values, a deleted item missing): they show the lists given back, each
  // selector on its stored item.
  const bool loading = Loading;
  Loading = true;
  FillCompPresetCombos(true);
  FillRecPresetCombos(true);
  FillKelboCombos();
  FillServerCombo();
  Loading = loading;
}

void TFrmOptions::KeepTimerLinks(const TRecTimer& Timer) {
  if (!FListsShown) return;
  for (auto& [timer, preset] : FListsShown->ChosenPresets)
    if (timer.get() == &Timer) {
      preset = Timer.recpreset;
      return;
    }
  for (const auto& [timer, links] : FListsShown->TimerLinks)
    if (timer.get() == &Timer) {
      FListsShown->ChosenPresets.emplace_back(timer, Timer.recpreset);
      return;
    }
}
