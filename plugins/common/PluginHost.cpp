#include "PluginHost.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "PluginHttp.h"
#include "RegEx.h"

namespace {

// The sets of threads that have ended, for the next thread to take, and the
// generation a set belongs to: Close starts a new one, so that no set made
// with the callbacks (and expression handles) of an earlier Init is used.
struct TSpareSets {
  std::mutex Lock;
  std::atomic<uint64_t> Generation{1};
  std::vector<std::unique_ptr<TPluginObjects>> Sets;  // under Lock
};

TSpareSets& Spare() {
  static TSpareSets spare;
  return spare;
}

// The calling thread's set; handed to the spares when the thread ends.
struct TThreadSlot {
  std::unique_ptr<TPluginObjects> Set;
  uint64_t Generation = 0;

  ~TThreadSlot() {
    if (!Set) return;
    TSpareSets& spare = Spare();
    try {
      std::lock_guard lock(spare.Lock);
      if (Generation == spare.Generation) spare.Sets.push_back(std::move(Set));
    } catch (...) {
      // No room to keep it: the set simply goes.
    }
  }
};

thread_local TThreadSlot Slot;

std::unique_ptr<TPluginObjects> MakeSet(const TPluginHost& H) {
  auto set = std::make_unique<TPluginObjects>();
  set->Http = std::make_unique<TPluginHttp>(H.GetBoxData, H.HttpGetText, H.HttpGetBinary,
                                            H.HttpGetEPGText, H.FreeText);
  for (auto& r : set->RegEx)
    r = std::make_unique<TRegEx>(H.RegExCreate, H.RegExSetExpression, H.RegExMatch, H.RegExExec,
                                 H.RegExExecNext, H.FreeText);
  return set;
}

}  // namespace

TPluginHost& Host() {
  static TPluginHost host;
  return host;
}

TPluginObjects* Objects() {
  const TPluginHost& h = Host();
  if (!h.HttpGetText || !h.RegExCreate) return nullptr;
  TSpareSets& spare = Spare();
  const uint64_t generation = spare.Generation;
  if (Slot.Set && Slot.Generation == generation) return Slot.Set.get();
  Slot.Set.reset();  // made before a Close
  try {
    {
      std::lock_guard lock(spare.Lock);
      if (!spare.Sets.empty()) {
        Slot.Set = std::move(spare.Sets.back());
        spare.Sets.pop_back();
      }
    }
    if (!Slot.Set) Slot.Set = MakeSet(h);
  } catch (...) {
    Slot.Set.reset();
    return nullptr;
  }
  Slot.Generation = generation;
  return Slot.Set.get();
}

void ResetPluginHost() {
  Host() = TPluginHost{};
  TSpareSets& spare = Spare();
  std::vector<std::unique_ptr<TPluginObjects>> old;
  {
    std::lock_guard lock(spare.Lock);
    ++spare.Generation;
    old.swap(spare.Sets);
  }
  Slot.Set.reset();
}
