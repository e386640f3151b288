// The video output chosen for vlc_play on a real X server (ctest runs this
// suite under xvfb-run): the instance made for a picture in a window draws
// through the chosen X11 output, into the window. libvlc names the output it
// uses in its log. With
// LUMIVO_SCREENSHOT_DIR set the screen is saved there for a look by eye.

#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "LibVLCFixture.h"
#include "Options.h"
#include "ScreenGrab.h"
#include "TestSupport.h"
#include "VLCArgs.h"

using namespace vlctest;

namespace {

class VideoOutputOnScreen : public LibVLCFixture,
                            protected testsupport::TSettingsAndLog {
protected:
  void SetUp() override {
    LibVLCFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(Begin("lumivo-vout"));
    Opt->log_vlc = true; // libvlc's messages, its choice of output among them
  }
  void TearDown() override {
    End();
    LibVLCFixture::TearDown();
  }
};

TEST_F(VideoOutputOnScreen,
       ThePictureInstanceDrawsThroughTheChosenOutputIntoTheWindow) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  // Left to itself libvlc draws through OpenGL wherever it can (the virtual
  // X server's software driver too, which stays out of the tests): plain X11
  // shows that the choice is taken.
  TX11VideoWindow shown(QRect(40, 40, 480, 270));
  QWidget* video = shown.Video;
  auto vlc = shown.Player();
  ASSERT_TRUE(vlc);
  Logged();
  ASSERT_TRUE(vlc->PlayMedia(Media().Clip.string(), {":input-repeat=5"}));
  ASSERT_TRUE(WaitFor([&] {
    TVLCStats s;
    vlc->GetStats(s);
    return s.i_displayed_pictures > 5;
  }));
  const std::string log = Logged();
  EXPECT_NE(log.find("using vout display module \"xcb_x11\""),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("using vout display module \"gl\""), std::string::npos);
  const QRect area(video->mapToGlobal(QPoint(0, 0)), video->size());
  double lit = 0;
  EXPECT_TRUE(
      WaitFor([&] { return (lit = onscreen::LitShare(area)) > 0.3; }, 5000))
      << "no picture in the window: " << lit;
  onscreen::Save("lumivo-vout-xcb_x11.png");
  vlc->StopAndRelease();
}

} // namespace
