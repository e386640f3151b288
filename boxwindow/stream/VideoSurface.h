#pragma once
// Where a new libvlc player draws. libvlc lends an X window to one video
// output of an instance at a time: a player whose stop has not run yet
// (given up after its bound, or still under way while a play comes in)
// keeps the window, and a new player asking for it gets a window of
// libvlc's own, a separate top-level "VLC media player" window on the
// desktop, while the video area stays black. So the new player takes a
// native child of the video area that fills it ("relief" surface) until
// the area's own window is free again.

#include <cstdint>
#include <functional>

class QWidget;

// Makes W a native window with a black background, as libvlc draws into:
// the black keeps the letterbox area clean.
void MakeBlackVideoWindow(QWidget* W);

// The widget to bind the next player to: Target when Held(its window) is
// false, else the first free relief child of Target, made when every one is
// held. The chosen relief is shown over Target, the others are hidden (a
// player still stopping draws on unseen); with Target chosen every relief is
// hidden. Reliefs stay for later plays and go with Target. GUI thread.
QWidget* FreeVideoSurface(QWidget* Target, const std::function<bool(uint32_t Window)>& Held);
