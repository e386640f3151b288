#pragma once
// TWindowHandler: the registry of open box windows. Each entry is a box name
// and the window showing that box; the registry does not own the windows.
// It tells the rest of the program which box (by its index in the box list)
// and which window are active. GUI thread only; a window leaves through
// RemoveBox before it is destroyed.

#include <cstdint>
#include <string>
#include <vector>

#include "BoxWindowLink.h"
#include "Kelbo.h"

class QWidget;
class TKelbo;

class TWindowHandler {
 public:
  struct TEntry {
    std::string Name;  // the box name at registration
    IBoxWindow* Window = nullptr;
  };

  // Appends Window under its box's name and makes that box the active one.
  void RegisterMainWindow(IBoxWindow* Window);
  // Unless a registered window already shows a box of Box's index: makes a
  // window with the factory, sets its box and appends it. The new window, or
  // null when none was made.
  IBoxWindow* OpenBoxWindow(TKelbo& Box);
  // Whether a registered window other than Window shows a box of Box's index.
  bool IsBoxShownElsewhere(const IBoxWindow* Window, const TKelbo& Box) const;
  // Removes every entry whose window shows a box of Box's index.
  void RemoveBox(const TKelbo& Box);
  void SetActiveBox(const TKelbo& Box) { ActiveBoxIndex = Box.Index; }

  // The first registered window showing the active box, and its box; null
  // when there is none.
  IBoxWindow* ActiveWindow() const;
  TKelbo* ActiveBox() const;
  // The widget of the last registered window showing the active box (where
  // input is posted); null when there is none.
  QWidget* ActiveWindowHandle() const;
  // ToggleFullscreen on every registered window showing the active box.
  void ToggleFullscreenActive();
  // StartWithVolume on every registered window of Box's index not yet
  // visible.
  void StartBoxWindows(const TKelbo& Box, int Volume);

  const std::vector<TEntry>& Entries() const { return FEntries; }
  int Count() const { return static_cast<int>(FEntries.size()); }

  TBoxWindowFactory Factory;  // used by OpenBoxWindow
  int32_t ActiveBoxIndex = 0;

 private:
  static bool Shows(const IBoxWindow* Window, int32_t Index);
  std::vector<TEntry> FEntries;
};

// The program's registry: made by the main form's set-up, freed at close.
extern TWindowHandler* WindowHandler;
