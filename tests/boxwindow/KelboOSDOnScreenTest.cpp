// The box OSD viewer and its keypad on a real X server (ctest runs this
// suite under xvfb-run with a window manager): the box's screenshot in the
// panel over the window's video frame, the keypad shaped like a remote
// beside the window's left edge. The screen is saved into the working
// folder (kelbo-osd-onscreen.png) for a look by eye.

#include <gtest/gtest.h>

#include <QDir>
#include <QScreen>
#include <cstdlib>
#include <set>

#include "BoxMenu.h"
#include "BoxVideo.h"
#include "KelboOSDFixture.h"
#include "ScreenGrab.h"

namespace kelbo_osd_test {

using onscreen::Grab;
using onscreen::Near;
namespace {

// The share of Widget's pixels that the screen shows as the widget paints
// them.
double ShareOnScreen(QWidget* Widget) {
  const QImage own = Widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage screen = Grab(QRect(Widget->mapToGlobal(QPoint(0, 0)), Widget->size()));
  if (screen.size() != own.size()) return 0;
  long same = 0, all = 0;
  for (int y = 0; y < own.height(); y += 2)
    for (int x = 0; x < own.width(); x += 2) {
      ++all;
      if (Near(screen.pixel(x, y), own.pixel(x, y))) ++same;
    }
  return all ? static_cast<double>(same) / all : 0;
}

class KelboOSDOnScreen : public KelboOSDTest {
 protected:
  void TearDown() override {
    if (Window) Window->hide();
    KelboOSDTest::TearDown();
  }
};

TEST_F(KelboOSDOnScreen, ViewerShowsTheBoxsScreenAndTheKeypadStandsBesideTheWindow) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::Neutrino, "127.0.0.207"));
  Window->move(300, 80);
  Window->SetVideoSize(640, 360);
  Window->show();
  Window->activateWindow();
  ASSERT_TRUE(Wait([&] { return QApplication::activeWindow() == Window.get(); }, 5000));
  // Other test programs share the screen: the keypad stays above their
  // windows as the window's "Always On Top" makes it.
  Window->BoxMenu->alwaysontop1->setChecked(true);
  Open();
  ASSERT_TRUE(Viewer->IsShown());
  ASSERT_TRUE(Viewer->KeypadShown());
  ASSERT_EQ(Picture(), Shot(0));
  TFrmRemoteControl* keypad = Viewer->RemoteControl;
  ASSERT_TRUE(Wait([&] { return keypad->isVisible() && keypad->windowHandle()->isExposed(); }));

  // The picture, stretched, is on the screen; it is the colour bars with
  // their white block, not a black panel.
  double share = 0;
  EXPECT_TRUE(Wait([&] { return (share = ShareOnScreen(Viewer->ImgRealOSD)) > 0.9; }, 5000))
      << share;
  const QImage shown = Grab(QRect(Viewer->ImgRealOSD->mapToGlobal(QPoint(0, 0)),
                                  Viewer->ImgRealOSD->size()));
  std::set<QRgb> colours;
  for (int y = 0; y < shown.height(); y += 4)
    for (int x = 0; x < shown.width(); x += 4) colours.insert(shown.pixel(x, y) & 0xF0F0F0);
  EXPECT_GE(colours.size(), 6u);

  // The keypad docks at the window's left edge and shows its keys.
  const QRect frame = Window->frameGeometry();
  EXPECT_EQ(keypad->pos(), QPoint(frame.left() - 130 + 2, frame.top() - 8));
  const QImage& art = TFrmRemoteControl::KeypadPicture();
  // (The window system shows the tool window a moment after it is exposed,
  // and may place it anew: its place is read again each time.)
  int keysShown = 0;
  EXPECT_TRUE(Wait(
      [&] {
        keypad->raise();
        const QPoint origin = keypad->mapToGlobal(QPoint(0, 0));
        keysShown = 0;
        for (const TRemoteKey& k : kRemoteKeys) {
          const QPoint c = k.Rect().center();
          const QImage at = Grab(QRect(origin + c, QSize(1, 1)));
          if (!at.isNull() && Near(at.pixel(0, 0), art.pixel(c) | 0xFF000000)) ++keysShown;
        }
        return keysShown == 26;
      },
      10000))
      << keysShown << " of 26 keys on the screen";

  const QString file = QDir::current().filePath(QStringLiteral("kelbo-osd-onscreen.png"));
  EXPECT_TRUE(Grab(QGuiApplication::primaryScreen()->geometry()).save(file)) << file.toStdString();
  if (const char* dir = std::getenv("LUMIVO_SCREENSHOT_DIR"))
    Grab(QGuiApplication::primaryScreen()->geometry())
        .save(QString(dir) + QStringLiteral("/kelbo-osd-onscreen.png"));

  // The window moves: the keypad follows.
  Window->move(360, 120);
  EXPECT_TRUE(Wait(
      [&] {
        const QRect f = Window->frameGeometry();
        return keypad->pos() == QPoint(f.left() - 130 + 2, f.top() - 8);
      },
      5000));
  Viewer->CloseOSD();
  EXPECT_FALSE(keypad->isVisible());
}

}  // namespace
}  // namespace kelbo_osd_test
