// The box window's info bar, channel, programme and timer lists (also of a
// timer with a long title), the details and the number entry over the
// simulator's playing stream on a real X server (ctest runs this suite
// under xvfb-run with a window manager), in the window and in full screen:
// the forms' panels are on the screen as they paint themselves, and the
// video plays around them, where the mask leaves the form open. With
// LUMIVO_SCREENSHOT_DIR set the screen is saved there at each step
// (ImageMagick's import), for a look by eye.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "BoxVideo.h"
#include "DetailsPanel.h"
#include "FormFS.h"
#include "FrmOSD_ChannelPrograms.h"
#include "FrmOSD_Channels.h"
#include "FrmOSD_Details.h"
#include "FrmOSD_Info.h"
#include "FrmOSD_Numbers.h"
#include "FrmOSD_Timerlist.h"
#include "NoVScrolllistbox.h"
#include "HotkeyManager.h"
#include "IniFile.h"
#include "OSDForms.h"
#include "OnScreenZapFixture.h"
#include "ScreenGrab.h"
#include "VLCThread.h"

namespace osd_onscreen_test {

using onscreen::Grab;
using onscreen::Save;
using onscreen::Near;

using namespace zap_test;

class BoxWindowOSDOnScreen : public onscreen::OnScreenZapTest {
 protected:
  BoxWindowOSDOnScreen() : OnScreenZapTest("127.0.0.172") {}
};

// The share of the form's open area (its mask) whose pixels on the screen
// are those the form paints: 1 when nothing covers it.
double ShareAsPainted(QWidget* Form) {
  const QImage own = Form->grab().toImage().convertToFormat(QImage::Format_RGB32);
  long same = 0, all = 0;
  for (const QRect& r : Form->mask()) {
    const QImage screen = Grab(QRect(Form->mapToGlobal(r.topLeft()), r.size()));
    if (screen.size() != r.size()) return 0;
    for (int y = 0; y < r.height(); y += 2)
      for (int x = 0; x < r.width(); x += 2) {
        ++all;
        if (Near(screen.pixel(x, y), own.pixel(r.x() + x, r.y() + y))) ++same;
      }
  }
  return all ? static_cast<double>(same) / all : 0;
}

// The largest rectangle of Panel that the form leaves open, in global
// coordinates; empty when it covers all.
QRect OpenArea(const QWidget* Form, const QWidget* Panel) {
  const QRegion open = QRegion(Panel->rect().adjusted(2, 2, -2, -2)) - Form->mask();
  QRect best;
  for (const QRect& r : open)
    if (r.width() * r.height() > best.width() * best.height()) best = r;
  return best.isEmpty() ? QRect() : QRect(Panel->mapToGlobal(best.topLeft()), best.size());
}

// The video is lit in Band and its picture moves.
void ExpectVideoPlaying(const QRect& Band) {
  ASSERT_FALSE(Band.isEmpty()) << "the form covers the whole video";
  double lit = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        const QImage image = Grab(Band);
        long n = 0;
        for (int y = 0; y < image.height(); y += 2)
          for (int x = 0; x < image.width(); x += 2) n += qGray(image.pixel(x, y)) > 40;
        lit = 4.0 * n / (image.width() * image.height());
        return lit > 0.3;
      },
      5000))
      << "no video beside the form: " << lit;
  const QImage before = Grab(Band);
  EXPECT_TRUE(WaitFor([&] { return Grab(Band) != before; }, 5000)) << "the video stands still";
}

void ExpectFormOverVideo(QWidget* Form, QWidget* Panel) {
  ASSERT_TRUE(Form->isVisible());
  ASSERT_FALSE(Form->mask().isEmpty());
  double share = 0;
  EXPECT_TRUE(WaitFor([&] { return (share = ShareAsPainted(Form)) > 0.9; }, 5000))
      << "the form's panels are hidden: " << share << " of them on the screen";
  ExpectVideoPlaying(OpenArea(Form, Panel));
}

