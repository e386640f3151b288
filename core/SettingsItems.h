#pragma once
// The items of the user-edited settings lists (servers, record and
// compression presets, record timers) and the stream sources learned from
// other instances. Fields named like a settings key hold that key. Items are
// shared: a list re-read or an item deleted only detaches the old objects, so
// links and running work that still hold one stay valid.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DateTime.h"

// An ordered list of shared items, each with its list text (the item's name
// when it was added).
template <typename T>
class TNamedList {
 public:
  struct Item {
    std::string Text;
    std::shared_ptr<T> Object;
  };

  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  // The item at Index; null when Index is out of range.
  std::shared_ptr<T> Get(int Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return FItems[static_cast<size_t>(Index)].Object;
  }
  const std::string& Text(int Index) const { return FItems.at(static_cast<size_t>(Index)).Text; }
  void Add(std::string Text, std::shared_ptr<T> Object) {
    FItems.push_back({std::move(Text), std::move(Object)});
  }
  // Detaches the item at Index (others may still hold it).
  void Delete(int Index) {
    if (Index >= 0 && Index < Count()) FItems.erase(FItems.begin() + Index);
  }
  void Clear() { FItems.clear(); }
  // Position of Object in the list, -1 when it is not in it.
  int IndexOf(const T* Object) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].Object.get() == Object) return static_cast<int>(i);
    return -1;
  }
  template <typename Less>
  void Sort(Less less) {
    std::stable_sort(FItems.begin(), FItems.end(),
                     [&](const Item& a, const Item& b) { return less(*a.Object, *b.Object); });
  }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  std::vector<Item> FItems;
};

struct TCompPreset {
  int32_t Index = 0;
  std::string name;
  std::string vcodec, vbitrate, vscale, vwidth, vheight, vfps;  // kept as typed ("0,45")
  std::string acodec, abitrate, achannels;
  bool aallchannels = true;
  std::string mux_tv, mux_radio;
};

struct TServerItem {
  int32_t Index = 0;
  std::string name, ip, port;
  std::string StreamPort;  // learned from the server, not stored
  // Whether the last client set-up found the server answering with its box
  // count (not stored; the server menu shows it).
  bool Reachable = false;
  std::string user, pass;
  std::shared_ptr<TCompPreset> comppreset;
};

// A stream source announced by another instance (not stored).
struct TStreamItem {
  int32_t Index = 0;
  bool IsTV = true;
  std::string Caption, Ip, Port, WebPort;
};

struct TRecPreset {
  int32_t Index = 0;
  std::string name, filesyntax, path;
  std::shared_ptr<TCompPreset> comp_preset_tv, comp_preset_radio;
  bool with_playback = true;
};

struct TRecTimer {
  int32_t Id = 0;
  int32_t kelbo = 0;     // position of the timer's box in the box list
  std::string name;
  int32_t event_typ = 0; // 0 record on this PC, 1 switch the channel only
  int32_t repeat = 0;    // once, daily, weekly, two-weekly, four-weekly, monthly, weekdays
  int32_t repeat_count = 0;
  std::string repeat_weekdays;  // decimal bit mask
  int32_t offset = 5;    // minutes before the start and after the stop
  int32_t bouquet_index = 0;
  std::string event_id, channel_id, channel_name;
  TDateTime start_datetime = 0, stopp_datetime = 0;  // box time
  int32_t audio_option = 0;
  std::shared_ptr<TRecPreset> recpreset;
  // Run state, never stored.
  bool Error = false;
  std::string ErrorText;
  bool Active = false, Done = false;
  std::string RecordFile;
};

using TCompPresets = TNamedList<TCompPreset>;
using TServers = TNamedList<TServerItem>;
using TStreams = TNamedList<TStreamItem>;
using TRecPresets = TNamedList<TRecPreset>;
using TRecTimers = TNamedList<TRecTimer>;

// List sort comparisons by start: -1 earlier, 1 later, 0 equal.
int CompareByTimerStart(const TRecTimer& A, const TRecTimer& B);
