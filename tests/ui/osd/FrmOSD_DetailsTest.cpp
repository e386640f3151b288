// The details OSD on the fake box window: stepping programmes, channels and
// bouquets by key, the ends of each, a guide that shrinks while shown, the
// large text, Enter's zap, texts with markup, and the record key's timer.
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <filesystem>

#include "DetailsPanel.h"
#include "FrmOSD_ChannelPrograms.h"
#include "FrmOSD_Details.h"
#include "FrmOSD_Info.h"
#include "FrmOptions.h"
#include "OSDListFixture.h"
#include "ProgramTimer.h"
#include "Settings.h"

namespace osdlist_test {
namespace {

// Numeric key codes that Press takes, next to the fixture's own kLeft, kRight and others.
enum : int { kPgUp = 33, kPgDn = 34, kEnd = 35, kHome = 36, kUp = 38, kDown = 40, kZ = 'Z' };

// TDateTime counts days, so one minute is 1/1440 of a day (24 × 60).
constexpr TDateTime kMinute = 1.0 / 1440;

class DetailsTest : public OSDListTest {
 protected:
  void SetUp() override {
    OSDListTest::SetUp();
    Details = DetailsForm(W->OSD());
    ASSERT_TRUE(Details);
    // The window's clock is fixed, so which programme counts as running or ended does not depend
    // on the real time.
    W->Now = Now;
    // Das Erste: five programmes, the third running; the other channels
    // none (they show their current programme).
    GiveGuide(Channel(0, 0), 5, 2);
  }

  // Reads the channel under the model lock, since the guide and bouquets belong to the box's
  // model.
  std::shared_ptr<TChannel> Channel(int Bouquet, int Position) const {
    const auto lock = Box->LockModel();
    return Box->GetBouquet(Bouquet)->GetChannel(Position);
  }

  // Count programmes of an hour each; Running is the current one.
  void GiveGuide(const std::shared_ptr<TChannel>& C, int Count, int Running) {
    const auto lock = Box->LockModel();
    C->Programs.clear();
    for (int i = 0; i < Count; ++i) {
      auto p = std::make_shared<TChannelProgram>(FakeBoxWindow::MakeProgram(
          C->Name + " P" + std::to_string(i), 60, 0, Now + (i - Running) * 60 * kMinute));
      p->ChannelID = C->ChannelID;
      p->Index = i;
      p->StartTime = std::to_string(18 + i) + ":00";
      p->Info2 = "Description " + std::to_string(i);
      C->Programs.push_back(p);
    }
    // The current programme is a copy of the running one, so it stays even if Programs is later
    // cleared.
    C->CurrentProgram = *C->Programs[Running];
  }

  void Show(const std::shared_ptr<TChannel>& C, int Index, bool FullScreen = false) {
    W->Fullscreen = FullScreen;
    Details->ShowDetails(Box, C, Index, false, FullScreen);
    // Full screen shows only after a delay, so Show waits for it before asserting.
    if (FullScreen) {
      ASSERT_TRUE(Wait([&] { return Details->IsShown(); }));
    }
    ASSERT_TRUE(Details->IsShown());
  }

  TDetailsPanel* P() const { return Details->Panel(); }
  std::string HeaderText() const { return P()->Header->text().toStdString(); }

