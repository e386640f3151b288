// Video in a native widget on a real X server (ctest runs this suite under
// xvfb-run): the picture is drawn into the widget, survives the move into the
// full-screen form and back, and a snapshot can be taken. Skipped on other
// Qt platforms. With LUMIVO_SCREENSHOT_DIR set, the full-screen state is also
// saved there with ImageMagick's import, for a look by eye.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "FormFS.h"
#include "LibVLCFixture.h"
#include "Log.h"
#include "ScreenGrab.h"
#include "VLCArgs.h"

using namespace vlctest;

namespace {

class LibVLCOnScreen : public LibVLCFixture {};

// Share of the pixels of a screen area that are not black.
double LitShare(const QRect& Area) {
  const QImage image = QGuiApplication::primaryScreen()
                           ->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height())
                           .toImage();
  if (image.isNull()) return 0;
  int lit = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) > 40) ++lit;
  return static_cast<double>(lit) / (image.width() * image.height());
}

QRect GlobalRect(const QWidget* W) { return QRect(W->mapToGlobal(QPoint(0, 0)), W->size()); }

// Mean grey (0 to 255) of a screen area.
double MeanGray(const QRect& Area) {
  const QImage image = onscreen::Grab(Area);
  if (image.isNull()) return 0;
  double sum = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
  return sum / (image.width() * image.height());
}

}  // namespace

TEST_F(LibVLCOnScreen, VideoShowsInTheWidgetAndFollowsItIntoFullScreen) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";

  QWidget window;
  window.setGeometry(40, 40, 640, 360);
  auto* background = new QWidget(&window);
  background->setGeometry(0, 0, 640, 360);
  auto* frame = new QWidget(&window);
  frame->setGeometry(0, 0, 640, 360);
  // The video fills its frame, in the window and in full screen.
  auto* video = new QWidget(frame);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(video);
  window.show();

  // libvlc_media_player_set_xwindow resets the player's video output to
  // "any", so --vout does not choose it; with the OpenGL outputs switched off
  // libvlc takes the plain X11 one (the virtual X server's software GL driver
  // stays out of the test).
  auto vlc = MakeVLC("vlc_play",
                     {"--snapshot-prefix=lumivo_", "--snapshot-sequential", "", "--gl=none",
                      "--gles2=none", "--aout=adummy", "--no-video-title-show"},
                     video);
  ASSERT_TRUE(vlc);
  ASSERT_TRUE(vlc->PlayMedia(Media().Clip.string(), {":input-repeat=5"}));
  ASSERT_TRUE(WaitFor([&] {
    TVLCStats s;
    vlc->GetStats(s);
    return s.i_displayed_pictures > 5;
  }));
  const WId id = video->winId();
  EXPECT_EQ(vlc->BoundWindow(), static_cast<uint32_t>(id));
  EXPECT_TRUE(WaitFor([&] { return LitShare(GlobalRect(video)) > 0.3; }, 5000))
      << "no picture in the window";

  vlc->ToggleFullScreen(frame, background);
  ASSERT_TRUE(vlc->FullScreen());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(video->winId(), id);  // re-parented, not re-created
  EXPECT_EQ(vlc->BoundWindow(), static_cast<uint32_t>(id));
  EXPECT_TRUE(WaitFor([&] { return LitShare(screen) > 0.5; }, 5000)) << "no picture in full screen";
  if (const char* dir = std::getenv("LUMIVO_SCREENSHOT_DIR"))
    QProcess::execute("import", {"-window", "root", QString(dir) + "/lumivo-fullscreen.png"});

  // The snapshot lands in the given folder under the instance's prefix;
  // -1 keeps the picture's own size.
  const std::filesystem::path shots = Media().Folder / "shots";
  std::filesystem::create_directories(shots);
  ASSERT_TRUE(vlc->TakeSnapshot(shots.string(), -1, -1));
  EXPECT_TRUE(WaitFor(
      [&] {
        for (const auto& e : std::filesystem::directory_iterator(shots))
          if (e.path().filename().string().rfind("lumivo_", 0) == 0 && e.file_size() > 0)
            return true;
        return false;
      },
      5000));

  vlc->ToggleFullScreen(frame, background);
  ASSERT_FALSE(vlc->FullScreen());
  EXPECT_EQ(frame->parentWidget(), &window);
  EXPECT_EQ(video->winId(), id);
  EXPECT_FALSE(vlc->FullScreenForm()->isVisible());
  EXPECT_TRUE(WaitFor([&] { return LitShare(GlobalRect(video)) > 0.3; }, 5000))
      << "no picture after leaving full screen";

  vlc->StopAndRelease();
}

