#pragma once
// TOSDPanel: the base of an OSD form shown over the video. libvlc draws into
// a native X window, and an ordinary widget stacked over it stays hidden
// under it; a native, opaque sibling raised above the video shows over the
// playing picture. So a panel is a native window with an auto-filled
// background (a translucent colour comes out opaque); setMask may shape it.
// GUI thread only.

#include <QWidget>

// A key press as the box window offers it to the forms: the virtual-key
// code and the hotkey modifier bits (0x1000000 Alt, 0x2000000 Shift,
// 0x4000000 Ctrl).
struct TKeyPress {
  int VirtualKey = 0;
  int Modifiers = 0;
};

class TOSDPanel : public QWidget {
  Q_OBJECT

 public:
  // Parent is the video frame's panel, which also holds the video widget.
  explicit TOSDPanel(QWidget* Parent);

  // Shows the panel above its siblings (the video).
  virtual void ShowOSD();
  // Each form's own hide operation (the info form hides its timers too).
  virtual void HideOSD();
  // Whether the form is shown, whatever the state of its window.
  virtual bool IsShown() const { return !isHidden(); }
  // A key the box window offers while the form may want it; true when the
  // form used it (the window then does nothing more with it). A form
  // without keys of its own takes none.
  virtual bool HandleKey(const TKeyPress& Key) {
    (void)Key;
    return false;
  }
  // One wheel notch while the form is the first shown list: its page
  // handler (a list scrolls a page).
  virtual void HandleWheel(bool Down) { (void)Down; }
};
