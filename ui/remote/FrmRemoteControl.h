#pragma once
// TFrmRemoteControl: the remote keypad of the box OSD viewer. A frameless
// tool window (it holds no video, so it may stay on top), shaped like a
// remote control by its mask, docked at the left edge of its box window. A
// click on one of its 26 keys sends that key to the box through the viewer
// and refreshes the picture; a click between keys only refreshes. A click
// while the viewer still waits for the box is queued behind the running
// one. GUI thread only.

#include <QBitmap>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <string_view>
#include <vector>

class QLabel;
class TFrmOSD_KelboOSD;

// One key of the keypad: its hit rectangle in the picture (both bounds
// inclusive) and the key name the box takes.
struct TRemoteKey {
  std::string_view Name;
  int XFrom, XTo, YFrom, YTo;
  bool Contains(int X, int Y) const { return X >= XFrom && X <= XTo && Y >= YFrom && Y <= YTo; }
  QRect Rect() const { return QRect(XFrom, YFrom, XTo - XFrom + 1, YTo - YFrom + 1); }
};

// The 26 keys, in the order a click tests them.
extern const TRemoteKey kRemoteKeys[26];

// The names of the keys whose rectangles hold (X, Y), in table order.
std::vector<std::string_view> RemoteKeysAt(int X, int Y);

class TFrmRemoteControl : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPictureWidth = 128, kPictureHeight = 473;
  static constexpr int kClientWidth = 130, kClientHeight = 489;

  // Viewer: the viewer that owns the keypad (it sends the keys). Parent: the
  // box window, so the keypad stays with it as its tool window; may be null.
  TFrmRemoteControl(TFrmOSD_KelboOSD* Viewer, QWidget* Parent);

  // The keypad's picture and its window-shape mask (the project's artwork,
  // drawn once).
  static const QImage& KeypadPicture();
  static const QBitmap& KeypadMask();

  // Shows the keypad docked (FormShow).
  void ShowDocked();
  // Left := the box window's left - the keypad's width + 2, top := its top
  // - 8; on top as the window's "Always On Top" says, without activating.
  // Nothing when the keypad already stands there (the on-top state is set
  // all the same).
  void Dock();
  // A press at (X, Y) of the picture: the box window takes the focus, the
  // hourglass shows (not in full screen), every key whose rectangle holds
  // the point is sent, then the picture is refreshed; the cursor comes back
  // also after an error. While the viewer waits for the box the click is
  // only queued (the running one has the focus and the hourglass).
  void Image1MouseDown(int X, int Y);
  // The hand over a key, the arrow elsewhere; unchanged while the
  // hourglass shows.
  void Image1MouseMove(int X, int Y);

  QLabel* Image1 = nullptr;
  QLabel* LblRemoteControlClose = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TFrmOSD_KelboOSD* FViewer = nullptr;
};
