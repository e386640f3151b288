// The box window's shell off screen: accessors, title, status line, the
// stay-on-top handling around dialogs, sizes, and its place in the window
// registry. Settings and log are the test's own.

#include "BoxWindow.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <fstream>
#include <sstream>

#include "BoxControl.h"
#include "BoxMenu.h"
#include "BoxVideo.h"
#include "BoxWindowGlobals.h"
#include "FrmBlackScreen.h"
#include "FrmSplash.h"
#include "Host.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "QtAppFixture.h"
#include "TestSupport.h"
#include "WindowHandler.h"

namespace {

// Each test starts with settings and a log of its own through Begin and leaves them through End.
// Box is a plain box object named "Sat One" at index 1, which tests hand to a window with
// SetWindowBox.
class BoxWindowTest : public QtAppFixture, protected testsupport::TSettingsAndLog {
 protected:
  void SetUp() override {
    QtAppFixture::SetUp();
    // A fatal failure in Begin ends SetUp here, so no test runs without its own settings and log.
    ASSERT_NO_FATAL_FAILURE(Begin("lumivo-bw"));
    Box.name = "Sat One";
    Box.Index = 1;
  }
  void TearDown() override {
    // These globals can be set by any test, directly or through a window, so each is put back to
    // its default before the settings and log go; the next test then starts from a known state.
    Starting = false;
    FullscreenActive = false;
    FrmSplash = nullptr;
    FrmBlackScreen = nullptr;
    WindowHandler = nullptr;
    SetMessageBoxHandler(nullptr);
    End();
    QtAppFixture::TearDown();
  }
  // A chosen channel of Box; with EventId it has a current programme.
  std::shared_ptr<TChannel> ChooseChannel(bool Tv, const std::string& EventId = {}) {
    auto channel = std::make_shared<TChannel>();
    channel->Name = "Das Erste";
    channel->IsTV = Tv ? lumivo_abi::kTrue : lumivo_abi::kFalse;
    channel->CurrentProgram.EventID = EventId;
    channel->CurrentProgram.Title = "Tagesschau";
    Box.SetCurrentChannel(channel);
    return channel;
  }

