/*
 * Checks TBoxStatus, the three-panel status bar of a box window, against FakeStatusSource, whose
 * starting flag, channel kind, player stats, clock and failures each case sets. SetStatus fills
 * panel 0 with the text and panel 1 with a bitrate or mode word, builds the bar's tooltip and lays
 * out the panel widths from the parent's width. ClockTimer fills panel 2 from the box time.
 * GaugeShape gives the lost-buffer gauge that panel 1 paints, and a double-click on panel 0 opens
 * the log through the replaceable shell-open handler. The global Closing flag stops the painting
 * and is reset after each test.
 */
#include "BoxStatus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <QImage>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "FakeStatusSource.h"
#include "GlobalFlags.h"
#include "ShellOpen.h"

namespace {

// The status bar inside a parent of a known width, as in a box window.
class BoxStatusTest : public ::testing::Test {
 protected:
  // The 600-pixel-wide parent gives the status panel a known width; the bar is a child of Window,
  // so Qt deletes it with the window.
  BoxStatusTest() {
    Window.resize(600, 100);
    Status = new TBoxStatus(&Window);
  }
  // A test that sets the global Closing flag cannot leave painting switched off for the next one.
  void TearDown() override { Closing = false; }

  QWidget Window;
  TBoxStatus* Status = nullptr;
  FakeStatusSource Box;
};

TEST_F(BoxStatusTest, StatusTextStartsWithExactlyOneAddedBlank) {
  struct Case {
    const char* name;
    std::string text, shown;
  } const kCases[] = {
      {"blank added", "ok", " ok"},
      {"blank kept", " ok", " ok"},
      {"two blanks kept", "  ok", "  ok"},
      {"UTF-8 intact", "Umschalten auf Kanal Ü", " Umschalten auf Kanal Ü"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // SetStatus adds a blank only when the text does not already start with one. LastText keeps
    // the text as given, LastPanelText keeps the shown form, and multibyte UTF-8 stays whole.
    Status->SetStatus(&Box, c.text);
    EXPECT_EQ(Status->PanelText(0).toStdString(), c.shown);
    EXPECT_EQ(Status->LastText, c.text);
    EXPECT_EQ(Status->LastPanelText, c.shown);
    EXPECT_EQ(Status->Box, &Box);
  }
}

TEST_F(BoxStatusTest, BitratePanelTextFollowsChannelKindAndMode) {
  using K = TBoxStatusSource;
  struct Case {
    const char* name;
    K::TChannelKind kind;
    bool player;
    float demux, input;
    TProgramMode mode;
    std::string expected;  // panel 1 held "777kb/s" before
  } const kCases[] = {
      {"TV shows the demux bitrate", K::ckTV, true, 4321.5f, 99, pmLive, "4321.5kb/s"},
      {"float written shortest", K::ckTV, true, 123.456f, 0, pmLive, "123.456kb/s"},
      {"small fraction", K::ckTV, true, 0.25f, 0, pmLive, "0.25kb/s"},
      {"radio shows the input bitrate", K::ckRadio, true, 999, 128, pmLive, "128kb/s"},
      {"TV at 0 shows the mode word", K::ckTV, true, 0, 500, pmStream, "stream"},
      {"radio at 0 shows the mode word", K::ckRadio, true, 500, 0, pmClient, "client"},
      {"server mode word", K::ckTV, true, 0, 0, pmServer, "server"},
      {"no channel keeps the text", K::ckNone, true, 55, 55, pmLive, "777kb/s"},
      {"no player keeps the text", K::ckTV, false, 55, 55, pmLive, "777kb/s"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh fake, so kind, player and stats do not carry over from the
    // previous case; the "before" call writes 777 into panel 1, so a case that leaves panel 1
    // alone shows "777kb/s".
    Box = FakeStatusSource{};
    Box.Stats.f_demux_bitrate = 777;
    Status->SetStatus(&Box, "before");
    ASSERT_EQ(Status->PanelText(1).toStdString(), "777kb/s");

    Box.Kind = c.kind;
    Box.HasPlayer = c.player;
    Box.Stats.f_demux_bitrate = c.demux;
    Box.Stats.f_input_bitrate = c.input;
    // The mode word replaces the bitrate only when the chosen bitrate is 0: TV reads the demux
    // bitrate and radio the input bitrate. For example, radio with demux 500 and input 0 shows
    // "client".
    Status->Mode = c.mode;
    Status->SetStatus(&Box, "after");
    // The float is written in its shortest form without trailing zeros: 4321.5 stays "4321.5" and
    // 0.25 stays "0.25".
    EXPECT_EQ(Status->PanelText(1).toStdString(), c.expected);
    EXPECT_EQ(Status->PanelText(0).toStdString(), " after");
  }
}

TEST_F(BoxStatusTest, HintJoinsStatusAndClockWithEveryBarTurnedIntoASlash) {
  // The tooltip is panel 0's text, then " /", then panel 2's text with each "|" turned into "/".
  // Before ClockTimer runs, panel 2 holds " 00.00 00:00"; afterwards "24.12 | 18:05" becomes
  // "24.12 / 18:05".
  Box.Now = EncodeDateTime(2024, 12, 24, 18, 5, 30);
  struct Case {
    const char* name;
    bool clockRun;
    std::string text, hint;
  } const kCases[] = {
      {"design clock", false, "ok", " ok / 00.00 00:00"},
      // The clock text has no leading blank of its own, unlike the design text.
      {"bar inside the clock", true, "ok", " ok /24.12 / 18:05"},
      {"bar inside the text", true, "a|b", " a/b /24.12 / 18:05"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // ClockTimer runs before SetStatus, so the tooltip is built from the running clock; Status is
    // shared by the cases, so the clock stays filled for the case after it.
    if (c.clockRun) Status->ClockTimer();
    Status->SetStatus(&Box, c.text);
    EXPECT_EQ(Status->StatusBar->toolTip().toStdString(), c.hint);
  }
}

TEST_F(BoxStatusTest, WithoutABoxNothingChangesOnScreen) {
  Status->SetStatus(&Box, "shown");
  // A null box still records LastText and clears Box, but it leaves panel 0, LastPanelText and the
  // tooltip as the last box left them.
  Status->SetStatus(nullptr, "not shown");
  EXPECT_EQ(Status->Box, nullptr);
  EXPECT_EQ(Status->LastText, "not shown");
  EXPECT_EQ(Status->PanelText(0).toStdString(), " shown");
  EXPECT_EQ(Status->LastPanelText, " shown");
  EXPECT_EQ(Status->StatusBar->toolTip().toStdString(), " shown / 00.00 00:00");
}

TEST_F(BoxStatusTest, EmptyTextOnlyLaysThePanelsOut) {
  Status->SetStatus(&Box, "kept");
  Window.resize(800, 100);
  // Empty text with no box still lays the widths out again: after the resize to 800 the status
  // panel gets 632, while its text stays " kept".
  Status->SetStatus(nullptr, "");
  EXPECT_EQ(Status->PanelText(0).toStdString(), " kept");
  EXPECT_EQ(Status->PanelWidth(0), 800 - 63 - 85 - 20);
  EXPECT_EQ(Status->Box, nullptr);
}

TEST_F(BoxStatusTest, StatusPanelTakesTheParentsWidthLessTheOtherPanels) {
  struct Case {
    const char* name;
    int parentWidth, panelWidth;
  } const kCases[] = {
      {"design width", 413, 245},
      {"wide window", 1000, 832},
      {"narrower than the fixed panels", 100, 0},
  };
  // Panels 1 and 2 keep fixed widths of 63 and 85. Panel 0 gets the parent's width less both of
  // them and 20 more, e.g. 413 - 63 - 85 - 20 = 245, and it stops at 0 where a width of 100 would
  // give -68.
  EXPECT_EQ(Status->PanelWidth(1), 63);
  EXPECT_EQ(Status->PanelWidth(2), 85);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Window.resize(c.parentWidth, 100);
    // SetStatus is the call that lays the widths out after the resize.
    Status->SetStatus(&Box, "x");
    EXPECT_EQ(Status->PanelWidth(0), c.panelWidth);
  }
}

TEST_F(BoxStatusTest, ClockShowsTheBoxTimeOnceStarted) {
  struct Case {
    const char* name;
    bool box, starting, throws;
    TDateTime now;
    std::string shown;
  } const kCases[] = {
      {"box time", true, false, false, EncodeDateTime(2024, 3, 5, 7, 9, 59), "05.03 | 07:09"},
      {"year end", true, false, false, EncodeDateTime(2023, 12, 31, 23, 59), "31.12 | 23:59"},
      {"midnight", true, false, false, EncodeDateTime(2024, 1, 1), "01.01 | 00:00"},
      {"starting", true, true, false, EncodeDateTime(2024, 3, 5, 7, 9), " 00.00 00:00"},
      {"no box", false, false, false, EncodeDateTime(2024, 3, 5, 7, 9), " 00.00 00:00"},
      {"box fails", true, false, true, EncodeDateTime(2024, 3, 5, 7, 9), " 00.00 00:00"},
  };
  // The clock timer runs from construction with a one-second interval.
  EXPECT_TRUE(Status->TimerClock->isActive());
  EXPECT_EQ(Status->TimerClock->interval(), 1000);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh bar for each case makes panel 2 start from its design text; ClockTimer is called
    // directly instead of waiting for the timer.
    TBoxStatus status(&Window);
    Box.IsStarting = c.starting;
    Box.Throws = c.throws;
    Box.Now = c.now;
    status.Box = c.box ? &Box : nullptr;
    status.ClockTimer();
    // Panel 2 shows "dd.MM | hh:mm" of the box time with the seconds dropped, so 07:09:59 shows
    // 07:09. While the box is starting, when there is no box, or when the box throws, panel 2
    // keeps " 00.00 00:00" and the exception does not leave ClockTimer.
    EXPECT_EQ(status.PanelText(2).toStdString(), c.shown);
  }
}

TEST(GaugeShapeTest, BarGrowsWithLostAudioBuffers) {
  // A panel 63 wide and 18 high: 13 pixels of gauge height.
  const QRect panel(0, 0, 63, 18);
  // The frame runs from (50,1) to (57,15). The bar fills its inside, 6 wide and 13 high, and
  // redBar(h) keeps the bottom at row 14 with its top at row 15 - h.
  const QRect frame(QPoint(50, 1), QPoint(57, 15));
  const QRect full(QPoint(51, 2), QPoint(56, 14));
  const auto redBar = [](int Height) { return QRect(QPoint(51, 15 - Height), QPoint(56, 14)); };
  struct Case {
    const char* name;
    int32_t lost;
    QRect bar;
    QColor colour;
  } const kCases[] = {
      {"none lost: full green", 0, full, QColor(0, 128, 0)},
      {"one lost: two pixels", 1, redBar(2), Qt::red},
      {"rounded up", 20, redBar(3), Qt::red},
      {"rounded down", 60, redBar(8), Qt::red},
      {"hundred fills", 100, full, Qt::red},
      {"more is capped", 5000, full, Qt::red},
      {"negative count still shows", -3, redBar(2), Qt::red},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Zero lost draws the whole inside in dark green. Any other count draws red: 1 gives 2 rows,
    // 20 gives 3, 60 gives 8, and 100 or more gives all 13; a negative count draws like one lost.
    const TGaugeShape shape = GaugeShape(panel, c.lost);
    EXPECT_EQ(shape.Frame, frame);
    EXPECT_EQ(shape.Bar, c.bar);
    EXPECT_EQ(shape.BarColour, c.colour);
  }
  // Placed at the right edge of a panel that does not start at 0.
  const TGaugeShape moved = GaugeShape(QRect(100, 10, 63, 18), 0);
  // Moving the panel moves the frame by exactly the panel's offset.
  EXPECT_EQ(moved.Frame, frame.translated(100, 10));
}

TEST_F(BoxStatusTest, BitratePanelDrawsTheGaugeOnlyWithAPlayer) {
  Window.show();
  // The bitrate panel is found by its object name and paints the gauge itself.
  auto* panel = Status->findChild<QWidget*>("Panel1");
  ASSERT_NE(panel, nullptr);
  // grab() runs the panel's painting into a pixmap, so the pixels follow the fields set just
  // before the call.
  const auto draw = [&] { return panel->grab().toImage(); };
  struct Case {
    const char* name;
    bool box, starting, player, closing;
    int32_t lost;
    bool gauge;
    QColor top, bottom;  // near the gauge's top and bottom, inside the frame
  } const kCases[] = {
      {"no loss: green", true, false, true, false, 0, true, QColor(0, 128, 0), QColor(0, 128, 0)},
      {"one lost: red at the bottom only", true, false, true, false, 1, true, QColor(),
       Qt::red},
      {"starting: no gauge", true, true, true, false, 0, false, {}, {}},
      {"no box: no gauge", false, false, true, false, 0, false, {}, {}},
      {"no player: no gauge", true, false, false, false, 0, false, {}, {}},
      {"closing: nothing drawn", true, false, true, true, 0, false, {}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Box = FakeStatusSource{};
    Box.IsStarting = c.starting;
    Box.HasPlayer = c.player;
    Box.Stats.i_lost_abuffers = c.lost;
    Status->Box = c.box ? &Box : nullptr;
    Closing = c.closing;
    const QImage image = draw();
    // Closing is cleared right after the grab, so the next case grabs without it.
    Closing = false;
    const TGaugeShape shape = GaugeShape(panel->rect(), c.lost);
    // A black pixel on the frame's left edge, halfway down, shows that the gauge was drawn; top
    // lies two rows below the frame's top, and bottom lies one row above its bottom edge.
    const QPoint frameLeft(shape.Frame.left(), shape.Frame.center().y());
    const QPoint top(shape.Frame.center().x(), shape.Frame.top() + 2);
    const QPoint bottom(shape.Frame.center().x(), shape.Frame.bottom() - 1);
    // Points are scaled by the device pixel ratio so that each sample hits the same spot in a
    // high-DPI grab.
    const auto at = [&](QPoint P) { return QColor(image.pixel(P * image.devicePixelRatio())); };
    EXPECT_EQ(at(frameLeft) == QColor(Qt::black), c.gauge);
    if (!c.gauge) continue;
    // With one buffer lost only the bottom of the bar is red, so the top is only checked not to be
    // red.
    if (c.top.isValid())
      EXPECT_EQ(at(top), c.top);
    else
      EXPECT_NE(at(top), QColor(Qt::red));
    EXPECT_EQ(at(bottom), c.bottom);
  }
}

TEST_F(BoxStatusTest, DoubleClickOpensTheLogFileInTheDataFolder) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  // XDG_CONFIG_HOME points at a temporary folder so that the data folder, and the log path built
  // from it, lie inside it; the old value is copied first because the pointer from getenv can
  // change after setenv.
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string restore = oldConfig ? oldConfig : "";
  setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);

  std::vector<QUrl> opened;
  // The handler records each URL and reports success instead of passing it to the desktop; the old
  // handler and the old environment come back before the URL is checked.
  const TShellOpenHandler old = SetShellOpenHandler([&](const QUrl& U) {
    opened.push_back(U);
    return true;
  });
  Window.show();
  auto* panel0 = Status->findChild<QWidget*>("Panel0");
  ASSERT_NE(panel0, nullptr);
  // The single click must reach the panel and still open nothing; only the double-click below
  // opens the log.
  QTest::mouseClick(panel0, Qt::LeftButton);
  EXPECT_TRUE(opened.empty()) << "a single click opens nothing";
  QTest::mouseDClick(panel0, Qt::LeftButton);
  SetShellOpenHandler(old);
  if (oldConfig)
    setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");

  ASSERT_EQ(opened.size(), 1u);
  const QUrl& url = opened.front();
  EXPECT_TRUE(url.isLocalFile());
  EXPECT_EQ(url.fileName(), "Lumivo.log");  // the name the log is written under
  // The log's folder under the config path has a name starting with "Lumivo v".
  EXPECT_TRUE(url.toLocalFile().startsWith(config.path() + "/Lumivo v")) << url.toString().toStdString();
}

// A desktop without an application for the file (or no opener at all) shows
// nothing: the status line says so instead; a file it opened leaves the
// line as it was.
TEST_F(BoxStatusTest, ALogTheDesktopCannotOpenIsToldInTheStatusLine) {
  const struct {
    const char* Name;
    bool Opened;
    bool Told;
  } kCases[] = {{"opened", true, false}, {"no application", false, true}};
  Window.show();
  auto* panel0 = Status->findChild<QWidget*>("Panel0");
  ASSERT_NE(panel0, nullptr);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    // The status is set again in each case, so the "opened" case shows that the line keeps what it
    // had.
    Status->SetStatus(&Box, "Zapping to channel 7");
    // The handler's return value picks the case; false stands for a desktop without an application
    // for the file.
    const TShellOpenHandler old = SetShellOpenHandler([&](const QUrl&) { return c.Opened; });
    QTest::mouseDClick(panel0, Qt::LeftButton);
    SetShellOpenHandler(old);
    const QString shown = Status->PanelText(0);
    EXPECT_EQ(shown.contains("The desktop cannot open "), c.Told) << shown.toStdString();
    EXPECT_EQ(shown.contains("Lumivo.log"), c.Told) << shown.toStdString();
    // When the desktop fails, the message takes the place of the earlier text and names the log
    // file.
    EXPECT_EQ(shown.contains("Zapping"), !c.Told) << shown.toStdString();
  }
}

}  // namespace
