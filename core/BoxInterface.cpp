#include "BoxInterface.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <vector>

#include "FktDLL.h"
#include "Host.h"
#include "Kelbo.h"
#include "Log.h"
#include "TextHelpers.h"

struct TBoxInterface::Ops {
#define LUMIVO_OP_FIELD(name) T##name##Fn name = nullptr;
  LUMIVO_EXPORTS(LUMIVO_OP_FIELD)
#undef LUMIVO_OP_FIELD
};

namespace {

// InterfaceCache: the loaded plug-ins by canonical path.
std::mutex CacheLock;

// The plug-ins that run a call on this thread, innermost last.
thread_local std::vector<const TBoxInterface*> CallsHere;

// The jobs that wait on this thread for its plug-in calls to return, oldest
// first, and whether a run of them is handed to the message loop.
thread_local std::deque<std::function<void()>> Behind;
thread_local bool BehindPosted = false;

// Runs the waiting jobs while no plug-in call runs here. Run inside a call's
// wait it leaves them: that call's return hands them on again.
void RunBehind() {
  BehindPosted = false;
  while (CallsHere.empty() && !Behind.empty()) {
    std::function<void()> job = std::move(Behind.front());
    Behind.pop_front();
    try {
      job();
    } catch (const std::exception& e) {
      Log(lcFunc, std::string("ERROR: queued behind a plug-in call: ") + e.what());
    } catch (...) {
      Log(lcFunc, "ERROR: queued behind a plug-in call");
    }
  }
}

// Hands the waiting jobs to the message loop, once until they run. Not on
// the GUI thread there is no loop of this thread's: they run at once.
void HandOnBehind() {
  if (Behind.empty() || BehindPosted) return;
  BehindPosted = true;
  if (IsGuiThread())
    PostToMessageLoop(RunBehind);
  else
    RunBehind();
}
std::map<std::string, std::shared_ptr<TBoxInterface>>& InterfaceCache() {
  static std::map<std::string, std::shared_ptr<TBoxInterface>> cache;
  return cache;
}

std::string CanonicalPath(const std::string& Path) {
  char buf[PATH_MAX];
  if (realpath(Path.c_str(), buf)) return buf;
  return Path;
}

std::string FileNameOf(const std::string& Path) {
  size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

ShortString Short(std::string_view Text) {
  ShortString s;
  lumivo_abi::SetShortString(s, Text);
  return s;
}

}  // namespace

std::shared_ptr<TBoxInterface> TBoxInterface::Create(const std::string& Name,
                                                     const std::string& DllPath) {
  std::string key = CanonicalPath(DllPath);
  {
    std::lock_guard lock(CacheLock);
    auto it = InterfaceCache().find(key);
    if (it != InterfaceCache().end()) return it->second;
  }
  std::shared_ptr<TBoxInterface> bi(new TBoxInterface());
  bi->FPath = DllPath;
  bi->FFileName = FileNameOf(DllPath);
  if (bi->Load(Name)) {
    std::lock_guard lock(CacheLock);
    InterfaceCache()[key] = bi;
  }
  if (bi->FLoaded) {
    // Init, InitHttp and InitRegEx, in this order; their answers do not count.
    std::unique_lock lock(bi->FLock);
    bi->FOps->Init(TFktDLL::GetBoxData, TFktDLL::WriteLog, TFktDLL::AddBouquet,
                   TFktDLL::AddChannel, TFktDLL::AddProgram, TFktDLL::TelnetSend,
                   TFktDLL::FreeText);
    bi->FOps->InitHttp(TFktDLL::HttpGetText, TFktDLL::HttpGetBinary, TFktDLL::HttpGetEPGText);
    bi->FOps->InitRegEx(TFktDLL::RegExCreate, TFktDLL::RegExSetExpression, TFktDLL::RegExMatch,
                        TFktDLL::RegExExec, TFktDLL::RegExExecNext);
    Log(lcFunc, bi->FFileName + "-> interface loaded succesfully");
  }
  return bi;
}

bool TBoxInterface::Load(const std::string& Name) {
  FLoaded = false;
  FErrorText.clear();
  FHandle = dlopen(FPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!FHandle) {
    FErrorText = FPath + " not found!";
    const char* why = dlerror();
    Log(lcFunc, Name + ": " + FPath + "-> not found" + (why ? std::string(" (") + why + ")" : ""));
    return false;
  }
  FOps = std::make_unique<Ops>();
  // Bound in the order a missing one is reported in.
  struct Bind {
    const char* Name;
    void** Slot;
  } const kBinds[] = {
#define LUMIVO_BIND(name) {#name, reinterpret_cast<void**>(&FOps->name)},
      LUMIVO_BIND(Init) LUMIVO_BIND(InitHttp) LUMIVO_BIND(InitRegEx) LUMIVO_BIND(Close)
      LUMIVO_BIND(Check) LUMIVO_BIND(GetBoxName) LUMIVO_BIND(GetDLLAuthor)
      LUMIVO_BIND(GetDLLVersion) LUMIVO_BIND(GetTime) LUMIVO_BIND(GetRecordMode)
      LUMIVO_BIND(GetSPTSMode) LUMIVO_BIND(SetSPTSMode) LUMIVO_BIND(SetMessageOnTv)
      LUMIVO_BIND(SetRCLock) LUMIVO_BIND(SetRCUnlock) LUMIVO_BIND(GetBoxMode)
      LUMIVO_BIND(SetBoxMode) LUMIVO_BIND(GetStreamURL) LUMIVO_BIND(GetStreamInfo)
      LUMIVO_BIND(SetUDPStreamStop) LUMIVO_BIND(SetZapChannel) LUMIVO_BIND(SetRCEMKey)
      LUMIVO_BIND(GetCurrentChannelID) LUMIVO_BIND(SetShutdown) LUMIVO_BIND(SetStandby)
      LUMIVO_BIND(SetWakeUp) LUMIVO_BIND(SetReboot) LUMIVO_BIND(GetOSDShot)
      LUMIVO_BIND(GetBouquets) LUMIVO_BIND(GetSubChannels) LUMIVO_BIND(GetEPGCurrentChannels)
      LUMIVO_BIND(GetEPGChannel)
#undef LUMIVO_BIND
  };
  static_assert(std::size(kBinds) == std::size(lumivo_abi::kExportNames));
  for (const auto& b : kBinds) {
    *b.Slot = dlsym(FHandle, b.Name);
    if (!*b.Slot) {
      FErrorText = b.Name;
      Log(lcFunc, "ERROR: " + FFileName + "-> interface error -> " + b.Name);
      // Unusable: nothing of it was called, so it can go at once.
      dlclose(FHandle);
      FHandle = nullptr;
      FOps.reset();
      return false;
    }
  }
  FLoaded = true;
  return true;
}

void TBoxInterface::Close() {
  std::unique_lock lock(FLock);
  if (!FLoaded) return;
  try {
    FOps->Close();
  } catch (...) {
    // A plug-in that fails to close is still unloaded.
  }
  FLoaded = false;
}

TBoxInterface::~TBoxInterface() {
  if (FHandle) dlclose(FHandle);
}

void FreeInterfaceCache() {
  std::map<std::string, std::shared_ptr<TBoxInterface>> cache;
  {
    std::lock_guard lock(CacheLock);
    cache.swap(InterfaceCache());
  }
  // Every Close first, then the libraries go with the last reference.
  for (auto& [path, bi] : cache) bi->Close();
  for (auto& [path, bi] : cache) {
    std::unique_lock lock(bi->FLock);
    if (bi->FHandle) dlclose(bi->FHandle);
    bi->FHandle = nullptr;
    bi->FOps.reset();
  }
}

std::shared_ptr<TBoxInterface> TBoxInterfaces::Find(std::string_view Name) const {
  std::string wanted = NormalizePluginName(Name);
  for (const auto& item : *this)
    if (SameText(item.Object->FileName(), wanted) || SameText(item.Text, wanted))
      return item.Object;
  return nullptr;
}

bool PluginCallRunsHere() { return !CallsHere.empty(); }

void QueueBehindPluginCalls(std::function<void()> Job) {
  if (!Job) return;
  if (CallsHere.empty() && Behind.empty()) {
    Job();
    return;
  }
  Behind.push_back(std::move(Job));
  // Queued while no call runs: behind jobs already handed on.
  if (CallsHere.empty()) HandOnBehind();
}

// One operation's way into the plug-in: refused when a call of the same
// plug-in already runs on this thread (its objects for this thread are in
// use: a handler that should have queued behind it), else it holds the
// library, shared with other threads' calls, until the operation returns.
// The outermost call's return hands on the jobs queued behind it. False: do
// not call.
class TBoxInterface::TCall {
 public:
  TCall(TBoxInterface& Interface, const char* Operation) {
    if (std::find(CallsHere.begin(), CallsHere.end(), &Interface) != CallsHere.end()) {
      Log(lcFunc, "ERROR: plug-in call refused, another call of " + Interface.FFileName +
                      " runs (" + Operation + ")");
      return;
    }
    FLock = std::shared_lock(Interface.FLock);
    if (!Interface.FLoaded) return;
    CallsHere.push_back(&Interface);
    FEntered = true;
  }
  ~TCall() {
    if (!FEntered) return;
    // A queued job may call this plug-in again, and Close may wait for it.
    FLock.unlock();
    CallsHere.pop_back();
    if (!CallsHere.empty()) return;
    try {
      HandOnBehind();
    } catch (...) {
      // No room to hand them on: the next outermost return tries again.
      BehindPosted = false;
    }
  }
  TCall(const TCall&) = delete;
  TCall& operator=(const TCall&) = delete;
  explicit operator bool() const { return FEntered; }

