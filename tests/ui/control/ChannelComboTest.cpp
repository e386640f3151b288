// The control bar's channel combo on the fake box window: its items painted
// into an image (text, progress), the keys and the wheel it leaves to the
// window, the choice (no zap) and Enter in the open list (a zap), stream
// mode, filling without the handler, and the open list's width.

#include "BoxControl.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <string>

#include "ChannelComboItems.h"
#include "ComboBoxLumivo.h"
#include "FakeBoxWindow.h"
#include "FrmOSD_Info.h"
#include "QtWait.h"

using testsupport::PumpQtEvents;

namespace {

// Bouquets 0 and 1 already come with the fake window's box; SetUp adds this one under index 3.
constexpr int kNumbers = 3;  // the bouquet of ten channels "1 One" .. "0 Zero"

class ChannelComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A bouquet whose names start with digits, as a box's numbered bouquets:
    // a digit that reaches the combo selects by its first letter.
    auto numbers = std::make_shared<TBouquet>();
    numbers->Data.Name = "04. Numbers";
    numbers->Data.BouquetIndex = kNumbers;
    static const char* const kNames[] = {"1 One", "2 Two",   "3 Three", "4 Four", "5 Five",
                                         "6 Six", "7 Seven", "8 Eight", "9 Nine", "0 Zero"};
    for (int i = 0; i < 10; ++i) {
      auto c = FakeBoxWindow::MakeChannel(kNames[i], true, kNumbers, i);
      numbers->Channels.Add(c->Name, c);
    }
    {
      // The bouquet list changes only while the model lock is held, and the lock is released
      // before NewBar fills the combo.
      const auto lock = Window.Box->LockModel();
      Window.Box->Bouquets.Add(numbers->Data.Name, numbers);
    }
    NewBar();
  }

  // A new bar (a combo without a typed-search history), filled.
  void NewBar() {
    // The old bar is destroyed before the new one is built, so only one bar is a child of Window
    // at a time.
    Bar.reset();
    Bar = std::make_unique<TBoxControl>(&Window, &Window);
    // The bar sits along the window's bottom edge at its design width and height.
    Bar->setGeometry(0, Window.height() - TBoxControl::kHeight, TBoxControl::kDesignWidth,
                     TBoxControl::kHeight);
    Bar->show();
    Bar->FillChannels();
    // Pending events are processed so that the filled combo is laid out and shown before a case
    // acts on it.
    PumpQtEvents();
  }
  TComboBoxLumivo& Combo() const { return *Bar->CmbChannels; }

  // The lookup holds the model lock; the returned shared pointer keeps the channel alive after the
  // lock is released.
  std::shared_ptr<TChannel> ChannelAt(int Bouquet, int Position) const {
    const auto lock = Window.Box->LockModel();
    return Window.Box->GetBouquet(Bouquet)->GetChannel(Position);
  }

  // Opt is declared before Window, so it is built before the window and destroyed after it.
  FakeOptions Opt;
  FakeBoxWindow Window;
  std::unique_ptr<TBoxControl> Bar;
};

// --- Items

// The blue pixels of the progress box in the item's middle row, and where
// the first one is.
struct TBlue {
  // First stays -1 when the row has no blue pixel.
  int Count = 0, First = -1;
};
// Counts the exact pure-blue pixels along one row, left to right, and records the first x.
TBlue BlueIn(const QImage& Image, int Row) {
  TBlue blue;
  for (int x = 0; x < Image.width(); ++x)
    if (Image.pixel(x, Row) == qRgb(0, 0, 255)) {
      if (blue.First < 0) blue.First = x;
      ++blue.Count;
    }
  return blue;
}

// The leftmost dark pixel right of the progress box: where the text starts.
int TextStart(const QImage& Image) {
  // Starts at x 41, right of the progress frame's right edge at 39, and scans column by column, so
  // the first column with any pixel darker than mid-grey wins; -1 when no text was drawn.
  for (int x = 41; x < Image.width(); ++x)
    for (int y = 0; y < Image.height(); ++y)
      if (qGray(Image.pixel(x, y)) < 128) return x;
  return -1;
}