  const TDateTime Now = EncodeDateTime(2030, 3, 4, 20, 30);
  TFrmOSD_Details* Details = nullptr;
};

TEST_F(DetailsTest, KeysStepProgrammesChannelsAndBouquetsAndStopAtTheEnds) {
  struct Case {
    const char* Name;
    int Bouquet, Position, Index;  // what shows first
    std::vector<int> Keys;
    const char* Channel;  // what shows afterwards
    int ProgramIndex;
    int CurrentBouquet;
  };
  // Bouquet, Position and Index pick what shows first; the last three fields are expected after
  // the keys. Zapping to another channel and back shows its current programme (2), not the one
  // left (4). End moves the box's current bouquet, Home moves it back.
  const Case kCases[] = {
      {"left steps back", 0, 0, 2, {kLeft}, "Das Erste", 1, 0},
      {"left at the first programme stays", 0, 0, 0, {kLeft, kLeft}, "Das Erste", 0, 0},
      {"right steps on and stops at the last", 0, 0, 3, {kRight, kRight, kRight}, "Das Erste", 4, 0},
      {"zap up at the first channel stays", 0, 0, 1, {kPgUp}, "Das Erste", 1, 0},
      {"zap down shows the next channel", 0, 0, 1, {kPgDn}, "ZDF", 0, 0},
      {"zap down and up again: the current programme", 0, 0, 4, {kPgDn, kPgUp}, "Das Erste", 2, 0},
      {"zap down at the last channel stays", 0, 2, 0, {kPgDn}, "Radio Eins", 0, 0},
      {"Home at the first bouquet stays", 0, 0, 2, {kHome}, "Das Erste", 2, 0},
      {"End: the next bouquet's last channel", 0, 0, 2, {kEnd}, "Kino 1", 0, 1},
      {"End stops at the last bouquet", 0, 0, 2, {kEnd, kEnd, kEnd}, "Radio A", 0, 2},
      {"End and Home: back in the first bouquet", 0, 0, 2, {kEnd, kHome}, "Das Erste", 2, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from bouquet 0 with Das Erste current, so End and Home begin in the same
    // place.
    W->SwitchBouquet(0, Channel(0, 0));
    Show(Channel(c.Bouquet, c.Position), c.Index);
    for (int key : c.Keys) EXPECT_TRUE(Press(*Details, key)) << key;
    ASSERT_TRUE(Details->Channel);
    EXPECT_EQ(Details->Channel->Name, c.Channel);
    EXPECT_EQ(Details->ProgramIndex, c.ProgramIndex);
    EXPECT_EQ(Box->CurrentBouquet()->Data.BouquetIndex, c.CurrentBouquet);
    EXPECT_EQ(W->ZapToCalls + W->SwitchChannelCalls, 0) << "stepping never zaps";
    EXPECT_TRUE(Details->IsShown());
    Details->CloseOSD();
  }
}

TEST_F(DetailsTest, ShowsTheProgrammesTextsPlain) {
  const auto c = Channel(0, 0);
  {
    const auto lock = Box->LockModel();
    c->Programs[1]->Title = "<b>Bold</b> & <i>more</i>";
    c->Programs[1]->Info1 = "<font color=red>Info</font>";
    c->Programs[1]->Info2 = "<h1>Head</h1>\nsecond line";
    c->Programs[1]->StartText = "Di, 04.03.";
    c->Programs[4]->Info1.clear();
  }
  Show(c, 1);
  // Title and information show their markup literally, as plain text.
  EXPECT_EQ(HeaderText(), "Das Erste, <b>Bold</b> & <i>more</i>");
  EXPECT_EQ(P()->Header->textFormat(), Qt::PlainText);
  EXPECT_EQ(P()->Info->text().toStdString(), "<font color=red>Info</font>");
  EXPECT_EQ(P()->Info->textFormat(), Qt::PlainText);
  EXPECT_EQ(P()->Description->toPlainText().toStdString(), "<h1>Head</h1>\nsecond line");
  // The span runs from this start to the next programme's start: P1 "19:00", P2 "20:00".
  EXPECT_EQ(P()->TimeSpan->text().toStdString(), "19:00-20:00 (60min)");
  EXPECT_EQ(P()->Date->text().toStdString(), "Di, 04.03.");
  EXPECT_TRUE(P()->Info->isVisibleTo(P()));
  EXPECT_FALSE(P()->Description->textInteractionFlags() & Qt::TextSelectableByKeyboard);
  // The last programme: no next start; no information, no label.
  ASSERT_TRUE(Press(*Details, kRight));
  ASSERT_TRUE(Press(*Details, kRight));
  ASSERT_TRUE(Press(*Details, kRight));
  // The last programme has no next start, so only its own start shows.
  EXPECT_EQ(P()->TimeSpan->text().toStdString(), "22:00 (60min)");
  EXPECT_FALSE(P()->Info->isVisibleTo(P()));
}

// The EPG thread may shrink the guide while the details show it: every step
// checks the position again.
TEST_F(DetailsTest, AGuideThatShrinksOrEmptiesWhileShownKeepsTheDetailsSound) {
  const auto c = Channel(0, 0);
  Show(c, 4);
  {
    const auto lock = Box->LockModel();
    // Two programmes remain while index 4 is shown. The next Right clamps to the last left, index
    // 1.
    c->Programs.resize(2);
  }
  EXPECT_TRUE(Press(*Details, kRight));
  EXPECT_EQ(Details->ProgramIndex, 1) << "the last programme left";
  EXPECT_EQ(HeaderText(), "Das Erste, Das Erste P1");
  EXPECT_TRUE(Press(*Details, kLeft));
  EXPECT_EQ(Details->ProgramIndex, 0);
  {
    const auto lock = Box->LockModel();
    c->Programs.clear();
  }
  // With an empty guide, the keys are still consumed. ShowProgram then falls back to the current
  // programme copied in SetUp (P2).
  EXPECT_TRUE(Press(*Details, kRight));
  EXPECT_TRUE(Press(*Details, kLeft));
  Details->ShowProgram(c, 3);
  EXPECT_EQ(HeaderText(), "Das Erste, Das Erste P2") << "no programmes: the current one";

  // A neighbour that cannot be read counts as none: the details stay.
  {
    const auto lock = Box->LockModel();
    // An unreadable channel after Radio Eins: PgDn finds it but leaves both the channel and the
    // header as they were.
    Box->GetBouquet(0)->Channels.Add("gone", nullptr);
  }
  Show(Channel(0, 2), 0);
  const std::string before = HeaderText();
  EXPECT_TRUE(Press(*Details, kPgDn));
  EXPECT_EQ(Details->Channel->Name, "Radio Eins");
  EXPECT_EQ(HeaderText(), before);
}

TEST_F(DetailsTest, EnterZapsOnlyToAnotherChannel) {
  Show(Channel(0, 0), 2);
  // Enter on the current channel is not consumed and does not zap.
  EXPECT_FALSE(Press(*Details, kEnter)) << "the current channel: not used";
  EXPECT_TRUE(Details->IsShown());
  EXPECT_EQ(W->ZapToCalls, 0);

  // The channel list is shown beneath, so the zap can be seen closing it as well.
  Channels->ShowChannels(Box, false, false);
  Show(Channel(0, 0), 2);
  ASSERT_TRUE(Press(*Details, kPgDn));
  EXPECT_TRUE(Press(*Details, kEnter));
  EXPECT_EQ(W->ZapToCalls, 1);
  ASSERT_TRUE(W->LastZapped);
  EXPECT_EQ(W->LastZapped->Name, "ZDF");
  EXPECT_FALSE(Details->IsShown());
  EXPECT_FALSE(Channels->IsShown()) << "the channel list beneath closes too";
}

TEST_F(DetailsTest, InfoKeyTogglesTheLargeTextPerPresentation) {
  const auto c = Channel(0, 0);
  Show(c, 2);
  const int small = P()->Description->font().pixelSize();
  EXPECT_TRUE(Press(*Details, kI));
  const int large = P()->Description->font().pixelSize();
  EXPECT_GT(large, small);
  EXPECT_GT(P()->Info->font().pixelSize(), small) << "the information grows alike";
  EXPECT_TRUE(Press(*Details, kI));
  EXPECT_EQ(P()->Description->font().pixelSize(), small) << "twice: the first size again";
  // The third press leaves the window's text large. Full screen then starts small, and its own
  // toggles leave the window's state unchanged.
  EXPECT_TRUE(Press(*Details, kI));
  Details->CloseOSD();

  // Full screen has its own state, and the window keeps its own.
  Show(c, 2, true);
  EXPECT_FALSE(Details->LargeText);
  EXPECT_TRUE(Press(*Details, kI));
  EXPECT_TRUE(Details->LargeTextFull);
  EXPECT_TRUE(Press(*Details, kI));
  EXPECT_FALSE(Details->LargeTextFull);
  Details->CloseOSD();
  Show(c, 2, false);
  EXPECT_TRUE(Details->LargeText);
  EXPECT_EQ(P()->Description->font().pixelSize(), large);
}

TEST_F(DetailsTest, UpDownAndTheWheelPageTheDescription) {
  const auto c = Channel(0, 0);
  {
    const auto lock = Box->LockModel();
    std::string text;
    // Two hundred lines make the description scroll, so a page step has room to move.
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\n";
    c->Programs[2]->Info2 = text;
  }
  Show(c, 2);
  QScrollBar* bar = P()->Description->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_TRUE(Press(*Details, kDown));
  // Down moves a page. The wheel goes further, and Up returns exactly to that first page.
  const int page = bar->value();
  EXPECT_GT(page, 0);
  Details->HandleWheel(true);
  EXPECT_GT(bar->value(), page);
  EXPECT_TRUE(Press(*Details, kUp));
  EXPECT_EQ(bar->value(), page);
}

// The keys go where the window's focus is: to the details while they show,
// in either presentation, and back to the list beneath once they close.
TEST_F(DetailsTest, TheDetailsHoldTheFocusAndGiveItBackToTheListBeneath) {
  TFrmOSD_ChannelPrograms* programs = ChannelProgramsForm(W->OSD());
  ASSERT_TRUE(programs);
  const auto c = Channel(0, 0);
  const auto focused = [&] { return W->window()->focusWidget(); };
  struct Case {
    const char* Name;
    bool FullScreen;
    bool ProgrammeList;
  };
  const Case kCases[] = {{"channel list, window", false, false},
                         {"channel list, full screen", true, false},
                         {"programme list, window", false, true},
                         {"programme list, full screen", true, true}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.Name);
    W->Fullscreen = k.FullScreen;
    TNoVScrolllistbox* list = nullptr;
    if (k.ProgrammeList) {
      programs->ShowChannelPrograms(Box, c, false, k.FullScreen);
      list = programs->List;
    } else {
      Channels->ShowChannels(Box, false, k.FullScreen);
      list = Channels->List;
    }
    ASSERT_TRUE(list);
    // Full screen: shown by the show tick.
    ASSERT_TRUE(Wait([&] { return list->isVisible() && focused() == list; }));
    Show(c, 1, k.FullScreen);
    EXPECT_EQ(focused(), P());
    EXPECT_TRUE(Press(*Details, kRight));
    EXPECT_EQ(focused(), P());
    EXPECT_TRUE(Press(*Details, kPgDn));
    EXPECT_EQ(focused(), P());
    // Closing the details with Esc must hand the focus back to the list beneath.
    EXPECT_TRUE(Press(*Details, kEscape));
    EXPECT_FALSE(Details->IsShown());
    EXPECT_EQ(focused(), list);
    if (k.ProgrammeList)
      programs->CloseOSD();
    else
      Channels->CloseOSD();
  }
}

// The record key with the options dialog's timer operations: the timer is
// in the settings file and the dot shows; a second press removes that
// timer only; a programme that has ended gets none.
class DetailsTimerTest : public DetailsTest {
 protected:
  void SetUp() override {
    DetailsTest::SetUp();
    // A fresh settings file and plugins folder in the temporary directory give the options dialog
    // its own storage.
    std::filesystem::create_directories(Temp.Path / "plugins");
    Settings = std::make_unique<TSettings>((Temp.Path / "Lumivo.ini").string());
    Settings->LoadSettings(true);
    Dialog = std::make_unique<TFrmOptions>(*Settings, (Temp.Path / "plugins/").string());
  }
  // The details are hidden first. The dialog is freed before the settings it was constructed on.
  void TearDown() override {
    if (Details) Details->HideOSD();
    Dialog.reset();
    Settings.reset();
    DetailsTest::TearDown();
  }
  int TimerCount() const { return Options->Recording.Timers.Count(); }
  // Reads the timer count back from the file. "<absent>" tells a missing key apart from a stored
  // "0".
  std::string StoredCount() const {
    return TIniFile((Temp.Path / "Lumivo.ini").string())
        .ReadString("Counter", "rectimer_count", "<absent>");
  }

