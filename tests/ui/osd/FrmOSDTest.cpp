// The base OSD form on the fake box window's video panel: show and hide in
// both presentations, the timers, the mask; the anchors the forms lay out
// with.

#include "FrmOSD.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "Anchors.h"
#include "FakeBoxWindow.h"
#include "QtWait.h"

using namespace std::chrono_literals;
using testsupport::PumpQtEvents;
using testsupport::WaitFor;

namespace {

// A form with one panel per presentation, as the real forms have.
class TTestForm : public TFrmOSD {
 public:
  // Builds one panel per presentation, both hidden so that only Show makes one visible. PanelF is
  // anchored left, right and bottom against a 942x160 design, which leaves margins of 36 on the
  // left, 38 on the right (942-36-868) and 32 at the bottom (160-32-96); PanelW keeps its fixed
  // geometry.
  TTestForm(QWidget* Owner, TBoxWindowBase* Window) : TFrmOSD(Owner, Window) {
    PanelF = new QWidget(this);
    Anchor(PanelF, QRect(36, 32, 868, 96), QSize(942, 160), akLeft | akRight | akBottom);
    TimeF = new QLabel(PanelF);
    PanelW = new QWidget(this);
    PanelW->setGeometry(20, 200, 300, 47);
    TimeW = new QLabel(PanelW);
    PanelF->hide();
    PanelW->hide();
  }

  // A second Show while shown returns at once, so it cannot restart a running countdown.
  // ActivePanel and TimeLabel are chosen before ShowOSD, because the windowed test expects the
  // time label to be filled at the show itself.
  void Show(TKelbo* BoxArg, bool AutoHideArg, bool FullScreenArg) {
    if (IsShown()) return;
    // The full-screen panel is left to the show, as the info bar does.
    ShowSet({}, {FullScreenArg ? PanelW : PanelF});
    ActivePanel = FullScreenArg ? PanelF : PanelW;
    TimeLabel = FullScreenArg ? TimeF : TimeW;
    ShowOSD(BoxArg, AutoHideArg, FullScreenArg);
  }

  using TFrmOSD::WindowX;

  // PanelF and TimeF serve the full-screen presentation, PanelW and TimeW the windowed one, as
  // Show picks them.
  QWidget *PanelF, *PanelW;
  QLabel *TimeF, *TimeW;
};

// Form is created as a Qt child of Window.Panel1, so the fixture never deletes it; it goes with
// the fake window.
class FrmOSDTest : public ::testing::Test {
 protected:
  FrmOSDTest() { Form = new TTestForm(Window.Panel1, &Window); }

  // Runs Qt's event loop while polling Done, up to Limit (5 s by default), so the form's timers
  // can fire during the wait.
  bool Wait(const std::function<bool()>& Done, std::chrono::milliseconds Limit = 5s) {
    return WaitFor(Done, Limit, PumpQtEvents);
  }