  TKelbo Box;
};

TEST_F(BoxWindowTest, CreationBuildsTheComponentsAndSizesForTheDesignVideo) {
  TBoxWindow w;
  EXPECT_EQ(w.objectName(), "BoxWindow");
  EXPECT_TRUE(w.isWindow());
  EXPECT_FALSE(w.IsMainWindow);
  EXPECT_EQ(w.WindowWidget(), &w);
  ASSERT_NE(w.BoxVideo, nullptr);
  ASSERT_NE(w.BoxStatus, nullptr);
  // The menu bar on top, as wide as the window.
  const int bar = w.Metrics(w.width()).MenuBarHeight;
  EXPECT_GT(bar, 0);
  EXPECT_FALSE(w.BoxMenu->MainMenu->isHidden());
  EXPECT_EQ(w.BoxMenu->MainMenu->geometry(), QRect(0, 0, w.width(), bar));
  // The video sits at the 5-pixel gap below the menu bar, at its design size of 384x288.
  EXPECT_EQ(w.BoxVideo->geometry(), QRect(5, bar + 5, 384, 288));
  const int status = w.Metrics(w.width()).StatusBarHeight;
  EXPECT_GT(status, 0);
  EXPECT_EQ(w.Metrics(w.width()).ControlBarHeight, 23);
  // Worked sum: width 384 + 2*5 = 394. Height is the bar, then 5 + 288 video + 5 + 23 control bar
  // + 5, then the status bar, which is bar + 288 + 23 + 15 + status.
  EXPECT_EQ(w.size(), QSize(394, bar + 288 + 23 + 15 + status));
  // The control bar between the video and the status bar, as wide as the
  // video.
  ASSERT_NE(w.BoxControl, nullptr);
  EXPECT_FALSE(w.BoxControl->isHidden());
  // The control bar's top is bar + 5 + 288 + 5 = bar + 298, and it is exactly as wide as the
  // video.
  EXPECT_EQ(w.BoxControl->geometry(), QRect(5, bar + 298, 384, 23));
  EXPECT_EQ(w.BoxStatus->geometry(), QRect(0, w.height() - status, w.width(), status));
}

TEST_F(BoxWindowTest, BoxAccessorsAnswerNullWithoutABoxAndTheBoxsOwnOtherwise) {
  TBoxWindow w;
  EXPECT_EQ(w.CurrentBox(), nullptr);
  EXPECT_EQ(w.CurrentBouquet(), nullptr);
  EXPECT_EQ(w.CurrentChannel(), nullptr);

  w.SetWindowBox(&Box);
  EXPECT_EQ(w.CurrentBox(), &Box);
  EXPECT_EQ(w.WindowBox(), &Box);
  // Before anything is chosen the box hands out its own empty bouquet and
  // channel, never null.
  ASSERT_NE(w.CurrentBouquet(), nullptr);
  ASSERT_NE(w.CurrentChannel(), nullptr);
  // The window passes on the box's own objects, so the bouquet and channel that SetCurrentBouquet
  // and SetCurrentChannel choose come back from the window unchanged.
  EXPECT_EQ(w.CurrentBouquet(), Box.CurrentBouquet());
  auto bouquet = std::make_shared<TBouquet>();
  Box.SetCurrentBouquet(bouquet);
  auto channel = ChooseChannel(true);
  EXPECT_EQ(w.CurrentBouquet(), bouquet);
  EXPECT_EQ(w.CurrentChannel(), channel);
}

TEST_F(BoxWindowTest, ServerAndStreamAreRangeChecked) {
  // Three servers, "server 0" to "server 2", so the valid server indexes are 0 to 2.
  for (int i = 0; i < 3; ++i) {
    auto server = std::make_shared<TServerItem>();
    server->name = "server " + std::to_string(i);
    Opt->Servers.Add(server->name, server);
  }
  struct Case {
    const char* name;
    int streams;
    int serverIndex, streamIndex;
    const char* server;  // null: none
    const char* stream;
  };
  // Indexes inside the lists give their item. Negative, one-past-the-end and very large indexes
  // give null. With an empty stream list even index 0 gives no stream, while the server is still
  // found.
  const Case kCases[] = {
      {"first", 2, 0, 0, "server 0", "stream 0"},
      {"last", 2, 2, 1, "server 2", "stream 1"},
      {"negative", 2, -1, -1, nullptr, nullptr},
      {"one past the end", 2, 3, 2, nullptr, nullptr},
      {"far out", 2, 1000000, 1000000, nullptr, nullptr},
      {"no streams", 0, 1, 0, "server 1", nullptr},
  };
  TBoxWindow w;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case builds its own stream list, so the previous case's streams are cleared first.
    Opt->Streams.Clear();
    for (int i = 0; i < c.streams; ++i) {
      auto stream = std::make_shared<TStreamItem>();
      stream->Caption = "stream " + std::to_string(i);
      Opt->Streams.Add(stream->Caption, stream);
    }
    Opt->server_index = c.serverIndex;
    Opt->StreamIndex = c.streamIndex;
    auto server = w.CurrentServer();
    auto stream = w.CurrentStream();
    if (c.server) {
      ASSERT_NE(server, nullptr);
      EXPECT_EQ(server->name, c.server);
    } else {
      EXPECT_EQ(server, nullptr);
    }
    if (c.stream) {
      ASSERT_NE(stream, nullptr);
      EXPECT_EQ(stream->Caption, c.stream);
    } else {
      EXPECT_EQ(stream, nullptr);
    }
  }
  // With the global settings gone, both accessors must still answer null.
  Options = nullptr;  // before the settings exist
  EXPECT_EQ(w.CurrentServer(), nullptr);
  EXPECT_EQ(w.CurrentStream(), nullptr);
}

