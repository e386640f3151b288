#pragma once
// IBoxWindow: what the window registry, the video frame and the black screen
// need from a box window. The box window implements it; tests use fakes.
// GUI thread only.

#include <functional>

class QWidget;
class TKelbo;

class IBoxWindow {
 public:
  virtual ~IBoxWindow() = default;

  // The box the window shows (not owned); null before one is set.
  virtual TKelbo* WindowBox() const = 0;
  virtual void SetWindowBox(TKelbo* Box) = 0;
  // The top-level widget: its visibility, and where input is posted to.
  virtual QWidget* WindowWidget() = 0;
  // Moves the video into full screen or back.
  virtual void ToggleFullscreen() = 0;
  // Session start of a window that is not shown yet: the volume goes to the
  // info OSD, the control bar's volume bar and the playing libvlc instance
  // (when there is one), then the window is shown and the box session starts.
  virtual void StartWithVolume(int Volume) = 0;
};

// Makes a new box window without an owner (the box window's code installs
// it; without one OpenBoxWindow opens nothing).
using TBoxWindowFactory = std::function<IBoxWindow*()>;
