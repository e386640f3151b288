#include "PluginHost.h"

#include <pthread.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "PluginHttp.h"
#include "RegEx.h"

namespace {

// Every set the plug-in has made, the ones free for the next thread, and the
// thread-specific key that ties a set to its thread. The key (not a C++
// thread_local, whose destructor would keep the library loaded while the
// thread lives) is deleted at Close, and at the latest when the library goes,
// so that no thread's end calls into an unloaded library.
struct TRegistry {
  std::mutex Lock;
  std::vector<std::unique_ptr<TPluginObjects>> All;  // under Lock
  std::vector<TPluginObjects*> Spare;                // under Lock
  // Made by Init, deleted by Close: both run while no call runs.
  pthread_key_t Key{};
  bool KeyMade = false;

  ~TRegistry() { DeleteKey(); }

  void DeleteKey() {
    if (KeyMade) pthread_key_delete(Key);
    KeyMade = false;
  }
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

// A thread that used the plug-in ends: its set waits for the next thread
// (unless Close has already freed it).
void ThreadEnded(void* Set) {
  TRegistry& r = Registry();
  try {
    std::lock_guard lock(r.Lock);
    const bool known = std::any_of(r.All.begin(), r.All.end(),
                                   [Set](const auto& s) { return s.get() == Set; });
    if (known) r.Spare.push_back(static_cast<TPluginObjects*>(Set));
  } catch (...) {
    // No room in the list: the set stays unused until Close.
  }
}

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

bool PreparePluginHost() {
  TRegistry& r = Registry();
  if (!r.KeyMade) r.KeyMade = pthread_key_create(&r.Key, ThreadEnded) == 0;
  return r.KeyMade;
}

TPluginObjects* Objects() {
  const TPluginHost& h = Host();
  TRegistry& r = Registry();
  if (!h.HttpGetText || !h.RegExCreate || !r.KeyMade) return nullptr;
  if (void* own = pthread_getspecific(r.Key)) return static_cast<TPluginObjects*>(own);
  TPluginObjects* set = nullptr;
  try {
    std::lock_guard lock(r.Lock);
    if (!r.Spare.empty()) {
      set = r.Spare.back();
      r.Spare.pop_back();
    } else {
      r.All.push_back(MakeSet(h));
      set = r.All.back().get();
    }
  } catch (...) {
    return nullptr;
  }
  // Without a tie to the thread the set stays unused until Close.
  return pthread_setspecific(r.Key, set) == 0 ? set : nullptr;
}

void ResetPluginHost() {
  Host() = TPluginHost{};
  TRegistry& r = Registry();
  // A new key starts empty on every thread: no thread finds a freed set.
  r.DeleteKey();
  std::vector<std::unique_ptr<TPluginObjects>> all;
  {
    std::lock_guard lock(r.Lock);
    all.swap(r.All);
    r.Spare.clear();
  }
}
