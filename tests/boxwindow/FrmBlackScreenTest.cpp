// The black screen's show and hide contract, off screen, with the log
// written to a file of the test's own.

#include "FrmBlackScreen.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Channel.h"
#include "Log.h"
#include "LogTail.h"
#include "QtAppFixture.h"
#include "TempFolder.h"

namespace {

// Gives each test a fresh black screen, a log file in its own temporary folder, and two channels
// that differ only in IsTV, which decides whether ShowFor shows the radio picture.
class FrmBlackScreenTest : public QtAppFixture {
 protected:
  void SetUp() override {
    QtAppFixture::SetUp();
    ASSERT_FALSE(Temp.Path.empty());
    Folder = Temp.Path;
    LogSwitches.SettingsReady = true;
    ASSERT_TRUE(OpenLog((Folder / "Lumivo.log").string()));
    Tv.IsTV = lumivo_abi::kTrue;
    Radio.IsTV = lumivo_abi::kFalse;
  }
  // Undoes SetUp in reverse order: the log closes before the settings flag is cleared and the Qt
  // fixture ends.
  void TearDown() override {
    CloseLog();
    LogSwitches.SettingsReady = false;
    QtAppFixture::TearDown();
  }
  // What the log got since the last call.
  std::string Logged() { return Tail.Fresh(Folder / "Lumivo.log"); }
  // Fills both status labels so a test can see whether ShowFor clears them.
  void SetLabels(const QString& Text) {
    Black.LblStatusTV->setText(Text);
    Black.LblStatusRadio->setText(Text);
  }

  TempFolder Temp{"lumivo-black"};
  std::filesystem::path Folder;
  TChannel Tv, Radio;
  TFrmBlackScreen Black;

