// The record timer page's grid: cell texts by column header, colours by the
// timer's state drawn into an image, the column layout, the popup and the
// page commands, and the grid following timer changes made elsewhere while
// the page shows.
#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <set>

#include "ChannelProgram.h"
#include "Kelbo.h"
#include "NumEdit.h"
#include "RecTimerValidation.h"
#include "TimerGridDelegate.h"
#include "TimerPageFixture.h"

namespace {

const QRgb kLime = qRgb(0x00, 0xFF, 0x00);
const QRgb kGrey = qRgb(0x80, 0x80, 0x80);
const QRgb kRed = qRgb(0xFF, 0x00, 0x00);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(0xFF, 0xFF, 0xFF);

int CountPixels(const QImage& Image, const std::vector<QRect>& Areas, QRgb Colour) {
  int n = 0;
  for (const QRect& area : Areas)
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if ((Image.pixel(x, y) & 0xFFFFFF) == (Colour & 0xFFFFFF)) ++n;
  return n;
}

int Size(const std::vector<QRect>& Areas) {
  int n = 0;
  for (const QRect& area : Areas) n += area.width() * area.height();
  return n;
}

QAction* PopupItem(TFrmOptions& Dialog, const char* Name) {
  return Dialog.TimerlistPopup->findChild<QAction*>(QString::fromLatin1(Name));
}

class FrmOptionsTimerGridTest : public TimerPageTest {
 protected:
  // The cells of row Row in the grid's viewport, without the grid lines.
  std::vector<QRect> RowCells(int Row) const {
    QTableWidget* grid = Dialog->Timerlist;
    std::vector<QRect> cells;
    for (int column = 0; column < grid->columnCount(); ++column) {
      const QRect cell = grid->visualRect(grid->model()->index(Row, column));
      if (cell.intersects(grid->viewport()->rect()))
        cells.push_back(cell.intersected(grid->viewport()->rect()));
    }
    return cells;
  }

  // The rows' timer names as the grid shows them.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int row = 0; row < Dialog->Timerlist->rowCount(); ++row) rows.push_back(Cell(row, "Name"));
    return rows;
  }

  std::string SelectedName() const {
    const std::shared_ptr<TRecTimer> timer = Dialog->SelectedTimer();
    return timer ? timer->name : "<none>";
  }
};

}  // namespace

// Every header the page knows, for a timer with each list link set, then
// with links outside their lists.
TEST_F(FrmOptionsTimerGridTest, CellTextsFollowTheirHeader) {
  OpenPage();
  auto timer = NewTimer("News", EncodeDateTime(2030, 6, 1, 20, 15), 30);
  timer->bouquet_index = 3;
  timer->event_typ = 1;
  timer->offset = 7;
  timer->audio_option = 2;
  timer->recpreset = Options->Recording.RecPresets.Get(0);
  timer->repeat = trWeekdays;
  timer->repeat_count = 4;
  timer->repeat_weekdays = "768";
  const std::string box = Options->Boxes.Get(0)->name;
  const std::string preset = Options->Recording.RecPresets.Get(0)->name;
  ASSERT_FALSE(box.empty());
  ASSERT_FALSE(preset.empty());

  struct Case {
    const char* Header;
    std::string Text;
  };
  const Case cases[] = {
      {"Start Time", "01.06.2030, 20:15, Saturday"},
      {"End Time", "01.06.2030, 20:45, Saturday"},
      {"Name", "News"},
      {"Channel", "Channel News"},
      {"Bouquet", "3"},
      {"Box", box},
      {"Typ", "Switch Channel"},
      {"Offset Time", "7"},
      {"Audio", "2"},
      {"Preset", preset},
      {"Repeat", "weekdays"},
      {"Repeat Count", "4"},
      {"Repeat Weekdays", "768"},
      {"Kelbo", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Header);
    EXPECT_EQ(Dialog->TimerCellText(*timer, c.Header).toStdString(), c.Text);
  }

  // Links outside their lists give empty cells.
  timer->kelbo = 4;
  timer->event_typ = 2;
  timer->repeat = 7;
  timer->recpreset = std::make_shared<TRecPreset>();  // not in the list
  for (const char* header : {"Box", "Typ", "Repeat", "Preset"}) {
    SCOPED_TRACE(header);
    EXPECT_EQ(Dialog->TimerCellText(*timer, header), "");
  }
  timer->recpreset.reset();
  EXPECT_EQ(Dialog->TimerCellText(*timer, "Preset"), "");
  timer->event_typ = 0;
  EXPECT_EQ(Dialog->TimerCellText(*timer, "Typ"), "Rec. Lumivo");
}

