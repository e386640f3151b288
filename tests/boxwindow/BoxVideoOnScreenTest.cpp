// An OSD form over playing video on a real X server (ctest runs this suite
// under xvfb-run): libvlc draws into the frame's native video window, and a
// shown form must stay visible over it in the window, in full screen and
// back. The picture is read back from the X server. Skipped on other Qt
// platforms. With LUMIVO_SCREENSHOT_DIR set the screen is also saved there
// with ImageMagick's import, for a look by eye.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include "BoxVideo.h"
#include "FormFS.h"
#include "LibVLCFixture.h"
#include "ScreenGrab.h"

using namespace vlctest;

namespace {

using onscreen::Grab;
using onscreen::Save;

class BoxVideoOnScreen : public LibVLCFixture {};

// A colour the test clip (grey ramp, blue-red tint) never shows.
const QColor kPanelColour(255, 0, 255);

// Shares of an area's pixels that are the panel's colour, and that are lit
// (video) without being the panel's colour.
struct TShares {
  double Panel = 0, Video = 0;
};
TShares Measure(const QRect& Area) {
  const QImage image = Grab(Area);
  TShares s;
  if (image.isNull()) return s;
  int panel = 0, video = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - 255) + c.green() + std::abs(c.blue() - 255) < 30)
        ++panel;
      else if (qGray(c.rgb()) > 40)
        ++video;
    }
  const double n = image.width() * image.height();
  return {panel / n, video / n};
}

QRect GlobalRect(const QWidget* W) { return QRect(W->mapToGlobal(QPoint(0, 0)), W->size()); }

// The panel covers its own area, and the video plays beside it: the area
// right of the panel is lit and its picture moves.
void ExpectPanelOverPlayingVideo(const QWidget* Panel, const QWidget* Video) {
  const QRect panel = GlobalRect(Panel).adjusted(4, 4, -4, -4);
  const QRect video = GlobalRect(Video);
  const QRect beside(panel.right() + 20, video.top() + 10, video.right() - panel.right() - 30,
                     video.height() - 20);
  TShares p;
  EXPECT_TRUE(WaitFor([&] { return (p = Measure(panel)).Panel > 0.98; }, 5000))
      << "panel hidden: " << p.Panel << " of its area in its colour, " << p.Video << " video";
  TShares v;
  EXPECT_TRUE(WaitFor([&] { return (v = Measure(beside)).Video > 0.3; }, 5000))
      << "no video beside the panel: " << v.Video;
  EXPECT_LT(v.Panel, 0.01);
  const QImage before = Grab(beside);
  EXPECT_TRUE(WaitFor([&] { return Grab(beside) != before; }, 5000)) << "the video stands still";
}

}  // namespace

TEST_F(BoxVideoOnScreen, AShownFormStaysOverThePlayingVideoInTheWindowAndInFullScreen) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";

  QWidget window;
  window.setGeometry(40, 40, 640, 360);
  auto* frame = new TBoxVideo(&window);
  frame->setGeometry(0, 0, 640, 360);
  window.show();

  // As in the libvlc on-screen test: the plain X11 output, no OpenGL.
  auto vlc = MakeVLC("vlc_play",
                     {"--gl=none", "--gles2=none", "--aout=adummy", "--no-video-title-show"},
                     frame->Video);
  ASSERT_TRUE(vlc);
  ASSERT_TRUE(vlc->PlayMedia(Media().Clip.string(), {":input-repeat=20"}));
  ASSERT_TRUE(WaitFor([&] {
    TVLCStats s;
    vlc->GetStats(s);
    return s.i_displayed_pictures > 5;
  }));
  const WId videoId = frame->Video->winId();
  ASSERT_EQ(vlc->BoundWindow(), static_cast<uint32_t>(videoId));

  // A form shown once the video runs, in the lower left corner.
  TOSDPanel* info = frame->OSD->Info;
  QPalette p = info->palette();
  p.setColor(QPalette::Window, kPanelColour);
  info->setPalette(p);
  info->setGeometry(20, 240, 240, 90);
  info->ShowOSD();
  ExpectPanelOverPlayingVideo(info, frame->Video);
  Save("lumivo-osd-window.png");

  // Full screen takes the frame, with Background as the video's companion.
  vlc->ToggleFullScreen(frame, frame->Background);
  ASSERT_TRUE(vlc->FullScreen());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  ASSERT_TRUE(WaitFor([&] { return frame->window() == vlc->FullScreenForm(); }, 1000));
  EXPECT_EQ(GlobalRect(frame), screen);
  EXPECT_EQ(frame->Video->winId(), videoId);  // re-parented, not re-created
  info->setGeometry(20, screen.height() - 130, 400, 110);
  ExpectPanelOverPlayingVideo(info, frame->Video);
  Save("lumivo-osd-fullscreen.png");

  vlc->ToggleFullScreen(frame, frame->Background);
  ASSERT_FALSE(vlc->FullScreen());
  EXPECT_EQ(frame->window(), &window);
  info->setGeometry(20, 240, 240, 90);
  // Background came back with the frame and is shown by the move; for a TV
  // channel it must not cover the video.
  EXPECT_TRUE(WaitFor([&] { return frame->Background->isHidden(); }, 1000));
  ExpectPanelOverPlayingVideo(info, frame->Video);
  Save("lumivo-osd-back.png");

  // Hidden, the form gives the area back to the video.
  frame->OSD->HideAll();
  TShares s;
  EXPECT_TRUE(WaitFor(
      [&] {
        s = Measure(GlobalRect(info).adjusted(4, 4, -4, -4));
        return s.Panel < 0.01 && s.Video > 0.3;
      },
      5000))
      << s.Panel << " panel, " << s.Video << " video";

  vlc->StopAndRelease();
}
