// A radio channel on a real X server (ctest runs this suite under xvfb-run
// with a window manager), zapped to from a playing TV channel: the video
// area shows the radio picture in the window and over the whole screen in
// full screen (with the info bar over it), the black screen shows it over
// the switch, and the info bar's stream line is the radio's own, not the
// last TV channel's picture. With LUMIVO_SCREENSHOT_DIR set the screen is
// saved there at each step.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>

#include "BoxVideo.h"
#include "Channel.h"
#include "FormFS.h"
#include "FrmBlackScreen.h"
#include "FrmOSD_Info.h"
#include "OSDForms.h"
#include "OnScreenZapFixture.h"
#include "ScreenGrab.h"

namespace radio_onscreen_test {

using namespace zap_test;

class RadioOnScreen : public onscreen::OnScreenZapTest {
 protected:
  RadioOnScreen() : OnScreenZapTest("127.0.0.119") {}
};

// The share of an area's pixels in the radio picture's blues (a black area
// has none).
double BlueShare(const QRect& Area) {
  const QImage image = onscreen::Grab(Area);
  if (image.isNull()) return 0;
  long blue = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) {
      const QRgb p = image.pixel(x, y);
      blue += qBlue(p) > 40 && qBlue(p) > qRed(p) + 15;
    }
  return 4.0 * blue / (image.width() * image.height());
}

// The share of an area's pixels in Colour.
double ShareOf(const QRect& Area, const QColor& Colour) {
  const QImage image = onscreen::Grab(Area);
  if (image.isNull()) return 0;
  long n = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) n += onscreen::Near(image.pixel(x, y), Colour.rgb());
  return 4.0 * n / (image.width() * image.height());
}

QRect GlobalRect(const QWidget* W) { return QRect(W->mapToGlobal(QPoint(0, 0)), W->size()); }

void ExpectRadioPicture(const QRect& Area, const char* Where) {
  double share = 0;
  EXPECT_TRUE(WaitFor([&] { return (share = BlueShare(Area)) > 0.5; }, 5000))
      << "no radio picture " << Where << ": " << share << " of the area";
}

TEST_F(RadioOnScreen, TheRadioPictureAndTheRadiosOwnStreamLine) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  Opt->osdshowtime = "600000";
  LoadHotkeys();
  Window->move(60, 60);
  Window->SetVideoSize(640, 360);
  ASSERT_TRUE(ShowAndPlay());
  TFrmOSD_Info* info = InfoForm(Window->OSD());
  ASSERT_TRUE(info);

  const std::shared_ptr<TChannel> radio = ChannelAt(2, 0);
  ASSERT_FALSE(radio->TV());
  Window->ZapTo(radio);  // the simulated box sends no radio stream
  QWidget* panel = Window->BoxVideo->Panel1;
  ASSERT_TRUE(WaitFor([&] { return Window->BoxVideo->Background->isVisible(); }, 5000));
  ExpectRadioPicture(GlobalRect(panel).adjusted(8, 8, -8, -120), "in the window");

  Window->ShowInfoBar();
  ASSERT_TRUE(WaitFor([&] { return info->IsShown() && info->Active; }, 3000));
  const QString line = info->Active->StatsLabel->text();
  // The box's own words: "MPEG stereo (48000) | deu", never the TV
  // picture's "16:9 | 720x576".
  EXPECT_FALSE(line.contains("720x576") || line.contains("16:9")) << line.toStdString();
  EXPECT_TRUE(line.contains("stereo")) << line.toStdString();
  onscreen::Save("lumivo-radio-window.png");
  Window->OSD()->HideAll();

  // Full screen: the picture fills the screen, and the info bar shows over
  // it; back in the window it is there again.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  Window->ToggleFullscreen();
  ASSERT_TRUE(WaitFor(
      [&] { return Window->BoxVideo->window() == Box->VLC->VlcPlay->FullScreenForm(); }, 5000));
  ExpectRadioPicture(screen.adjusted(40, 40, -40, -40), "in full screen");
  Window->ShowInfoBar();
  ASSERT_TRUE(WaitFor([&] { return info->IsShown() && info->Active; }, 3000));
  QWidget* navy = info->Active->InfoPanel;
  ASSERT_TRUE(WaitFor([&] { return navy->isVisible(); }, 3000));
  double shown = 0;
  EXPECT_TRUE(WaitFor(
      [&] { return (shown = ShareOf(GlobalRect(navy).adjusted(4, 4, -4, -4), kOSDNavy)) > 0.3; },
      5000))
      << "the info bar lies under the picture: " << shown << " of its panel navy";
  onscreen::Save("lumivo-radio-fullscreen.png");
  Window->OSD()->HideAll();
  Window->ToggleFullscreen();
  ASSERT_TRUE(WaitFor([&] { return Window->BoxVideo->window() == Window.get(); }, 5000));
  ExpectRadioPicture(GlobalRect(panel).adjusted(8, 8, -8, -120), "back in the window");

  // The black screen over a switch to the radio channel.
  TFrmBlackScreen black;
  black.ShowFor(radio.get());
  ASSERT_TRUE(WaitFor([&] { return black.isVisible(); }, 3000));
  ExpectRadioPicture(black.geometry().adjusted(40, 40, -40, -160), "on the black screen");
  onscreen::Save("lumivo-radio-blackscreen.png");
  black.HideAfter(0);
}

}  // namespace radio_onscreen_test
