#pragma once
// TFormFS: the borderless full-screen window the video moves into. Made by
// TLibVLC for an instance with video; GUI thread only.
//
// Its window flags are fixed at construction: changing them later would
// destroy the native children, and libvlc would go on drawing into a window
// that no longer exists. It stays on top and off the task bar (a tool window).

#include <QWidget>

class TFormFS : public QWidget {
  Q_OBJECT

 public:
  TFormFS();
};