TEST_F(ChannelComboTest, ItemTextAndProgressBoxFollowTheProgramme) {
  struct TCase {
    const char* Name;
    bool TV, Sub;
    const char *Title, *DurationMin, *ElapsedMin, *DurationSec, *ElapsedSec, *Info2;
    std::string Text;
    int Blue;
  };
  // Blue is the filled part of the box's 34-pixel inside, elapsed over duration: 30 of 60 gives
  // 17, 15 of 60 gives 9, and an overrun stays at 34. The text shows elapsed/remaining minutes,
  // and the remaining minutes stay at 0 once elapsed passes the duration.
  const TCase cases[] = {
      {"TV known", true, false, "News", "60", "30", "3600", "1800", "",
       "Item, News (30/30min)", 17},
      {"TV unknown", true, false, "...", "0", "0", "0", "", "", "Item, ...", 0},
      {"TV overrun", true, false, "Film", "60", "75", "3600", "4500", "",
       "Item, Film (75/0min)", 34},
      {"TV ends now", true, false, "Film", "60", "60", "3600", "3600", "",
       "Item, Film (60/0min)", 34},
      {"radio", false, false, "Morning", "10", "5", "600", "300",
       "Titel: Song A - Titel: B\r\nsecond line", "Item, Morning - Song A - B", 17},
      {"sub-channel", true, true, "Extra", "60", "15", "3600", "900", "", "->Item, Extra", 9},
      {"duration 0", true, false, "News", "0", "5", "0", "300", "", "Item, News (5/0min)", 0},
      {"duration empty", true, false, "News", "", "5", "", "300", "", "Item, News (5/0min)", 0},
      {"duration no number", true, false, "News", "abc", "5", "abc", "300", "",
       "Item, News (5/0min)", 0},
      {"duration below 0", true, false, "News", "-60", "5", "-3600", "300", "",
       "Item, News (5/0min)", 0},
      {"elapsed below 0", true, false, "Later", "60", "-5", "3600", "-300", "",
       "Item, Later (-5/65min)", 0},
      {"elapsed no number", true, false, "News", "60", "x", "3600", "x", "",
       "Item, News (0/60min)", 0},
  };
  // The combo is filled from bouquet 0, so this channel is the item that index 0 paints.
  const std::shared_ptr<TChannel> channel = ChannelAt(0, 0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      // The channel and its programme are changed under the model lock, and ChannelComboText is
      // checked while the lock is still held.
      const auto lock = Window.Box->LockModel();
      channel->Name = "Item";
      channel->IsTV = c.TV ? 1 : 0;
      channel->IsSubChannel = c.Sub;
      TChannelProgram& p = channel->CurrentProgram;
      p.Title = c.Title;
      p.DurationMin = c.DurationMin;
      p.ElapsedMin = c.ElapsedMin;
      p.DurationSec = c.DurationSec;
      p.ElapsedSec = c.ElapsedSec;
      p.Info2 = c.Info2;
      // A duration of 0, empty, not a number or below 0 draws no blue and leaves 0 remaining. An
      // elapsed time below 0 still shows and adds to the remaining (60 - (-5) = 65), and an
      // elapsed time that is not a number counts as 0. Radio appends the first line of Info2 with
      // each "Titel: " removed, and a sub-channel gets "->" in front.
      EXPECT_EQ(ChannelComboText(*channel, p), c.Text);
    }
    // The green fill shows any pixel that the item leaves unpainted.
    QImage image(400, TComboBoxLumivo::kItemHeight, QImage::Format_RGB32);
    image.fill(Qt::green);
    {
      QPainter painter(&image);
      // Index 0, neither selected nor dropped, is the closed field's look.
      Bar->CmbChannelsDrawItem(painter, 0, image.rect(), false, false);
    }
    const TBlue blue = BlueIn(image, TComboBoxLumivo::kItemHeight / 2);
    EXPECT_EQ(blue.Count, c.Blue);
    if (c.Blue > 0) {
      // The blue starts just inside the frame's left edge at x 4.
      EXPECT_EQ(blue.First, 5);
    }
    // The box: black frame at X 4 and 39, silver inside where no blue is.
    EXPECT_EQ(image.pixel(4, 8), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(39, 8), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(4, 0), image.pixel(0, 0)) << "one pixel in from the top";
    // A full bar reaches x 38, so silver is only checked there when the bar is shorter.
    if (c.Blue < 34) {
      EXPECT_EQ(image.pixel(38, 8), qRgb(0xC0, 0xC0, 0xC0));
    }
    // Frame rows one pixel in from the item's top and bottom, the bar
    // between them.
    EXPECT_EQ(image.pixel(20, 1), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(20, 15), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(20, 16), image.pixel(0, 0));
    // Row 2 lies just inside the top frame row.
    EXPECT_EQ(image.pixel(5, 2), c.Blue > 0 ? qRgb(0, 0, 255) : qRgb(0xC0, 0xC0, 0xC0));
    // The text: at X 49 for a sub-channel, else at 43 (a glyph's bearing
    // apart), on the window colour.
    const int start = TextStart(image);
    if (c.Sub) {
      EXPECT_GE(start, 49);
      EXPECT_LE(start, 52);
    } else {
      EXPECT_GE(start, 43);
      EXPECT_LE(start, 46);
    }
    // The rest of the item's width is painted in the palette's Base colour.
    EXPECT_EQ(QColor(image.pixel(399, 8)), Combo().palette().color(QPalette::Base));
  }
}

