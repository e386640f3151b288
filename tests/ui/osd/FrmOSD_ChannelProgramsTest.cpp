// The programme list: the show, the record key on running, future and
// ended programmes (the settings file checked), the sort of the rows, the
// neighbour channels at both ends of the bouquet, the keys and a guide
// that shrinks while the list shows.

#include <QImage>
#include <QLabel>
#include <QPainter>

#include "FrmOSD_Details.h"
#include "GuideOSDFixture.h"
#include "OSDListPanel.h"
#include "ProgramRows.h"

namespace guideosd_test {
namespace {

using TStored = std::vector<std::pair<std::string, std::string>>;

class ChannelProgramsTest : public GuideOSDTest {};

TEST_F(ChannelProgramsTest, ShowListsTheGuideAndSelectsTheRunningProgramme) {
  Programs->ShowChannelPrograms(Box, First, false, false);
  ASSERT_TRUE(Programs->IsShown());
  EXPECT_EQ(Rows(*Programs->List), (std::vector<std::string>{"Zebra", "alpha", "Mitte", "beta"}));
  EXPECT_EQ(SelectedTitle(), "alpha");
  EXPECT_EQ(Programs->PnlEPGChannelPrograms->Header->text(), "Das Erste - Preview (4)");
  EXPECT_EQ(Programs->SelectedProgram(), 1);

  Programs->ShowChannelPrograms(nullptr, First, false, false);
  Programs->CloseOSD();
  EXPECT_FALSE(Programs->IsShown());
  Programs->ShowChannelPrograms(Box, nullptr, false, false);
  EXPECT_FALSE(Programs->IsShown()) << "no channel, nothing shown";
}

// The record key adds a timer for a running or future programme and
// removes it at the second press; an ended programme gets none; another
// channel's timer at the same time is never taken for the programme's.
TEST_F(ChannelProgramsTest, RecordKeyAddsAndRemovesTheProgrammesTimer) {
  const TDateTime alphaStart = First->Programs[1]->Start;
  AddTimer("ZDF at the same time", "id-ZDF", alphaStart, 60);
  W->Fullscreen = true;
  Programs->ShowChannelPrograms(Box, First, false, true);
  ASSERT_TRUE(Wait([this] { return Programs->IsShown(); })) << "the delayed full-screen show";
  const std::pair<std::string, std::string> zdf{"ZDF at the same time", "id-ZDF"};
  const std::pair<std::string, std::string> alpha{"alpha", "id-Das Erste"};
  const std::pair<std::string, std::string> mitte{"Mitte", "id-Das Erste"};
  struct TStep {
    const char* Title;
    TStored Stored;  // in start order
    bool HasTimer;
  };
  const TStep steps[] = {
      {"alpha", {zdf, alpha}, true},          // running
      {"Mitte", {zdf, alpha, mitte}, true},   // to come
      {"Zebra", {zdf, alpha, mitte}, false},  // ended: nothing
      {"alpha", {zdf, mitte}, false},         // the second press: only its own
      {"Mitte", {zdf}, false},
      {"alpha", {zdf, alpha}, true},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Title);
    SelectTitle(step.Title);
    EXPECT_TRUE(Press(*Programs, kZ));
    EXPECT_EQ(SelectedTitle(), step.Title) << "the selection stays";
    EXPECT_EQ(StoredTimers(), step.Stored);
    const auto lock = Box->LockModel();
    EXPECT_EQ(First->Programs[static_cast<size_t>(Programs->SelectedProgram())]->HasTimer,
              step.HasTimer);
  }
  // The timer made is the programme's.
  const std::shared_ptr<TRecTimer> timer = Options->Recording.GetTimer(1);
  ASSERT_TRUE(timer);
  EXPECT_EQ(timer->name, "alpha");
  EXPECT_EQ(timer->event_typ, 0);
  EXPECT_EQ(timer->event_id, "ev-alpha");
  EXPECT_EQ(timer->channel_name, "Das Erste");
  EXPECT_EQ(timer->start_datetime, alphaStart);
  EXPECT_EQ(timer->offset, 5);
  EXPECT_EQ(timer->recpreset, Options->Recording.GetDefaultRecPreset());
  EXPECT_EQ(TIniFile(File).ReadString("RecordTimer_1", "start_datetime", ""),
            "15.06.2026 19:30:00");
}

// Sorting orders the rows: by title (case-insensitive), then by start
// again; the channel's programmes keep their order and positions, and a
// row still names its own programme for the details.
TEST_F(ChannelProgramsTest, TwoSortsOrderTheRowsOnly) {
  Programs->ShowChannelPrograms(Box, First, false, false);
  struct TSort {
    std::vector<std::string> Rows;
    bool ByTitle;
  };
  const TSort sorts[] = {{{"alpha", "beta", "Mitte", "Zebra"}, true},
                         {{"Zebra", "alpha", "Mitte", "beta"}, false}};
  for (const TSort& sort : sorts) {
    EXPECT_TRUE(Press(*Programs, kS));
    EXPECT_EQ(Programs->SortedByTitle, sort.ByTitle);
    EXPECT_EQ(Rows(*Programs->List), sort.Rows);
    EXPECT_EQ(SelectedTitle(), "alpha") << "the running programme stays selected";
    const auto lock = Box->LockModel();
    std::vector<std::string> model;
    for (size_t i = 0; i < First->Programs.size(); ++i) {
      model.push_back(First->Programs[i]->Title);
      EXPECT_EQ(First->Programs[i]->Index, static_cast<int32_t>(i));
    }
    EXPECT_EQ(model, (std::vector<std::string>{"Zebra", "alpha", "Mitte", "beta"}));
  }
  // Sorted by title, the row "beta" is programme 3 of the channel.
  EXPECT_TRUE(Press(*Programs, kS));
  SelectTitle("beta");
  EXPECT_EQ(Programs->SelectedProgram(), 3);
  TFrmOSD_Details* details = DetailsForm(W->OSD());
  ASSERT_TRUE(details);
  EXPECT_TRUE(Press(*Programs, kEnter));
  EXPECT_EQ(details->Channel, First);
  EXPECT_EQ(details->ProgramIndex, 3);
  EXPECT_TRUE(details->IsShown());
  EXPECT_FALSE(Press(*Programs, kS)) << "the details take precedence";
}

// Left and Right step through the channel's bouquet; at its first channel
// Left moves the selection one down, at its last Right one up.
TEST_F(ChannelProgramsTest, NeighbourStepsAndBothEnds) {
  const std::shared_ptr<TBouquet> news = Box->GetBouquet(0);
  SetGuide(*news->GetChannel(1));
  {
    const auto lock = Box->LockModel();
    news->GetChannel(1)->Programs.pop_back();  // three rows tell ZDF apart
  }
  Programs->ShowChannelPrograms(Box, First, false, false);
  struct TStep {
    int Key;
    const char* Channel;
    const char* Selected;
    const char* Header;
  };
  const TStep steps[] = {
      // The first channel: one row down, until the last row.
      {kLeft, "Das Erste", "Mitte", "Das Erste - Preview (4)"},
      {kLeft, "Das Erste", "beta", "Das Erste - Preview (4)"},
      {kLeft, "Das Erste", "beta", "Das Erste - Preview (4)"},
      // The neighbours, each with its running programme selected.
      {kRight, "ZDF", "alpha", "ZDF - Preview (3)"},
      {kRight, "Radio Eins", "<none>", "Radio Eins - Preview (0)"},
      {kLeft, "ZDF", "alpha", "ZDF - Preview (3)"},
      {kLeft, "Das Erste", "alpha", "Das Erste - Preview (4)"},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(std::string(step.Channel) + " " + step.Selected);
    EXPECT_TRUE(Press(*Programs, step.Key));
    EXPECT_EQ(Programs->Channel->Name, step.Channel);
    EXPECT_EQ(SelectedTitle(), step.Selected);
    EXPECT_EQ(Programs->PnlEPGChannelPrograms->Header->text(), step.Header);
  }
  // The last channel: Right moves the selection one up, until the first
  // row.
  const std::shared_ptr<TChannel> last = news->GetChannel(2);
  SetGuide(*last);
  Programs->ShowChannelPrograms(Box, last, false, false);
  for (const char* selected : {"Zebra", "Zebra"}) {
    EXPECT_TRUE(Press(*Programs, kRight));
    EXPECT_EQ(Programs->Channel, last);
    EXPECT_EQ(SelectedTitle(), selected);
  }
}

TEST_F(ChannelProgramsTest, KeysOpenTheTimerListAndClose) {
  Programs->ShowChannelPrograms(Box, First, false, false);
  EXPECT_TRUE(Press(*Programs, kE));
  EXPECT_TRUE(Timers->IsShown());
  EXPECT_FALSE(Press(*Programs, kG)) << "the timer list takes precedence";
  EXPECT_TRUE(Press(*Timers, kE));
  EXPECT_FALSE(Timers->IsShown());
  EXPECT_TRUE(Press(*Programs, kEscape));
  EXPECT_FALSE(Programs->IsShown());
  EXPECT_FALSE(Press(*Programs, kG)) << "hidden: no keys";
  Programs->ShowChannelPrograms(Box, First, false, false);
  EXPECT_TRUE(Press(*Programs, kG));
  EXPECT_FALSE(Programs->IsShown());

  // In stream mode Enter opens no details.
  W->Mode = pmStream;
  Programs->ShowChannelPrograms(Box, First, false, false);
  EXPECT_TRUE(Press(*Programs, kEnter));
  EXPECT_FALSE(DetailsForm(W->OSD())->IsShown());
}

// The EPG thread empties or shortens the guide while the list shows: rows
// past its end are drawn empty, and the record key does nothing for them.
TEST_F(ChannelProgramsTest, AGuideThatShrinksWhileShown) {
  Programs->ShowChannelPrograms(Box, First, false, false);
  SelectTitle("beta");
  {
    const auto lock = Box->LockModel();
    First->Programs.resize(2);
  }
  QImage image(Programs->List->viewport()->size(), QImage::Format_RGB32);
  Programs->List->viewport()->render(&image);
  EXPECT_TRUE(Press(*Programs, kZ));
  EXPECT_TRUE(StoredTimers().empty());
  {
    const auto lock = Box->LockModel();
    First->Programs.clear();
  }
  Programs->List->viewport()->render(&image);
  SelectTitle("alpha");
  EXPECT_TRUE(Press(*Programs, kZ));
  EXPECT_TRUE(StoredTimers().empty());
  EXPECT_TRUE(Press(*Programs, kRight)) << "still steps";
  EXPECT_EQ(Programs->Channel->Name, "ZDF");
}

// A row: the red dot only with a timer, in both presentations; a title
// with markup is drawn as it is.
TEST(ProgramRowPaint, TheTimerDotIsRed) {
  for (bool fullScreen : {true, false}) {
    for (bool hasTimer : {false, true}) {
      SCOPED_TRACE(std::to_string(fullScreen) + "/" + std::to_string(hasTimer));
      TProgramRow row;
      row.Start = "Mon 20:15   15. Jun";
      row.Duration = "[60 min]";
      row.Title = "<b>Bold</b>";
      row.HasTimer = hasTimer;
      QImage image(400, fullScreen ? 70 : 40, QImage::Format_RGB32);
      image.fill(Qt::black);
      {
        QPainter painter(&image);
        painter.setFont(OSDFont(fullScreen ? 21 : 11));
        PaintProgramRow(painter, image.rect(), row, fullScreen, {});
      }
      int red = 0, navy = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const QRgb p = image.pixel(x, y);
          red += p == qRgb(255, 0, 0);
          navy += p == qRgb(0, 0, 128);
        }
      EXPECT_EQ(red > 0, hasTimer);
      EXPECT_GT(navy, image.width() * image.height() / 2);
    }
  }
}

}  // namespace
}  // namespace guideosd_test
