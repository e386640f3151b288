// The channel list: the rows' texts and painting, the show, browsing the
// bouquets and every way of closing it, paging, the zap and the keys.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <atomic>
#include <thread>

#include "ChannelRows.h"
#include "FrmOSD_Info.h"
#include "OSDListFixture.h"
#include "OSDListPanel.h"
#include "WordTables.h"

namespace osdlist_test {
namespace {

// --- The texts of a row

TEST(ChannelRowText, NowAndNextLines) {
  // Each case fills one channel's current programme. Now and Next are the lines expected back. In
  // the first case 30 of 90 minutes gives "(30/60 min)": the elapsed minutes, then the minutes
  // left (90 − 30 = 60). The overrun case shows 95 elapsed with 0 left, never a negative rest.
  struct Case {
    const char* Name;
    bool TV;
    const char* Title;
    const char* DurationMin;
    const char* ElapsedMin;
    const char* Info2;
    const char* NextTitle;
    const char* Now;
    const char* Next;
  };
  // Radio rows append the text after "Titel: " in Info2, up to a line break if there is one, and
  // expect no next line at all. A "..." title shows with its start time only, without the minutes.
  const Case kCases[] = {
      {"TV, 30 of 90 minutes", true, "Tagesschau", "90", "30", "", "Wetter",
       "20:15 Tagesschau (30/60 min)", "21:45 Wetter (45 min)"},
      {"TV, overrun: nothing remains", true, "Film", "90", "95", "", "Wetter",
       "20:15 Film (95/0 min)", "21:45 Wetter (45 min)"},
      {"radio: the song, no next line", false, "Morgenshow", "60", "10",
       "Titel: Song A\r\nInterpret: Band", "Mittag", "20:15 Morgenshow - Song A (10/50 min)", ""},
      {"radio without a line break", false, "Nacht", "60", "0", "Titel: Song B", "x",
       "20:15 Nacht - Song B (0/60 min)", ""},
      {"placeholder now and next", true, "...", "90", "30", "", "...", "20:15 ...", "21:45 ..."},
      {"minutes that are no numbers count as 0", true, "Show", "abc", "x", "", "Next",
       "20:15 Show (x/0 min)", "21:45 Next (45 min)"},
      {"elapsed no number, duration known", true, "Show", "60", "", "", "Next",
       "20:15 Show (/60 min)", "21:45 Next (45 min)"},
  };
  // Every case builds a fresh channel, so no field of an earlier case can leak into the expected
  // lines.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    auto channel = FakeBoxWindow::MakeChannel("K", c.TV, 0, 0);
    // The start times are fixed so that the expected strings can name them. The next programme's
    // duration is always 45, so every non-placeholder next line ends in "(45 min)".
    channel->CurrentProgram.StartTime = "20:15";
    channel->CurrentProgram.Title = c.Title;
    channel->CurrentProgram.DurationMin = c.DurationMin;
    channel->CurrentProgram.ElapsedMin = c.ElapsedMin;
    channel->CurrentProgram.Info2 = c.Info2;
    channel->NextProgram.StartTime = "21:45";
    channel->NextProgram.Title = c.NextTitle;
    channel->NextProgram.DurationMin = "45";
    EXPECT_EQ(ChannelRowNowLine(*channel), c.Now);
    EXPECT_EQ(ChannelRowNextLine(*channel), c.Next);
  }
}

// --- A row painted

class ChannelRowPaint : public ::testing::Test {
 protected:
  // The full-screen row (91 high) of a list 400 wide, its bar at x 296.
  static constexpr int kBarLeft = 296, kBarWidth = 100;