TEST_F(BoxWindowOSDOnScreen, InfoBarAndChannelListOverThePlayingVideoInTheWindowAndInFullScreen) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  Opt->osdshowtime = "600000";
  LoadHotkeys();
  TFrmOSD_Info* info = InfoForm(Window->OSD());
  TFrmOSD_Channels* channels = ChannelsForm(Window->OSD());
  ASSERT_TRUE(info && channels);

  // The stream's 16:9 fills the video without bars.
  Window->move(60, 60);
  Window->SetVideoSize(640, 360);
  ASSERT_TRUE(ShowAndPlay());
  QWidget* panel = Window->BoxVideo->Panel1;

  // The zap left the bar on the window's video.
  ASSERT_TRUE(info->IsShown());
  ExpectFormOverVideo(info, panel);
  Save("lumivo-osd-info-window.png");

  Window->ShowChannelList();
  ASSERT_TRUE(channels->IsShown());
  EXPECT_FALSE(info->IsShown());
  ExpectFormOverVideo(channels, panel);
  Save("lumivo-osd-channels-window.png");
  Window->OSD()->HideAll();

  // Full screen: the frame moves into the full-screen window; the forms
  // show 200 ms after they are asked to.
  Window->ToggleFullscreen();
  ASSERT_TRUE(WaitFor(
      [&] { return Window->BoxVideo->window() == Box->VLC->VlcPlay->FullScreenForm(); }, 5000));
  EXPECT_EQ(QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size()),
            QGuiApplication::primaryScreen()->geometry());
  Window->ShowInfoBar();
  ASSERT_TRUE(WaitFor([&] { return info->IsShown() && info->isVisible(); }, 3000));
  EXPECT_TRUE(info->FullScreen);
  ExpectFormOverVideo(info, panel);
  Save("lumivo-osd-info-fullscreen.png");

  Window->ShowChannelList();
  ASSERT_TRUE(WaitFor([&] { return channels->IsShown() && channels->isVisible(); }, 3000));
  ExpectFormOverVideo(channels, panel);
  Save("lumivo-osd-channels-fullscreen.png");

  // Leaving full screen takes a full-screen list away at its next tick.
  Window->ToggleFullscreen();
  ASSERT_TRUE(WaitFor([&] { return Window->BoxVideo->window() == Window.get(); }, 5000));
  EXPECT_TRUE(WaitFor([&] { return !channels->IsShown(); }, 5000));
  EXPECT_TRUE(Box->VLC->VlcPlay->IsPlaying()) << "the stream goes on through both";
}

// The start zaps before the window is on the screen, while the video frame
// has no size of its own yet: the info bar it leaves follows the video's
// size once the window shows. Nothing of it (the stream line's sound icon
// and volume bar) stays at the video's top left.
TEST_F(BoxWindowOSDOnScreen, InfoBarOfTheStartZapFollowsTheVideosSize) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  Opt->osdshowtime = "600000";
  TFrmOSD_Info* info = InfoForm(Window->OSD());
  ASSERT_TRUE(info);
  Window->move(60, 60);
  Window->SetVideoSize(640, 360);
  ASSERT_TRUE(PlayBeforeTheFirstShow());
  ASSERT_TRUE(info->IsShown());
  Window->show();
  QWidget* panel = Window->BoxVideo->Panel1;
  ASSERT_TRUE(WaitFor([&] { return panel->isVisible() && panel->width() == 640; }, 5000));
  const QRect top(0, 0, panel->width(), panel->height() / 3);
  EXPECT_TRUE(info->mask().intersected(top).isEmpty()) << "the bar reaches the video's top";
  ExpectFormOverVideo(info, panel);
  ExpectVideoPlaying(QRect(panel->mapToGlobal(QPoint(0, 0)), top.size()).adjusted(4, 4, -4, -4));
  Save("lumivo-osd-info-start.png");
}

