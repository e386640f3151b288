// The control bar under the simulator's playing video on a real X server
// (ctest runs this suite under xvfb-run with a window manager): its drawn
// pictures are on the screen where the bar places them, and the video plays
// above it. The screen of the window is saved beside the test program
// (controlbar-onscreen*.png) for a look by eye.

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <functional>

#include "BoxVideo.h"
#include "ControlBarFixture.h"
#include "ScreenGrab.h"

namespace controlbar_test {

using onscreen::Grab;

class ControlBarOnScreen : public ControlBarTest {
 protected:
  void TearDown() override {
    if (Window) Window->hide();
    ControlBarTest::TearDown();
  }
};

QRect OnScreen(const QWidget* Widget) {
  return {Widget->mapToGlobal(QPoint(0, 0)), Widget->size()};
}

// How many pixels of Area on the screen are of the kind.
int Count(const QRect& Area, const std::function<bool(QRgb)>& Kind) {
  const QImage image = Grab(Area);
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += Kind(image.pixel(x, y));
  return n;
}

bool Bluish(QRgb P) { return qBlue(P) > qRed(P) + 60 && qBlue(P) > qGreen(P) + 20; }
bool Reddish(QRgb P) { return qRed(P) > 150 && qGreen(P) < 80 && qBlue(P) < 80; }
bool Lit(QRgb P) { return qGray(P) > 40; }

void SaveWindow(const QWidget* Window, const QString& Name) {
  const QString path = QCoreApplication::applicationDirPath() + "/" + Name;
  EXPECT_TRUE(Grab(Window->frameGeometry()).save(path)) << path.toStdString();
}

TEST_F(ControlBarOnScreen, BarUnderThePlayingVideo) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  Window->move(60, 60);
  Window->SetVideoSize(384, 288);
  ASSERT_TRUE(ShowAndPlay([&] {
    ListChannels();
    Window->SetVolume(50);
  }));

  // The bar lies under the video, the width of the video.
  const QRect video = OnScreen(Window->BoxVideo);
  const QRect bar = OnScreen(Bar);
  EXPECT_EQ(bar.top(), video.bottom() + 1 + 5);
  EXPECT_EQ(bar.width(), video.width());
  EXPECT_TRUE(WaitFor([&] { return Count(video.adjusted(20, 20, -20, -20), Lit) > 1000; }, 5000))
      << "no video above the bar";

  // The channel has no logo file: the TV picture, with its blue screen.
  EXPECT_TRUE(WaitFor([&] { return Count(OnScreen(Bar->Logo), Bluish) > 40; }, 5000));
  // The pause button shows while the channel plays; record is red.
  EXPECT_TRUE(Bar->BtnPause->isVisible());
  EXPECT_FALSE(Bar->BtnPlay->isVisible());
  EXPECT_GT(Count(OnScreen(Bar->BtnPause), Bluish), 20);
  EXPECT_GT(Count(OnScreen(Bar->BtnRecordOff), Reddish), 20);
  // The volume bar is half full: its two ends differ.
  const QImage volume = Grab(OnScreen(Bar->Volume));
  EXPECT_NE(volume.pixel(6, volume.height() / 2), volume.pixel(volume.width() - 6,
                                                               volume.height() / 2));
  SaveWindow(Window.get(), "controlbar-onscreen.png");

  // The combo's list open over the video: its items painted, the current
  // channel highlighted.
  Bar->CmbChannels->showPopup();
  QWidget* list = Bar->CmbChannels->view()->window();
  ASSERT_TRUE(WaitFor([&] { return list->isVisible(); }, 3000));
  EXPECT_TRUE(Bar->ListShown());
  const QRect shown = OnScreen(list);
  EXPECT_GE(shown.width(), Bar->CmbChannels->width());
  // The highlight and the items' blue progress boxes.
  EXPECT_TRUE(WaitFor([&] { return Count(shown, Bluish) > 200; }, 5000));
  QApplication::processEvents();
  SaveWindow(Window.get(), "controlbar-onscreen-list.png");
  QImage both = Grab(Window->frameGeometry().united(shown));
  EXPECT_TRUE(both.save(QCoreApplication::applicationDirPath() +
                        "/controlbar-onscreen-list-all.png"));
  Bar->CmbChannels->hidePopup();
  EXPECT_FALSE(Bar->ListShown());
}

}  // namespace controlbar_test