 private:
  // Remembers how far the log has been read, so each Logged call returns only new text; a bare
  // Logged() call throws away what came before.
  TLogTail Tail;
};

TEST_F(FrmBlackScreenTest, ShowForCoversTheMonitorWithEmptyLabelsAndNoCursor) {
  SetLabels("caching...");
  Black.ShowFor(&Tv);
  ASSERT_TRUE(Black.isVisible());
  EXPECT_TRUE(Black.LblStatusTV->text().isEmpty());
  EXPECT_TRUE(Black.LblStatusRadio->text().isEmpty());
  EXPECT_NE(Logged().find("SHOW BLACKSCREEN"), std::string::npos);
  EXPECT_EQ(Black.geometry(), Black.screen()->geometry());
  EXPECT_EQ(Black.cursor().shape(), Qt::BlankCursor);
  // On top and off the task bar, fixed at construction.
  EXPECT_TRUE(Black.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(Black.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(Black.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  // The status line sits at the bottom over the full width.
  EXPECT_EQ(Black.LblStatusTV->geometry().bottom() + 8, Black.height() - 1);
}

TEST_F(FrmBlackScreenTest, TheChannelChoosesBlackOrTheRadioPicture) {
  struct Case {
    const char* Name;
    const TChannel* Channel;
    bool BackgroundBefore, BackgroundAfter;
  };
  // A TV channel hides the background and a radio channel shows it; a null channel leaves it as it
  // was, so both starting states are tried.
  const Case cases[] = {
      {"TV", &Tv, true, false},
      {"radio", &Radio, false, true},
      {"no channel keeps the picture", nullptr, true, true},
      {"no channel keeps black", nullptr, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Black.Background->setVisible(c.BackgroundBefore);
    Black.ShowFor(c.Channel);
    EXPECT_TRUE(Black.isVisible());
    // isHidden reads the widget's own flag, which still holds while the form is being hidden
    // between cases.
    EXPECT_EQ(!Black.Background->isHidden(), c.BackgroundAfter);
    // Hides at once so the next case's ShowFor starts from a hidden screen.
    Black.HideAfter(0);
  }
}

TEST_F(FrmBlackScreenTest, ShowForWhileVisibleNeitherClearsTheLabelsNorLogs) {
  Black.ShowFor(&Tv);
  // Throws away the first show's log line, so the check at the end sees only the second ShowFor.
  Logged();
  SetLabels("Zapping...");
  Black.ShowFor(&Radio);
  EXPECT_EQ(Black.LblStatusTV->text(), "Zapping...");
  EXPECT_EQ(Black.LblStatusRadio->text(), "Zapping...");
  // The radio channel passed in the second call would show the background; it stays hidden because
  // a visible screen keeps its first choice.
  EXPECT_TRUE(Black.Background->isHidden());  // still the TV choice
  EXPECT_EQ(Logged(), "");
}

TEST_F(FrmBlackScreenTest, HideAfterZeroHidesAtOnceAndOnAHiddenScreenDoesNothing) {
  // The screen was never shown, so nothing is hidden and nothing is logged.
  Black.HideAfter(0);
  EXPECT_FALSE(Black.isVisible());
  EXPECT_EQ(Logged(), "");

  Black.ShowFor(&Tv);
  Logged();
  Black.HideAfter(0);
  EXPECT_FALSE(Black.isVisible());
  EXPECT_NE(Logged().find("HIDE BLACKSCREEN"), std::string::npos);
  EXPECT_EQ(Black.cursor().shape(), Qt::ArrowCursor);
  // A later show starts over.
  Black.ShowFor(&Tv);
  EXPECT_TRUE(Black.isVisible());
}

TEST_F(FrmBlackScreenTest, HideAfterADelayHidesWhenTheTimerFires) {
  Black.ShowFor(&Tv);
  Black.HideAfter(150);
  EXPECT_TRUE(Black.isVisible());
  EXPECT_TRUE(Black.TimerShow.isActive());
  EXPECT_EQ(Black.TimerShow.interval(), 150);
  // Runs the event loop for up to 5000 ms, well past the 150 ms interval.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Black.isVisible(); }, 5000));
  EXPECT_FALSE(Black.TimerShow.isActive());  // the tick stops it
}

// A new form's timer already runs with 1000 ms; calling its tick directly on the hidden form stops
// the timer and shows nothing.
TEST_F(FrmBlackScreenTest, TheTimerRunsFromCreationAndItsFirstTickHidesNothing) {
  TFrmBlackScreen fresh;
  EXPECT_TRUE(fresh.TimerShow.isActive());
  EXPECT_EQ(fresh.TimerShow.interval(), 1000);
  fresh.TimerShowTimer();
  EXPECT_FALSE(fresh.isVisible());
  EXPECT_FALSE(fresh.TimerShow.isActive());
}

TEST_F(FrmBlackScreenTest, AMinimiseRequestHidesTheScreenInsteadOfMinimisingIt) {
  Black.ShowFor(&Tv);
  // The form reacts by hiding itself and clearing the minimised state, so the next ShowFor brings
  // up a normal window.
  Black.setWindowState(Qt::WindowMinimized);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Black.isVisible(); }, 5000));
  EXPECT_FALSE(Black.windowState() & Qt::WindowMinimized);
  // Shown again, it is not minimised.
  Black.ShowFor(&Tv);
  EXPECT_TRUE(Black.isVisible());
  EXPECT_FALSE(Black.isMinimized());
}

TEST_F(FrmBlackScreenTest, ADoubleClickOnTheScreenOrItsPictureHidesIt) {
  struct Case {
    const char* Name;
    QWidget* Target;
  };
  const Case cases[] = {
      {"form", &Black},
      {"background", Black.Background},
      {"picture", Black.ImgBackground},
  };
  // Each case shows the radio channel because only then are the background and its picture visible
  // to receive the double click; the assertion guards this.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Black.ShowFor(&Radio);
    ASSERT_TRUE(c.Target->isVisible());
    QTest::mouseDClick(c.Target, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(Black.isVisible());
  }
  // A single click does not.
  Black.ShowFor(&Tv);
  QTest::mouseClick(&Black, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(Black.isVisible());
}

}  // namespace