TEST_F(ChannelComboTest, HighlightOnlyInTheOpenListAndNothingBeyondTheBouquet) {
  QImage image(300, TComboBoxLumivo::kItemHeight, QImage::Format_RGB32);
  // Each draw starts from green, so pixels the item leaves unpainted stay visible.
  const auto draw = [&](int Index, bool Selected, bool Dropped) {
    image.fill(Qt::green);
    QPainter painter(&image);
    Bar->CmbChannelsDrawItem(painter, Index, image.rect(), Selected, Dropped);
  };
  const QPalette& palette = Combo().palette();
  draw(0, true, true);
  // Only a selected item in the dropped list takes the Highlight colour.
  EXPECT_EQ(QColor(image.pixel(299, 8)), palette.color(QPalette::Highlight));
  draw(0, true, false);  // the closed field keeps the window colours
  EXPECT_EQ(QColor(image.pixel(299, 8)), palette.color(QPalette::Base));
  draw(0, false, true);
  EXPECT_EQ(QColor(image.pixel(299, 8)), palette.color(QPalette::Base));
  draw(3, false, true);  // the bouquet has three channels
  // An index outside the bouquet, 3 or -1, paints nothing and leaves the green.
  EXPECT_EQ(image.pixel(299, 8), qRgb(0, 255, 0));
  draw(-1, false, true);
  EXPECT_EQ(image.pixel(299, 8), qRgb(0, 255, 0));
}

// --- Keys and wheel

enum class TWay { Typed, Posted };

TEST_F(ChannelComboTest, DigitsArrowsAndPagesAreLeftToTheHotkeysWhenTyped) {
  // The numbers bouquet, "2 Two" chosen and current.
  Window.SwitchBouquet(kNumbers, ChannelAt(kNumbers, 1));
  struct TCase {
    const char* Name;
    Qt::Key Key;
    bool Keypad;
    TWay Way;
    int Selected;  // the combo's selection and the box's channel index after
  };
  std::vector<TCase> cases;
  for (int d = 0; d <= 9; ++d) {
    // Qt's Key_0 to Key_9 follow each other, so Key_0 + d is digit d.
    const auto key = static_cast<Qt::Key>(Qt::Key_0 + d);
    // A digit that reaches the combo selects the channel whose name starts
    // with it: "0 Zero" is the last.
    const int reached = d == 0 ? 9 : d - 1;
    // A typed digit other than 0 never reaches the combo, so the selection stays on "2 Two" at
    // index 1; a typed 0 does reach it and selects "0 Zero".
    cases.push_back({"typed main-row digit", key, false, TWay::Typed, d == 0 ? reached : 1});
    cases.push_back({"typed keypad digit", key, true, TWay::Typed, d == 0 ? reached : 1});
    // Posted digits reach the combo from either row of keys and select by first letter: 5 selects
    // "5 Five" at index 4.
    cases.push_back({"posted main-row digit", key, false, TWay::Posted, reached});
    cases.push_back({"posted keypad digit", key, true, TWay::Posted, reached});
  }
  // Typed arrows and both page keys never move the selection; posted Up and Down move it by one.
  for (Qt::Key arrow : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
    cases.push_back({"typed arrow", arrow, false, TWay::Typed, 1});
  cases.push_back({"posted Up", Qt::Key_Up, false, TWay::Posted, 0});
  cases.push_back({"posted Down", Qt::Key_Down, false, TWay::Posted, 2});
  for (TWay way : {TWay::Typed, TWay::Posted}) {
    cases.push_back({"Page Up", Qt::Key_PageUp, false, way, 1});
    cases.push_back({"Page Down", Qt::Key_PageDown, false, way, 1});
  }

  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + QKeySequence(c.Key).toString().toStdString());
    // A fresh bar for each case keeps one case's digit from joining the next case's typed search.
    NewBar();
    Window.Box->SetCurrentChannelIndex(1);
    ASSERT_EQ(Combo().currentIndex(), 1);
    Combo().setFocus();
    const Qt::KeyboardModifiers modifiers = c.Keypad ? Qt::KeypadModifier : Qt::NoModifier;
    if (c.Way == TWay::Typed) {
      QTest::keyClick(&Combo(), c.Key, modifiers);
    } else {
      // A posted digit carries its character as text, since Key_0 to Key_9 share their codes with
      // the ASCII digits; other keys carry no text.
      const QString text = c.Key >= Qt::Key_0 && c.Key <= Qt::Key_9
                               ? QString(QChar(static_cast<char16_t>(c.Key)))
                               : QString();
      QKeyEvent press(QEvent::KeyPress, c.Key, modifiers, text);
      // The posted way depends on the event not being spontaneous.
      ASSERT_FALSE(press.spontaneous());
      QCoreApplication::sendEvent(&Combo(), &press);
    }
    PumpQtEvents();
    EXPECT_EQ(Combo().currentIndex(), c.Selected);
    // The box's channel index follows the combo's selection, yet no zap happens and the list stays
    // closed.
    EXPECT_EQ(Window.Box->GetCurrentChannelIndex(), c.Selected);
    EXPECT_FALSE(Combo().ListShown());
  }
  EXPECT_EQ(Window.ZapToCalls, 0) << "a choice is no zap";
}