// The state's colour: running before past before faulty; selected cells
// keep the state's colour and take the highlight text only when plain.
TEST(TimerGridDelegate, StateAndColour) {
  const TDateTime now = EncodeDateTime(2030, 6, 1, 12, 0);
  const TDateTime hour = 1.0 / 24;
  struct Case {
    const char* Name;
    bool Active, Error;
    TDateTime Start, Stop;
    TTimerCellState State;
    QRgb Plain, Selected;
  };
  const Case cases[] = {
      {"coming", false, false, now + hour, now + 2 * hour, TTimerCellState::Plain, kBlack, kWhite},
      {"running", true, false, now - hour, now + hour, TTimerCellState::Active, kLime, kLime},
      {"running past its stop (offset)", true, false, now - 2 * hour, now - hour,
       TTimerCellState::Active, kLime, kLime},
      {"past", false, false, now - 2 * hour, now - hour, TTimerCellState::Past, kGrey, kGrey},
      {"past and faulty", false, true, now - 2 * hour, now - hour, TTimerCellState::Past, kGrey,
       kGrey},
      {"started, not ended", false, false, now - hour, now + hour, TTimerCellState::Plain, kBlack,
       kWhite},
      {"faulty", false, true, now + hour, now + hour, TTimerCellState::Faulty, kRed, kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecTimer timer;
    timer.Active = c.Active;
    timer.Error = c.Error;
    timer.start_datetime = c.Start;
    timer.stopp_datetime = c.Stop;
    const TTimerCellState state = TimerCellState(timer, now);
    EXPECT_EQ(state, c.State);
    EXPECT_EQ(TimerCellColor(state, false, Qt::white).rgb(), c.Plain);
    EXPECT_EQ(TimerCellColor(state, true, Qt::white).rgb(), c.Selected);
  }
}

// The grid as drawn: each row's text in its state's colour, the selected
// row on the highlight.
TEST_F(FrmOptionsTimerGridTest, RowsAreDrawnInTheirStatesColour) {
  OpenPage();
  const TDateTime now = Clock;
  auto past = Put(NewTimer("Past", now - 120 * kMinute, 30));
  auto running = Put(NewTimer("Running", now - 10 * kMinute, 60));
  running->Active = true;
  Put(NewTimer("Plain", now + 60 * kMinute, 30));
  Put(NewTimer("Faulty", now + 120 * kMinute, 0));  // stop at its start
  Put(NewTimer("Selected faulty", now + 180 * kMinute, 0));
  Put(NewTimer("Selected plain", now + 240 * kMinute, 30));
  Options->Recording.Recording = true;  // or the validation clears Active
  Dialog->ValidateTimers(Options->Recording.Timers);
  ShowPage();
  Options->Recording.Recording = false;
  ASSERT_EQ(Rows(), (std::vector<std::string>{"Past", "Running", "Plain", "Faulty",
                                              "Selected faulty", "Selected plain"}));
  // Whole pixels only: the text's colour, not blends of it.
  QFont font = Dialog->Timerlist->font();
  font.setStyleStrategy(QFont::NoAntialias);
  Dialog->Timerlist->setFont(font);
  Dialog->resize(700, 400);
  QCoreApplication::processEvents();

  struct Case {
    int Row;
    QRgb Text;
    bool Selected;
  };
  const Case cases[] = {{0, kGrey, false}, {1, kLime, false}, {2, kBlack, false},
                        {3, kRed, false},  {4, kRed, true},   {5, kWhite, true}};
  // One highlight, whether the offscreen window counts as active or not.
  QPalette palette = Dialog->Timerlist->palette();
  const QRgb highlight = palette.color(QPalette::Active, QPalette::Highlight).rgb();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
  Dialog->Timerlist->setPalette(palette);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Row);
    if (c.Selected)
      Dialog->SelectTimerRow(Options->Recording.GetTimer(c.Row)->Id);
    else
      Dialog->Timerlist->clearSelection();
    QCoreApplication::processEvents();
    const QImage image = Dialog->Timerlist->viewport()->grab().toImage();
    const std::vector<QRect> row = RowCells(c.Row);
    ASSERT_GT(row.size(), 5u);
    EXPECT_GT(CountPixels(image, row, c.Text), 20);
    for (QRgb other : {kGrey, kLime, kRed, kBlack, kWhite}) {
      if (other != c.Text && !(other == kWhite && !c.Selected)) {
        EXPECT_EQ(CountPixels(image, row, other), 0);
      }
    }
    // On the highlight when selected, on the grid's white when not.
    EXPECT_GT(CountPixels(image, row, c.Selected ? highlight : kWhite), Size(row) / 2);
  }

  // A faulty row's hint is its error text; a plain row has none.
  Dialog->TimerlistMouseMove(RowCells(3)[0].center());
  EXPECT_EQ(Dialog->Timerlist->toolTip(), "stop time is the same as start time");
  Dialog->TimerlistMouseMove(RowCells(2)[0].center());
  EXPECT_EQ(Dialog->Timerlist->toolTip(), "");
}