 private:
  std::shared_lock<std::shared_mutex> FLock;
  bool FEntered = false;
};

// --- The wrappers: nothing when not loaded or when refused.

#define CALL(fallback, expr)     \
  TCall call(*this, __func__);   \
  if (!call) return fallback;    \
  return (expr)

#define ENTER(fallback)          \
  TCall call(*this, __func__);   \
  if (!call) return fallback

bool TBoxInterface::Check(int32_t Box) { CALL(false, FOps->Check(Box) != 0); }

std::string TBoxInterface::GetBoxName() {
  ENTER({});
  ShortString r{};
  FOps->GetBoxName(&r);
  return lumivo_abi::ShortStringText(r);
}

std::string TBoxInterface::GetDLLAuthor() {
  ENTER({});
  ShortString r{};
  FOps->GetDLLAuthor(&r);
  return lumivo_abi::ShortStringText(r);
}

std::string TBoxInterface::GetDLLVersion() {
  ENTER({});
  ShortString r{};
  FOps->GetDLLVersion(&r);
  return lumivo_abi::ShortStringText(r);
}

std::string TBoxInterface::GetTime(int32_t Box) {
  ENTER({});
  ShortString r{};
  FOps->GetTime(&r, Box);
  return lumivo_abi::ShortStringText(r);
}

bool TBoxInterface::GetRecordMode(int32_t Box) { CALL(false, FOps->GetRecordMode(Box) != 0); }
bool TBoxInterface::GetSPTSMode(int32_t Box) { CALL(false, FOps->GetSPTSMode(Box) != 0); }
bool TBoxInterface::SetSPTSMode(int32_t Box, bool Spts) {
  CALL(false, FOps->SetSPTSMode(Box, lumivo_abi::ToBoolParam(Spts)) != 0);
}
bool TBoxInterface::SetMessageOnTv(int32_t Box, std::string_view Message) {
  ShortString m = Short(Message);
  CALL(false, FOps->SetMessageOnTv(Box, &m) != 0);
}
bool TBoxInterface::SetRCLock(int32_t Box) { CALL(false, FOps->SetRCLock(Box) != 0); }
bool TBoxInterface::SetRCUnlock(int32_t Box) { CALL(false, FOps->SetRCUnlock(Box) != 0); }

std::string TBoxInterface::GetBoxMode(int32_t Box) {
  ENTER({});
  ShortString r{};
  FOps->GetBoxMode(&r, Box);
  return lumivo_abi::ShortStringText(r);
}

bool TBoxInterface::SetBoxMode(int32_t Box, std::string_view Mode) {
  ShortString m = Short(Mode);
  CALL(false, FOps->SetBoxMode(Box, &m) != 0);
}

bool TBoxInterface::GetStreamInfo(int32_t Box, TStreamInfoRec& Info) {
  std::memset(&Info, 0, sizeof Info);
  ENTER(false);
  FOps->GetStreamInfo(&Info, Box);
  return true;
}

std::string TBoxInterface::GetStreamURL(int32_t Box, const TStreamInfoRec& Info, bool UseUDP,
                                        bool IsTV, std::string_view TargetAddress,
                                        std::string_view TargetPort) {
  ShortString address = Short(TargetAddress), port = Short(TargetPort);
  ENTER({});
  ShortString r{};
  FOps->GetStreamURL(&r, Box, &Info, lumivo_abi::ToBoolParam(UseUDP),
                     lumivo_abi::ToBoolParam(IsTV), &address, &port);
  return lumivo_abi::ShortStringText(r);
}

bool TBoxInterface::SetUDPStreamStop(int32_t Box) { CALL(false, FOps->SetUDPStreamStop(Box) != 0); }

bool TBoxInterface::SetZapChannel(int32_t Box, std::string_view ChannelID, bool IsSubChannel,
                                  bool UseKeys, int32_t SubChannelIndex,
                                  int32_t SubChannelCount) {
  ShortString id = Short(ChannelID);
  CALL(false, FOps->SetZapChannel(Box, &id, lumivo_abi::ToBoolParam(IsSubChannel),
                                  lumivo_abi::ToBoolParam(UseKeys), SubChannelIndex,
                                  SubChannelCount) != 0);
}

std::string TBoxInterface::GetSubChannels(int32_t Box, std::string_view ChannelID) {
  ShortString id = Short(ChannelID);
  ENTER({});
  // The text lives in the plug-in until its next request: copy it now.
  const char* text = FOps->GetSubChannels(Box, &id);
  return text ? std::string(text) : std::string();
}

bool TBoxInterface::SetRCEMKey(int32_t Box, std::string_view Key) {
  ShortString k = Short(Key);
  CALL(false, FOps->SetRCEMKey(Box, &k) != 0);
}

std::string TBoxInterface::GetCurrentChannelID(int32_t Box) {
  ENTER({});
  ShortString r{};
  FOps->GetCurrentChannelID(&r, Box);
  return lumivo_abi::ShortStringText(r);
}

bool TBoxInterface::SetShutdown(int32_t Box) { CALL(false, FOps->SetShutdown(Box) != 0); }
bool TBoxInterface::SetStandby(int32_t Box) { CALL(false, FOps->SetStandby(Box) != 0); }
bool TBoxInterface::SetWakeUp(int32_t Box) { CALL(false, FOps->SetWakeUp(Box) != 0); }
bool TBoxInterface::SetReboot(int32_t Box) { CALL(false, FOps->SetReboot(Box) != 0); }

std::vector<uint8_t> TBoxInterface::GetOSDShot(int32_t Box) {
  ENTER({});
  return BinaryAnswerOf(Box, FOps->GetOSDShot(Box));
}

int32_t TBoxInterface::GetBouquets(int32_t Box) { CALL(0, FOps->GetBouquets(Box)); }

std::string TBoxInterface::GetEPGCurrentChannels(int32_t Box) {
  ENTER({});
  const char* text = FOps->GetEPGCurrentChannels(Box);
  return text ? std::string(text) : std::string();
}

int32_t TBoxInterface::GetEPGChannel(int32_t Box, std::string_view ChannelID,
                                     int32_t BouquetIndex, int32_t ChannelIndex) {
  ShortString id = Short(ChannelID);
  ENTER(0);
  TEPGTarget target(Box, BouquetIndex, ChannelIndex);
  return FOps->GetEPGChannel(Box, &id, BouquetIndex, ChannelIndex);
}

#undef CALL
#undef ENTER
