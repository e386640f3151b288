#include "SwitchBusy.h"

#include <utility>

#include "BoxWindowGlobals.h"
#include "BoxWindowSeam.h"

namespace {
TSwitchBusyRelease LastRelease = TSwitchBusyRelease::None;
// The retry that runs, until it ends or gives way. It stays named while a
// step of its own (a start that found no stream) has cleared the flag: it
// is still on its way and must give way to the user all the same.
TSwitchBusyScope* Retry = nullptr;
}  // namespace

std::string_view SwitchBusyReleaseName(TSwitchBusyRelease Step) {
  switch (Step) {
    case TSwitchBusyRelease::None: return "none";
    case TSwitchBusyRelease::ScopeEnd: return "end of the switch";
    case TSwitchBusyRelease::NoStream: return "start refused: no stream";
    case TSwitchBusyRelease::NoStreamStatus: return "playing status: no stream";
    case TSwitchBusyRelease::BoxSwitched: return "box switched";
    case TSwitchBusyRelease::WindowCreated: return "main form created";
  }
  return "?";
}

void ReleaseSwitchBusy(TSwitchBusyRelease Step, TBoxWindowBase* Window) {
  SwitchBusy = false;
  LastRelease = Step;
  if (Window) emit Window->BusyChanged(false);
}

TSwitchBusyRelease LastSwitchBusyRelease() { return LastRelease; }

bool SwitchHoldsOffUser() { return SwitchBusy && !Retry; }

bool EndRetryForUser() {
  TSwitchBusyScope* retry = std::exchange(Retry, nullptr);
  if (!retry) return false;
  // The flag clears before the retry hears of it: the user's command that
  // follows finds the window free.
  retry->Release();
  if (const std::function<void()> giveWay = std::exchange(retry->FGiveWay, nullptr)) giveWay();
  return true;
}

TSwitchBusyScope::~TSwitchBusyScope() { Release(); }

void TSwitchBusyScope::Take() {
  EndRetryForUser();
  SwitchBusy = true;
  FTaken = true;
  if (FWindow) emit FWindow->BusyChanged(true);
}

void TSwitchBusyScope::TakeForRetry(std::function<void()> GiveWay) {
  FGiveWay = std::move(GiveWay);
  Retry = this;
  SwitchBusy = true;
  FTaken = true;
  if (FWindow) emit FWindow->BusyChanged(true);
}

void TSwitchBusyScope::Release() {
  if (Retry == this) Retry = nullptr;
  if (!FTaken) return;
  FTaken = false;
  ReleaseSwitchBusy(TSwitchBusyRelease::ScopeEnd, FWindow);
}
