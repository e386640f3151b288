// The info bar on the fake box window: what it shows of a channel, its
// gauges painted into an image, the record-timer flag, when it refuses to
// show, its keys, mouse and wheel, and its windowed layout.

#include "FrmOSD_Info.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QTest>
#include <atomic>
#include <thread>

#include "FakeBoxWindow.h"
#include "FrmOSD_Details.h"
#include "HotkeyManager.h"
#include "IniFile.h"
#include "PaintBox.h"
#include "QtWait.h"
#include "TempFolder.h"

using namespace std::chrono_literals;
using testsupport::PumpQtEvents;
using testsupport::WaitFor;

namespace {

// Key codes handed to HandleKey as the first member of the pair: the letter key's code is its
// uppercase ASCII character, and 27 is Escape.
constexpr int kVkI = 'I', kVkEscape = 27;

// Members are built in declaration order, so Opt and Window already exist when the constructor's
// initialiser asks Window's OSD for the info form.
class FrmOSD_InfoTest : public ::testing::Test {
 protected:
  FrmOSD_InfoTest() : Info(InfoForm(Window.OSD())) {}

  // The null check sits here because gtest's fatal assertions cannot be used in a constructor;
  // every test below dereferences Info without checking again.
  void SetUp() override { ASSERT_NE(Info, nullptr); }

  std::shared_ptr<TChannel> Current() const { return Window.CurrentChannel(); }

  // The last argument false asks for the windowed presentation, which shows at once; the
  // full-screen tests pass true and must wait for the bar to appear.
  void ShowWindowed(bool AutoHide = false) {
    Info->ShowInfo(Window.Box.get(), Current(), TVLCStats{}, AutoHide, false);
  }

  // Only valid once a show has set Active; a refused show leaves it null, as the refusal test
  // checks.
  const TInfoSet& Set() const { return *Info->Active; }

  // Polls Done while pumping Qt events, so the bar's own timers can fire during the wait.
  bool Wait(const std::function<bool()>& Done, std::chrono::milliseconds Limit = 5s) {
    return WaitFor(Done, Limit, PumpQtEvents);
  }