// The programme list (a guide of five programmes, one with a record timer)
// and the timer list over the playing video, in the window and in full
// screen.
TEST_F(BoxWindowOSDOnScreen, ProgrammeAndTimerListsOverThePlayingVideo) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  Opt->osdshowtime = "600000";
  LoadHotkeys();
  TFrmOSD_ChannelPrograms* programs = ChannelProgramsForm(Window->OSD());
  TFrmOSD_Timerlist* timers = TimerlistForm(Window->OSD());
  ASSERT_TRUE(programs && timers);

  Window->move(60, 60);
  Window->SetVideoSize(640, 360);
  ASSERT_TRUE(ShowAndPlay());
  const std::shared_ptr<TChannel> channel = ChannelAt(0, 0);
  {
    const auto lock = Box->LockModel();
    const TDateTime now = NowDateTime();
    channel->Programs.clear();
    for (int i = 0; i < 5; ++i) {
      auto p = std::make_shared<TChannelProgram>();
      p->ChannelID = channel->ChannelID;
      p->Title = "Sendung <b>" + std::to_string(i + 1) + "</b>";
      p->DurationMin = "45";
      p->Start = now + (i - 1) * 45 / 1440.0;
      p->Stop = p->Start + 45 / 1440.0;
      p->Index = i;
      channel->Programs.push_back(p);
    }
    channel->CurrentProgram = *channel->Programs[1];
    auto timer = std::make_shared<TRecTimer>();
    timer->name = channel->Programs[2]->Title;
    timer->channel_id = channel->ChannelID;
    timer->channel_name = channel->Name;
    timer->start_datetime = channel->Programs[2]->Start;
    timer->stopp_datetime = channel->Programs[2]->Stop;
    Opt->Recording.Timers.Add(timer->name, timer);
  }
  QWidget* panel = Window->BoxVideo->Panel1;

  Window->ShowProgramList();
  ASSERT_TRUE(programs->IsShown());
  EXPECT_EQ(programs->List->count(), 5);
  ExpectFormOverVideo(programs, panel);
  Save("lumivo-osd-programmes-window.png");
  Window->ShowTimerList();
  ASSERT_TRUE(timers->IsShown());
  ExpectFormOverVideo(timers, panel);
  Save("lumivo-osd-timers-window.png");
  Window->OSD()->HideAll();

  Window->ToggleFullscreen();
  ASSERT_TRUE(WaitFor(
      [&] { return Window->BoxVideo->window() == Box->VLC->VlcPlay->FullScreenForm(); }, 5000));
  Window->ShowProgramList();
  ASSERT_TRUE(WaitFor([&] { return programs->IsShown() && programs->isVisible(); }, 3000));
  EXPECT_TRUE(programs->FullScreen);
  ExpectFormOverVideo(programs, panel);
  Save("lumivo-osd-programmes-fullscreen.png");
  Window->ShowTimerList();
  ASSERT_TRUE(WaitFor([&] { return timers->IsShown() && timers->isVisible(); }, 3000));
  ExpectFormOverVideo(timers, panel);
  Save("lumivo-osd-timers-fullscreen.png");

  Window->ToggleFullscreen();
  ASSERT_TRUE(WaitFor([&] { return Window->BoxVideo->window() == Window.get(); }, 5000));
  EXPECT_TRUE(WaitFor([&] { return !timers->IsShown(); }, 5000));
  EXPECT_TRUE(Box->VLC->VlcPlay->IsPlaying());
}

// A timer whose title is far wider than its row, in the window and in full
// screen: the span and the title end in "…" before the length and the kind
// to their right (no text runs under them), and nothing reaches the row's
// right edge.
TEST_F(BoxWindowOSDOnScreen, TimerListRowsOfALongTitle) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  Opt->osdshowtime = "600000";
  LoadHotkeys();
  TFrmOSD_Timerlist* timers = TimerlistForm(Window->OSD());
  ASSERT_TRUE(timers);
  Window->move(60, 60);
  Window->SetVideoSize(640, 360);
  ASSERT_TRUE(ShowAndPlay());
  const std::shared_ptr<TChannel> channel = ChannelAt(0, 0);
  const TDateTime now = NowDateTime();
  // The first is selected at the show (green, with a focus frame); the
  // second is a plain white-on-navy row.
  for (int i = 0; i < 2; ++i) {
    auto timer = std::make_shared<TRecTimer>();
    timer->name =
        "Spielfilm: Die Brücke am Fluss, zweiter Teil einer langen Reihe " + std::to_string(i + 1);
    timer->channel_id = channel->ChannelID;
    timer->channel_name = "Das Erste HD";
    timer->start_datetime = now + (60 + 120 * i) / 1440.0;
    timer->stopp_datetime = timer->start_datetime + 30 / 1440.0;
    timer->repeat = 6;  // weekdays: the widest repeat word
    timer->event_typ = 1;
    Opt->Recording.Timers.Add(timer->name, timer);
  }

  // Text pixels (white) in Area of the screen.
  const auto ink = [](const QRect& Area) {
    const QImage image = Grab(Area);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) > 160;
    return n;
  };
  const struct {
    const char* Name;
    bool FullScreen;
    int LengthFromRight, KindFromRight;  // where the texts on the right begin
    int SpanTop, NameTop, Lines;         // the texts' tops in the row, their height
  } kCases[] = {
      {"window", false, 85, 80, 5, 18, 12},
      {"full screen", true, 150, 133, 5, 30, 22},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    if (c.FullScreen) {
      Window->ToggleFullscreen();
      ASSERT_TRUE(WaitFor(
          [&] { return Window->BoxVideo->window() == Box->VLC->VlcPlay->FullScreenForm(); },
          5000));
    }
    Window->ShowTimerList();
    ASSERT_TRUE(WaitFor([&] { return timers->IsShown() && timers->isVisible(); }, 3000));
    ASSERT_TRUE(timers->List);
    ASSERT_EQ(timers->List->count(), 2);
    QApplication::processEvents();
    const QRect local = timers->List->visualItemRect(timers->List->item(1));
    const QRect row(timers->List->viewport()->mapToGlobal(local.topLeft()), local.size());
    const int right = row.right();
    EXPECT_GT(ink(QRect(row.left(), row.top() + c.NameTop, row.width() / 2, c.Lines)), 20)
        << "no title";
    EXPECT_EQ(ink(QRect(right - c.LengthFromRight - 4, row.top() + c.SpanTop, 4, c.Lines)), 0)
        << "the span runs under the length";
    EXPECT_EQ(ink(QRect(right - c.KindFromRight - 4, row.top() + c.NameTop, 4, c.Lines)), 0)
        << "the title runs under the kind";
    EXPECT_EQ(ink(QRect(right - 1, row.top(), 2, row.height())), 0)
        << "a text reaches the row's right edge";
    Save(c.FullScreen ? "lumivo-osd-timers-long-fullscreen.png"
                      : "lumivo-osd-timers-long-window.png");
    Window->OSD()->HideAll();
    if (c.FullScreen) {
      Window->ToggleFullscreen();
      ASSERT_TRUE(WaitFor([&] { return Window->BoxVideo->window() == Window.get(); }, 5000));
    }
  }
}

