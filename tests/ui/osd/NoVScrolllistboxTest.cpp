// The OSD list: keys it leaves to its OSD, typing that selects nothing, the
// top row, and the list set-up of the five lists.

#include "NoVScrolllistbox.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "Channel.h"
#include "FrmOSD.h"

namespace {

// Each test starts from a shown 500 by 400 panel holding thirty rows, "Row 0" to "Row 29", set up
// as the windowed bouquet list, with row 3 current and the keyboard focus on the list so that
// simulated key clicks reach it.
class NoVScrolllistboxTest : public ::testing::Test {
 protected:
  NoVScrolllistboxTest() {
    Panel.resize(500, 400);
    List = new TNoVScrolllistbox(&Panel);
    for (int i = 0; i < 30; ++i) List->AddRow(QString("Row %1").arg(i));
    // The windowed bouquet setup gives 18-pixel rows and a list 51 pixels shorter than its panel,
    // as in the table of the last test; the page arithmetic below depends on both numbers.
    SetUpOSDList(*List, Panel, TOSDListKind::Bouquets, false);
    Panel.show();
    List->setCurrentRow(3);
    List->setFocus();
  }

  QWidget Panel;
  TNoVScrolllistbox* List;
};

// The spy records SideKey's first argument: true for Right, false for Left; the current row
// staying at 3 shows that the list leaves these keys to its OSD instead of moving on them.
TEST_F(NoVScrolllistboxTest, LeftAndRightGoToTheOSDAndTypingSelectsNothing) {
  QSignalSpy side(List, &TNoVScrolllistbox::SideKey);
  QTest::keyClick(List, Qt::Key_Right);
  QTest::keyClick(List, Qt::Key_Left);
  ASSERT_EQ(side.count(), 2);
  EXPECT_TRUE(side.at(0).at(0).toBool());
  EXPECT_FALSE(side.at(1).at(0).toBool());
  EXPECT_EQ(List->currentRow(), 3);

  // A plain Qt list would jump to the row whose text starts with the typed characters; this one
  // keeps row 3, while Down still moves as usual.
  QTest::keyClicks(List, "Row 2");
  EXPECT_EQ(List->currentRow(), 3) << "no search by typed text";
  QTest::keyClick(List, Qt::Key_Down);
  EXPECT_EQ(List->currentRow(), 4) << "the other keys work as in a list";
}

TEST_F(NoVScrolllistboxTest, TopRowIsClampedToTheLastFullPage) {
  EXPECT_EQ(List->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // Worked numbers: the list is 400 − 51 = 349 pixels high, and 349 / 18 gives 19 full rows per
  // page.
  const int page = List->PageRows();
  EXPECT_EQ(page, (400 - 51) / 18);
  List->SetTopIndex(5);
  EXPECT_EQ(List->TopIndex(), 5);
  List->SetTopIndex(-4);
  EXPECT_EQ(List->TopIndex(), 0);
  // The top row is clamped so that the last page stays full: with 30 rows and 19 per page the
  // highest top row is 30 − 19 = 11, and a negative request clamps to 0.
  List->SetTopIndex(29);
  EXPECT_EQ(List->TopIndex(), 30 - page);
  EXPECT_EQ(List->currentRow(), 3) << "the selection stays";
}

// ChannelAt returns the channel stored with AddRow; a row added without one, like the thirty from
// the fixture, and an index past the end both give null.
TEST_F(NoVScrolllistboxTest, RowsHoldTheirChannel) {
  auto channel = std::make_shared<TChannel>();
  List->AddRow("With channel", channel);
  EXPECT_EQ(List->ChannelAt(30), channel);
  EXPECT_EQ(List->ChannelAt(0), nullptr);
  EXPECT_EQ(List->ChannelAt(99), nullptr);
}

// Each kind and mode is set up on a 600 by 480 panel and checked, then the same list is set up
// again on a second panel to see that it follows that panel's later resizes.
TEST(OSDListSetUp, EachListGetsTheGeometryOfItsPresentation) {
  const struct {
    TOSDListKind Kind;
    bool FullScreen;
    int ItemHeight, WidthMargin, HeightMargin, Left, Top, FontPixels;
  } kCases[] = {
      {TOSDListKind::Channels, true, 91, 56, 84, 9, 43, 21},
      {TOSDListKind::Channels, false, 47, 40, 51, 6, 25, 11},
      {TOSDListKind::Programs, true, 70, 56, 84, 9, 43, 21},
      {TOSDListKind::Programs, false, 40, 40, 51, 6, 25, 11},
      {TOSDListKind::Timerlist, true, 70, 56, 54, 9, 43, 21},
      {TOSDListKind::Timerlist, false, 40, 40, 51, 6, 25, 11},
      {TOSDListKind::Bouquets, true, 30, 56, 54, 9, 43, 21},
      {TOSDListKind::Bouquets, false, 18, 40, 51, 6, 25, 11},
      {TOSDListKind::Audio, true, 30, 56, 84, 9, 43, 21},
      {TOSDListKind::Audio, false, 18, 40, 34, 6, 25, 11},
  };
  QWidget first, second;
  first.resize(600, 480);
  second.resize(1280, 720);
  second.show();  // a hidden widget's resize reaches its children at its show
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.Kind)) + (c.FullScreen ? " full" : " window"));
    TNoVScrolllistbox list;
    SetUpOSDList(list, first, c.Kind, c.FullScreen);
    EXPECT_EQ(list.parentWidget(), &first);
    EXPECT_EQ(list.ItemHeight(), c.ItemHeight);
    // Geometry is the panel size less both margins, placed at Left and Top; for example, windowed
    // channels give 600 − 40 = 560 by 480 − 51 = 429 at (6, 25).
    EXPECT_EQ(list.geometry(),
              QRect(c.Left, c.Top, 600 - c.WidthMargin, 480 - c.HeightMargin));
    EXPECT_EQ(list.font().pixelSize(), c.FontPixels);
    EXPECT_TRUE(list.font().bold());
    EXPECT_EQ(list.palette().color(QPalette::Base), kOSDNavy);
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list.frameShape(), QFrame::NoFrame);
    EXPECT_FALSE(list.isHidden());

    // The next show puts it into another panel: it follows that one.
    SetUpOSDList(list, second, c.Kind, c.FullScreen);
    EXPECT_EQ(list.parentWidget(), &second);
    // Resizing the second panel after the setup must reflow the list, so the list tracks its
    // panel's size instead of taking it only once.
    second.resize(1000, 700);
    EXPECT_EQ(list.geometry(),
              QRect(c.Left, c.Top, 1000 - c.WidthMargin, 700 - c.HeightMargin));
    // Restores the second panel's size for the next case and takes the list, a loop local, out of
    // that panel before it is destroyed.
    second.resize(1280, 720);
    list.setParent(nullptr);
  }
}

}  // namespace
