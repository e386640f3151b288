/*
 * Keeps a non-owning list of box windows. A window is matched to a box only by the box's Index,
 * through Shows. The active window is whichever window shows ActiveBoxIndex. Loops that call into
 * windows iterate over a copy of the list.
 */
#include "WindowHandler.h"

#include <QWidget>

#include "Kelbo.h"

TWindowHandler* WindowHandler = nullptr;

// A null window, or one without a box, never matches.
bool TWindowHandler::Shows(const IBoxWindow* Window, int32_t Index) {
  const TKelbo* box = Window ? Window->WindowBox() : nullptr;
  return box && box->Index == Index;
}

void TWindowHandler::RegisterMainWindow(IBoxWindow* Window) {
  if (!Window) return;
  TKelbo* box = Window->WindowBox();
  // A window without a box is registered under an empty name and leaves the active box unchanged.
  FEntries.push_back({box ? box->name : std::string(), Window});
  if (box) SetActiveBox(*box);
}

IBoxWindow* TWindowHandler::OpenBoxWindow(TKelbo& Box) {
  // A duplicate gives null, just as a missing factory or a failed factory does.
  for (const TEntry& e : FEntries)
    if (Shows(e.Window, Box.Index)) return nullptr;
  IBoxWindow* window = Factory ? Factory() : nullptr;
  if (!window) return nullptr;
  window->SetWindowBox(&Box);
  FEntries.push_back({Box.name, window});
  return window;
}

bool TWindowHandler::IsBoxShownElsewhere(const IBoxWindow* Window, const TKelbo& Box) const {
  for (const TEntry& e : FEntries)
    if (e.Window != Window && Shows(e.Window, Box.Index)) return true;
  return false;
}

void TWindowHandler::RemoveBox(const TKelbo& Box) {
  const int32_t index = Box.Index;  // Box may belong to a window removed here
  // Walking backwards keeps the indices still to be visited valid across each erase.
  for (auto i = FEntries.size(); i-- > 0;)
    if (Shows(FEntries[i].Window, index)) FEntries.erase(FEntries.begin() + static_cast<long>(i));
}

IBoxWindow* TWindowHandler::ActiveWindow() const {
  for (const TEntry& e : FEntries)
    if (Shows(e.Window, ActiveBoxIndex)) return e.Window;
  return nullptr;
}

TKelbo* TWindowHandler::ActiveBox() const {
  IBoxWindow* window = ActiveWindow();
  return window ? window->WindowBox() : nullptr;
}

QWidget* TWindowHandler::ActiveWindowHandle() const {
  for (auto i = FEntries.rbegin(); i != FEntries.rend(); ++i)
    if (Shows(i->Window, ActiveBoxIndex)) return i->Window->WindowWidget();
  return nullptr;
}

void TWindowHandler::ToggleFullscreenActive() {
  // A copy: toggling pumps messages, and a handler run there may register
  // or remove a window.
  const std::vector<TEntry> entries = FEntries;
  for (const TEntry& e : entries)
    if (Shows(e.Window, ActiveBoxIndex)) e.Window->ToggleFullscreen();
}

void TWindowHandler::StartBoxWindows(const TKelbo& Box, int Volume) {
  const int32_t index = Box.Index;
  const std::vector<TEntry> entries = FEntries;
  for (const TEntry& e : entries) {
    if (!Shows(e.Window, index)) continue;
    QWidget* widget = e.Window->WindowWidget();
    // Only visible widgets are skipped: a window with a null widget is still started.
    if (widget && widget->isVisible()) continue;
    e.Window->StartWithVolume(Volume);
  }
}
