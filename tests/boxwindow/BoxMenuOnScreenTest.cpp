// The box window's menu bar on a real X server (ctest runs this suite under
// xvfb-run with a window manager): the bar is drawn over the video frame, a
// click opens "View" under it as a menu loop of the window, and Escape
// ends the loop. The screen with the open menu is saved beside the test
// program (menu-view-onscreen.png) for a look by eye.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <algorithm>

#include "BoxMenu.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "QtAppFixture.h"
#include "QtWait.h"
#include "ScreenGrab.h"
#include "TestSupport.h"

namespace {

using onscreen::Grab;
using testsupport::PumpQtEvents;
using testsupport::WaitFor;

bool WaitQt(const std::function<bool()>& Done) {
  return WaitFor(Done, std::chrono::seconds(10), PumpQtEvents);
}

QRect OnScreen(const QWidget* Widget) { return {Widget->mapToGlobal(QPoint(0, 0)), Widget->size()}; }

// How many pixels of Image differ clearly from its first pixel: text and
// lines on a plain ground.
int Drawn(const QImage& Image) {
  const QRgb ground = Image.pixel(0, 0);
  int n = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) n += !onscreen::Near(Image.pixel(x, y), ground);
  return n;
}

// The share of light pixels in Image, 0 to 1: a menu's ground over the
// black video.
double Light(const QImage& Image) {
  int n = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) n += qGray(Image.pixel(x, y)) > 170;
  return double(n) / std::max(1, int(Image.width() * Image.height()));
}

class BoxMenuOnScreen : public QtAppFixture, protected testsupport::TSettingsAndLog {
 protected:
  void SetUp() override {
    QtAppFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(Begin("lumivo-menuscreen"));
    testsupport::BeginProgramState();
  }
  void TearDown() override {
    Window.reset();
    testsupport::EndProgramState();
    End();
    QtAppFixture::TearDown();
  }
  std::unique_ptr<TBoxWindow> Window;
};

TEST_F(BoxMenuOnScreen, ViewOpensUnderTheBarAsAMenuLoop) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  Window = std::make_unique<TBoxWindow>();
  TBoxMenu& menu = *Window->BoxMenu;
  Window->move(80, 60);
  Window->SetVideoSize(384, 288);
  Window->show();
  Window->activateWindow();
  ASSERT_TRUE(WaitQt([&] { return QApplication::activeWindow() == Window.get(); }));

  // The bar across the top of the window, the video right under it.
  const QRect bar = OnScreen(menu.MainMenu);
  EXPECT_EQ(bar.topLeft(), Window->mapToGlobal(QPoint(0, 0)));
  EXPECT_EQ(bar.width(), Window->width());
  EXPECT_EQ(OnScreen(Window->BoxVideo).top(), bar.bottom() + 1 + TBoxWindow::kVideoLeft);
  ASSERT_TRUE(WaitQt([&] { return Drawn(Grab(bar)) > 50; })) << "the bar's captions are drawn";

  const QRect entry = menu.MainMenu->actionGeometry(menu.View1->menuAction());
  ASSERT_TRUE(entry.isValid());
  // Where the menu will open the video is black.
  const QRect below(bar.left() + entry.left() + 4, bar.bottom() + 20, 60, 100);
  ASSERT_LT(Light(Grab(below)), 0.1);
  QTest::mouseClick(menu.MainMenu, Qt::LeftButton, {}, entry.center());
  ASSERT_TRUE(WaitQt([&] { return menu.View1->isVisible(); }));
  EXPECT_TRUE(Window->InMenuLoop);
  // Under its entry, its items drawn.
  const QRect open = menu.View1->geometry();
  EXPECT_GE(open.top(), bar.top() + entry.bottom() - 2);
  EXPECT_NEAR(open.left(), bar.left() + entry.left(), 8);
  EXPECT_TRUE(open.contains(below));
  // The menu's light ground, and its items on it, are on the screen.
  ASSERT_TRUE(WaitQt([&] { return Light(Grab(below)) > 0.5; })) << "the menu is drawn";
  EXPECT_GT(Drawn(Grab(open)), 300) << "its items are drawn";
  EXPECT_TRUE(Grab(Window->frameGeometry().united(open))
                  .save(QCoreApplication::applicationDirPath() + "/menu-view-onscreen.png"));

  QTest::keyClick(menu.View1, Qt::Key_Escape);
  // Escape closes the menu; the bar may keep its entry selected, the loop
  // ends with the last open menu.
  ASSERT_TRUE(WaitQt([&] { return !menu.View1->isVisible(); }));
  EXPECT_FALSE(Window->InMenuLoop);
}

}  // namespace