  std::unique_ptr<TSettings> Settings;
  std::unique_ptr<TFrmOptions> Dialog;
};

TEST_F(DetailsTimerTest, RecordKeyAddsAndRemovesTheProgrammesTimer) {
  const auto c = Channel(0, 0);
  // Another channel's timer at the same start as programme 3.
  TDateTime start = 0, stop = 0;
  {
    const auto lock = Box->LockModel();
    start = c->Programs[3]->Start;
    stop = c->Programs[3]->Stop;
  }
  // A timer on ZDF with the same times as programme 3 checks that matching takes the channel into
  // account.
  auto other = std::make_shared<TRecTimer>();
  other->name = "Other";
  other->channel_id = "id-ZDF";
  other->start_datetime = start;
  other->stopp_datetime = stop;
  Dialog->AddTimer(Box, other);
  ASSERT_EQ(TimerCount(), 1);

  Show(c, 3);
  EXPECT_FALSE(P()->TimerDot->isVisibleTo(P()));
  EXPECT_TRUE(Press(*Details, kZ));
  ASSERT_EQ(TimerCount(), 2);
  EXPECT_EQ(StoredCount(), "2");
  EXPECT_TRUE(P()->TimerDot->isVisibleTo(P()));
  // A non-negative index means the timer found for Das Erste covers exactly programme 3's span.
  EXPECT_GE(FindProgramTimer(Options->Recording.Timers, "id-Das Erste", start, stop), 0);
  EXPECT_TRUE(Press(*Details, kZ));
  ASSERT_EQ(TimerCount(), 1);
  EXPECT_EQ(Options->Recording.Timers.Get(0)->name, "Other") << "the other channel's stays";
  EXPECT_FALSE(P()->TimerDot->isVisibleTo(P()));

  // The running programme gets one; an ended one none.
  EXPECT_TRUE(Press(*Details, kLeft));
  EXPECT_TRUE(Press(*Details, kZ));
  EXPECT_EQ(TimerCount(), 2);
  EXPECT_TRUE(Press(*Details, kZ));
  EXPECT_TRUE(Press(*Details, kLeft));
  EXPECT_TRUE(Press(*Details, kLeft));
  EXPECT_TRUE(Press(*Details, kZ));
  EXPECT_EQ(TimerCount(), 1) << "ended: no timer";
  EXPECT_FALSE(P()->TimerDot->isVisibleTo(P()));
}

TEST_F(DetailsTimerTest, WithoutProgrammesTheRecordKeyActsOnTheProgrammeShown) {
  const auto c = Channel(0, 1);  // ZDF: no guide, its current programme
  {
    const auto lock = Box->LockModel();
    c->CurrentProgram.ChannelID = c->ChannelID;
    // Start and stop around Now make the current programme running, so it can take a timer.
    c->CurrentProgram.Start = Now - 10 * kMinute;
    c->CurrentProgram.Stop = Now + 20 * kMinute;
  }
  Show(c, 0);
  EXPECT_EQ(HeaderText(), "ZDF, ZDF now");
  EXPECT_TRUE(Press(*Details, kZ));
  ASSERT_EQ(TimerCount(), 1);
  // The timer takes the programme's title and the channel's id.
  EXPECT_EQ(Options->Recording.Timers.Get(0)->name, "ZDF now");
  EXPECT_EQ(Options->Recording.Timers.Get(0)->channel_id, "id-ZDF");
  EXPECT_TRUE(P()->TimerDot->isVisibleTo(P()));
  EXPECT_TRUE(Press(*Details, kZ));
  EXPECT_EQ(TimerCount(), 0);
}

}  // namespace
}  // namespace osdlist_test
