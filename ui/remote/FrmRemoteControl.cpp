/*
 * Builds the keypad window: a black frameless tool window whose label shows the drawn keypad
 * picture, cut to the remote's outline by the mask, with a small "x" label on top that closes the
 * viewer's OSD. An event filter on the two labels turns left presses on the picture into
 * Image1MouseDown and pointer moves into Image1MouseMove. A press is hit-tested against
 * kRemoteKeys by RemoteKeysAt, and the key names found go to the viewer's SendKeysAndRefresh. Dock
 * keeps the window against the box window's frame and copies its always-on-top state.
 */
#include "FrmRemoteControl.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QWindow>
#include <exception>

#include "BoxWindowSeam.h"
#include "FrmOSD.h"  // OSDFont
#include "FrmOSD_KelboOSD.h"
#include "Host.h"
#include "Log.h"

// Each entry is the name, then XFrom, XTo, YFrom, YTo in picture pixels, bounds inclusive; for
// example a press at (60, 50) lies only inside KEY_1 (x 52 to 68, y 47 to 63).
const TRemoteKey kRemoteKeys[26] = {
    {"KEY_1", 52, 68, 47, 63},          {"KEY_2", 74, 90, 42, 58},
    {"KEY_3", 95, 111, 41, 57},         {"KEY_4", 52, 68, 70, 86},
    {"KEY_5", 73, 89, 65, 81},          {"KEY_6", 94, 110, 62, 78},
    {"KEY_7", 51, 67, 94, 110},         {"KEY_8", 74, 90, 88, 104},
    {"KEY_9", 95, 111, 85, 101},        {"KEY_0", 51, 67, 118, 134},
    {"KEY_POWER", 12, 42, 50, 62},      {"KEY_HOME", 12, 42, 74, 86},
    {"KEY_SETUP", 12, 42, 97, 109},     {"KEY_RED", 11, 33, 185, 207},
    {"KEY_GREEN", 27, 49, 162, 184},    {"KEY_YELLOW", 50, 72, 143, 165},
    {"KEY_BLUE", 90, 112, 129, 151},    {"KEY_UP", 50, 83, 202, 212},
    {"KEY_DOWN", 50, 83, 263, 273},     {"KEY_LEFT", 29, 39, 221, 254},
    {"KEY_RIGHT", 93, 103, 221, 254},   {"KEY_OK", 49, 75, 221, 247},
    {"KEY_VOLUMEUP", 10, 26, 263, 279}, {"KEY_VOLUMEDOWN", 22, 38, 285, 301},
    {"KEY_MUTE", 53, 69, 312, 328},     {"KEY_HELP", 91, 115, 323, 347},
};

// Tests all 26 entries in table order and keeps each match, so a point between keys yields an
// empty list and the viewer gets no key name.
std::vector<std::string_view> RemoteKeysAt(int X, int Y) {
  std::vector<std::string_view> keys;
  for (const TRemoteKey& key : kRemoteKeys)
    if (key.Contains(X, Y)) keys.push_back(key.Name);
  return keys;
}

namespace {

// True only while an application override cursor is set and it is the wait cursor; with no
// override cursor the pointer is null and this is false.
bool HourglassShows() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor && cursor->shape() == Qt::WaitCursor;
}

}  // namespace

TFrmRemoteControl::TFrmRemoteControl(TFrmOSD_KelboOSD* Viewer, QWidget* Parent)
    : QWidget(Parent, Qt::Tool | Qt::FramelessWindowHint), FViewer(Viewer) {
  setObjectName(QStringLiteral("FrmRemoteControl"));
  // Shown beside the window, it must not take the activation from it.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The client is 2 pixels wider and 16 taller than the picture; the black palette fills whatever
  // the picture does not cover.
  setFixedSize(kClientWidth, kClientHeight);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, kPictureWidth, kPictureHeight);
  Image1->setPixmap(QPixmap::fromImage(KeypadPicture()));
  // Without tracking, moves arrive only while a button is held, and the hover cursor in
  // Image1MouseMove would not follow the pointer.
  Image1->setMouseTracking(true);
  Image1->installEventFilter(this);

  LblRemoteControlClose = new QLabel(QStringLiteral("x"), this);
  LblRemoteControlClose->setObjectName(QStringLiteral("LblRemoteControlClose"));
  QFont font = OSDFont(12);
  LblRemoteControlClose->setFont(font);
  QPalette white = LblRemoteControlClose->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  LblRemoteControlClose->setPalette(white);
  LblRemoteControlClose->setCursor(Qt::PointingHandCursor);
  // Created after Image1, the label lies above it and sits in the body's top right corner.
  LblRemoteControlClose->setGeometry(113, 6, 9, 14);
  LblRemoteControlClose->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LblRemoteControlClose->installEventFilter(this);

  setMask(KeypadMask());
}

void TFrmRemoteControl::ShowDocked() {
  Dock();
  show();
}

void TFrmRemoteControl::Dock() {
  TBoxWindowBase* window = FViewer ? FViewer->BoxWindow() : nullptr;
  if (!window) return;
  const QRect frame = window->window()->frameGeometry();
  // The keypad overlaps the frame's left edge by 2 pixels and rises 8 above it; for a frame at
  // (500, 100) and width 130 it goes to (372, 92).
  const QPoint place(frame.left() - width() + 2, frame.top() - 8);
  if (pos() != place) move(place);
  // The native window handle exists only once the widget is created, so it is made here when Dock
  // runs before the first show.
  if (!windowHandle()) create();
  windowHandle()->setFlag(Qt::WindowStaysOnTopHint, window->IsAlwaysOnTop());
}

void TFrmRemoteControl::Image1MouseDown(int X, int Y) {
  if (!FViewer) return;
  if (FViewer->Busy()) {
    // The running click keeps the hourglass and takes this one on.
    FViewer->SendKeysAndRefresh(RemoteKeysAt(X, Y));
    return;
  }
  TBoxWindowBase* window = FViewer->BoxWindow();
  // With no box window the hourglass is shown as well.
  const bool hourglass = !(window && window->IsFullscreen());
  // Errors from activating the window or sending keys are logged here, so none leaves this handler
  // into Qt's event dispatch.
  try {
    if (window) {
      window->activateWindow();
      window->setFocus();
    }
    if (hourglass) HourglassOn();
    FViewer->SendKeysAndRefresh(RemoteKeysAt(X, Y));
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("ERROR: ") + e.what());
  } catch (...) {
    Log(lcFunc, "ERROR: keypad click");
  }
  // The keypad may be gone by now (its window closed during a wait): only
  // the cursor is touched.
  if (hourglass) HourglassOff();
}

void TFrmRemoteControl::Image1MouseMove(int X, int Y) {
  if (HourglassShows()) return;
  Image1->setCursor(RemoteKeysAt(X, Y).empty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

bool TFrmRemoteControl::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Image1) {
    if (Event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(Event);
      // Only the left button is taken and consumed; other buttons pass on to the label.
      if (mouse->button() == Qt::LeftButton) {
        const QPoint at = mouse->position().toPoint();
        Image1MouseDown(at.x(), at.y());
        return true;
      }
    } else if (Event->type() == QEvent::MouseMove) {
      const QPoint at = static_cast<QMouseEvent*>(Event)->position().toPoint();
      // Moves are not consumed: the label still receives them after the cursor is set.
      Image1MouseMove(at.x(), at.y());
    }
  } else if (Watched == LblRemoteControlClose && Event->type() == QEvent::MouseButtonPress) {
    // Any button pressed on the close label closes the viewer's OSD, and the press stops here.
    if (FViewer) FViewer->CloseOSD();
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}