// A stored column list without "Repeat Weekdays" shows no such column, and
// the timers keep their masks through OK.
TEST_F(FrmOptionsTimerGridTest, ColumnsComeFromTheStoredList) {
  OpenPage({{"General", "timerlist_cols", "Name,Repeat,Start Time,"},
            {"General", "timerlist_colsize", "100,60,150,"}});
  auto timer = Put(NewTimer("Weekly", Clock + 60 * kMinute, 30));
  timer->repeat = trWeekdays;
  timer->repeat_weekdays = "768";
  ShowPage();
  QTableWidget* grid = Dialog->Timerlist;
  ASSERT_EQ(grid->columnCount(), 3);
  EXPECT_EQ(Cell(0, "Name"), "Weekly");
  EXPECT_EQ(Cell(0, "Repeat"), "weekdays");
  EXPECT_EQ(Cell(0, "Start Time"), "01.06.2030, 13:00, Saturday");
  EXPECT_EQ(Cell(0, "Repeat Weekdays"), "<no column>");
  EXPECT_EQ(grid->columnWidth(0), 100) << "stored widths are kept";
  Dialog->BtnOKClick();
  EXPECT_EQ(Stored("RecordTimer_0", "repeat_weekdays"), "768");
}

// A column the user moved keeps its cells through a refill, and the moved
// order is what OK stores and the next showing brings back.
TEST_F(FrmOptionsTimerGridTest, CellsFollowAMovedColumn) {
  OpenPage();
  Put(NewTimer("First", Clock + 60 * kMinute, 30));
  ShowPage();
  QHeaderView* header = Dialog->Timerlist->horizontalHeader();
  const int name = 2;  // "Name" in the default list
  ASSERT_EQ(Dialog->Timerlist->horizontalHeaderItem(name)->text(), "Name");
  header->moveSection(header->visualIndex(name), 0);
  Dialog->AddTimer(nullptr, NewTimer("Second", Clock + 120 * kMinute, 30));

  const auto shownMatchHeaders = [&] {
    QTableWidget* grid = Dialog->Timerlist;
    for (int visual = 0; visual < grid->columnCount(); ++visual) {
      const int column = grid->horizontalHeader()->logicalIndex(visual);
      const QString title = grid->horizontalHeaderItem(column)->text();
      for (int row = 0; row < grid->rowCount(); ++row) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(grid->item(row, column)->text(),
                  Dialog->TimerCellText(*Options->Recording.GetTimer(row), title));
      }
    }
  };
  shownMatchHeaders();
  EXPECT_EQ(Dialog->Timerlist->horizontalHeaderItem(header->logicalIndex(0))->text(), "Name");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"First", "Second"}));

  Dialog->BtnOKClick();
  EXPECT_EQ(Stored("General", "timerlist_cols").rfind("Name,Start Time,End Time,", 0), 0u);
  ShowPage();
  EXPECT_EQ(Dialog->Timerlist->horizontalHeaderItem(0)->text(), "Name");
  shownMatchHeaders();
  EXPECT_EQ(Cell(1, "Name"), "Second");
}