TEST_F(BoxWindowTest, TitleTexts) {
  struct Case {
    const char* name;
    bool box;
    int channel;  // 0 none chosen, 1 without programme, 2 with programme
    bool starting;
    const char* expected;
  };
  // The programme part appears only when there is a box, its channel has an event id and the app
  // is not starting. Otherwise the title is "mode | Lumivo", with the box name in parentheses when
  // there is a box.
  const Case kCases[] = {
      {"no box", false, 0, false, "live | Lumivo"},
      {"no box while starting", false, 0, true, "live | Lumivo"},
      {"box without channel", true, 0, false, "live | Lumivo (Sat One)"},
      {"channel without programme", true, 1, false, "live | Lumivo (Sat One)"},
      {"programme while starting", true, 2, true, "live | Lumivo (Sat One)"},
      {"programme", true, 2, false, "live | Sat One | Das Erste, Tagesschau"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TKelbo box;
    box.name = "Sat One";
    if (c.channel > 0) {
      auto channel = std::make_shared<TChannel>();
      channel->Name = "Das Erste";
      channel->CurrentProgram.Title = "Tagesschau";
      if (c.channel == 2) channel->CurrentProgram.EventID = "4711";
      box.SetCurrentChannel(channel);
    }
    // BoxWindowTitle is a free function of the mode word, the box or null, and the starting flag.
    // It needs no window.
    EXPECT_EQ(BoxWindowTitle("live", c.box ? &box : nullptr, c.starting), c.expected);
  }
}

TEST_F(BoxWindowTest, UpdateTitleUsesTheModeWordOfTheSettings) {
  struct Case {
    uint8_t mode;
    bool box;
    bool starting;
    const char* expected;
  };
  // UpdateTitle takes the mode word from Opt->mode and the starting flag from the global Starting.
  // Both are set per case below.
  const Case kCases[] = {
      {pmLive, false, false, "live | Lumivo"},
      {pmServer, true, true, "server | Lumivo (Sat One)"},
      {pmClient, true, false, "client | Sat One | Das Erste, Tagesschau"},
  };
  // The channel is chosen once on the fixture's box, with an event id, so the client case can show
  // the programme.
  ChooseChannel(true, "4711");
  TBoxWindow w;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    Opt->mode = c.mode;
    Starting = c.starting;
    // The same window is reused and only its box changes, so each title comes from the current
    // case alone.
    w.SetWindowBox(c.box ? &Box : nullptr);
    w.UpdateTitle();
    EXPECT_EQ(w.windowTitle().toStdString(), c.expected);
  }
}