  FakeOptions Opt;
  FakeBoxWindow Window;
  TFrmOSD_Info* Info;
};

// A plain windowed show on the fake window's current channel fills every label from that channel.
TEST_F(FrmOSD_InfoTest, ShowsTheChannelsNameProgrammesMinutesAndStreamLine) {
  ShowWindowed();
  ASSERT_TRUE(Info->IsShown());
  // A windowed show selects WindowSet as the active set, so its panels are visible and every
  // FullSet panel stays hidden.
  EXPECT_EQ(Info->Active, &Info->WindowSet);
  EXPECT_EQ(Set().HeaderLabel->text(), "Das Erste");
  EXPECT_EQ(Set().ProgramLabel->text(), "20:15 Das Erste now\n20:15 Das Erste next");
  EXPECT_EQ(Set().ElapsedLabel->text(), "30/30 min");
  EXPECT_EQ(Set().DurationLabel->text(), "60 min");
  EXPECT_EQ(Set().StatsLabel->text(), "16:9 | 720x576 | Deutsch/English");
  EXPECT_EQ(Set().TimeLabel->text().size(), 5);  // hh:nn
  for (QWidget* panel : Set().Panels()) EXPECT_TRUE(panel->isVisible());
  for (QWidget* panel : Info->FullSet.Panels()) EXPECT_FALSE(panel->isVisible());
  EXPECT_FALSE(Set().SleepLabel->isVisible());
  EXPECT_FALSE(Set().RecordImage->isVisible());
  EXPECT_TRUE(Set().SoundOnImage->isVisible());
  EXPECT_FALSE(Set().SoundOffImage->isVisible());
}

// The elapsed label reads elapsed/remaining: 90 minutes with 30 gone gives "30/60 min". The cases
// run in order on the one shown bar, so the cases with an empty field expect the labels the first
// case left. A duration with no number counts as 0, giving remaining 0 - 5 = -5.
TEST_F(FrmOSD_InfoTest, MinutesFollowTheCurrentProgramme) {
  ShowWindowed();
  const struct {
    const char* Name;
    const char* DurationMin;
    const char* ElapsedMin;
    const char* Elapsed;  // the label after the refresh
    const char* Duration;
  } kCases[] = {
      {"90 of which 30 gone", "90", "30", "30/60 min", "90 min"},
      {"empty duration keeps the labels", "", "10", "30/60 min", "90 min"},
      {"empty elapsed keeps the labels", "45", "", "30/60 min", "90 min"},
      {"elapsed no number counts 0", "90", "abc", "0/90 min", "90 min"},
      {"duration no number counts 0", "x", "5", "5/-5 min", "0 min"},
      {"nothing gone", "120", "0", "0/120 min", "120 min"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    {
      // The programme fields are written under the box's model lock, the same lock the threaded
      // test's writer holds.
      const auto lock = Window.Box->LockModel();
      Current()->CurrentProgram.DurationMin = c.DurationMin;
      Current()->CurrentProgram.ElapsedMin = c.ElapsedMin;
    }
    // UpdateInfo rereads the channel, so the new minutes reach the labels only through this call.
    Info->UpdateInfo(Current());
    EXPECT_EQ(Set().ElapsedLabel->text().toStdString(), c.Elapsed);
    EXPECT_EQ(Set().DurationLabel->text().toStdString(), c.Duration);
  }
}

// The setters only store their values; the labels and images change at the next refresh.
TEST_F(FrmOSD_InfoTest, StoredValuesShowAtTheNextRefresh) {
  ShowWindowed();
  Info->SetSleepMinutes(25);
  Info->SetRecording(true);
  Info->SetSoundOn(false);
  Info->SetVolume(70);
  EXPECT_FALSE(Set().SleepLabel->isVisible()) << "not before the refresh";
  // A refresh without a channel still applies the stored sleep, recording, sound and volume
  // values.
  Info->UpdateInfo(nullptr);
  EXPECT_TRUE(Set().SleepLabel->isVisible());
  EXPECT_EQ(Set().SleepLabel->text(), "25");
  // A set sleep timer shows its minutes in red.
  EXPECT_EQ(Set().SleepLabel->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_TRUE(Set().RecordImage->isVisible());
  EXPECT_TRUE(Set().SoundOffImage->isVisible());
  EXPECT_FALSE(Set().SoundOnImage->isVisible());
  EXPECT_EQ(Set().VolumeBar->value(), 70);
  EXPECT_TRUE(Info->GetRecording());

  // Setting 0 minutes hides the sleep label, and no UpdateInfo call follows because the bar's own
  // tick refreshes it.
  Info->SetSleepMinutes(0);
  // The update tick refreshes by itself.
  ASSERT_TRUE(Wait([&] { return !Set().SleepLabel->isVisible(); }));
}

// TV channels show aspect, resolution and audio names, ignoring the audio mode. The names are
// split at commas and only AudioPIDCount of them are kept, joined by "/". An empty aspect still
// leaves its " | ", while an empty resolution drops out. Radio channels ignore the picture fields
// and show the audio mode instead.
TEST(InfoStreamLine, JoinsAspectResolutionAndAudioNames) {
  const struct {
    const char* Name;
    bool TV;
    const char* Aspect;
    const char* Resolution;
    const char* AudioMode;
    const char* AudioNames;
    int AudioCount;
    const char* Expected;
  } kCases[] = {
      {"all", true, "16:9", "720x576", "stereo", "Deutsch,English,", 2,
       "16:9 | 720x576 | Deutsch/English"},
      {"no aspect", true, "", "720x576", "", "Deutsch,English", 2, " | 720x576 | Deutsch/English"},
      {"no resolution", true, "4:3", "", "", "Deutsch", 1, "4:3 | Deutsch"},
      {"only as many names as tracks", true, "16:9", "720x576", "", "Deutsch,English", 1,
       "16:9 | 720x576 | Deutsch"},
      {"an empty first name", true, "16:9", "", "", ",English", 2, "16:9/English"},
      {"nothing", true, "", "", "", "", 0, ""},
      // On radio the box still reports the last TV channel's picture.
      {"radio", false, "4:3", "720x576", "stereo", "Deutsch,English", 2,
       "stereo | Deutsch/English"},
      {"radio without an audio mode", false, "4:3", "720x576", "", "Deutsch", 1, "Deutsch"},
      {"radio without names", false, "4:3", "720x576", "stereo", "", 0, "stereo"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TChannel channel;
    // IsTV is an integer flag here, so the bool is turned into 1 or 0.
    channel.IsTV = c.TV ? 1 : 0;
    channel.StreamInfo.AspectRatio = c.Aspect;
    channel.StreamInfo.Resolution = c.Resolution;
    channel.StreamInfo.AudioMode = c.AudioMode;
    channel.StreamInfo.AudioNames = c.AudioNames;
    channel.StreamInfo.AudioPIDCount = c.AudioCount;
    EXPECT_EQ(InfoStreamLine(channel), c.Expected);
  }
}

// --- Painting

QImage Painted(const QSize& Size, const std::function<void(QPainter&, const QRect&)>& Paint) {
  // Magenta marks every pixel the paint leaves untouched, so it cannot be mistaken for a gauge or
  // frame colour.
  QImage image(Size, QImage::Format_RGB32);
  image.fill(Qt::magenta);
  QPainter painter(&image);
  // The font is fixed before painting, so text placement and the pixels checked below stay the
  // same between runs.
  painter.setFont(OSDFont(9));
  Paint(painter, QRect(QPoint(0, 0), Size));
  return image;
}

// The rows of column X that have Colour.
int RowsOf(const QImage& Image, int X, const QColor& Colour) {
  int rows = 0;
  for (int y = 0; y < Image.height(); ++y) rows += Image.pixelColor(X, y) == Colour ? 1 : 0;
  return rows;
}

// With no lost buffers the gauge is all green. One lost buffer paints 2 red rows, 50 paint 4, and
// 150 fill all 9 rows, so the red height grows with the count and stops at the inside's height.
TEST(InfoPainting, TheGaugeShowsTheLostAudioBuffers) {
  const QColor green(0x00, 0x80, 0x00), red(0xFF, 0x00, 0x00);
  // The windowed box: 61 x 14, the gauge's inside 9 rows high.
  const struct {
    int Lost;
    const QColor* Colour;
    int Rows;
  } kCases[] = {{0, &green, 9}, {1, &red, 2}, {50, &red, 4}, {150, &red, 9}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Lost);
    TVLCStats stats{};
    stats.f_demux_bitrate = 4321.5f;
    stats.i_lost_abuffers = c.Lost;
    const QImage image = Painted(QSize(61, 14), [&](QPainter& P, const QRect& R) {
      PaintBitrateBox(P, R, stats);
    });
    // Column 52, left of the box's right edge by 9 pixels, lies inside the gauge's frame.
    const int gaugeX = 61 - 9;  // inside the gauge's frame
    EXPECT_EQ(RowsOf(image, gaugeX, *c.Colour), c.Rows);
    EXPECT_EQ(image.pixelColor(61 - 13, 1), QColor(Qt::black)) << "the frame";
    EXPECT_EQ(RowsOf(image, 61 - 3, kOSDDarkGrey), 14) << "the box's own colour right of it";
  }
}

// The 110 x 11 bar is checked along row 5, its middle. Half of the programme gone gives 56 blue
// columns. Elapsed beyond the total clamps to all 110, and a negative elapsed still shows 1
// column. A total of 0 or less paints no bar at all.
TEST(InfoPainting, TheProgressBarIsClampedToTheProgramme) {
  const QColor blue(0x00, 0x00, 0xFF);
  const QSize size(110, 11);
  const auto blueColumns = [&](const QImage& Image) {
    int columns = 0;
    for (int x = 0; x < Image.width(); ++x) columns += Image.pixelColor(x, 5) == blue ? 1 : 0;
    return columns;
  };
  const struct {
    const char* Name;
    long long Total, Elapsed;
    int BlueColumns;
  } kCases[] = {
      {"half", 3600, 1800, 56},
      {"beyond the end: full", 3600, 9000, 110},
      {"before the start: one pixel", 3600, -600, 1},
      {"total 0: the frame only", 0, 100, 0},
      {"negative total: the frame only", -5, 100, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const QImage image = Painted(size, [&](QPainter& P, const QRect& R) {
      PaintProgress(P, R, c.Total, c.Elapsed);
    });
    EXPECT_EQ(blueColumns(image), c.BlueColumns);
    // Without a bar, the inside keeps its silver fill and column 0 shows the black frame.
    if (c.BlueColumns == 0) {
      EXPECT_EQ(image.pixelColor(50, 5), kOSDSilver);
      EXPECT_EQ(image.pixelColor(0, 5), QColor(Qt::black));
    }
  }
}

// The progress box paints the values the last UpdateInfo copied, so each model change is followed
// by UpdateInfo before the box is rendered.
TEST_F(FrmOSD_InfoTest, TheBarsPaintWhatTheRefreshCopied) {
  ShowWindowed();
  {
    const auto lock = Window.Box->LockModel();
    // A duration with no number gives a total of 0, which draws the silver, empty bar.
    Current()->CurrentProgram.DurationSec = "x";  // no number: total 0
  }
  Info->UpdateInfo(Current());
  QImage image(Set().ProgressBox->size(), QImage::Format_RGB32);
  Set().ProgressBox->render(&image);
  EXPECT_EQ(image.pixelColor(image.width() / 2, 5), kOSDSilver);

  {
    const auto lock = Window.Box->LockModel();
    Current()->CurrentProgram.DurationSec = "3600";
    // Elapsed equal to the duration fills the bar, so even the pixel just inside the right frame
    // is blue.
    Current()->CurrentProgram.ElapsedSec = "3600";
  }
  Info->UpdateInfo(Current());
  Set().ProgressBox->render(&image);
  EXPECT_EQ(image.pixelColor(image.width() - 2, 5), QColor(0, 0, 0xFF));
}

// --- The record-timer flag

TEST_F(FrmOSD_InfoTest, FlagRecordTimerFindsATimerOfTheChannelByStartOrStop) {
  // A fixed clock: the shifts below stay off the sixth decimal's rounding.
  TChannelProgram program = FakeBoxWindow::MakeProgram("Film", 90, 10, 45000.5);
  // FlagRecordTimer matches this ID against each timer's channel_id, so the cases' "id-ZDF" timer
  // never matches.
  program.ChannelID = "id-Kino 1";
  // The timers are stored under the name "timer", and each case clears the list first, so only one
  // timer is ever present.
  const auto addTimer = [&](const std::string& Channel, TDateTime Start, TDateTime Stop) {
    auto timer = std::make_shared<TRecTimer>();
    timer->channel_id = Channel;
    timer->start_datetime = Start;
    timer->stopp_datetime = Stop;
    Opt.Opt.Recording.Timers.Add("timer", timer);
  };
  const struct {
    const char* Name;
    const char* Channel;
    double StartShift, StopShift;  // days from the programme's
    bool Flagged;
  } kCases[] = {
      {"same start", "id-Kino 1", 0, 0.5, true},
      {"same stop", "id-Kino 1", -0.5, 0, true},
      {"start within a millionth of a day", "id-Kino 1", 1e-8, 0.5, true},
      {"neither", "id-Kino 1", 0.01, 0.01, false},
      {"other channel", "id-ZDF", 0, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    Opt.Opt.Recording.Timers.Clear();
    addTimer(c.Channel, program.Start + c.StartShift, program.Stop + c.StopShift);
    // HasTimer starts as the opposite of the expected result, so each case proves FlagRecordTimer
    // writes the flag both ways, clearing it as well as setting it.
    program.HasTimer = !c.Flagged;
    TFrmOSD_Info::FlagRecordTimer(&program);
    EXPECT_EQ(program.HasTimer, c.Flagged);
  }
  // A null programme is accepted and changes nothing.
  TFrmOSD_Info::FlagRecordTimer(nullptr);  // nothing, no crash
}

// The timer matches the next programme by start time only; its stop time is left unset.
TEST_F(FrmOSD_InfoTest, ATimedNextProgrammeShowsTheDot) {
  std::shared_ptr<TChannel> channel = Current();
  auto timer = std::make_shared<TRecTimer>();
  timer->channel_id = "id-Das Erste";
  {
    const auto lock = Window.Box->LockModel();
    // The next programme gets the channel's ID, which is the one the timer names, so
    // FlagRecordTimer can match the two.
    channel->NextProgram.ChannelID = channel->ChannelID;
    timer->start_datetime = channel->NextProgram.Start;
  }
  ShowWindowed();
  EXPECT_FALSE(Set().NextTimerDot->isVisible());
  // The timer is added after the show, so the dot appears only once UpdateInfo checks the timers
  // again.
  Opt.Opt.Recording.Timers.Add("timer", timer);
  Info->UpdateInfo(channel);
  EXPECT_TRUE(Set().NextTimerDot->isVisible());
}

// --- Refusals

TEST_F(FrmOSD_InfoTest, ShowInfoRefusesWithoutChannelAndInStreamModeWithoutStreams) {
  // Without a channel the show is refused, and Active stays null.
  Info->ShowInfo(Window.Box.get(), nullptr, TVLCStats{}, false, false);
  EXPECT_FALSE(Info->IsShown());
  EXPECT_EQ(Info->Active, nullptr);

  // In stream mode the show is refused until at least one stream is configured.
  Window.Mode = pmStream;
  ShowWindowed();
  EXPECT_FALSE(Info->IsShown()) << "no stream known";

  Opt.Opt.Streams.Add("stream", std::make_shared<TStreamItem>());
  ShowWindowed();
  EXPECT_TRUE(Info->IsShown());
}

// --- Presentations and timers

TEST_F(FrmOSD_InfoTest, FullScreenUsesTheFullSetAndRefreshesAtEachTick) {
  Window.Fullscreen = true;
  Window.VideoFrame->resize(1280, 720);
  // The full-screen show does not appear at once; it appears once the event loop has run, which is
  // why the test waits for it.
  Info->ShowInfo(Window.Box.get(), Current(), TVLCStats{}, false, true);
  EXPECT_FALSE(Info->IsShown());
  ASSERT_TRUE(Wait([&] { return Info->IsShown(); }));
  EXPECT_EQ(Info->Active, &Info->FullSet);
  for (QWidget* panel : Set().Panels()) EXPECT_TRUE(panel->isVisible());
  // The panel sits 36 pixels from the left, 38 from the right and 32 above the bottom, and is 96
  // high. For the 1280 x 720 video that gives x 36, y 592 and width 1206.
  EXPECT_EQ(Set().InfoPanel->geometry(), QRect(36, 720 - 32 - 96, 1280 - 36 - 38, 96));
  // The lowest element is the shadow, 8 pixels above the bottom.
  EXPECT_EQ(Info->mask().boundingRect().bottom(), 720 - 8 - 1);
  for (QWidget* panel : Info->WindowSet.Panels()) EXPECT_FALSE(panel->isVisible());

  {
    const auto lock = Window.Box->LockModel();
    // Only the model changes here; the full-screen bar picks up the new title at its own tick,
    // without any UpdateInfo call.
    Current()->CurrentProgram.Title = "Replaced";
  }
  ASSERT_TRUE(Wait([&] { return Set().ProgramLabel->text().contains("Replaced"); }));

  // Leaving full screen hides the full-screen bar by itself.
  Window.Fullscreen = false;
  ASSERT_TRUE(Wait([&] { return !Info->IsShown(); }));
}

TEST_F(FrmOSD_InfoTest, AutoHideAfterShowTime) {
  // The show time is stored as a string; with AutoHide true the bar must hide on its own within
  // Wait's 5 s limit.
  Opt.Opt.osdshowtime = "200";
  ShowWindowed(true);
  EXPECT_TRUE(Info->IsShown());
  ASSERT_TRUE(Wait([&] { return !Info->IsShown(); }));
  for (QWidget* panel : Info->WindowSet.Panels()) EXPECT_FALSE(panel->isVisible());
}

// A full-screen show while the windowed bar is up hides the windowed panels and switches Active to
// FullSet.
TEST_F(FrmOSD_InfoTest, AnotherPresentationReplacesTheShownOne) {
  ShowWindowed();
  ASSERT_TRUE(Info->IsShown());
  Window.Fullscreen = true;
  Info->ShowInfo(Window.Box.get(), Current(), TVLCStats{}, false, true);
  ASSERT_TRUE(Wait([&] { return Info->IsShown(); }));
  EXPECT_EQ(Info->Active, &Info->FullSet);
  for (QWidget* panel : Info->WindowSet.Panels()) EXPECT_TRUE(panel->isHidden());
}

// --- Windowed layout

TEST_F(FrmOSD_InfoTest, WindowedLayoutFollowsTheVideo) {
  ShowWindowed();
  const TInfoSet& w = Info->WindowSet;
  // Panel positions are offset from the video frame's left edge. The info panel is 55 narrower
  // than the video and sits 78 above its bottom: 47 for itself plus 31. The stats panel lies
  // directly below it.
  const int left = 30 - FakeBoxWindow::kVideoLeft;
  const int width = FakeBoxWindow::kVideoWidth - 55;
  const int top = FakeBoxWindow::kVideoHeight - 47 - 31;
  EXPECT_EQ(w.InfoPanel->geometry(), QRect(left, top, width, 47));
  EXPECT_EQ(w.LogoPanel->geometry(), QRect(left - 20, top - 11, 84, 25));
  EXPECT_EQ(w.ShadowPanel1->geometry(), QRect(left - 17, top - 8, 84, 26));
  EXPECT_EQ(w.ShadowPanel2->pos(), QPoint(left + 3, top + 3));
  EXPECT_EQ(w.ShadowPanel2->width(), width);
  EXPECT_EQ(w.BarPanel->geometry(), QRect(left + width - 110, top - 14, 110, 11));
  EXPECT_EQ(w.StatsPanel->geometry(), QRect(left, top + 47, width, 14));
  // The clock keeps its distance to the panel's right edge.
  EXPECT_EQ(w.InfoPanel->width() - w.TimeLabel->geometry().right(), 5);

  // The video gets taller (video only): TopOnly moves the panels down only.
  Window.VideoFrame->resize(FakeBoxWindow::kVideoWidth, FakeBoxWindow::kVideoHeight + 100);
  PumpQtEvents();
  // The relayout with true keeps x and width and moves the panels down by the 100 the video grew.
  // The logo and first shadow then sit 13 and 10 above the panel instead of 11 and 8.
  Info->LayoutPanels(true);
  const int newTop = top + 100;
  EXPECT_EQ(w.InfoPanel->geometry(), QRect(left, newTop, width, 47));
  EXPECT_EQ(w.LogoPanel->pos(), QPoint(left - 20, newTop - 13));
  EXPECT_EQ(w.ShadowPanel1->pos(), QPoint(left - 17, newTop - 10));
  EXPECT_EQ(w.ShadowPanel2->pos(), QPoint(left + 3, newTop + 3));
  EXPECT_EQ(w.BarPanel->pos(), QPoint(left + width - 110, newTop - 14));
  EXPECT_EQ(w.StatsPanel->pos(), QPoint(left, newTop + 47));
  // The window mask ends where the second shadow ends.
  EXPECT_EQ(Info->mask().boundingRect().bottom(), w.ShadowPanel2->geometry().bottom());
}

// Before any show there is nothing to lay out, so the panel keeps its initial geometry.
TEST_F(FrmOSD_InfoTest, LayoutBeforeTheFirstShowDoesNothing) {
  const QRect before = Info->WindowSet.InfoPanel->geometry();
  Info->LayoutPanels(false);
  EXPECT_EQ(Info->WindowSet.InfoPanel->geometry(), before);
}

// --- Keys, mouse and wheel

class FrmOSD_InfoInputTest : public FrmOSD_InfoTest {
 protected:
  // The global HotkeyManager points at this fixture's manager, loaded from an INI file in a
  // temporary folder, so the form's key handling finds the actions.
  void SetUp() override {
    FrmOSD_InfoTest::SetUp();
    ASSERT_FALSE(Temp.Path.empty());
    Scroll.setWidget(new QWidget);
    Manager = std::make_unique<THotkeyManager>(Ini);
    Manager->LoadFromIni(&Scroll);
    HotkeyManager = Manager.get();
  }
  // The global is reset so it never points at Manager after the fixture destroys it.
  void TearDown() override { HotkeyManager = nullptr; }

  // Temp is declared before Ini, so the INI path is built from a folder that already exists.
  TempFolder Temp{"lumivo-osdinfo"};
  TIniFile Ini{(Temp.Path / "Lumivo.ini").string()};
  QScrollArea Scroll;
  std::unique_ptr<THotkeyManager> Manager;
};

TEST_F(FrmOSD_InfoInputTest, TheInfoKeyWhileShownHidesTheBar) {
  EXPECT_FALSE(Info->HandleKey({kVkI, 0})) << "not shown: the window shows it";
  ShowWindowed();
  EXPECT_FALSE(Info->HandleKey({kVkEscape, 0})) << "another action";
  EXPECT_FALSE(Info->HandleKey({'Q', 0})) << "no action";
  EXPECT_TRUE(Info->IsShown());

  // While the details show, the bar takes nothing.
  Window.OSD()->Details->ShowOSD();
  EXPECT_FALSE(Info->HandleKey({kVkI, 0}));
  EXPECT_TRUE(Info->IsShown());
  Window.OSD()->Details->HideOSD();

  EXPECT_TRUE(Info->HandleKey({kVkI, 0}));
  EXPECT_FALSE(Info->IsShown());
  TFrmOSD_Details* details = DetailsForm(Window.OSD());
  ASSERT_TRUE(details);
  EXPECT_TRUE(details->IsShown()) << "the second press opens the details";
  EXPECT_EQ(details->Channel, Current());
}

TEST_F(FrmOSD_InfoInputTest, TheFullScreenWheelSetsTheVolumeUnlessMuted) {
  Window.Fullscreen = true;
  Info->SetVolume(95);
  Info->ShowInfo(Window.Box.get(), Current(), TVLCStats{}, false, true);
  ASSERT_TRUE(Wait([&] { return Info->IsShown(); }));
  const QPoint at = Set().InfoPanel->geometry().center();
  // The angle delta of 120 is one standard wheel notch up. sendEvent delivers the event at once,
  // so the results can be checked right after.
  QWheelEvent up(at, Info->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(Info, &up);
  QCoreApplication::sendEvent(Info, &up);
  // 95 plus one step reaches 100, and the second notch is clamped there; the step is 5, as the
  // next notch down returns to 95.
  EXPECT_EQ(Info->Volume, 100) << "at most 100";
  EXPECT_EQ(Window.VolumeValue, 100);
  EXPECT_EQ(Set().VolumeBar->value(), 100);
  // The window's SetVolume is called for each notch, including the one that stays at 100.
  EXPECT_EQ(Window.SetVolumeCalls, 2);

  QWheelEvent down(at, Info->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(Info, &down);
  EXPECT_EQ(Window.VolumeValue, 95);

  Window.Muted = true;
  QCoreApplication::sendEvent(Info, &down);
  EXPECT_EQ(Info->Volume, 95);
  // While muted, the wheel changes nothing: the count of 3 comes from the two notches up and one
  // down before the mute.
  EXPECT_EQ(Window.SetVolumeCalls, 3);

  Window.Muted = false;
  Info->SetVolume(3);
  // HandleWheel(true) lowers the volume, and 3 minus one step is clamped to 0.
  Info->HandleWheel(true);
  EXPECT_EQ(Info->Volume, 0) << "at least 0";
}

TEST_F(FrmOSD_InfoInputTest, ALogoClickHidesTheBar) {
  ShowWindowed();
  // Clicking the logo hides the bar.
  QTest::mouseClick(Set().LogoImage, Qt::LeftButton);
  EXPECT_FALSE(Info->IsShown());
}

TEST_F(FrmOSD_InfoInputTest, AProgrammeClickOpensTheDetailsInsteadOfTheBar) {
  ShowWindowed();
  // Clicking the programme text opens the details for the current channel and hides the bar.
  QTest::mouseClick(Set().ProgramLabel, Qt::LeftButton);
  TFrmOSD_Details* details = DetailsForm(Window.OSD());
  ASSERT_TRUE(details);
  EXPECT_TRUE(details->IsShown());
  EXPECT_EQ(details->Channel, Current());
  EXPECT_FALSE(Info->IsShown());
}

// --- The EPG thread replaces programmes while the bar refreshes

TEST_F(FrmOSD_InfoTest, RefreshesWhileAnotherThreadRewritesTheProgrammes) {
  ShowWindowed();
  std::shared_ptr<TChannel> channel = Current();
  std::atomic<bool> stop{false};
  // The writer rewrites the current and next programmes and the audio names under the model lock,
  // as fast as it can, until stop is set.
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) {
      const auto lock = Window.Box->LockModel();
      channel->CurrentProgram = FakeBoxWindow::MakeProgram("Now " + std::to_string(i), 60 + i % 7,
                                                           i % 60);
      channel->NextProgram = FakeBoxWindow::MakeProgram("Next " + std::to_string(i), 30, 0);
      channel->StreamInfo.AudioNames = i % 2 ? "Deutsch,English" : "Francais";
    }
  });
  // For one second the main thread keeps refreshing the bar and pumping events while the writer
  // runs.
  const auto end = std::chrono::steady_clock::now() + 1s;
  while (std::chrono::steady_clock::now() < end) {
    Info->UpdateInfo(channel);
    PumpQtEvents();
  }
  // The writer is stopped and joined before the check, so it no longer touches the channel or the
  // lambda's references once the test ends.
  stop = true;
  writer.join();
  // The last refresh shows one of the writer's "Now" titles after the start time.
  EXPECT_TRUE(Set().ProgramLabel->text().startsWith("20:15 Now "));
}

}  // namespace
