#pragma once
// SwitchBusy (BoxWindowGlobals.h) is set while a zap, a stream switch or a
// stream restart runs: from before the stream stops until the new one has
// started. Input handlers, timers, the record-timer scheduler and the
// instance commands that would disturb a switch test it. Only this unit
// writes it: a switch holds a TSwitchBusyScope, and the few steps that end
// the busy state before the switch's own end name themselves in
// ReleaseSwitchBusy. GUI thread only (other threads only read the flag).

#include <string_view>

class TBoxWindowBase;

// The steps that clear SwitchBusy on their own, before (or without) the
// scope of the switch that set it.
enum class TSwitchBusyRelease {
  None,            // nothing released it yet
  ScopeEnd,        // the switch that took it ended
  NoStream,        // StartStream refused a channel without a stream
  NoStreamStatus,  // PlayingStatus found no stream
  BoxSwitched,     // SwitchBox's session start ended
  WindowCreated,   // the main form's creation starts from a clear state
};

// The name of a release step, for logs and test messages.
std::string_view SwitchBusyReleaseName(TSwitchBusyRelease Step);

// Clears SwitchBusy at Step and remembers Step; Window (when given) tells
// its UI (BusyChanged).
void ReleaseSwitchBusy(TSwitchBusyRelease Step, TBoxWindowBase* Window = nullptr);

// The step that last cleared SwitchBusy.
TSwitchBusyRelease LastSwitchBusyRelease();

// Holds SwitchBusy for one switch: Take sets it, Release (or the end of the
// scope, however it ends) clears it once. A scope that never took the flag
// leaves it alone: a switch refused before it started must not end another
// switch's busy state. The switch's window (when given) tells its UI of
// both (BusyChanged).
class TSwitchBusyScope {
 public:
  explicit TSwitchBusyScope(TBoxWindowBase* Window = nullptr) : FWindow(Window) {}
  ~TSwitchBusyScope() { Release(); }
  TSwitchBusyScope(const TSwitchBusyScope&) = delete;
  TSwitchBusyScope& operator=(const TSwitchBusyScope&) = delete;

  void Take();
  void Release();
  bool Taken() const { return FTaken; }

 private:
  TBoxWindowBase* FWindow;
  bool FTaken = false;
};