// Without stored widths (empty or all zeros) the columns fit their widest
// text; "Auto Size Columns" fits them on demand.
TEST_F(FrmOptionsTimerGridTest, ColumnsFitTheirTexts) {
  for (const char* sizes : {"", "0,0,0,0,0,0,0,0,0,0,0,0,0"}) {
    SCOPED_TRACE(sizes);
    OpenPage({{"General", "timerlist_colsize", sizes}});
    Put(NewTimer("A name much longer than the column's default width", Clock + kMinute, 30));
    ShowPage();
    const QFontMetrics metrics(Dialog->Timerlist->font());
    EXPECT_EQ(Dialog->Timerlist->columnWidth(2),
              metrics.horizontalAdvance(QString::fromStdString(Cell(0, "Name"))) + 13);
    EXPECT_EQ(Dialog->Timerlist->columnWidth(4),
              metrics.horizontalAdvance(QStringLiteral("Bouquet")) + 13)
        << "the header is wider than the number";
    Dialog->reject();
    Close();
  }

  OpenPage();
  Put(NewTimer("A name much longer than the column's default width", Clock + kMinute, 30));
  ShowPage();
  EXPECT_EQ(Dialog->Timerlist->columnWidth(2), 143) << "the stored width";
  PopupItem(*Dialog, "AutoResizeColumns1")->trigger();
  const QFontMetrics metrics(Dialog->Timerlist->font());
  EXPECT_EQ(Dialog->Timerlist->columnWidth(2),
            metrics.horizontalAdvance(QString::fromStdString(Cell(0, "Name"))) + 13);
}

TEST_F(FrmOptionsTimerGridTest, PopupItems) {
  OpenPage();
  std::vector<std::string> shown;
  for (const QAction* action : Dialog->TimerlistPopup->actions())
    shown.push_back(action->isSeparator() ? "-"
                    : !action->isVisible() ? "(" + action->text().toStdString() + ")"
                    : !action->isEnabled() ? "[" + action->text().toStdString() + "]"
                                           : action->text().toStdString());
  EXPECT_EQ(shown, (std::vector<std::string>{"New Timer", "Delete Timer", "Delete Inactive Timers",
                                             "-", "Auto Size Columns", "(Auto Sort)",
                                             "[Get Timerlist from Kelbo]"}));
  EXPECT_EQ(Dialog->Timerlist->contextMenuPolicy(), Qt::CustomContextMenu);
}

// "Delete Timer" and the Delete key take the selected row's timer, write the
// file and select the row above (the first row when there is none above).
TEST_F(FrmOptionsTimerGridTest, DeleteSelectsTheRowAbove) {
  OpenPage();
  for (const char* name : {"A", "B", "C", "D"})
    Put(NewTimer(name, Clock + (name[0] - 'A' + 1) * 60 * kMinute, 30));
  ShowPage();
  ASSERT_EQ(SelectedName(), "A") << "the first timer at showing";

  Dialog->SelectTimerRow(Options->Recording.GetTimer(2)->Id);
  PopupItem(*Dialog, "DeleteTimer1")->trigger();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "B", "D"}));
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"A", "B", "D"}));
  EXPECT_EQ(SelectedName(), "B");

  QTest::keyClick(Dialog->Timerlist, Qt::Key_Delete);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "D"}));
  EXPECT_EQ(SelectedName(), "A");
  QTest::keyClick(Dialog->Timerlist, Qt::Key_Delete);
  EXPECT_EQ(Rows(), std::vector<std::string>{"D"});
  EXPECT_EQ(SelectedName(), "D");
  QTest::keyClick(Dialog->Timerlist, Qt::Key_Delete);
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(StoredNames().empty());
  QTest::keyClick(Dialog->Timerlist, Qt::Key_Delete);  // nothing left: nothing happens
  EXPECT_EQ(SelectedName(), "<none>");
}