TEST_F(ChannelComboTest, TheOpenListTakesArrowsButNotPagesOrTypedDigits) {
  Window.SwitchBouquet(kNumbers, ChannelAt(kNumbers, 1));
  NewBar();
  Combo().showPopup();
  // The test waits until the list shows instead of assuming it right after showPopup.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Combo().ListShown(); }));
  QAbstractItemView* list = Combo().view();
  // The open list starts on the current choice, row 1.
  ASSERT_EQ(list->currentIndex().row(), 1);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->currentIndex().row(), 2);
  QTest::keyClick(list, Qt::Key_PageDown);
  QTest::keyClick(list, Qt::Key_5);
  QTest::keyClick(list, Qt::Key_7, Qt::KeypadModifier);
  // PageDown and digits from either row leave the list on the row that Down chose.
  EXPECT_EQ(list->currentIndex().row(), 2);
  EXPECT_TRUE(Combo().ListShown());
  EXPECT_EQ(Combo().currentIndex(), 1) << "moving in the list chooses nothing yet";
  QTest::keyClick(list, Qt::Key_Escape);
  // Escape closes the list without choosing anything.
  EXPECT_FALSE(Combo().ListShown());
  EXPECT_EQ(Window.ZapToCalls, 0);
}

TEST_F(ChannelComboTest, TheWheelGoesOnToTheWindow) {
  Combo().setFocus();
  for (int delta : {120, -120}) {
    // One wheel notch up, then one down, at a point inside the combo.
    QWheelEvent wheel(QPointF(20, 10), Combo().mapToGlobal(QPointF(20, 10)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&Combo(), &wheel);
    // The combo leaves the event unaccepted, so Qt passes it on to the parent, and the selection
    // stays where it was.
    EXPECT_FALSE(wheel.isAccepted());
    EXPECT_EQ(Combo().currentIndex(), 0);
  }
  EXPECT_EQ(Window.Box->GetCurrentChannelIndex(), 0);
}

// --- Enter in the open list, the choice, stream mode

TEST_F(ChannelComboTest, EnterInTheOpenListZapsUnlessStreamModeOrAnOSDShows) {
  struct TCase {
    const char* Name;
    int Mode;
    bool Info;
    bool Zaps;
  };
  const TCase cases[] = {
      {"live", pmLive, false, true},
      {"stream mode", pmStream, false, false},
      {"info bar shown", pmLive, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Window.Mode = c.Mode;
    Window.ZapToCalls = 0;
    Window.LastZapped = nullptr;
    Window.Box->SetCurrentChannel(ChannelAt(0, 0));
    Window.Box->SetCurrentChannelIndex(0);
    // Showing the info form puts an OSD on screen while Enter is pressed.
    TFrmOSD_Info* info = InfoForm(Window.OSD());
    if (c.Info) info->ShowInfo(Window.Box.get(), Window.CurrentChannel(), TVLCStats{}, false, false);
    NewBar();
    Combo().showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Combo().ListShown(); }));
    // Down moves to row 1 and Return takes it; when a zap happens it goes to that channel, and the
    // combo keeps it as its choice.
    QTest::keyClick(Combo().view(), Qt::Key_Down);
    QTest::keyClick(Combo().view(), Qt::Key_Return);
    PumpQtEvents();
    EXPECT_FALSE(Combo().ListShown());
    EXPECT_EQ(Window.ZapToCalls, c.Zaps ? 1 : 0);
    if (c.Zaps) {
      EXPECT_EQ(Window.LastZapped, ChannelAt(0, 1));
      EXPECT_EQ(Combo().currentIndex(), 1);
    }
    if (c.Mode == pmStream) {
      // In stream mode even the box's channel index stays at 0.
      EXPECT_EQ(Window.Box->GetCurrentChannelIndex(), 0);
    }
    // The OSD is hidden so that it does not carry into the next case.
    info->HideOSD();
  }
}

