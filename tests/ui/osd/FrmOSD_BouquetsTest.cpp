// The bouquet list: the show, the choice by Enter (the channel list opens
// over it) and by double-click (instead of it), the keys and stream mode.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "OSDListFixture.h"
#include "OSDListPanel.h"
#include "WordTables.h"

namespace osdlist_test {
namespace {

class BouquetsTest : public OSDListTest {
 protected:
  // The text of row Row in the bouquet list.
  QString RowText(int Row) const { return Bouquets->List->item(Row)->text(); }
  // The widget that gets the keys once the window is active again.
  QWidget* FocusedWidget() const { return W->window()->focusWidget(); }
};

// SwitchBouquet(1) makes the second bouquet current, so the show selects row 1. Rows carry a
// two-digit number before the name.
TEST_F(BouquetsTest, ShowListsTheBouquetsAndSelectsTheCurrentOne) {
  W->SwitchBouquet(1, nullptr);
  Bouquets->ShowBouquets(Box, false, false);
  ASSERT_TRUE(Bouquets->IsShown());
  ASSERT_EQ(Bouquets->List->count(), 3);
  EXPECT_EQ(RowText(0), "01. News");
  EXPECT_EQ(RowText(2), "03. Radio");
  EXPECT_EQ(Bouquets->List->currentRow(), 1);
  EXPECT_EQ(Bouquets->PnlEPGBouquets->Header->text(), "Bouquets");
  Bouquets->ShowBouquets(nullptr, false, false);  // shown: nothing changes
  EXPECT_TRUE(Bouquets->IsShown());
}

TEST_F(BouquetsTest, NothingShowsWithoutABox) {
  Bouquets->ShowBouquets(nullptr, false, false);
  EXPECT_FALSE(Bouquets->IsShown());
}

// Enter switches once, to the selected row's index 2. The channel list then opens on top while the
// bouquet list stays shown, and when the channel list closes, focus goes back to the bouquet list.
TEST_F(BouquetsTest, EnterOpensTheChannelListOverTheBouquetList) {
  Bouquets->ShowBouquets(Box, false, false);
  Bouquets->List->setCurrentRow(2);
  EXPECT_TRUE(Press(*Bouquets, kEnter));
  EXPECT_EQ(W->SwitchBouquetCalls, 1);
  EXPECT_EQ(W->LastBouquetIndex, 2);
  EXPECT_EQ(Box->CurrentBouquet()->Data.Name, "03. Radio");
  ASSERT_TRUE(Channels->IsShown());
  EXPECT_EQ(Channels->PnlEPGChannels->Header->text(), "03. Radio (2)");
  EXPECT_TRUE(Bouquets->IsShown()) << "stays open beneath";
  // While the channel list shows, its keys are its own.
  EXPECT_FALSE(Press(*Bouquets, kB));
  // Closing the channel list gives the keys back to the bouquet list.
  EXPECT_TRUE(Press(*Channels, kEscape));
  EXPECT_FALSE(Channels->IsShown());
  EXPECT_TRUE(Bouquets->IsShown());
  EXPECT_EQ(FocusedWidget(), Bouquets->List);
  // O does what Enter does.
  Bouquets->List->setCurrentRow(1);
  EXPECT_TRUE(Press(*Bouquets, kO));
  EXPECT_EQ(W->LastBouquetIndex, 1);
  EXPECT_TRUE(Channels->IsShown());
  EXPECT_TRUE(Bouquets->IsShown());
}

// The test waits for the channel list instead of checking at once, so a reaction delivered through
// the event loop is still seen. The bouquet list closes, unlike with Enter.
TEST_F(BouquetsTest, DoubleClickOpensTheChannelListInstead) {
  Bouquets->ShowBouquets(Box, false, false);
  Bouquets->List->setCurrentRow(1);
  emit Bouquets->List->itemDoubleClicked(Bouquets->List->item(1));
  ASSERT_TRUE(Wait([&] { return Channels->IsShown(); }));
  EXPECT_EQ(W->LastBouquetIndex, 1);
  EXPECT_EQ(Channels->PnlEPGChannels->Header->text(), "02. Movies (3)");
  EXPECT_FALSE(Bouquets->IsShown());
}

// Each case starts from the same state: everything hidden, live mode, no switches counted and
// hotkeys reloaded. A closed list must be hidden, and a switch must leave the channel list shown.
TEST_F(BouquetsTest, KeyProtocol) {
  struct Case {
    const char* Name;
    bool Shown;
    bool ChannelsOver;
    bool Stream;
    int Key;
    bool EscAssigned;
    bool Consumed;
    bool Closed;
    bool Switched;
  };
  const Case kCases[] = {
      {"not shown: nothing", false, false, false, kB, true, false, false, false},
      {"B closes", true, false, false, kB, true, true, true, false},
      {"Esc closes while assigned", true, false, false, kEscape, true, true, true, false},
      {"Esc without an action", true, false, false, kEscape, false, false, false, false},
      {"Enter chooses", true, false, false, kEnter, true, true, false, true},
      {"O chooses", true, false, false, kO, true, true, false, true},
      {"Left: not this list's", true, false, false, kLeft, true, false, false, false},
      {"channel list over it: nothing", true, true, false, kB, true, false, false, false},
      {"stream mode: Enter not consumed", true, false, true, kEnter, true, false, false, false},
      {"stream mode: O not consumed", true, false, true, kO, true, false, false, false},
      {"stream mode: B still closes", true, false, true, kB, true, true, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    W->OSD()->HideAll();
    W->Mode = pmLive;
    W->SwitchBouquetCalls = 0;
    HotkeyManager->LoadFromIni(&Scroll);
    // With key_fullscreen unassigned, Esc has no action, and the bouquet list neither takes the
    // key nor closes.
    if (!c.EscAssigned) Unassign("key_fullscreen");
    if (c.Shown) Bouquets->ShowBouquets(Box, false, false);
    if (c.ChannelsOver) Channels->ShowChannels(Box, false, false);
    // Row 1 is selected whenever the list exists, so Enter and O have a row to choose.
    if (Bouquets->List) Bouquets->List->setCurrentRow(1);
    // Stream mode is set after the show, so only the key handling runs in stream mode.
    if (c.Stream) W->Mode = pmStream;
    EXPECT_EQ(Press(*Bouquets, c.Key), c.Consumed);
    EXPECT_EQ(Bouquets->IsShown(), c.Shown && !c.Closed);
    EXPECT_EQ(W->SwitchBouquetCalls, c.Switched ? 1 : 0);
    EXPECT_EQ(Channels->IsShown(), c.Switched || c.ChannelsOver);
  }
}

TEST_F(BouquetsTest, DoubleClickInStreamModeDoesNothing) {
  Bouquets->ShowBouquets(Box, false, false);
  W->Mode = pmStream;
  emit Bouquets->List->itemDoubleClicked(Bouquets->List->item(1));
  // Several passes of the event loop give a queued reaction to the double-click time to run before
  // the checks.
  for (int i = 0; i < 5; ++i) testsupport::PumpQtEvents();
  EXPECT_EQ(W->SwitchBouquetCalls, 0);
  EXPECT_TRUE(Bouquets->IsShown());
  EXPECT_FALSE(Channels->IsShown());
}

// Thirty extra bouquets make the list longer than one page. The Down arrow moves the top row by
// exactly one page, and two wheel steps up bring it back to row 0 without moving the selection.
TEST_F(BouquetsTest, PagingAndRows) {
  for (int i = 0; i < 30; ++i) AddBouquet("B" + std::to_string(i), 1);
  Bouquets->ShowBouquets(Box, false, false);
  TNoVScrolllistbox& list = *Bouquets->List;
  const int page = list.PageRows();
  ASSERT_GT(page, 1);
  Bouquets->PnlEPGBouquets->Arrow(TOSDButton::Down)->click();
  EXPECT_EQ(list.TopIndex(), page);
  Bouquets->HandleWheel(false);
  Bouquets->HandleWheel(false);
  EXPECT_EQ(list.TopIndex(), 0);
  EXPECT_EQ(list.currentRow(), 0) << "the selection stays";
  EXPECT_EQ(Bouquets->PnlEPGBouquets->Arrow(TOSDButton::Left), nullptr);

  // A row: navy, the selected one green, white text from (3, 2).
  const QImage image = list.viewport()->grab().toImage();
  // Two pixels sit just inside the right edge: the middle of row 0 (selected) must be green and
  // the middle of row 1 navy. White text is then searched for in the first 60 columns, starting at
  // (3, 2).
  const int h = list.ItemHeight();
  EXPECT_EQ(image.pixelColor(image.width() - 2, h / 2), QColor(0x00, 0x80, 0x00));
  EXPECT_EQ(image.pixelColor(image.width() - 2, h + h / 2), QColor(0x00, 0x00, 0x80));
  bool white = false;
  for (int x = 3; x < 60 && !white; ++x)
    for (int y = 2; y < h && !white; ++y) white = image.pixelColor(x, y) == QColor(Qt::white);
  EXPECT_TRUE(white);
}

}  // namespace
}  // namespace osdlist_test