// Past timers go, on the box's clock; a repeating one moves on instead, one
// that has used up its count goes, and one that records stays.
TEST_F(FrmOptionsTimerGridTest, DeleteInactiveTimersKeepsRepeatingOnes) {
  OpenPage();
  // The box's clock is an hour behind the PC's.
  const auto box = Options->Boxes.Get(0);
  ASSERT_TRUE(box);
  box->ClockOffset = 60 * kMinute;
  const TDateTime boxNow = Clock - 60 * kMinute;
  Put(NewTimer("Once, past", boxNow - 200 * kMinute, 30));
  auto daily = Put(NewTimer("Daily, past", boxNow - 150 * kMinute, 30));
  daily->repeat = trDaily;
  daily->repeat_count = 2;
  // Faulty (it starts inside the timer before it), so the check leaves it
  // where it is; it has runs to come all the same.
  auto faulty = Put(NewTimer("Daily, faulty", boxNow - 190 * kMinute, 30));
  faulty->repeat = trDaily;
  auto usedUp = Put(NewTimer("Daily, used up", boxNow - 100 * kMinute, 30));
  usedUp->repeat = trDaily;
  usedUp->repeat_count = -1;
  Put(NewTimer("Once, in box time to come", boxNow + 30 * kMinute, 20));  // PC time past
  ShowPage();
  ASSERT_EQ(Rows().size(), 5u);
  // The validation at showing already moved the daily timer; put it back.
  daily->start_datetime = boxNow - 150 * kMinute;
  daily->stopp_datetime = daily->start_datetime + 30 * kMinute;
  daily->repeat_count = 2;
  Options->Recording.Timers.Sort(
      [](const TRecTimer& A, const TRecTimer& B) { return CompareByTimerStart(A, B) < 0; });
  Dialog->FillTimerGrid(nullptr);
  Dialog->SelectTimerRow(Options->Recording.GetTimer(3)->Id);
  ASSERT_EQ(faulty->start_datetime, boxNow - 190 * kMinute);

  PopupItem(*Dialog, "DeleteInactivetimers1")->trigger();
  // Free of its deleted neighbour, the faulty one moved on as well.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Once, in box time to come", "Daily, faulty",
                                              "Daily, past"}));
  EXPECT_FALSE(faulty->Error);
  EXPECT_DOUBLE_EQ(faulty->start_datetime, boxNow - 190 * kMinute + 1);
  EXPECT_EQ(Rows(), Names());
  EXPECT_EQ(StoredNames(), Names());
  EXPECT_DOUBLE_EQ(daily->start_datetime, boxNow - 150 * kMinute + 1);
  EXPECT_EQ(daily->repeat_count, 1);
  EXPECT_EQ(SelectedName(), "Once, in box time to come") << "the first row";
}

// While the page shows, the OSDs' add and delete show in the grid: the added
// timer is selected; a delete keeps the selected timer selected.
TEST_F(FrmOptionsTimerGridTest, OsdAddAndDeleteShowInTheGrid) {
  OpenPage();
  Put(NewTimer("Early", Clock + 60 * kMinute, 30));
  Put(NewTimer("Late", Clock + 240 * kMinute, 30));
  ShowPage();
  TKelbo* box = Options->Boxes.Get(0).get();

  auto program = std::make_shared<TChannelProgram>();
  program->ChannelID = "id-Middle";
  program->Start = Clock + 120 * kMinute;
  program->Stop = program->Start + 45 * kMinute;
  Dialog->AddTimer(box, NewTimer("Middle", program->Start, 45));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Early", "Middle", "Late"}));
  EXPECT_EQ(SelectedName(), "Middle");
  EXPECT_EQ(Cell(1, "Start Time"), "01.06.2030, 14:00, Saturday");

  Dialog->SelectTimerRow(Options->Recording.GetTimer(2)->Id);
  EXPECT_TRUE(Dialog->DeleteTimer(box, program.get(), -1));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Early", "Late"}));
  EXPECT_EQ(SelectedName(), "Late") << "its row moved up";
  EXPECT_TRUE(Dialog->DeleteTimer(box, nullptr, 1));
  EXPECT_EQ(Rows(), std::vector<std::string>{"Early"});
  EXPECT_EQ(SelectedName(), "Early") << "the deleted row's neighbour";
}