// The details (a programme with a long description and a record timer) and
// the number entry with the info bar's preview over the playing video, in
// the window and in full screen.
TEST_F(BoxWindowOSDOnScreen, DetailsAndNumberEntryOverThePlayingVideo) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  Opt->osdshowtime = "600000";
  LoadHotkeys();
  TFrmOSD_Details* details = DetailsForm(Window->OSD());
  TFrmOSD_Numbers* numbers = NumbersForm(Window->OSD());
  TFrmOSD_Info* info = InfoForm(Window->OSD());
  ASSERT_TRUE(details && numbers && info);

  Window->move(60, 60);
  Window->SetVideoSize(640, 360);
  ASSERT_TRUE(ShowAndPlay());
  const std::shared_ptr<TChannel> channel = ChannelAt(0, 0);
  int number = 0;
  {
    const auto lock = Box->LockModel();
    const TDateTime now = NowDateTime();
    auto p = std::make_shared<TChannelProgram>();
    p->ChannelID = channel->ChannelID;
    p->Title = "Tatort <i>Neu</i>";
    p->Info1 = "Krimi, D 2030";
    for (int i = 0; i < 30; ++i) p->Info2 += "Zeile " + std::to_string(i + 1) + " der Beschreibung.\n";
    p->StartTime = "20:15";
    p->StartText = "Mo, 04.03.";
    p->DurationMin = "90";
    p->Start = now - 10 / 1440.0;
    p->Stop = p->Start + 90 / 1440.0;
    channel->Programs.assign(1, p);
    channel->CurrentProgram = *p;
    auto timer = std::make_shared<TRecTimer>();
    timer->name = p->Title;
    timer->channel_id = channel->ChannelID;
    timer->start_datetime = p->Start;
    timer->stopp_datetime = p->Stop;
    Opt->Recording.Timers.Add(timer->name, timer);
    number = ChannelAt(0, 1)->GlobalIndex + 1;
  }
  QWidget* panel = Window->BoxVideo->Panel1;

  details->ShowDetails(Box, channel, 0, false, false);
  ASSERT_TRUE(details->IsShown());
  EXPECT_TRUE(details->Panel()->TimerDot->isVisible());
  ExpectFormOverVideo(details, panel);
  Save("lumivo-osd-details-window.png");
  Window->OSD()->HideAll();
  numbers->ShowNumbers(Box, 0, number, true, false);
  ASSERT_TRUE(numbers->IsShown());
  EXPECT_TRUE(info->IsShown()) << "the preview";
  ExpectFormOverVideo(numbers, panel);
  Save("lumivo-osd-numbers-window.png");
  Window->OSD()->HideAll();

  Window->ToggleFullscreen();
  ASSERT_TRUE(WaitFor(
      [&] { return Window->BoxVideo->window() == Box->VLC->VlcPlay->FullScreenForm(); }, 5000));
  details->ShowDetails(Box, channel, 0, false, true);
  ASSERT_TRUE(WaitFor([&] { return details->IsShown() && details->isVisible(); }, 3000));
  ExpectFormOverVideo(details, panel);
  Save("lumivo-osd-details-fullscreen.png");
  Window->OSD()->HideAll();
  numbers->ShowNumbers(Box, 0, number, true, true);
  ASSERT_TRUE(WaitFor([&] { return numbers->IsShown() && numbers->isVisible(); }, 3000));
  ExpectFormOverVideo(numbers, panel);
  Save("lumivo-osd-numbers-fullscreen.png");

  Window->ToggleFullscreen();
  ASSERT_TRUE(WaitFor([&] { return Window->BoxVideo->window() == Window.get(); }, 5000));
  EXPECT_TRUE(WaitFor([&] { return !numbers->IsShown(); }, 5000));
  EXPECT_TRUE(Box->VLC->VlcPlay->IsPlaying());
}