// The picture adjustment is a filter over every picture: with every setting
// neutral the player runs without it (libvlc's debug log names each filter
// it loads); a setting off neutral brings it in, set before the first
// picture as a start does or while the picture shows as a slider does, and
// neutral again takes it out.
TEST_F(LibVLCOnScreen, PictureAdjustmentFilterRunsOnlyOffNeutral) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  TempFolder temp("lumivo-adjust");
  ASSERT_FALSE(temp.Path.empty());
  LogSwitches.SettingsReady = true;
  LogSwitches.LogVlc = true;
  const std::filesystem::path file = temp / "Lumivo.log";
  ASSERT_TRUE(OpenLog(file.string()));
  // libvlc's debug messages take the log to its size limit within seconds,
  // and it starts afresh there: it is read while the test waits.
  std::string logText;
  size_t logRead = 0;
  const auto readLog = [&] {
    const std::string all = testsupport::ReadFile(file);
    if (all.size() < logRead) logRead = 0;
    logText += all.substr(logRead);
    logRead = all.size();
  };
  const auto logged = [&] {
    readLog();
    return std::exchange(logText, std::string());
  };
  const auto waitFor = [&](const std::function<bool()>& Done) {
    return WaitFor([&] {
      readLog();
      return Done();
    }, 5000);
  };
  const auto filterLoaded = [](const std::string& Log) {
    return Log.find("video filter module \"adjust\"") != std::string::npos;
  };

  TX11VideoWindow shown(QRect(40, 40, 320, 240));
  QWidget* video = shown.Video;
  auto vlc = shown.Player();
  ASSERT_TRUE(vlc);
  const QRect area = GlobalRect(video).adjusted(20, 20, -20, -20);
  const auto play = [&](double Brightness) {
    vlc->StopAndRelease();
    if (!vlc->PlayMedia(Media().Clip.string(), {":input-repeat=5"})) return false;
    // As a start applies the settings: right after the play, before the
    // picture exists.
    vlc->SetAdjust(0, 1.0, Brightness, 1.0, 1.0);
    return waitFor([&] {
      TVLCStats s;
      vlc->GetStats(s);
      return s.i_displayed_pictures > 5;
    });
  };

  ASSERT_TRUE(play(1.0));
  double neutral = 0;
  EXPECT_TRUE(waitFor([&] { return (neutral = MeanGray(area)) > 60; }))
      << "no picture: " << neutral;
  onscreen::Save("lumivo-adjust-neutral.png");
  EXPECT_FALSE(filterLoaded(logged())) << "the filter runs with neutral settings";

  // A slider moves: the picture darkens.
  vlc->SetAdjust(0, 1.0, 0.5, 1.0, 1.0);
  double dark = 0;
  EXPECT_TRUE(waitFor([&] { return (dark = MeanGray(area)) < neutral * 0.6; }))
      << "neutral " << neutral << ", darkened " << dark;
  onscreen::Save("lumivo-adjust-darker.png");
  EXPECT_FLOAT_EQ(vlc->GetAdjust().Brightness, 0.5f);
  EXPECT_TRUE(filterLoaded(logged()));

  // Back to neutral: the picture as before, and no filter in a new picture.
  vlc->SetAdjust(0, 1.0, 1.0, 1.0, 1.0);
  double back = 0;
  EXPECT_TRUE(waitFor([&] { return (back = MeanGray(area)) > neutral * 0.9; }))
      << "neutral " << neutral << ", back " << back;
  logged();

  // Off neutral from the start: the pictures are as dark as the slider made
  // them (not black: a window without a picture would be darker still).
  const double darkened = dark;
  ASSERT_TRUE(play(0.5));
  double started = 0;
  EXPECT_TRUE(waitFor([&] {
    started = MeanGray(area);
    return started > darkened * 0.7 && started < darkened * 1.3;
  })) << "neutral " << neutral << ", darkened " << darkened << ", started with it " << started;
  onscreen::Save("lumivo-adjust-started-darker.png");

  vlc->StopAndRelease();
  CloseLog();
  LogSwitches.LogVlc = false;
  LogSwitches.SettingsReady = false;
}

