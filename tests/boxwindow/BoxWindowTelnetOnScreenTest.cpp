// The telnet console over the simulator's playing stream on a real X
// server (ctest runs this suite under xvfb-run), in the window (8 pixels
// inside the video) and in full screen: the console's panel is on the
// screen as it paints itself, with the box's text in it, and the video
// plays in the margin around it. The screen is saved at each step into the
// build folder (or LUMIVO_SCREENSHOT_DIR) for a look by eye.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <cstdlib>
#include <vector>

#include "BoxVideo.h"
#include "FormFS.h"
#include "OSDListPanel.h"
#include "FrmOSD_Telnet.h"
#include "HotkeyManager.h"
#include "IniFile.h"
#include "OSDForms.h"
#include "TelnetView.h"
#include "OnScreenZapFixture.h"
#include "ScreenGrab.h"

namespace telnet_onscreen_test {

using onscreen::Grab;
using onscreen::Save;
using onscreen::Near;

using namespace zap_test;

class BoxWindowTelnetOnScreen : public onscreen::OnScreenZapTest {
 protected:
  BoxWindowTelnetOnScreen() : OnScreenZapTest("127.0.0.215") {}
};

// The share of Panel's area on the screen whose pixels are those it paints.
double ShareAsPainted(QWidget* Panel) {
  const QImage own = Panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage screen = Grab(QRect(Panel->mapToGlobal(QPoint(0, 0)), Panel->size()));
  if (screen.size() != own.size()) return 0;
  long same = 0, all = 0;
  for (int y = 0; y < own.height(); y += 2)
    for (int x = 0; x < own.width(); x += 2, ++all)
      same += Near(screen.pixel(x, y), own.pixel(x, y));
  return all ? static_cast<double>(same) / all : 0;
}

// Pixels of the view's text colour in the view on the screen.
long TextPixels(const TTelnetView* View) {
  const QImage image = Grab(QRect(View->mapToGlobal(QPoint(0, 0)), View->size()));
  long n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) > 100;
  return n;
}

// The video in the margin of Margin pixels around Panel is lit and moves.
void ExpectVideoAround(const QWidget* Panel, int Margin) {
  const int m = Margin - 1;
  const QRect inner(Panel->mapToGlobal(QPoint(0, 0)), Panel->size());
  const QRect outer = inner.adjusted(-m, -m, m, m);
  const auto ring = [&](const QImage& Image, long& Lit) {
    std::vector<QRgb> pixels;
    Lit = 0;
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x)
        if (!inner.contains(outer.topLeft() + QPoint(x, y))) {
          pixels.push_back(Image.pixel(x, y));
          Lit += qGray(Image.pixel(x, y)) > 40;
        }
    return pixels;
  };
  long lit = 0;
  const std::vector<QRgb> before = ring(Grab(outer), lit);
  EXPECT_GT(lit, static_cast<long>(before.size() / 3)) << "the margin is dark: no video";
  EXPECT_TRUE(WaitFor([&] { return ring(Grab(outer), lit) != before; }, 5000))
      << "the video beside the console stands still";
}

TEST_F(BoxWindowTelnetOnScreen, TheConsoleOverThePlayingVideoInTheWindowAndInFullScreen) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  LoadHotkeys();
  TFrmOSD_Telnet* console = TelnetForm(Window->OSD());
  ASSERT_TRUE(console);
  Box->telnet_port = std::to_string(Sim->TelnetPort());

  Window->move(60, 60);
  Window->SetVideoSize(640, 360);
  ASSERT_TRUE(ShowAndPlay());
  Window->OSD()->HideAll();

  // In the window: logged in, a command and its answer.
  console->ShowTelnet(Box, false, false, true);
  ASSERT_TRUE(console->IsShown());
  ASSERT_TRUE(Box->TelnetLoggedIn);
  QTest::keyClicks(console->View, "echo Hallo Box");
  QTest::keyClick(console->View, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return console->View->Text().contains("Hallo Box\n# "); }, 5000))
      << console->View->Text().toStdString();
  QWidget* panel = console->PnlEPGTelnet;
  const QWidget* video = Window->BoxVideo->Panel1;
  EXPECT_EQ(panel->geometry(), video->rect().adjusted(8, 8, -8, -8));
  double share = 0;
  EXPECT_TRUE(WaitFor([&] { return (share = ShareAsPainted(panel)) > 0.9; }, 5000))
      << "the console is hidden: " << share;
  // The answer's line is on the screen as the view paints it.
  EXPECT_TRUE(WaitFor([&] { return (share = ShareAsPainted(console->View)) > 0.99; }, 5000))
      << "the view's text is not on the screen: " << share;
  EXPECT_GT(TextPixels(console->View), 80) << "no text on the screen";
  ExpectVideoAround(panel, 8);
  Save("lumivo-telnet-window.png");

  // Full screen: the same text in the large set, 200 ms after the show.
  console->CloseOSD();
  Window->ToggleFullscreen();
  ASSERT_TRUE(WaitFor(
      [&] { return Window->BoxVideo->window() == Box->VLC->VlcPlay->FullScreenForm(); }, 5000));
  console->ShowTelnet(Box, false, true, true);
  ASSERT_TRUE(WaitFor([&] { return console->IsShown() && console->isVisible(); }, 3000));
  panel = console->PnlEPGTelnetF;
  EXPECT_TRUE(console->View->Text().contains("Hallo Box"));
  EXPECT_EQ(console->View->LineHeight(), 22);
  EXPECT_TRUE(WaitFor([&] { return (share = ShareAsPainted(panel)) > 0.9; }, 5000))
      << "the console is hidden: " << share;
  EXPECT_TRUE(WaitFor([&] { return (share = ShareAsPainted(console->View)) > 0.99; }, 5000))
      << "the view's text is not on the screen: " << share;
  EXPECT_GT(TextPixels(console->View), 160) << "no text on the screen";
  ExpectVideoAround(panel, 26);
  EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == console->View; }, 3000));
  Save("lumivo-telnet-fullscreen.png");

  console->CloseOSD();
  Window->ToggleFullscreen();
  ASSERT_TRUE(WaitFor([&] { return Window->BoxVideo->window() == Window.get(); }, 5000));
  EXPECT_TRUE(Box->VLC->VlcPlay->IsPlaying());
}

}  // namespace telnet_onscreen_test
