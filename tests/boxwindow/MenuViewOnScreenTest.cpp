// The View menu's "Video Only" on a real X server with a window manager
// (ctest runs this suite under xvfb-run with openbox): the caption, frame,
// menu bar, control bar and status bar go and come back while the playing
// picture keeps its place on the screen and goes on playing. "Always On
// Top", switched on before the window's first show (as a remembered state
// is) or while it plays, keeps the picture in the window's video frame
// through hiding and showing. The screen is saved beside the test program
// (menuview-*.png) for a look by eye.

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QScreen>

#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "BoxStatus.h"
#include "BoxVideo.h"
#include "ScreenGrab.h"
#include "OnScreenZapFixture.h"

namespace menuview_test {

using namespace zap_test;
using onscreen::Grab;

class MenuViewOnScreen : public onscreen::OnScreenZapTest {
 protected:
  MenuViewOnScreen() : OnScreenZapTest("127.0.0.63") {}

  QRect Picture() const {
    return {Window->BoxVideo->mapToGlobal(QPoint(0, 0)), Window->BoxVideo->size()};
  }

  // The picture's area on the screen is lit by the video and changes.
  void ExpectPlayingAt(const QRect& Area) {
    const QRect inner = Area.adjusted(10, 10, -10, -10);
    const auto lit = [&] {
      const QImage image = Grab(inner);
      int n = 0;
      for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) n += qGray(image.pixel(x, y)) > 40;
      return n;
    };
    EXPECT_TRUE(WaitFor([&] { return lit() > inner.width() * inner.height() / 16; }, 5000))
        << "no picture at the place";
    const QImage before = Grab(inner);
    EXPECT_TRUE(WaitFor([&] { return Grab(inner) != before; }, 5000)) << "the picture stands still";
  }

  void SaveScreen(const char* Name) {
    const QString path = QCoreApplication::applicationDirPath() + "/" + Name;
    EXPECT_TRUE(Grab(QGuiApplication::primaryScreen()->geometry()).save(path))
        << path.toStdString();
  }
};

TEST_F(MenuViewOnScreen, VideoOnlyAndBackKeepThePictureInPlaceAndPlaying) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  Window->move(120, 90);
  Window->SetVideoSize(384, 288);
  ASSERT_TRUE(ShowAndPlay());
  // The window manager has framed the window.
  ASSERT_TRUE(WaitFor([&] { return Window->frameGeometry() != Window->geometry(); }, 5000));

  const QRect picture = Picture();
  const WId video = Window->BoxVideo->Video->winId();
  ExpectPlayingAt(picture);
  SaveScreen("menuview-videoonly-before.png");

  for (bool noBorder : {false, true}) {
    SCOPED_TRACE(noBorder ? "without a border" : "with a border");
    Opt->videoonly_noborder = noBorder;
    const QRect frame = Window->frameGeometry();

    Window->MenuCommands->VideoOnly1Click();
    ASSERT_TRUE(Window->IsVideoOnly());
    EXPECT_FALSE(Window->BoxStatus->isVisible());
    EXPECT_FALSE(Window->BoxControl->isVisible());
    // The window shrinks to the picture, which stays where it was.
    EXPECT_TRUE(WaitFor([&] { return Picture() == picture; }, 3000))
        << "picture at " << Picture().x() << "," << Picture().y() << " "
        << Picture().width() << "x" << Picture().height();
    EXPECT_EQ(Window->geometry(), picture);
    EXPECT_TRUE(frame.contains(Window->frameGeometry()));
    if (noBorder) {
      EXPECT_EQ(Window->frameGeometry(), picture);
    }
    EXPECT_EQ(Window->BoxVideo->Video->winId(), video);
    ExpectPlayingAt(picture);
    SaveScreen(noBorder ? "menuview-videoonly-noborder.png" : "menuview-videoonly.png");

    Window->MenuCommands->VideoOnly1Click();
    ASSERT_FALSE(Window->IsVideoOnly());
    EXPECT_TRUE(Window->BoxStatus->isVisible());
    EXPECT_TRUE(Window->BoxControl->isVisible());
    EXPECT_TRUE(WaitFor([&] { return Picture() == picture; }, 3000))
        << "picture at " << Picture().x() << "," << Picture().y();
    EXPECT_TRUE(WaitFor([&] { return Window->frameGeometry() == frame; }, 3000))
        << "frame " << Window->frameGeometry().x() << "," << Window->frameGeometry().y();
    ExpectPlayingAt(picture);
  }
  SaveScreen("menuview-videoonly-after.png");
}

// Always on top, switched on while the window is not on the screen yet and
// the stream already plays into it (the start with a remembered state), or
// switched while it plays and followed by a hide and show (the tray): the
// picture stays in the video frame, where libvlc keeps drawing.
TEST_F(MenuViewOnScreen, AlwaysOnTopKeepsThePictureInTheWindow) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  Window->move(120, 90);
  Window->SetVideoSize(384, 288);
  ASSERT_TRUE(PlayBeforeTheFirstShow());
  Window->MenuCommands->alwaysontop1Click();
  ASSERT_TRUE(Window->IsAlwaysOnTop());
  Window->show();
  ASSERT_TRUE(WaitFor([&] { return Window->frameGeometry() != Window->geometry(); }, 5000));
  const WId video = Window->BoxVideo->Video->winId();
  EXPECT_EQ(Box->VLC->VlcPlay->BoundWindow(), video);
  ExpectPlayingAt(Picture());
  SaveScreen("menuview-alwaysontop-start.png");

  for (bool onTop : {false, true}) {
    SCOPED_TRACE(onTop ? "switched on while playing" : "switched off while playing");
    Window->MenuCommands->alwaysontop1Click();
    ASSERT_EQ(Window->IsAlwaysOnTop(), onTop);
    Window->hide();
    QApplication::processEvents();
    Window->show();
    ASSERT_TRUE(WaitFor([&] { return Window->isVisible() && Window->frameGeometry() != Window->geometry(); }, 5000));
    EXPECT_EQ(Window->BoxVideo->Video->winId(), video);
    ExpectPlayingAt(Picture());
  }
  SaveScreen("menuview-alwaysontop-shown-again.png");
}

}  // namespace menuview_test
