#pragma once
// A top-level window kept above the others, or not, without a new native
// window. Qt's X11 platform re-creates a top-level window at its next show
// once its stays-on-top flag has changed: the X server then destroys the
// native windows inside it, and with them the video window libvlc draws
// into (libvlc opens a window of its own instead). So on X11 the window
// manager is asked directly (the _NET_WM_STATE "above" state of the EWMH),
// and the Qt flag stays as created; elsewhere the Qt flag is set. GUI
// thread only.

class QWidget;

// Window above the others (OnTop) or back in the usual order. Window must
// be a top-level widget; its native window is made when it has none.
void SetStaysOnTop(QWidget& Window, bool OnTop);
