#pragma once
// TOSDPanel: the base of an OSD form shown over the video. libvlc draws into
// a native X window, and an ordinary widget stacked over it stays hidden
// under it; a native, opaque sibling raised above the video shows over the
// playing picture. So a panel is a native window with an auto-filled
// background (a translucent colour comes out opaque); setMask may shape it.
// GUI thread only.

#include <QWidget>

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
};