// The scheduler validates after a recording: a repeating timer moves on
// behind the next one; its row, text and selection follow it.
TEST_F(FrmOptionsTimerGridTest, RowsFollowATimerTheSchedulerMovedOn) {
  OpenPage();
  auto daily = Put(NewTimer("Daily", Clock + 10 * kMinute, 30));
  daily->repeat = trDaily;
  Put(NewTimer("Evening", Clock + 480 * kMinute, 30));
  ShowPage();
  ASSERT_EQ(SelectedName(), "Daily");

  Clock += 60 * kMinute;  // the daily timer's run is over
  Dialog->ValidateTimers(Options->Recording.Timers);
  Options->Recording.Timers.Sort(
      [](const TRecTimer& A, const TRecTimer& B) { return CompareByTimerStart(A, B) < 0; });
  QCoreApplication::processEvents();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Evening", "Daily"}));
  EXPECT_EQ(Cell(1, "Start Time"), "02.06.2030, 12:10, Sunday");
  EXPECT_EQ(Dialog->SelectedTimer(), daily);
  EXPECT_EQ(Dialog->SelectedTimerIndex(), 1);

  // The panel shows the moved timer, and an edit there changes that timer.
  EXPECT_EQ(Dialog->EdtTimerStartTime->dateTime().date(), QDate(2030, 6, 2));
  Dialog->EdtTimerName->setText("Daily, renamed");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Evening", "Daily, renamed"}));
  EXPECT_EQ(Cell(1, "Name"), "Daily, renamed");
}

// "New Timer" needs a bouquet to record from; the new timer takes the
// preset and offset the page shows and is selected in the panel.
TEST_F(FrmOptionsTimerGridTest, NewTimerNeedsABouquet) {
  OpenPage();
  auto preset = std::make_shared<TRecPreset>();
  preset->name = "Second preset";
  Options->Recording.RecPresets.Add(preset->name, preset);
  Put(NewTimer("Later", Clock + 600 * kMinute, 30));
  ShowPage();
  ASSERT_EQ(Dialog->CmbTimerBouquet->count(), 0) << "no box has started";
  QAction* add = PopupItem(*Dialog, "NewTimer1");
  add->trigger();
  EXPECT_EQ(Names(), std::vector<std::string>{"Later"});

  Dialog->CmbTimerBouquet->addItem("TV");
  Dialog->CmbTimerRecPreset->setCurrentIndex(1);
  Dialog->EdtTimerOffset->SetValInteger(12);
  // The page's own changes went to the timer shown; a new one is made now.
  add->trigger();
  ASSERT_EQ(Options->Recording.Timers.Count(), 2);
  const std::shared_ptr<TRecTimer> added = Options->Recording.GetTimer(0);
  EXPECT_EQ(added->recpreset, preset);
  EXPECT_EQ(added->offset, 12);
  EXPECT_DOUBLE_EQ(added->start_datetime, Clock);
  EXPECT_EQ(Rows().size(), 2u);
  EXPECT_EQ(Dialog->SelectedTimer(), added);
  EXPECT_EQ(Dialog->EditedTimer(), added);
  EXPECT_EQ(StoredNames().size(), 2u);
  EXPECT_EQ(Cell(0, "Preset"), "Second preset");
}

// A click on a row shows its timer in the panel.
TEST_F(FrmOptionsTimerGridTest, ClickingARowLoadsItsTimer) {
  OpenPage();
  Put(NewTimer("First", Clock + 60 * kMinute, 30));
  auto second = Put(NewTimer("Second", Clock + 120 * kMinute, 30));
  ShowPage();
  ASSERT_EQ(Dialog->EdtTimerName->text(), "First");
  QTableWidget* grid = Dialog->Timerlist;
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    grid->visualRect(grid->model()->index(1, 2)).center());
  EXPECT_EQ(Dialog->EdtTimerName->text(), "Second");
  EXPECT_EQ(Dialog->EditedTimer(), second);
  QTest::keyClick(grid, Qt::Key_Up);
  EXPECT_EQ(Dialog->EdtTimerName->text(), "First") << "the keys move the panel along";
}

// The hidden "Auto Sort" puts the timers in start order and keeps the
// selected one selected.
TEST_F(FrmOptionsTimerGridTest, AutoSortKeepsTheSelection) {
  OpenPage();
  auto a = Put(NewTimer("A", Clock + 60 * kMinute, 30));
  Put(NewTimer("B", Clock + 120 * kMinute, 30));
  ShowPage();
  a->start_datetime = a->stopp_datetime = Clock + 300 * kMinute;
  Dialog->SelectTimerRow(a->Id);
  PopupItem(*Dialog, "AutoSort1")->trigger();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(SelectedName(), "A");
}
