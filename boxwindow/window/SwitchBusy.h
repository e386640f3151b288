#pragma once
// SwitchBusy (BoxWindowGlobals.h) is set while a zap, a stream switch or a
// stream restart runs: from before the stream stops until the new one has
// started. Input handlers, timers, the record-timer scheduler and the
// instance commands that would disturb a switch test it. Only this unit
// writes it: a switch holds a TSwitchBusyScope, and the few steps that end
// the busy state before the switch's own end name themselves in
// ReleaseSwitchBusy. GUI thread only (other threads only read the flag).
//
// The program's own retry (the stream watch playing a lost stream again)
// holds the flag as well, so that timers and background work leave it
// alone, but it never holds off the user: its waits pump messages, and a
// user's command that comes inside one of them ends the retry and runs. The
// retry, back from its wait, finds that it gave way and gives up without
// touching anything. A user's switch that runs holds off everyone as before.

#include <functional>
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

// Whether the user's input must wait: a switch holds SwitchBusy that is not
// the program's own retry. Input that neither stops, starts nor replaces
// the stream (window moves, the wheel, keys on their way to their action)
// asks this and runs beside a retry.
bool SwitchHoldsOffUser();

// Ends the program's retry when one runs: its GiveWay runs and the busy
// state it took clears. For the user's commands that stop, start or replace
// the stream, before they look at SwitchBusy. True when a retry gave way.
bool EndRetryForUser();

// Holds SwitchBusy for one switch: Take sets it, Release (or the end of the
// scope, however it ends) clears it once. A scope that never took the flag
// leaves it alone: a switch refused before it started must not end another
// switch's busy state. The switch's window (when given) tells its UI of
// both (BusyChanged).
class TSwitchBusyScope {
 public:
  explicit TSwitchBusyScope(TBoxWindowBase* Window = nullptr) : FWindow(Window) {}
  ~TSwitchBusyScope();
  TSwitchBusyScope(const TSwitchBusyScope&) = delete;
  TSwitchBusyScope& operator=(const TSwitchBusyScope&) = delete;

  // A switch the user asked for (or the program for the user: a session
  // start, a record timer): a running retry gives way first.
  void Take();
  // The program's own retry. GiveWay runs (once) when a user's command ends
  // it (EndRetryForUser), inside one of the retry's waits: it notes that,
  // so the retry stops at its next look.
  void TakeForRetry(std::function<void()> GiveWay);
  void Release();
  bool Taken() const { return FTaken; }

 private:
  friend bool EndRetryForUser();
  TBoxWindowBase* FWindow;
  bool FTaken = false;
  std::function<void()> FGiveWay;
};