  FakeOptions Opt;
  FakeBoxWindow Window;
  TTestForm* Form;  // Panel1's
};

// With osdshowtime "400", TimerHide runs for 400 ms. After the OSD hides, its interval is back at
// kHiddenHideInterval and the update timer stops.
TEST_F(FrmOSDTest, WindowedShowIsImmediateAndTheSecondShowKeepsTheFirstCountdown) {
  Opt.Opt.osdshowtime = "400";
  Form->Show(Window.Box.get(), true, false);
  EXPECT_TRUE(Form->IsShown());
  EXPECT_TRUE(Form->isVisible());
  EXPECT_TRUE(Form->PanelW->isVisible());
  EXPECT_FALSE(Form->PanelF->isVisible());
  EXPECT_TRUE(Form->TimerUpdate->isActive());
  ASSERT_TRUE(Form->TimerHide->isActive());
  EXPECT_EQ(Form->TimerHide->interval(), 400);
  EXPECT_FALSE(Form->TimeW->text().isEmpty()) << "the clock is set at the show";

  // After 100 ms, a repeated ShowOSD must not restart the countdown: the remaining time may not
  // grow past the value read just before.
  QTest::qWait(100);
  const int left = Form->TimerHide->remainingTime();
  Form->ShowOSD(Window.Box.get(), true, false);
  EXPECT_LE(Form->TimerHide->remainingTime(), left) << "the countdown was started again";

  ASSERT_TRUE(Wait([&] { return !Form->IsShown(); }));
  EXPECT_FALSE(Form->isVisible());
  EXPECT_FALSE(Form->TimerUpdate->isActive());
  EXPECT_EQ(Form->TimerHide->interval(), TFrmOSD::kHiddenHideInterval);
}

// A box without a current channel starts neither the hide timer nor the update timer.
TEST_F(FrmOSDTest, ABoxWithoutCurrentChannelShowsNothing) {
  Window.Box->SetCurrentChannel(nullptr);
  Form->Show(Window.Box.get(), true, false);
  EXPECT_FALSE(Form->IsShown());
  EXPECT_FALSE(Form->isVisible());
  EXPECT_FALSE(Form->TimerUpdate->isActive());
  EXPECT_FALSE(Form->TimerHide->isActive());
}

// In full screen the show waits kShowInterval on TimerShow. A HideOSD inside that delay cancels
// it, and the extra 150 ms make sure no late show appears.
TEST_F(FrmOSDTest, FullScreenShowsAfterTheDelayUnlessHiddenBefore) {
  Window.Fullscreen = true;
  Form->Show(Window.Box.get(), false, true);
  EXPECT_FALSE(Form->IsShown()) << "full screen waits for TimerShow";
  EXPECT_TRUE(Form->TimerShow->isActive());
  EXPECT_EQ(Form->TimerShow->interval(), TFrmOSD::kShowInterval);
  Form->HideOSD();
  QTest::qWait(TFrmOSD::kShowInterval + 150);
  EXPECT_FALSE(Form->IsShown());
  EXPECT_FALSE(Form->isVisible());

  Form->Show(Window.Box.get(), false, true);
  ASSERT_TRUE(Wait([&] { return Form->IsShown(); }));
  EXPECT_TRUE(Form->PanelF->isVisible());
  EXPECT_FALSE(Form->PanelW->isVisible());
  EXPECT_TRUE(Form->TimerUpdate->isActive());
}

// The full-screen state is re-read on each update tick, so the hide comes within a tick of leaving
// full screen, well inside the 3 s limit.
TEST_F(FrmOSDTest, LeavingFullScreenHidesAtTheNextUpdateTick) {
  Window.Fullscreen = true;
  Form->Show(Window.Box.get(), false, true);
  ASSERT_TRUE(Wait([&] { return Form->IsShown(); }));
  QTest::qWait(TFrmOSD::kUpdateInterval + 50);
  EXPECT_TRUE(Form->IsShown()) << "still in full screen";
  Window.Fullscreen = false;
  ASSERT_TRUE(Wait([&] { return !Form->IsShown(); }, 3s));
  EXPECT_FALSE(Form->isVisible());
}

// The mask is the union of the form's visible children and follows a child that is shown, moved or
// hidden.
TEST_F(FrmOSDTest, TheFormCoversPanel1AndIsCutToItsVisibleChildren) {
  EXPECT_EQ(Form->geometry(), Window.Panel1->rect());
  Form->Show(Window.Box.get(), false, false);
  EXPECT_EQ(Form->mask(), QRegion(Form->PanelW->geometry()));

  auto* extra = new QWidget(Form);
  extra->setGeometry(5, 5, 40, 30);
  extra->show();
  EXPECT_EQ(Form->mask(), QRegion(Form->PanelW->geometry()) + QRect(5, 5, 40, 30));
  extra->move(50, 60);
  EXPECT_EQ(Form->mask(), QRegion(Form->PanelW->geometry()) + QRect(50, 60, 40, 30));
  extra->hide();
  EXPECT_EQ(Form->mask(), QRegion(Form->PanelW->geometry()));

  // Panel1 grows (full screen): the form follows, the full-screen set with it.
  Window.VideoFrame->resize(1280, 720);
  // Lets the resize reach the form before its geometry is checked.
  PumpQtEvents();
  EXPECT_EQ(Form->geometry(), QRect(0, 0, 1280, 720));
  Form->HideOSD();
  Window.Fullscreen = true;
  Form->Show(Window.Box.get(), false, true);
  ASSERT_TRUE(Wait([&] { return Form->IsShown(); }));
  // Worked example: y = 720-32-96 = 592, width = 1280-36-38 = 1206, height stays 96.
  EXPECT_EQ(Form->PanelF->geometry(), QRect(36, 720 - 32 - 96, 1280 - 36 - 38, 96));
  EXPECT_EQ(Form->mask(), QRegion(Form->PanelF->geometry()));
}

// A windowed X of 30 becomes 30 - kVideoLeft, which removes the video frame's offset in the
// window.
TEST_F(FrmOSDTest, WindowedPlacesLeaveOutTheVideoFramesPlaceInTheWindow) {
  EXPECT_EQ(Form->WindowX(30), 30 - FakeBoxWindow::kVideoLeft);
}

// Margins taken from the design are left 36, top 32, right 38, bottom 32. At 1280x720, "right
// bottom" keeps the 868 width at x = 1280-38-868 = 374, and "all" stretches the height to
// 720-32-32 = 656.
TEST(Anchors, RectFollowsTheEdgesItIsAnchoredTo) {
  const QRect design(36, 32, 868, 96);
  const QSize parent(942, 160);
  const struct {
    const char* Name;
    unsigned Anchors;
    QRect Expected;
  } kCases[] = {
      {"left top", akLeft | akTop, design},
      {"left right bottom", akLeft | akRight | akBottom, QRect(36, 592, 1206, 96)},
      {"right bottom", akRight | akBottom, QRect(1280 - 38 - 868, 592, 868, 96)},
      {"all", kAnchorAll, QRect(36, 32, 1206, 720 - 64)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(AnchoredRect(design, parent, c.Anchors, QSize(1280, 720)), c.Expected);
  }
  // Shrinking below the margins gives no negative size.
  EXPECT_EQ(AnchoredRect(design, parent, kAnchorAll, QSize(20, 20)).size(), QSize(0, 0));
}

// Child margins are 10 on every side of the 400x300 design. The anchor follows the child's current
// parent: after setParent it is laid out against 800x600, and resizing the old parent no longer
// moves it.
TEST(Anchors, AWidgetFollowsItsParentAlsoAfterMovingToAnother) {
  QWidget first, second;
  first.resize(400, 300);
  second.resize(800, 600);
  first.show();  // a hidden widget's resize reaches its children at its show
  second.show();
  auto* child = new QWidget(&first);
  Anchor(child, QRect(10, 10, 380, 280), QSize(400, 300), kAnchorAll);
  first.resize(500, 400);
  EXPECT_EQ(child->geometry(), QRect(10, 10, 480, 380));
  child->setParent(&second);
  EXPECT_EQ(child->geometry(), QRect(10, 10, 780, 580));
  first.resize(100, 100);
  EXPECT_EQ(child->geometry(), QRect(10, 10, 780, 580)) << "the old parent is not followed";
}

}  // namespace