// libvlc lends a window to one video output of an instance at a time. A
// play while the last player is still stopping (its stop given up after the
// bound, as on a dead stream) shows in the video area all the same, not in
// a window libvlc makes of its own on the desktop (the area would keep the
// old player's picture); once that stop has run, the area's own window
// takes the picture again.
TEST_F(LibVLCOnScreen, APlayWhileTheLastPlayerStillStopsShowsInTheVideoArea) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  TX11VideoWindow shown(QRect(40, 40, 320, 240));
  auto vlc = shown.Player();
  ASSERT_TRUE(vlc);
  const QRect area = GlobalRect(shown.Video).adjusted(20, 20, -20, -20);
  const auto play = [&](double Brightness) {
    if (!vlc->PlayMedia(Media().Clip.string(), {":input-repeat=5"})) return false;
    vlc->SetAdjust(0, 1.0, Brightness, 1.0, 1.0);
    return WaitFor([&] {
      TVLCStats s;
      vlc->GetStats(s);
      return s.i_displayed_pictures > 5;
    });
  };

  ASSERT_TRUE(play(1.0));
  double neutral = 0;
  ASSERT_TRUE(WaitFor([&] { return (neutral = MeanGray(area)) > 60; }, 5000)) << neutral;
  const uint32_t own = static_cast<uint32_t>(shown.Video->winId());
  EXPECT_EQ(vlc->BoundWindow(), own);

  // The stop hangs: the old player plays on in the area's window.
  TLibVLCApi& api = TLibVLCTestAccess::Api(*vlc);
  StuckStop::Released = false;
  StuckStop::Real = api.libvlc_media_player_stop;
  api.libvlc_media_player_stop = StuckStop::Stop;
  TLibVLCTestAccess::SetStopTimeout(*vlc, std::chrono::milliseconds(300));
  const int pending = TLibVLC::PendingStops();
  vlc->StopAndRelease();
  api.libvlc_media_player_stop = StuckStop::Real;
  ASSERT_EQ(TLibVLC::PendingStops(), pending + 1) << "the stop was not given up";

  // The new player, darker, is what the area shows.
  ASSERT_TRUE(play(0.5));
  double dark = 0;
  EXPECT_TRUE(WaitFor([&] { return (dark = MeanGray(area)) < neutral * 0.6 && dark > 5; }, 5000))
      << "neutral " << neutral << ", now " << dark;
  onscreen::Save("lumivo-play-while-stopping.png");
  EXPECT_NE(vlc->BoundWindow(), own);

  // The old stop runs at last; the next play draws into the area's window.
  StuckStop::Release();
  ASSERT_TRUE(WaitFor([&] { return TLibVLC::PendingStops() == pending; }, 30000));
  vlc->StopAndRelease();
  ASSERT_TRUE(play(1.0));
  EXPECT_EQ(vlc->BoundWindow(), own);
  double back = 0;
  EXPECT_TRUE(WaitFor([&] { return (back = MeanGray(area)) > neutral * 0.9; }, 5000))
      << "neutral " << neutral << ", back " << back;
  vlc->StopAndRelease();
}