  // Renders one row into a 400×91 black image, using the full-screen places with the bar at
  // kBarLeft. Selected picks the row's fill: navy when unselected, green when selected, as
  // RowFillTextAndLogo checks.
  QImage Paint(const TChannelRow& Row, bool Selected = false) {
    QImage image(400, 91, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    PaintChannelRow(painter, image.rect(), Row, ChannelRowPlaces(true, kBarLeft),
                    {Selected, false});
    return image;
  }
  // The columns of blue from the bar's left edge (the blue covers the
  // frame).
  static int BlueColumns(const QImage& Image) {
    // Counts the unbroken run of blue on the row at y 13, starting at the bar's left edge. It
    // stops at the first pixel that is not blue, so 0 means even the frame column is not blue.
    int x = kBarLeft;
    while (x < kBarLeft + kBarWidth && Image.pixelColor(x, 13) == QColor(Qt::blue)) ++x;
    return x - kBarLeft;
  }
  // Builds a row from a TV channel with only the two durations and the elapsed seconds set. This
  // lets each case vary just the inputs of the progress bar.
  static TChannelRow RowOf(const char* DurationMin, const char* DurationSec,
                           const char* ElapsedSec) {
    auto channel = FakeBoxWindow::MakeChannel("K", true, 0, 0);
    channel->CurrentProgram.DurationMin = DurationMin;
    channel->CurrentProgram.DurationSec = DurationSec;
    channel->CurrentProgram.ElapsedSec = ElapsedSec;
    return ChannelRowOf(*channel);
  }
};

TEST_F(ChannelRowPaint, ProgressBarByElapsedShare) {
  struct Case {
    const char* Name;
    const char* DurationMin;
    const char* DurationSec;
    const char* ElapsedSec;
    // Half of 3600 s expects 51 rather than 50, because the count starts on the frame column,
    // which the blue covers. A negative elapsed time leaves that single column. A duration of 0 or
    // empty minutes draws no bar, even when the seconds give 3600.
    int Blue;  // columns; 0: the framed silver bar only
  };
  // The bar: 100 wide, from x 296 and y 3 to 20 above the row's bottom.
  const Case kCases[] = {
      {"half", "60", "3600", "1800", 51},
      {"elapsed beyond the total: full", "60", "3600", "9000", 100},
      {"elapsed below 0: the first column", "60", "3600", "-50", 1},
      {"duration 0 minutes: no bar", "0", "3600", "1800", 0},
      {"duration empty: no bar", "", "3600", "1800", 0},
      {"seconds no number: total 0", "60", "abc", "1800", 0},
      {"elapsed no number: counts as 0", "60", "3600", "zz", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const QImage image = Paint(RowOf(c.DurationMin, c.DurationSec, c.ElapsedSec));
    EXPECT_EQ(BlueColumns(image), c.Blue);
    // The second-to-last column stays silver unless the bar is full, so this checks that the blue
    // does not run past its share.
    EXPECT_EQ(image.pixelColor(kBarLeft + kBarWidth - 2, 13),
              c.Blue == kBarWidth ? QColor(Qt::blue) : QColor(0xC0, 0xC0, 0xC0));
    // With no blue, the frame's left column is black, which tells "no bar" apart from "bar with
    // zero share".
    if (c.Blue == 0) {
      EXPECT_EQ(image.pixelColor(kBarLeft, 13), QColor(Qt::black)) << "the frame";
    }
    // Rows 2 and 23 lie just outside the bar's height and must keep the navy row fill. This bounds
    // the bar vertically.
    EXPECT_EQ(image.pixelColor(kBarLeft + 50, 2), QColor(0x00, 0x00, 0x80)) << "above the bar";
    EXPECT_EQ(image.pixelColor(kBarLeft + 50, 23), QColor(0x00, 0x00, 0x80)) << "below the bar";
  }
}

TEST_F(ChannelRowPaint, RowFillTextAndLogo) {
  TChannelRow row = RowOf("60", "3600", "0");
  // A bitmap logo: white ground, a yellow mark in it.
  row.Logo = QImage(20, 10, QImage::Format_RGB32);
  row.Logo.fill(Qt::white);
  for (int y = 2; y < 8; ++y)
    for (int x = 2; x < 18; ++x) row.Logo.setPixel(x, y, qRgb(0xFF, 0xFF, 0x00));
  const QImage navy = Paint(row, false);
  const QImage green = Paint(row, true);
  // y 88 is near the row's bottom, clear of text and bar, so it shows the plain fill for each
  // selection state.
  EXPECT_EQ(navy.pixelColor(200, 88), QColor(0x00, 0x00, 0x80));
  EXPECT_EQ(green.pixelColor(200, 88), QColor(0x00, 0x80, 0x00));
  // The logo at (3, 48), its ground transparent.
  EXPECT_EQ(navy.pixelColor(3 + 2, 48 + 2), QColor(Qt::yellow));
  EXPECT_EQ(navy.pixelColor(3 + 17, 48 + 7), QColor(Qt::yellow));
  // The logo's top-left corner is white in the image but shows the navy fill. The bottom-right
  // corner (19, 9) likewise shows green on the selected row.
  EXPECT_EQ(navy.pixelColor(3, 48), QColor(0x00, 0x00, 0x80));
  EXPECT_EQ(green.pixelColor(3 + 19, 48 + 9), QColor(0x00, 0x80, 0x00));
  // A picture with its own alpha keeps its colours.
  row.Logo = QImage(4, 4, QImage::Format_ARGB32);
  row.Logo.fill(Qt::white);
  EXPECT_EQ(Paint(row).pixelColor(3, 48), QColor(Qt::white));
  // Some white text on the now line's band (y 31 onwards, from x 90).
  bool white = false;
  for (int x = 90; x < 250 && !white; ++x)
    for (int y = 31; y < 52 && !white; ++y) white = navy.pixelColor(x, y) == QColor(Qt::white);
  EXPECT_TRUE(white);
}

// --- The form

class ChannelsTest : public OSDListTest {};

TEST_F(ChannelsTest, ShowListsTheCurrentBouquetAndSelectsTheCurrentChannel) {
  // Makes ZDF (row 1) current, so the selection must follow the current channel and not default to
  // row 0.
  W->SwitchChannel(Box, Box->GetChannel(1), false);  // ZDF
  Channels->ShowChannels(Box, false, false);
  ASSERT_TRUE(Channels->IsShown());
  EXPECT_EQ(Channels->List->count(), 3);
  EXPECT_EQ(SelectedName(), "ZDF");
  // The header shows the bouquet's name followed by its channel count in parentheses.
  EXPECT_EQ(Header(), "01. News (3)");
  EXPECT_EQ(Channels->ShownBouquetIndex, 0);
  EXPECT_TRUE(Channels->PnlEPGChannels->isVisible());
  // isVisibleTo(Channels) checks that the full-screen panel is hidden within the form itself, not
  // merely because the form is hidden.
  EXPECT_FALSE(Channels->PnlEPGChannelsF->isVisibleTo(Channels));
  // The windowed set lies 8 pixels inside the video.
  EXPECT_EQ(Channels->PnlEPGChannels->geometry(),
            QRect(8, 8, FakeBoxWindow::kVideoWidth - 16, FakeBoxWindow::kVideoHeight - 16));
}

// Any one of a null box, no current channel or no current bouquet keeps the form from showing.
TEST_F(ChannelsTest, NothingShowsWithoutABoxBouquetOrChannel) {
  Channels->ShowChannels(nullptr, false, false);
  EXPECT_FALSE(Channels->IsShown());
  Box->SetCurrentChannel(nullptr);
  Channels->ShowChannels(Box, false, false);
  EXPECT_FALSE(Channels->IsShown());
  // Restores the current channel so that the last call fails only because the bouquet is missing.
  Box->SetCurrentChannel(Box->GetChannel(0));
  Box->SetCurrentBouquet(nullptr);
  Channels->ShowChannels(Box, false, false);
  EXPECT_FALSE(Channels->IsShown());
}

TEST_F(ChannelsTest, BouquetStepsStopAtBothEnds) {
  Channels->ShowChannels(Box, false, false);
  struct Step {
    bool Right;
    int Shown;
    const char* Header;
  };
  // The sequence starts at bouquet 0. Left there stays at 0, three rights stop at bouquet 2, and
  // the lefts stop again at 0.
  const Step kSteps[] = {
      {false, 0, "01. News (3)"},   {true, 1, "02. Movies (3)"}, {true, 2, "03. Radio (2)"},
      {true, 2, "03. Radio (2)"},   {false, 1, "02. Movies (3)"}, {false, 0, "01. News (3)"},
      {false, 0, "01. News (3)"},
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(std::string(s.Right ? "right to " : "left to ") + s.Header);
    EXPECT_TRUE(Press(*Channels, s.Right ? kRight : kLeft));
    EXPECT_EQ(Channels->ShownBouquetIndex, s.Shown);
    EXPECT_EQ(CurrentBouquetIndex(), s.Shown) << "the box's index follows";
    EXPECT_EQ(Header(), s.Header);
    // The row count is parsed from the header: "02. Movies (3)" gives "3)" after the '(', which
    // chopped becomes 3.
    EXPECT_EQ(Channels->List->count(), QString(s.Header).section('(', 1).chopped(1).toInt());
  }
  // Only the index: the current bouquet and channel stay.
  EXPECT_EQ(Box->CurrentBouquet()->Data.Name, "01. News");
  EXPECT_EQ(Box->CurrentChannel()->Name, "Das Erste");
  // The arrow buttons step too.
  Channels->PnlEPGChannels->Arrow(TOSDButton::Right)->click();
  EXPECT_EQ(Channels->ShownBouquetIndex, 1);
}

TEST_F(ChannelsTest, EveryWayOfClosingRestoresTheBouquetIndex) {
  // A short show time lets the auto-hide case close within Wait. Only that case passes true as the
  // second argument of ShowChannels.
  Opt.Opt.osdshowtime = "150";
  enum TWay { Close, Key, CloseButton, HideAll, AutoHide, LeaveFullScreen };
  const struct {
    const char* Name;
    TWay Way;
  } kCases[] = {{"CloseOSD", Close},          {"the O key", Key},
                {"the close button", CloseButton}, {"hide-all", HideAll},
                {"auto-hide", AutoHide},      {"leaving full screen", LeaveFullScreen}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const bool fullScreen = c.Way == LeaveFullScreen;
    W->Fullscreen = fullScreen;
    Channels->ShowChannels(Box, c.Way == AutoHide, fullScreen);
    // Wait is needed because the full-screen set appears only after a delay (see
    // FullScreenShowTickHidesTheInfoBarAndReselects).
    ASSERT_TRUE(Wait([&] { return Channels->IsShown(); }));
    // Stepping to bouquet 1 first makes the restore of the index to 0 observable.
    ASSERT_TRUE(Press(*Channels, kRight));
    ASSERT_EQ(CurrentBouquetIndex(), 1);
    switch (c.Way) {
      case Close: Channels->CloseOSD(); break;
      case Key: EXPECT_TRUE(Press(*Channels, kO)); break;
      case CloseButton: Channels->PnlEPGChannels->CloseButton->click(); break;
      case HideAll: W->OSD()->HideAll(); break;
      case AutoHide: break;
      case LeaveFullScreen:
        // A short update interval brings the form's next tick soon. After Fullscreen is cleared,
        // that tick is what closes the list in this case.
        Channels->TimerUpdate->setInterval(20);
        W->Fullscreen = false;
        break;
    }
    EXPECT_TRUE(Wait([&] { return !Channels->IsShown(); }));
    EXPECT_EQ(CurrentBouquetIndex(), 0);
    // Puts the interval back, so the next case runs with the form's normal timer.
    Channels->TimerUpdate->setInterval(TFrmOSD_Channels::kChannelsUpdateInterval);
  }
}

TEST_F(ChannelsTest, PagingMovesTheTopRowNotTheSelection) {
  // Forty channels make several pages, so paging can move the top row while the selection stays on
  // row 0.
  const int big = AddBouquet("04. Many", 40);
  W->SwitchBouquet(big, nullptr);
  W->SwitchChannel(Box, Box->GetBouquet(big)->GetChannel(0), false);
  Channels->ShowChannels(Box, false, false);
  TNoVScrolllistbox& list = *Channels->List;
  const int page = list.PageRows();
  ASSERT_GT(page, 1);
  ASSERT_EQ(list.TopIndex(), 0);
  // Sends a raw wheel event to the list's viewport. An angle delta of −120 is one notch down, +120
  // one notch up.
  auto wheel = [&](bool Down) {
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, Down ? -120 : 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list.viewport(), &event);
  };
  struct Step {
    const char* Name;
    std::function<void()> Do;
    int Top;
  };
  const Step kSteps[] = {
      {"up at the top stays", [&] { Channels->HandleWheel(false); }, 0},
      {"the list's own wheel: the window pages, not the list", [&] { wheel(true); }, 0},
      {"a notch down", [&] { Channels->HandleWheel(true); }, page},
      {"down button", [&] { Channels->PnlEPGChannels->Arrow(TOSDButton::Down)->click(); },
       2 * page},
      {"up button", [&] { Channels->PnlEPGChannels->Arrow(TOSDButton::Up)->click(); }, page},
      {"the list's own wheel up", [&] { wheel(false); }, page},
      {"a notch up", [&] { Channels->HandleWheel(false); }, 0},
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.Name);
    s.Do();
    EXPECT_EQ(list.TopIndex(), s.Top);
    // The selection never moves: paging changes only TopIndex.
    EXPECT_EQ(list.currentRow(), 0);
  }
  // Down stops where the list box does: the last page.
  for (int i = 0; i < 20; ++i) Channels->HandleWheel(true);
  EXPECT_LE(list.TopIndex(), 40 - 1);
  EXPECT_GT(list.TopIndex(), 40 - 2 * page);
}

TEST_F(ChannelsTest, DoubleClickZapsTheSelectedChannelAndCloses) {
  Channels->ShowChannels(Box, false, false);
  // Steps to "02. Movies", whose row 2 is "Kino 3".
  ASSERT_TRUE(Press(*Channels, kRight));  // 02. Movies
  Channels->List->setCurrentRow(2);
  emit Channels->List->itemDoubleClicked(Channels->List->item(2));
  ASSERT_TRUE(Wait([&] { return W->SwitchChannelCalls == 1; }));
  EXPECT_EQ(W->LastSwitched->Name, "Kino 3");
  EXPECT_FALSE(W->LastForce);
  // A double click zaps through SwitchChannel without force. ZapTo stays untouched, unlike Enter
  // in KeyProtocol.
  EXPECT_EQ(W->ZapToCalls, 0);
  EXPECT_FALSE(Channels->IsShown());
}

TEST_F(ChannelsTest, NoSelectedRowNoZap) {
  Channels->ShowChannels(Box, false, false);
  // With no selection, neither a double click nor Enter zaps, though Enter is still consumed. The
  // pumps give any queued zap the chance to run.
  Channels->List->clearSelection();
  emit Channels->List->itemDoubleClicked(Channels->List->item(0));
  EXPECT_TRUE(Press(*Channels, kEnter));
  for (int i = 0; i < 5; ++i) testsupport::PumpQtEvents();
  EXPECT_EQ(W->SwitchChannelCalls, 0);
  EXPECT_EQ(W->ZapToCalls, 0);
  EXPECT_TRUE(Channels->IsShown());
}

TEST_F(ChannelsTest, StreamModeNeitherStepsNorZaps) {
  Channels->ShowChannels(Box, false, false);
  // In stream mode, Right and the arrow button leave both the shown and the box's bouquet index
  // alone. Enter is not consumed, and a double click zaps nothing.
  W->Mode = pmStream;
  EXPECT_TRUE(Press(*Channels, kRight)) << "consumed all the same";
  EXPECT_EQ(Channels->ShownBouquetIndex, 0);
  EXPECT_EQ(CurrentBouquetIndex(), 0);
  Channels->PnlEPGChannels->Arrow(TOSDButton::Right)->click();
  EXPECT_EQ(Channels->ShownBouquetIndex, 0);
  EXPECT_FALSE(Press(*Channels, kEnter)) << "Enter is not consumed";
  emit Channels->List->itemDoubleClicked(Channels->List->item(1));
  for (int i = 0; i < 5; ++i) testsupport::PumpQtEvents();
  EXPECT_EQ(W->SwitchChannelCalls + W->ZapToCalls, 0);
  EXPECT_TRUE(Channels->IsShown());
}

TEST_F(ChannelsTest, KeyProtocol) {
  enum TOver { None, Details, Programs };
  enum TEffect { Stays, Closed, Stepped, Zapped };
  struct Case {
    const char* Name;
    bool Shown;
    TOver Over;
    int Key;
    bool EscAssigned;
    bool Consumed;
    TEffect Effect;
  };
  const Case kCases[] = {
      {"not shown: nothing", false, None, kO, true, false, Stays},
      {"O closes", true, None, kO, true, true, Closed},
      {"Esc closes while assigned", true, None, kEscape, true, true, Closed},
      {"Esc without an action: not consumed", true, None, kEscape, false, false, Stays},
      {"Right steps", true, None, kRight, true, true, Stepped},
      {"G: the programme list (later), consumed", true, None, kG, true, true, Stays},
      {"I: the details over it, consumed", true, None, kI, true, true, Stays},
      {"Enter zaps", true, None, kEnter, true, true, Zapped},
      {"B: not this list's", true, None, kB, true, false, Stays},
      {"a key without an action", true, None, kQ, true, false, Stays},
      {"details over it: nothing", true, Details, kO, true, false, Stays},
      {"programme list over it: nothing", true, Programs, kEnter, true, false, Stays},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    // Every case starts from a hidden OSD and a zeroed zap count.
    W->OSD()->HideAll();
    W->ZapToCalls = 0;
    std::string text;
    // Reloading the default hotkeys undoes an Unassign left over from an earlier case.
    HotkeyManager->LoadFromIni(&Scroll);  // the defaults again
    // In the defaults Esc belongs to key_fullscreen. Unassigning that action leaves Esc with none,
    // so the list must not consume it.
    if (!c.EscAssigned) Unassign("key_fullscreen");
    if (c.Shown) Channels->ShowChannels(Box, false, false);
    if (c.Over == Details) W->OSD()->Details->ShowOSD();
    if (c.Over == Programs) W->OSD()->ChannelPrograms->ShowOSD();
    // Row 1 is selected whenever a list exists, so Enter's zap targets ZDF.
    if (Channels->List) Channels->List->setCurrentRow(1);
    EXPECT_EQ(Press(*Channels, c.Key), c.Consumed);
    // The list stays shown unless the key closed it or zapped, and Enter's zap closes it too.
    EXPECT_EQ(Channels->IsShown(), c.Shown && c.Effect != Closed && c.Effect != Zapped);
    EXPECT_EQ(Channels->ShownBouquetIndex, c.Effect == Stepped ? 1 : 0);
    EXPECT_EQ(W->ZapToCalls, c.Effect == Zapped ? 1 : 0);
    if (c.Effect == Zapped) {
      EXPECT_EQ(W->LastZapped->Name, "ZDF");
    }
  }
}

TEST_F(ChannelsTest, FullScreenShowTickHidesTheInfoBarAndReselects) {
  W->Fullscreen = true;
  TFrmOSD_Info* info = InfoForm(W->OSD());
  info->ShowInfo(Box, Box->CurrentChannel(), TVLCStats{}, false, false);
  ASSERT_TRUE(info->IsShown());
  Channels->ShowChannels(Box, false, true);
  // In full screen the list appears only on a later tick, so it is not shown right after the call.
  EXPECT_FALSE(Channels->IsShown()) << "shown 200 ms later";
  // Moving to row 2 before the show tick checks that the tick reselects the current channel (row
  // 0).
  Channels->List->setCurrentRow(2);
  ASSERT_TRUE(Wait([&] { return Channels->IsShown(); }));
  EXPECT_FALSE(info->IsShown());
  EXPECT_EQ(Channels->List->currentRow(), 0);
  EXPECT_TRUE(Channels->PnlEPGChannelsF->isVisible());
  EXPECT_FALSE(Channels->PnlEPGChannels->isVisible());
  // The full-screen set keeps its margins to the panel's edges.
  const QSize panel = W->Panel1->size();
  // The full-screen set is inset 26 pixels left and 33 top, and its size is reduced by 53 and 66.
  EXPECT_EQ(Channels->PnlEPGChannelsF->geometry(),
            QRect(26, 33, panel.width() - 53, panel.height() - 66));
}

// The EPG thread replaces the programmes while the rows repaint: the rows
// copy what they draw under the box's lock (ASan sees a race otherwise).
TEST_F(ChannelsTest, RowsRepaintWhileTheEPGRewritesProgrammes) {
  Channels->ShowChannels(Box, false, false);
  std::atomic<bool> stop{false};
  // Under the model lock, the writer replaces every channel's programmes on each pass. n changes
  // the titles and times each time, so every repaint may meet new data.
  std::thread writer([&] {
    for (int n = 0; !stop; ++n) {
      const auto lock = Box->LockModel();
      for (const auto& b : Box->Bouquets)
        for (const auto& c : b.Object->Channels) {
          c.Object->CurrentProgram =
              FakeBoxWindow::MakeProgram("now " + std::to_string(n), 60 + n % 7, n % 60);
          c.Object->NextProgram = FakeBoxWindow::MakeProgram("next " + std::to_string(n), 30, 0);
        }
    }
  });
  // grab() forces a real paint of the viewport. Thirty paints overlap the writer's passes.
  for (int i = 0; i < 30; ++i) (void)Channels->List->viewport()->grab();
  // Stop the writer and wait for it before the fixture tears the box down.
  stop = true;
  writer.join();
}

}  // namespace
}  // namespace osdlist_test
