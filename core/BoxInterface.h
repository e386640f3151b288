#pragma once
// TBoxInterface: one loaded box plug-in with its 32 bound operations. Each
// file is loaded once (InterfaceCache, keyed by the canonical path); every
// call goes through the wrappers below, which call nothing on a plug-in that
// is not loaded (false, empty or 0) and copy a returned text at once.
//
// Threads. Any thread may call, and calls from different threads run side by
// side: the plug-in keeps its HTTP client and regular expressions per calling
// thread, so the GUI thread never waits for an EPG thread's guide request.
// On one thread calls of a plug-in take turns, since what the plug-in keeps
// for that thread (its answer texts, valid until its next request; its
// regular expressions' matches) and the box's HTTP connection serve one call
// at a time. A call on the GUI thread waits for its HTTP requests pumping
// messages, and a handler run by that pump (a peer's request, a key, a
// timer) is nested inside the call: the call returns only after the handler
// has, so the handler cannot wait for it. Handlers that reach a plug-in
// therefore queue themselves behind the running call (QueueBehindPluginCalls)
// and run right after it has returned. A call that comes nested all the same
// is a program fault: it is refused at once with an "ERROR: " log line and
// the failure result, and the outer call goes on untouched. The only lock is
// the one around the loaded library itself: calls share it, the
// initialisation and Close take it alone.

#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "DataDLL.h"
#include "SettingsItems.h"

class TBoxInterface {
 public:
  // Loads and initialises the plug-in at DllPath, or returns the cached
  // interface of that file. Name is the file name as offered to the user.
  // The result is never null; check Loaded().
  static std::shared_ptr<TBoxInterface> Create(const std::string& Name,
                                               const std::string& DllPath);
  ~TBoxInterface();
  TBoxInterface(const TBoxInterface&) = delete;
  TBoxInterface& operator=(const TBoxInterface&) = delete;

  // Loaded: the file was loaded, all 32 operations bound and initialised.
  bool Loaded() const { return FLoaded; }
  // After a failure: the first missing operation, or the path + " not found!".
  const std::string& ErrorText() const { return FErrorText; }
  // The file name ("Lumivo_neutrino.so") and the full path.
  const std::string& FileName() const { return FFileName; }
  const std::string& Path() const { return FPath; }

  bool Check(int32_t Box);
  std::string GetBoxName();
  std::string GetDLLAuthor();
  std::string GetDLLVersion();
  std::string GetTime(int32_t Box);
  bool GetRecordMode(int32_t Box);
  bool GetSPTSMode(int32_t Box);
  bool SetSPTSMode(int32_t Box, bool Spts);
  bool SetMessageOnTv(int32_t Box, std::string_view Message);
  bool SetRCLock(int32_t Box);
  bool SetRCUnlock(int32_t Box);
  std::string GetBoxMode(int32_t Box);
  bool SetBoxMode(int32_t Box, std::string_view Mode);
  // False when the plug-in is not loaded (Info then stays zeroed).
  bool GetStreamInfo(int32_t Box, TStreamInfoRec& Info);
  std::string GetStreamURL(int32_t Box, const TStreamInfoRec& Info, bool UseUDP, bool IsTV,
                           std::string_view TargetAddress, std::string_view TargetPort);
  bool SetUDPStreamStop(int32_t Box);
  bool SetZapChannel(int32_t Box, std::string_view ChannelID, bool IsSubChannel, bool UseKeys,
                     int32_t SubChannelIndex, int32_t SubChannelCount);
  std::string GetSubChannels(int32_t Box, std::string_view ChannelID);
  bool SetRCEMKey(int32_t Box, std::string_view Key);
  std::string GetCurrentChannelID(int32_t Box);
  bool SetShutdown(int32_t Box);
  bool SetStandby(int32_t Box);
  bool SetWakeUp(int32_t Box);
  bool SetReboot(int32_t Box);
  // The screenshot's bytes, copied from the box's first connection.
  std::vector<uint8_t> GetOSDShot(int32_t Box);
  int32_t GetBouquets(int32_t Box);
  std::string GetEPGCurrentChannels(int32_t Box);
  int32_t GetEPGChannel(int32_t Box, std::string_view ChannelID, int32_t BouquetIndex,
                        int32_t ChannelIndex);

 private:
  TBoxInterface() = default;
  struct Ops;
  class TCall;
  bool Load(const std::string& Name);
  void Close();
  friend void FreeInterfaceCache();

  bool FLoaded = false;
  std::string FErrorText, FFileName, FPath;
  void* FHandle = nullptr;
  std::unique_ptr<Ops> FOps;
  // Shared by every call, alone for Init and Close: the library and FOps
  // stay while a call runs.
  std::shared_mutex FLock;
};

// Options.Interfaces: every plug-in the program tried to load, by file name.
class TBoxInterfaces : public TNamedList<TBoxInterface> {
 public:
  // The interface whose file name equals Name without regard to case; a
  // stored "X.dll" finds "X.so". Null when none.
  std::shared_ptr<TBoxInterface> Find(std::string_view Name) const;
};

// Whether a call of any plug-in runs on the calling thread: a handler that
// runs now runs inside that call's wait.
bool PluginCallRunsHere();

// Runs Job on the calling thread once no plug-in call runs there, after the
// jobs queued before it: at once when no call runs and no job waits; else it
// is handed to the message loop (PostToMessageLoop) as soon as the outermost
// running call has returned, and runs there unless a call runs again by then
// (it then waits for that one's return). On the GUI thread; on another
// thread (where only a callback can run inside a call) the jobs run as the
// outermost call returns. Job must not throw; what it throws is logged.
void QueueBehindPluginCalls(std::function<void()> Job);

// Calls Close on every cached plug-in, then unloads the libraries and
// empties the cache. At shut-down, after the last plug-in call.
void FreeInterfaceCache();