TEST_F(ChannelComboTest, AChoiceSetsTheChannelIndexWithoutAZapButNotInStreamMode) {
  for (int mode : {pmLive, pmStream}) {
    SCOPED_TRACE(mode);
    Window.Mode = mode;
    NewBar();
    Window.Box->SetCurrentChannelIndex(0);
    // As a click on the third item.
    Combo().setCurrentIndex(2);
    emit Combo().activated(2);
    // A choice sets the box's channel index only in live mode; in neither mode does it zap or
    // switch the channel.
    EXPECT_EQ(Window.Box->GetCurrentChannelIndex(), mode == pmStream ? 0 : 2);
    EXPECT_EQ(Window.ZapToCalls + Window.SwitchChannelCalls, 0);
  }
}

// --- Filling

TEST_F(ChannelComboTest, FillingAndSelectingRunNoHandler) {
  // The spy counts every activated signal; filling, selecting and clearing must emit none, which
  // is checked at the end.
  QSignalSpy chosen(&Combo(), &QComboBox::activated);
  // The combo holds the three channels of bouquet 0 and starts on the current channel.
  EXPECT_EQ(Combo().count(), 3);
  EXPECT_EQ(Combo().currentIndex(), 0) << "the current channel";
  EXPECT_TRUE(Bar->HasSelection());
  Window.Box->SetCurrentChannelIndex(0);
  Bar->SelectChannel(2);
  EXPECT_EQ(Combo().currentIndex(), 2);
  // An index past the bouquet's three items leaves no selection.
  Bar->SelectChannel(7);
  EXPECT_FALSE(Bar->HasSelection());
  // Another bouquet that does not hold the current channel: its
  // LastChannelIndex.
  Window.Box->SetCurrentBouquet(Window.Box->GetBouquet(1));
  {
    const auto lock = Window.Box->LockModel();
    Window.Box->GetBouquet(1)->LastChannelIndex = 2;
  }
  // The current channel is not in bouquet 1, so filling selects the remembered position 2 that was
  // set under the lock.
  Bar->FillChannels();
  EXPECT_EQ(Combo().itemText(0).toStdString(), "Kino 1");
  EXPECT_EQ(Combo().currentIndex(), 2);
  Bar->ClearChannels();
  EXPECT_FALSE(Bar->HasSelection());
  EXPECT_EQ(chosen.count(), 0);
  // None of these calls changed the box's current channel index.
  EXPECT_EQ(Window.Box->GetCurrentChannelIndex(), 0);
}

// --- The open list's width

TEST_F(ChannelComboTest, TheOpenListIsAsWideAsTheWidestTextAndEighty) {
  // The combo's own font measures the item text as it is drawn.
  const QFontMetrics metrics(Combo().font());
  const std::shared_ptr<TChannel> zdf = ChannelAt(0, 1);
  {
    const auto lock = Window.Box->LockModel();
    zdf->CurrentProgram.Title = "A programme with a rather long title indeed";
  }
  // The open list's width is the widest item text plus 80; channel 1's lengthened text is the
  // widest here.
  Bar->CmbChannelsDropDown();
  const int widest =
      metrics.horizontalAdvance("ZDF, A programme with a rather long title indeed (30/30min)");
  EXPECT_EQ(Combo().DroppedWidth(), widest + 80);
  Combo().showPopup();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Combo().ListShown(); }));
  // The shown list is checked to be at least that wide, not exactly that wide.
  EXPECT_GE(Combo().view()->width(), widest + 80);
  Combo().hidePopup();
  // No programme with minutes: 200 + 80.
  {
    const auto lock = Window.Box->LockModel();
    for (int i = 0; i < 3; ++i) {
      TChannelProgram& p = ChannelAt(0, i)->CurrentProgram;
      // The minutes of all three channels are cleared under one lock.
      p.ElapsedMin.clear();
      p.DurationMin.clear();
    }
  }
  Bar->CmbChannelsDropDown();
  EXPECT_EQ(Combo().DroppedWidth(), 280);
}

}  // namespace