// The box stops sending under a playing picture, and the info bar is shown
// and hidden once the picture stands still, before the stream watch takes
// the stream as lost. libvlc draws a picture only when one is decoded: the
// spot the bar leaves would stay black over the last picture. While no
// pictures come the whole video area is black (nothing plays), the bar
// shows over it, and once data comes again the picture plays in the whole
// area.
TEST_F(BoxWindowOSDOnScreen, WhileNoPicturesComeTheVideoAreaIsWhollyBlackUntilThePictureIsBack) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  Opt->osdshowtime = "600000";
  LoadHotkeys();
  TFrmOSD_Info* info = InfoForm(Window->OSD());
  ASSERT_TRUE(info);
  Window->move(60, 60);
  Window->SetVideoSize(640, 360);
  ASSERT_TRUE(ShowAndPlay());
  Window->OSD()->HideAll();
  QWidget* panel = Window->BoxVideo->Panel1;
  const QRect video = QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size()).adjusted(4, 4, -4, -4);
  ASSERT_TRUE(WaitFor([&] { return onscreen::LitShare(video) > 0.3; }, 5000));
  Window->VLCThread = std::make_unique<TVLCThread>(*Window);
  Window->StartVLCThread();
  const struct StopThread {
    TBoxWindow* W;
    ~StopThread() { W->StopVLCThread(); }
  } stopThread{Window.get()};
  const auto decoded = [&] {
    TVLCStats s;
    Box->VLC->VlcPlay->GetStats(s);
    return s.i_decoded_video;
  };

  TBoxFaults faults;
  faults.Stream = TStreamFault::Silent;
  Sim->SetFaults(faults);
  // libvlc decodes what it holds, then no new picture comes.
  int32_t last = decoded();
  auto since = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitFor(
      [&] {
        const int32_t now = decoded();
        if (now != last) since = std::chrono::steady_clock::now();
        last = now;
        return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(700);
      },
      10000));
  Window->ShowInfoBar();
  ASSERT_TRUE(WaitFor([&] { return info->IsShown() && info->isVisible(); }, 3000));
  const QRect bar = info->mask().boundingRect().translated(info->mapToGlobal(QPoint(0, 0)))
                        .intersected(video)
                        .adjusted(2, 2, -2, -2);
  ASSERT_FALSE(bar.isEmpty());
  double share = 0;
  EXPECT_TRUE(WaitFor([&] { return (share = ShareAsPainted(info)) > 0.9; }, 3000))
      << "the bar is hidden while nothing plays: " << share << " of it on the screen";
  Window->OSD()->HideAll();
  ASSERT_TRUE(WaitFor([&] { return !info->isVisible(); }, 3000));
  WaitFor([] { return false; }, 300);
  const bool watched = Window->StreamLost() || Logged().find("no stream data") != std::string::npos;
  const double inBar = onscreen::LitShare(bar), all = onscreen::LitShare(video);
  Save("lumivo-osd-stall-bar-hidden.png");
  EXPECT_LT(all, 0.01) << "the video area is not black while nothing plays; where the bar was "
                       << inBar << " is lit" << (watched ? " (after the watch)" : "");

  Sim->SetFaults({});
  ASSERT_TRUE(WaitFor([&] { return !Window->StreamLost() && decoded() > last + 10; }, 20000))
      << Logged();
  double lit = 0;
  EXPECT_TRUE(WaitFor([&] { return (lit = onscreen::LitShare(video)) > 0.3; }, 10000))
      << "the picture does not come back: " << lit << " of the area lit";
  const QImage before = Grab(video);
  EXPECT_TRUE(WaitFor([&] { return Grab(video) != before; }, 5000)) << "the video stands still";
  Save("lumivo-osd-stall-back.png");
}

}  // namespace osd_onscreen_test
