#include "SwitchBusy.h"

#include "BoxWindowGlobals.h"
#include "BoxWindowSeam.h"

namespace {
TSwitchBusyRelease LastRelease = TSwitchBusyRelease::None;
}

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

void TSwitchBusyScope::Take() {
  SwitchBusy = true;
  FTaken = true;
  if (FWindow) emit FWindow->BusyChanged(true);
}

void TSwitchBusyScope::Release() {
  if (!FTaken) return;
  FTaken = false;
  ReleaseSwitchBusy(TSwitchBusyRelease::ScopeEnd, FWindow);
}