TEST_F(BoxWindowTest, SetStatusReachesStatusBarAndLogAsAsked) {
  struct Case {
    const char* name;
    bool box;
    bool logIt;
    const char* text;
    const char* panel;   // panel 0 afterwards
    const char* logged;  // the STATE line's text; null: nothing logged
  };
  // The panel expectations show one leading space added when the text has none: "zapping" becomes
  // " zapping", while "  connecting box...  " stays as it is. Only the log trims.
  const Case kCases[] = {
      {"logged, trimmed in the log only", true, true, "  connecting box...  ",
       "  connecting box...  ", "connecting box..."},
      {"not logged", true, false, "zapping", " zapping", nullptr},
      // A start without a box says why on the bar, not in the log alone.
      {"no box: logged and shown", false, true, "no box", " no box", "no box"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TBoxWindow w;
    w.SetWindowBox(c.box ? &Box : nullptr);
    // This first call takes what the log already holds, so the call after SetStatus returns only
    // its own output.
    Logged();
    w.SetStatus(c.text, c.logIt);
    EXPECT_EQ(w.BoxStatus->PanelText(0).toStdString(), c.panel);
    // LastText keeps the text exactly as given, with no added space or trimming.
    EXPECT_EQ(w.BoxStatus->LastText, c.text);
    const std::string log = Logged();
    if (c.logged) {
      // A logged status is a line with the state tag that ends in ", " plus the trimmed text and
      // CRLF.
      EXPECT_NE(log.find(std::string(LogTag(lcState))), std::string::npos) << log;
      EXPECT_NE(log.find(std::string(", ") + c.logged + "\r\n"), std::string::npos) << log;
    } else {
      EXPECT_EQ(log, "");
    }
  }
}

TEST_F(BoxWindowTest, SetStatusFeedsBlackScreenAndSplash) {
  TFrmBlackScreen black;
  TFrmSplash splash;
  // The globals point at forms on this test's stack. TearDown sets them back to null so nothing
  // points at them after the test.
  FrmBlackScreen = &black;
  FrmSplash = &splash;
  TBoxWindow w;
  w.SetWindowBox(&Box);

  struct Case {
    const char* name;
    bool starting;
    const char* text;
    const char* labels;
    const char* splash;  // the splash line afterwards
  };
  // The black screen's TV and radio labels drop a countdown suffix such as "(120ms)". The splash
  // gets the status only while Starting is set, and then with the suffix kept. Otherwise its line
  // stays empty.
  const Case kCases[] = {
      {"plain text", false, "preparing vlc...", "preparing vlc...", ""},
      {"a countdown shows only its word", false, "caching...(120ms)", "caching...", ""},
      {"while starting the splash too", true, "initializing vlc...", "initializing vlc...",
       "initializing vlc..."},
      {"a countdown on the splash keeps its figures", true, "caching...(80ms)", "caching...",
       "caching...(80ms)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Cleared per case, so a splash line left by an earlier case cannot pass for this one.
    splash.LblStatus->clear();
    Starting = c.starting;
    w.SetStatus(c.text, false);
    EXPECT_EQ(black.LblStatusTV->text().toStdString(), c.labels);
    EXPECT_EQ(black.LblStatusRadio->text().toStdString(), c.labels);
    EXPECT_EQ(splash.LblStatus->text().toStdString(), c.splash);
  }
}

TEST_F(BoxWindowTest, DialogsDropStayOnTopWhileOpenWithoutTouchingTheVideoWindow) {
  struct Case {
    const char* name;
    bool alwaysOnTop;
    bool yesNo;  // else the plain message box
  };
  const Case kCases[] = {
      {"yes/no on top", true, true},
      {"message on top", true, false},
      {"yes/no not on top", false, true},
      {"message not on top", false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TBoxWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The video's native id and the window handle are taken before the dialog, so later checks can
    // show neither was recreated.
    const WId video = w.BoxVideo->Video->winId();
    QWindow* handle = w.windowHandle();
    w.BoxMenu->alwaysontop1->setChecked(c.alwaysOnTop);
    // Checking the menu entry alone does not change the window's flags. SetTopmost is what sets
    // them, as the assert below confirms.
    if (c.alwaysOnTop) w.SetTopmost(true);
    // The flag is read from the native QWindow's flags, which SetTopmost changes, not from the
    // widget's windowFlags.
    auto onTop = [&] { return w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); };
    ASSERT_EQ(onTop(), c.alwaysOnTop);

    int dialogs = 0;
    bool onTopInDialog = true;
    std::string shown;
    // The yes/no dialog is replaced by a stub. It counts the call, checks the owner, records the
    // text and whether the window was on top at that moment, and answers No.
    w.YesNoDialog = [&](QWidget* Owner, const QString& Text) {
      ++dialogs;
      EXPECT_EQ(Owner, &w);
      shown = Text.toStdString();
      onTopInDialog = onTop();
      return QMessageBox::No;
    };
    // ShowMessageFlat goes through the message box handler, so a stub of the same kind records
    // that path.
    SetMessageBoxHandler([&](const std::string& Text) {
      ++dialogs;
      shown = Text;
      onTopInDialog = onTop();
    });
    if (c.yesNo)
      EXPECT_EQ(w.AskYesNo("Delete the timer?"), QMessageBox::No);
    else
      w.ShowMessageFlat("Delete the timer?");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(shown, "Delete the timer?");
    // In all four cases the window is not on top while the dialog is open. Afterwards it is back
    // to exactly its state before.
    EXPECT_FALSE(onTopInDialog);
    EXPECT_EQ(onTop(), c.alwaysOnTop);
    // The native windows stay the same: libvlc keeps drawing where it was.
    EXPECT_EQ(w.BoxVideo->Video->winId(), video);
    EXPECT_EQ(w.windowHandle(), handle);
    // The handler captures this iteration's locals by reference, so it is removed before they go
    // out of scope.
    SetMessageBoxHandler(nullptr);
  }
}

TEST_F(BoxWindowTest, SetTopmostChangesNeitherGeometryNorActivation) {
  TBoxWindow w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QWindow* handle = w.windowHandle();
  const QRect before = w.geometry();
  // True, false, true switches the flag on, off and on again. Each step must keep the handle,
  // geometry and visibility.
  for (bool onTop : {true, false, true}) {
    SCOPED_TRACE(onTop);
    w.SetTopmost(onTop);
    EXPECT_EQ(handle->flags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    EXPECT_EQ(w.windowHandle(), handle);
    EXPECT_EQ(w.geometry(), before);
    EXPECT_TRUE(w.isVisible());
  }
  // The widget's own flags were not used: they would recreate the window.
  EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(BoxWindowTest, ClientSizeTable) {
  struct Case {
    const char* name;
    TBoxWindowMetrics metrics;
    int w, h;
    QSize expected;
  };
  // The sums show the braces as gap, menu bar, control bar, status bar and video-only flag. Design
  // case: 384 + 2*5 = 394 wide, and 288 + 3*5 + 22 = 325 high. Three gaps count even with no
  // control bar.
  const Case kCases[] = {
      {"design size, bars only", {5, 0, 0, 22, false}, 384, 288, {394, 325}},
      {"with menu and control bar", {5, 21, 40, 22, false}, 384, 288, {394, 386}},
      {"a taller menu bar counts in full", {5, 41, 40, 22, false}, 192, 144, {202, 262}},
      {"video only ignores every bar", {5, 21, 40, 22, true}, 640, 360, {640, 360}},
      {"no gap", {0, 0, 0, 0, false}, 160, 90, {160, 90}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BoxWindowClientSize(c.metrics, c.w, c.h), c.expected);
  }
}

TEST_F(BoxWindowTest, SetVideoSizeGivesTheVideoExactlyThatArea) {
  // The size menu's entries.
  const QSize kSizes[] = {{192, 144}, {384, 288}, {768, 576}, {160, 90}, {320, 180}, {640, 360}};
  TBoxWindow w;
  const int status = w.Metrics(w.width()).StatusBarHeight;
  // A narrow bar keeps one row (its extension button takes what does not
  // fit): one height at every width.
  const int bar = w.Metrics(w.width()).MenuBarHeight;
  // The same sizes are checked once with all bars and once video-only, on one window, so each
  // switch must also undo the previous layout.
  for (bool videoOnly : {false, true}) {
    w.BoxMenu->VideoOnly1->setChecked(videoOnly);
    for (const QSize& s : kSizes) {
      SCOPED_TRACE(std::to_string(s.width()) + "x" + std::to_string(s.height()) +
                   (videoOnly ? " video only" : ""));
      w.SetVideoSize(s.width(), s.height());
      EXPECT_EQ(w.BoxVideo->size(), s);
      if (videoOnly) {
        // Video-only: the window is the video's size, the video sits at the origin, and every bar
        // is hidden, with the menu bar measuring 0.
        EXPECT_EQ(w.size(), s);
        EXPECT_EQ(w.BoxVideo->pos(), QPoint(0, 0));
        EXPECT_TRUE(w.BoxStatus->isHidden());
        EXPECT_TRUE(w.BoxControl->isHidden());
        EXPECT_TRUE(w.BoxMenu->MainMenu->isHidden());
        EXPECT_EQ(w.Metrics(w.width()).MenuBarHeight, 0);
      } else {
        EXPECT_EQ(w.Metrics(w.width()).MenuBarHeight, bar);
        // For 192x144, for example: 202 wide, and bar + 144 + 23 + 15 + status high.
        EXPECT_EQ(w.size(), QSize(s.width() + 10, bar + s.height() + 23 + 15 + status));
        EXPECT_EQ(w.BoxVideo->pos(), QPoint(5, bar + 5));
        EXPECT_FALSE(w.BoxStatus->isHidden());
        EXPECT_FALSE(w.BoxControl->isHidden());
        EXPECT_FALSE(w.BoxMenu->MainMenu->isHidden());
        // The control bar's top is bar + 5 + h + 5, the gap under the video.
        EXPECT_EQ(w.BoxControl->geometry(), QRect(5, bar + s.height() + 10, s.width(), 23));
        EXPECT_EQ(w.BoxStatus->geometry().bottom(), w.height() - 1);
      }
    }
  }
}

TEST_F(BoxWindowTest, TheVideoFollowsAResizeOnEverySide) {
  TBoxWindow w;
  const int status = w.Metrics(w.width()).StatusBarHeight;
  const int bar = w.Metrics(w.width()).MenuBarHeight;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // After a resize to 600x500 the video takes width 600 - 2*5 = 590. Its height is whatever
  // remains after the bars and the three gaps.
  w.resize(600, 500);
  EXPECT_EQ(w.BoxMenu->MainMenu->geometry(), QRect(0, 0, 600, bar));
  EXPECT_EQ(w.BoxVideo->geometry(), QRect(5, bar + 5, 590, 500 - bar - 23 - 15 - status));
  // The control bar is placed from the bottom: 500 - status - 5 - 23.
  EXPECT_EQ(w.BoxControl->geometry(), QRect(5, 500 - 23 - 5 - status, 590, 23));
  EXPECT_EQ(w.BoxStatus->geometry(), QRect(0, 500 - status, 600, status));
}

TEST_F(BoxWindowTest, StatusSourceReadsTheBox) {
  TBoxWindow w;
  // The bitrate is preset to 1.5, so the check below proves that ReadStats without a box leaves
  // the struct alone.
  TVLCStats stats{};
  stats.f_demux_bitrate = 1.5f;
  EXPECT_EQ(w.CurrentChannelKind(), TBoxStatusSource::ckNone);
  EXPECT_FALSE(w.ReadStats(stats));
  EXPECT_EQ(stats.f_demux_bitrate, 1.5f);  // untouched

  w.SetWindowBox(&Box);
  EXPECT_EQ(w.CurrentChannelKind(), TBoxStatusSource::ckNone);  // nothing chosen
  ChooseChannel(true);
  EXPECT_EQ(w.CurrentChannelKind(), TBoxStatusSource::ckTV);
  ChooseChannel(false);
  EXPECT_EQ(w.CurrentChannelKind(), TBoxStatusSource::ckRadio);

  // With a box, ReadStats copies the box's player statistics into the caller's struct.
  Box.VLC->Stats.f_demux_bitrate = 4321.5f;
  ASSERT_TRUE(w.ReadStats(stats));
  EXPECT_EQ(stats.f_demux_bitrate, 4321.5f);

  // Times are in days. The tolerance of 1e-6 plus one second (1/86400 day) covers the two separate
  // reads of the clock.
  Box.ClockOffset = 1.0;  // the box is a day behind
  EXPECT_NEAR(NowDateTime() - w.BoxNow(), 1.0, 1e-6 + 1.0 / 86400);
  Starting = true;
  EXPECT_TRUE(w.Starting());
}

TEST_F(BoxWindowTest, ToggleFullscreenWithoutAPlayingInstanceChangesNothing) {
  // Toggled twice: without a playing instance, neither call moves the video out of the window or
  // sets a cursor.
  TBoxWindow w;
  w.SetWindowBox(&Box);
  const QRect video = w.BoxVideo->geometry();
  for (int i = 0; i < 2; ++i) {
    w.ToggleFullscreen();
    EXPECT_FALSE(FullscreenActive);
    EXPECT_EQ(w.BoxVideo->parentWidget(), &w);
    EXPECT_EQ(w.BoxVideo->geometry(), video);
    EXPECT_FALSE(w.BoxVideo->testAttribute(Qt::WA_SetCursor));
  }
}

// The caption-less view changes only the native window's hints: the video's
// native window (libvlc draws there) and the window's own stay.
TEST_F(BoxWindowTest, CaptionGoesAndComesBackOnceWithoutRecreatingTheVideo) {
  // CaptionShown is a global. It is saved, set to true so the first HideCaption acts, and restored
  // at the end.
  const bool oldCaption = CaptionShown;
  CaptionShown = true;
  for (bool noBorder : {false, true}) {
    SCOPED_TRACE(noBorder);
    TBoxWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const WId video = w.BoxVideo->Video->winId();
    QWindow* handle = w.windowHandle();
    const QSize client = w.size();
    auto flags = [&] { return handle->flags(); };

    w.HideCaption(noBorder);
    EXPECT_FALSE(CaptionShown);
    EXPECT_FALSE(flags().testFlag(Qt::WindowTitleHint));
    EXPECT_EQ(flags().testFlag(Qt::FramelessWindowHint), noBorder);
    const Qt::WindowFlags hidden = flags();
    // A second hide with the other border choice changes no flags, so the border choice of the
    // first hide stands until the caption is shown.
    w.HideCaption(!noBorder);  // already hidden: nothing changes
    EXPECT_EQ(flags(), hidden);

    w.ShowCaption();
    EXPECT_TRUE(CaptionShown);
    EXPECT_TRUE(flags().testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(flags().testFlag(Qt::FramelessWindowHint));
    const Qt::WindowFlags shown = flags();
    w.ShowCaption();
    EXPECT_EQ(flags(), shown);

    EXPECT_EQ(w.BoxVideo->Video->winId(), video);
    EXPECT_EQ(w.windowHandle(), handle);
    // Neither the video's native window, the window handle nor the size changes across hiding and
    // showing.
    EXPECT_EQ(w.size(), client);
  }
  CaptionShown = oldCaption;
}

// Without full screen every cursor position counts as the window's monitor;
// the delayed toggle without a player does nothing.
TEST_F(BoxWindowTest, CursorMonitorAndDelayedToggleOutsideFullScreen) {
  TBoxWindow w;
  w.SetWindowBox(&Box);
  EXPECT_TRUE(w.CursorOnOwnMonitor());
  EXPECT_EQ(w.TimerOnStart->interval(), 500);
  EXPECT_TRUE(w.TimerOnStart->isSingleShot());
  // The 500 ms single-shot interval is cut to 1 ms so the timer fires at once. The wait ends when
  // it is no longer active.
  w.TimerOnStart->setInterval(1);
  w.TimerOnStart->start();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w.TimerOnStart->isActive(); }, 5000));
  EXPECT_FALSE(FullscreenActive);
}

TEST_F(BoxWindowTest, TheRegistryFollowsActivationCloseAndDestruction) {
  // The handler is declared before the windows, so it outlives them and is still there when a
  // destroyed window unregisters. TearDown clears the global pointer.
  TWindowHandler handler;
  WindowHandler = &handler;
  TKelbo other;
  other.Index = 3;
  other.name = "Other";

  auto w = std::make_unique<TBoxWindow>();
  w->SetWindowBox(&Box);
  handler.RegisterMainWindow(w.get());
  TBoxWindow second;
  second.SetWindowBox(&other);
  handler.RegisterMainWindow(&second);
  // After two registrations the active box index is the last registered window's box, index 3.
  ASSERT_EQ(handler.ActiveBoxIndex, 3);

  // Activation makes the window's box the active one, except in full screen.
  FullscreenActive = true;
  w->FormActivate();
  EXPECT_EQ(handler.ActiveBoxIndex, 3);
  FullscreenActive = false;
  w->FormActivate();
  EXPECT_EQ(handler.ActiveBoxIndex, 1);
  EXPECT_EQ(handler.ActiveWindow(), w.get());

  // A session start through the registry shows the hidden window of the box
  // (no player yet: the volume has nowhere to go).
  handler.StartBoxWindows(Box, 40);
  EXPECT_TRUE(w->isVisible());
  // Only the window of the box passed in is shown. The other box's window stays hidden.
  EXPECT_FALSE(second.isVisible());

  // Closing removes the window's box; destroying a window still registered
  // removes it too, so the registry never holds a dead window.
  second.close();
  ASSERT_EQ(handler.Count(), 1);
  EXPECT_EQ(handler.Entries()[0].Window, w.get());
  // Destroying the window while it is still registered must remove its entry, which leaves the
  // registry empty.
  w.reset();
  EXPECT_EQ(handler.Count(), 0);
}

}  // namespace
