#pragma once
// TFrmRemoteControl: the remote keypad of the box OSD viewer. A frameless
// top-level tool window (it holds no video, so it may stay on top), shaped
// like a remote control by its mask, docked at the left edge of its box
// window. A click on one of its 26 keys sends that key to the box through
// the viewer and refreshes the picture; a click between keys only refreshes.
// GUI thread only.

#include <QRect>
#include <QWidget>
#include <string_view>

class QLabel;
class TFrmOSD_KelboOSD;

// One key of the keypad: its hit rectangle in the picture (both bounds
// inclusive) and the key name the box takes.
struct TRemoteKey {
  std::string_view Name;
  int XFrom, XTo, YFrom, YTo;
  bool Contains(int X, int Y) const { return X >= XFrom && X <= XTo && Y >= YFrom && Y <= YTo; }
};

// The 26 keys, in the order a click tests them.
extern const TRemoteKey kRemoteKeys[26];

class TFrmRemoteControl : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPictureWidth = 128, kPictureHeight = 473;
  static constexpr int kClientWidth = 130, kClientHeight = 489;

  // Viewer: the viewer that owns the keypad (it sends the keys).
  explicit TFrmRemoteControl(TFrmOSD_KelboOSD* Viewer);

  // The keypad's picture and its window-shape mask (the project's artwork,
  // drawn once).
  static const QImage& KeypadPicture();
  static const QBitmap& KeypadMask();

  // Left := the box window's left - the keypad's width + 2, top := its top
  // - 8; on top as the window's "Always On Top" says, without activating.
  void Dock();
  // A press at (X, Y) of the picture: every key whose rectangle holds the
  // point is sent, then the picture is refreshed (FormShow docks).
  void Image1MouseDown(int X, int Y);

  QLabel* Image1 = nullptr;
  QLabel* LblRemoteControlClose = nullptr;

 private:
  TFrmOSD_KelboOSD* FViewer = nullptr;
};
