// The record timer page's editor panel over a real dialog and settings
// file: a box with two bouquets and a guide, a second box, two record
// presets, the clock fixed at 15 June 2026, 20:00.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Bouquet.h"
#include "Channel.h"
#include "ChannelProgram.h"
#include "IniFile.h"
#include "Kelbo.h"
#include "NumEdit.h"
#include "Options.h"
#include "QtWait.h"
#include "SettingsItems.h"
#include "SettingsLists.h"
#include "TimerPageFixture.h"

namespace {

const TDateTime kAt2000 = EncodeDateTime(2026, 6, 15, 20, 0);

bool Wait(const std::function<bool()>& Done) {
  return testsupport::WaitFor(Done, std::chrono::milliseconds(5000), testsupport::PumpQtEvents);
}

class FrmOptionsTimerEditorTest : public TimerPageTest {
 protected:
  void SetUp() override {
    TimerPageTest::SetUp();
    Clock = kAt2000;
    OpenPage();
    Box = Options->Boxes.Get(0);
    ASSERT_TRUE(Box);
    BuildGuide(*Box, {{"01. News", {"Das Erste", "ZDF"}}, {"02. Movies", {"Kino 1", "Kino 2"}}});
    auto second = std::make_shared<TKelbo>();
    second->name = "Second box";
    second->Index = 1;
    Options->Boxes.Add(second->name, second);
    HqPreset = std::make_shared<TRecPreset>();
    HqPreset->name = "hq";
    HqPreset->Index = 1;
    Options->Recording.RecPresets.Add(HqPreset->name, HqPreset);
    WriteKelboes(Dialog->IniFile(), *Options);
    WriteRecPresets(Dialog->IniFile(), *Options);
    ASSERT_TRUE(Dialog->IniFile().UpdateFile());
    ShowPage();
    // What the box start and the zap give the page.
    Dialog->FillTimerBouquets(Box.get());
    Dialog->FillTimerChannels(Box->CurrentBouquet().get());
  }

  // Bouquets of channels "id-<name>", each with a guide of two programmes:
  // "<name> early" 20:00 to 21:00 and "<name> late" 21:00 to 22:30. The
  // first bouquet and its first channel are the current ones.
  static void BuildGuide(TKelbo& Into,
                         const std::vector<std::pair<std::string, std::vector<std::string>>>& Layout) {
    const auto lock = Into.LockModel();
    for (size_t b = 0; b < Layout.size(); ++b) {
      auto bouquet = std::make_shared<TBouquet>();
      bouquet->Data.Name = Layout[b].first;
      bouquet->Data.BouquetIndex = static_cast<int>(b);
      for (const std::string& name : Layout[b].second) {
        auto channel = std::make_shared<TChannel>();
        channel->Name = name;
        channel->ChannelID = "id-" + name;
        channel->BouquetIndex = static_cast<int>(b);
        const std::pair<const char*, int> parts[] = {{" early", 60}, {" late", 90}};
        TDateTime start = kAt2000;
        for (const auto& [suffix, minutes] : parts) {
          auto program = std::make_shared<TChannelProgram>();
          program->Title = name + suffix;
          program->EventID = "ev-" + name + suffix;
          program->ChannelID = channel->ChannelID;
          program->Start = start;
          program->Stop = start + minutes * kMinute;
          start = program->Stop;
          channel->Programs.push_back(program);
        }
        bouquet->Channels.Add(name, channel);
      }
      Into.Bouquets.Add(bouquet->Data.Name, bouquet);
    }
    Into.SetCurrentBouquet(Into.Bouquets.Get(0));
    Into.SetCurrentChannel(Into.Bouquets.Get(0)->GetChannel(0));
  }

  // A timer on Das Erste (News) of box 0, 20:15 to 21:00, added as the OSD
  // lists add one, then shown in the panel.
  std::shared_ptr<TRecTimer> AddShown(const std::string& Name, TDateTime Start = 0) {
    auto timer = std::make_shared<TRecTimer>();
    timer->name = Name;
    timer->channel_id = "id-Das Erste";
    timer->channel_name = "Das Erste";
    timer->start_datetime = Start ? Start : kAt2000 + 15 * kMinute;
    timer->stopp_datetime = timer->start_datetime + 45 * kMinute;
    timer->recpreset = Options->Recording.GetRecPreset(0);
    const std::shared_ptr<TRecTimer> added = Dialog->AddTimer(Box.get(), timer);
    ShowTimer(added);
    return added;
  }

  void ShowTimer(const std::shared_ptr<TRecTimer>& Timer) {
    Dialog->LoadTimerEditor(Box.get(), Options->Recording.Timers.IndexOf(Timer.get()));
  }

  void ClearTimers() {
    while (Options->Recording.Timers.Count() > 0) Dialog->DeleteTimer(Box.get(), nullptr, 0);
  }

  // Key of the timer's section in the settings file.
  std::string StoredTimer(const std::shared_ptr<TRecTimer>& Timer, const std::string& Key) const {
    return Stored("RecordTimer_" + std::to_string(Options->Recording.Timers.IndexOf(Timer.get())), Key);
  }

  static void Pick(QComboBox* Combo, int Position) { Combo->setCurrentIndex(Position); }

  std::shared_ptr<TKelbo> Box;
  std::shared_ptr<TRecPreset> HqPreset;
};

}  // namespace

// Each control changes its own field, and the settings file has it at once.
TEST_F(FrmOptionsTimerEditorTest, EachControlWritesItsFieldIntoTheFile) {
  TFrmOptions& d = *Dialog;
  const TDateTime start = kAt2000 + 15 * kMinute;
  struct Case {
    const char* Name;
    std::function<void()> Act;
    std::function<void(const TRecTimer&)> Check;
    const char* Key;  // the file's key and value, or none
    const char* Value;
  };
  const Case cases[] = {
      {"name by hand", [&] { d.BtnAutoFindProgram->click(); d.EdtTimerName->setText("Hand"); },
       [](const TRecTimer& t) { EXPECT_EQ(t.name, "Hand"); }, "name", "Hand"},
      {"type", [&] { Pick(d.CmbTimerTyp, 1); },
       [](const TRecTimer& t) { EXPECT_EQ(t.event_typ, 1); }, "event_typ", "1"},
      {"channel", [&] { Pick(d.CmbTimerChannel, 1); },
       [](const TRecTimer& t) {
         EXPECT_EQ(t.channel_id, "id-ZDF");
         EXPECT_EQ(t.channel_name, "ZDF");
       },
       "channel_id", "id-ZDF"},
      {"bouquet refills the channels", [&] { Pick(d.CmbTimerBouquet, 1); },
       [&](const TRecTimer& t) {
         EXPECT_EQ(t.bouquet_index, 1);
         EXPECT_EQ(t.channel_id, "id-Kino 1") << "the bouquet's LastChannelIndex";
         ASSERT_EQ(d.CmbTimerChannel->count(), 2);
         EXPECT_EQ(d.CmbTimerChannel->itemText(1), "Kino 2");
       },
       "bouquet_index", "1"},
      {"start date feeds the start time", [&] { d.EdtTimerStartDate->setDate(QDate(2026, 6, 17)); },
       [&](const TRecTimer& t) {
         EXPECT_DOUBLE_EQ(t.start_datetime, start + 2);
         EXPECT_EQ(d.EdtTimerStartTime->time(), QTime(20, 15));
       },
       nullptr, nullptr},
      {"start time", [&] { d.EdtTimerStartTime->setTime(QTime(20, 40)); },
       [&](const TRecTimer& t) { EXPECT_DOUBLE_EQ(t.start_datetime, start + 25 * kMinute); },
       nullptr, nullptr},
      {"stop date", [&] { d.EdtTimerStoppDate->setDate(QDate(2026, 6, 16)); },
       [&](const TRecTimer& t) { EXPECT_DOUBLE_EQ(t.stopp_datetime, start + 45 * kMinute + 1); },
       nullptr, nullptr},
      {"stop time", [&] { d.EdtTimerStoppTime->setTime(QTime(22, 0)); },
       [&](const TRecTimer& t) { EXPECT_DOUBLE_EQ(t.stopp_datetime, kAt2000 + 2 * 60 * kMinute); },
       nullptr, nullptr},
      {"preset", [&] { Pick(d.CmbTimerRecPreset, 1); },
       [&](const TRecTimer& t) { EXPECT_EQ(t.recpreset, HqPreset); }, "recpreset", "1"},
      {"repeat", [&] { Pick(d.CmbTimerRepeat, 2); },
       [](const TRecTimer& t) { EXPECT_EQ(t.repeat, 2); }, "repeat", "2"},
      {"repeat count", [&] { Pick(d.CmbTimerRepeat, 1); d.EdtTimerRepeatCnt->setText("3"); },
       [](const TRecTimer& t) { EXPECT_EQ(t.repeat_count, 3); }, "repeat_count", "3"},
      {"weekday mask", [&] { Pick(d.CmbTimerRepeat, 6); d.EdtTimerWeekDays->setText("768"); },
       [](const TRecTimer& t) {
         EXPECT_EQ(t.repeat, 6);
         EXPECT_EQ(t.repeat_weekdays, "768");
       },
       "repeat_weekdays", "768"},
      {"offset", [&] { d.EdtTimerOffset->setText("12"); },
       [](const TRecTimer& t) { EXPECT_EQ(t.offset, 12); }, "offset", "12"},
      {"audio", [&] { d.EdtTimerAudio->setText("2"); },
       [](const TRecTimer& t) { EXPECT_EQ(t.audio_option, 2); }, "audio_option", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearTimers();
    if (!d.BtnAutoFindProgram->isChecked()) d.BtnAutoFindProgram->click();
    Pick(d.CmbTimerBouquet, 0);  // not shown yet: no timer to write to
    d.FillTimerChannels(Box->CurrentBouquet().get());
    const std::shared_ptr<TRecTimer> timer = AddShown("Base");
    c.Act();
    c.Check(*timer);
    EXPECT_EQ(timer->kelbo, 0);
    if (c.Key) {
      EXPECT_EQ(StoredTimer(timer, c.Key), c.Value);
    }
  }
}

TEST_F(FrmOptionsTimerEditorTest, RepeatChoiceShowsCountOrWeekdayMask) {
  TFrmOptions& d = *Dialog;
  AddShown("Base");
  struct Case {
    int Repeat;
    bool Count, Weekdays;
  } const cases[] = {{0, false, false}, {1, true, false}, {5, true, false}, {6, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Repeat);
    Pick(d.CmbTimerRepeat, c.Repeat);
    EXPECT_EQ(d.EdtTimerRepeatCnt->isVisible(), c.Count);
    EXPECT_EQ(d.LblTimerRepeatX->isVisible(), c.Count);
    EXPECT_EQ(d.EdtTimerWeekDays->isVisible(), c.Weekdays);
  }
  EXPECT_FALSE(d.EdtTimerAudio->isVisible());
  EXPECT_FALSE(d.EdtTimerWeekDays->toolTip().isEmpty());
}

// The edited timer stays the panel's (and the grid's selected) timer when
// its new start sorts it behind another.
TEST_F(FrmOptionsTimerEditorTest, SortingKeepsTheEditedTimer) {
  TFrmOptions& d = *Dialog;
  const std::shared_ptr<TRecTimer> late = AddShown("Late", kAt2000 + 120 * kMinute);
  const std::shared_ptr<TRecTimer> early = AddShown("Early", kAt2000);
  ASSERT_EQ(Options->Recording.GetTimer(0), early);
  d.BtnAutoFindProgram->click();  // names by hand
  d.EdtTimerStartTime->setTime(QTime(23, 0));
  d.EdtTimerStoppTime->setTime(QTime(23, 30));
  EXPECT_EQ(Options->Recording.GetTimer(0), late);
  EXPECT_EQ(Options->Recording.GetTimer(1), early);
  EXPECT_EQ(d.EditedTimer(), early);
  EXPECT_EQ(d.SelectedTimer(), early);
  d.EdtTimerName->setText("Moved");
  EXPECT_EQ(early->name, "Moved");
  EXPECT_EQ(late->name, "Late");
  EXPECT_EQ(StoredTimer(early, "name"), "Moved");
}

// "Auto" names the timer after the programme at its start on the channel
// the panel shows after the change; a channel without a programme then
// leaves the name empty; with "Auto" up the name stays.
TEST_F(FrmOptionsTimerEditorTest, AutoNamesAfterTheChannelShownAfterTheChange) {
  TFrmOptions& d = *Dialog;
  const std::shared_ptr<TRecTimer> timer = AddShown("Old");
  ASSERT_TRUE(d.BtnAutoFindProgram->isChecked());
  EXPECT_FALSE(d.EdtTimerName->isEnabled());

  Pick(d.CmbTimerChannel, 1);
  EXPECT_EQ(timer->name, "ZDF early");
  EXPECT_EQ(timer->event_id, "ev-ZDF early");
  EXPECT_EQ(d.EdtTimerName->text(), "ZDF early");

  d.EdtTimerStartTime->setTime(QTime(21, 10));
  EXPECT_EQ(timer->name, "ZDF late");

  Pick(d.CmbTimerBouquet, 1);
  EXPECT_EQ(timer->name, "Kino 1 late");
  EXPECT_EQ(timer->event_id, "ev-Kino 1 late");

  d.EdtTimerStartDate->setDate(QDate(2026, 6, 20));
  EXPECT_EQ(timer->name, "");
  EXPECT_EQ(d.EdtTimerName->text(), "");

  d.BtnAutoFindProgram->click();
  EXPECT_TRUE(d.EdtTimerName->isEnabled());
  EXPECT_FALSE(d.EdtTimerName->isReadOnly());
  d.EdtTimerName->setText("Mine");
  Pick(d.CmbTimerChannel, 0);
  EXPECT_EQ(timer->name, "Mine");
}

// The programme follows the channel: a timer from the guide that moves to
// another channel (or to a time without a programme) takes that channel's
// programme, or none; no event id of the first channel stays, which the
// recording's info file would look for in vain. With "Auto" up a name the
// user typed stays, one the guide gave goes with its programme.
TEST_F(FrmOptionsTimerEditorTest, TheProgrammeFollowsTheChannel) {
  TFrmOptions& d = *Dialog;
  const std::shared_ptr<TChannel> zdf = Box->GetBouquet(0)->GetChannel(1);
  ASSERT_TRUE(zdf);
  const std::vector<std::shared_ptr<TChannelProgram>> zdfGuide = zdf->Programs;
  struct Case {
    const char* Name;
    bool Automatic;           // "Auto" down
    const char* HandName;     // typed with "Auto" up; null: the guide's
    bool ZdfHasGuide;
    std::function<void()> Change;
    const char* NameAfter;
    const char* EventAfter;
  };
  const auto toZdf = [&] { Pick(d.CmbTimerChannel, 1); };
  const Case kCases[] = {
      {"Auto, a channel with a guide", true, nullptr, true, toZdf, "ZDF early", "ev-ZDF early"},
      {"Auto, a channel without a guide", true, nullptr, false, toZdf, "", ""},
      {"Auto, a day without a programme", true, nullptr, true,
       [&] { d.EdtTimerStartDate->setDate(QDate(2026, 6, 20)); }, "", ""},
      {"Auto up, the guide's name, a channel with a guide", false, nullptr, true, toZdf,
       "ZDF early", "ev-ZDF early"},
      {"Auto up, the guide's name, a channel without a guide", false, nullptr, false, toZdf, "",
       ""},
      {"Auto up, the user's name, a channel with a guide", false, "Mine", true, toZdf, "Mine",
       "ev-ZDF early"},
      {"Auto up, the user's name, a channel without a guide", false, "Mine", false, toZdf, "Mine",
       ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    ClearTimers();
    {
      const auto lock = Box->LockModel();
      zdf->Programs = c.ZdfHasGuide ? zdfGuide : std::vector<std::shared_ptr<TChannelProgram>>{};
    }
    // A timer made from the guide's programme on Das Erste, 20:00 to 21:00.
    const std::shared_ptr<TRecTimer> timer = AddShown("Das Erste early", kAt2000);
    timer->event_id = "ev-Das Erste early";
    ShowTimer(timer);
    // The panel takes clicks only while it shows a timer.
    if (d.BtnAutoFindProgram->isChecked() != c.Automatic) d.BtnAutoFindProgram->click();
    ASSERT_EQ(d.BtnAutoFindProgram->isChecked(), c.Automatic);
    if (c.HandName) d.EdtTimerName->setText(QString::fromUtf8(c.HandName));
    ASSERT_EQ(timer->event_id, "ev-Das Erste early");

    c.Change();
    EXPECT_EQ(timer->name, c.NameAfter);
    EXPECT_EQ(timer->event_id, c.EventAfter);
    EXPECT_EQ(d.EdtTimerName->text().toStdString(), c.NameAfter);
    EXPECT_EQ(StoredTimer(timer, "event_id"), c.EventAfter);
    EXPECT_EQ(StoredTimer(timer, "name"), c.NameAfter);
  }
  const auto lock = Box->LockModel();
  zdf->Programs = zdfGuide;
}

// A timer of the second box keeps its box when edited while the first box
// plays, also across a refill of the box combo and a box switch.
TEST_F(FrmOptionsTimerEditorTest, EditingAnotherBoxesTimerKeepsItsBox) {
  TFrmOptions& d = *Dialog;
  ASSERT_EQ(Options->kelbo_index, 0);
  const std::shared_ptr<TRecTimer> timer = AddShown("Other box");
  timer->kelbo = 1;
  ShowTimer(timer);
  EXPECT_EQ(d.CmbTimerKelbo->currentIndex(), 1);
  EXPECT_FALSE(d.CmbTimerKelbo->isEnabled());
  d.FillKelboCombos();
  d.SelectTimerKelbo();
  EXPECT_EQ(d.CmbTimerKelbo->currentIndex(), 1);
  d.EdtTimerOffset->setText("7");
  EXPECT_EQ(timer->offset, 7);
  EXPECT_EQ(timer->kelbo, 1);
  EXPECT_EQ(StoredTimer(timer, "kelbo"), "1");
}

// Values the lists do not hold show as no choice and stay the timer's, also
// when a timer with listed values was shown before.
TEST_F(FrmOptionsTimerEditorTest, ValuesOutsideTheListsAreKept) {
  TFrmOptions& d = *Dialog;
  AddShown("Listed");
  Pick(d.CmbTimerRecPreset, 1);
  const std::shared_ptr<TRecTimer> odd = AddShown("Odd", kAt2000 + 60 * kMinute);
  auto unlisted = std::make_shared<TRecPreset>();
  odd->kelbo = 5;
  odd->bouquet_index = 7;
  odd->channel_id = "id-elsewhere";
  odd->channel_name = "Elsewhere";
  odd->recpreset = unlisted;
  ShowTimer(odd);
  for (QComboBox* combo : {d.CmbTimerKelbo, d.CmbTimerBouquet, d.CmbTimerChannel, d.CmbTimerRecPreset})
    EXPECT_EQ(combo->currentIndex(), -1) << combo->objectName().toStdString();
  d.BtnAutoFindProgram->click();
  d.EdtTimerName->setText("Edited");
  EXPECT_EQ(odd->name, "Edited");
  EXPECT_EQ(odd->kelbo, 5);
  EXPECT_EQ(odd->bouquet_index, 7);
  EXPECT_EQ(odd->channel_id, "id-elsewhere");
  EXPECT_EQ(odd->channel_name, "Elsewhere");
  EXPECT_EQ(odd->recpreset, unlisted);

  odd->recpreset = nullptr;
  ShowTimer(odd);
  EXPECT_EQ(d.CmbTimerRecPreset->currentIndex(), -1);
  d.EdtTimerOffset->setText("3");
  EXPECT_EQ(odd->recpreset, nullptr);
}

// The open list is as wide as the widest name + 40, 240 when no entry has
// a name.
TEST_F(FrmOptionsTimerEditorTest, DropDownsFitTheirWidestName) {
  TFrmOptions& d = *Dialog;
  const QFontMetrics channelFont(d.CmbTimerChannel->font());
  d.CmbTimerChannelDropDown();
  EXPECT_EQ(d.CmbTimerChannel->view()->minimumWidth(),
            std::max(channelFont.horizontalAdvance("Das Erste"), channelFont.horizontalAdvance("ZDF")) + 40);
  const QFontMetrics bouquetFont(d.CmbTimerBouquet->font());
  d.CmbTimerBouquetDropDown();
  EXPECT_EQ(d.CmbTimerBouquet->view()->minimumWidth(),
            std::max(bouquetFont.horizontalAdvance("01. News"), bouquetFont.horizontalAdvance("02. Movies")) + 40);

  // Opening the list measures too.
  auto longest = std::make_shared<TChannel>();
  longest->Name = "A channel with a really rather long name indeed";
  longest->ChannelID = "id-long";
  {
    const auto lock = Box->LockModel();
    Box->CurrentBouquet()->Channels.Add(longest->Name, longest);
  }
  d.FillTimerChannels(Box->CurrentBouquet().get());
  d.CmbTimerChannel->showPopup();
  const int wide = channelFont.horizontalAdvance(QString::fromStdString(longest->Name)) + 40;
  EXPECT_EQ(d.CmbTimerChannel->view()->minimumWidth(), wide);
  EXPECT_GE(d.CmbTimerChannel->view()->width(), wide);
  d.CmbTimerChannel->hidePopup();

  auto nameless = std::make_shared<TBouquet>();
  for (int i = 0; i < 2; ++i) {
    auto channel = std::make_shared<TChannel>();
    channel->ChannelID = "id-" + std::to_string(i);
    nameless->Channels.Add("", channel);
  }
  {
    const auto lock = Box->LockModel();
    Box->Bouquets.Add("", nameless);
  }
  d.FillTimerChannels(nameless.get());
  d.CmbTimerChannelDropDown();
  EXPECT_EQ(d.CmbTimerChannel->view()->minimumWidth(), 240);
}

// The wheel steps the focused picker by one, and no other.
TEST_F(FrmOptionsTimerEditorTest, WheelStepsOnlyTheFocusedPicker) {
  TFrmOptions& d = *Dialog;
  const std::shared_ptr<TRecTimer> timer = AddShown("Wheel");
  QApplication::setActiveWindow(Dialog.get());
  const auto wheel = [](QWidget* Over, int Delta) {
    const QPointF at(Over->width() / 2.0, Over->height() / 2.0);
    QWheelEvent event(at, Over->mapToGlobal(at), QPoint(), QPoint(0, Delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Over, &event);
  };
  d.EdtTimerStoppDate->setFocus();
  d.EdtTimerStoppDate->setCurrentSection(QDateTimeEdit::DaySection);
  ASSERT_TRUE(Wait([&] { return QApplication::focusWidget() == d.EdtTimerStoppDate; }));
  const TDateTime start = timer->start_datetime;
  const TDateTime stop = timer->stopp_datetime;
  // Over another picker: the focused one steps.
  wheel(d.EdtTimerStartTime, 120);
  EXPECT_EQ(d.EdtTimerStoppDate->date(), QDate(2026, 6, 16));
  EXPECT_DOUBLE_EQ(timer->stopp_datetime, stop + 1);
  EXPECT_DOUBLE_EQ(timer->start_datetime, start);
  wheel(d.EdtTimerStoppDate, -120);
  EXPECT_DOUBLE_EQ(timer->stopp_datetime, stop);

  // The name edit has the focus: no picker moves.
  d.BtnAutoFindProgram->click();
  d.EdtTimerName->setFocus();
  ASSERT_TRUE(Wait([&] { return QApplication::focusWidget() == d.EdtTimerName; }));
  wheel(d.EdtTimerStartTime, 120);
  EXPECT_DOUBLE_EQ(timer->start_datetime, start);
  EXPECT_DOUBLE_EQ(timer->stopp_datetime, stop);
}

// An edit is in the file at once; Cancel keeps it, and a preset chosen on
// the page, though it gives back the other lists' edits.
TEST_F(FrmOptionsTimerEditorTest, EditsAndAChosenPresetSurviveCancel) {
  TFrmOptions& d = *Dialog;
  const std::shared_ptr<TRecTimer> timer = AddShown("Kept");
  // Opened again, as the user opens it with the timer in the list: the
  // load shows the first timer, with the current bouquet's channels.
  d.hide();
  d.FillTimerChannels(nullptr);
  ASSERT_EQ(d.CmbTimerChannel->count(), 0);
  ShowPage();
  EXPECT_EQ(d.EditedTimer(), timer);
  EXPECT_EQ(d.SelectedTimer(), timer);
  EXPECT_EQ(d.CmbTimerChannel->count(), 2);
  EXPECT_EQ(d.CmbTimerChannel->currentText(), "Das Erste");
  d.EdtTimerOffset->setText("9");
  Pick(d.CmbTimerRecPreset, 1);
  EXPECT_EQ(StoredTimer(timer, "offset"), "9");
  d.PgcOptions->setCurrentWidget(d.TabBoxes);
  d.EdtKelboName->setText("Renamed");
  ASSERT_EQ(Box->name, "Renamed");

  d.BtnCancel->click();
  EXPECT_EQ(Box->name, "My Box");
  EXPECT_EQ(timer->recpreset, HqPreset);
  EXPECT_EQ(timer->offset, 9);
  EXPECT_EQ(StoredTimer(timer, "recpreset"), "1");

  Close();
  Open();
  const std::shared_ptr<TRecTimer> read = Options->Recording.GetTimer(0);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->name, "Das Erste early") << "\"Auto\" named it at the preset's choice";
  EXPECT_EQ(read->offset, 9);
  ASSERT_TRUE(read->recpreset);
  EXPECT_EQ(read->recpreset->name, "hq");
  EXPECT_EQ(Options->Boxes.Get(0)->name, "My Box");
}

TEST_F(FrmOptionsTimerEditorTest, PanelIsDisabledWithoutTimers) {
  TFrmOptions& d = *Dialog;
  d.LoadTimerEditor(Box.get(), 0);
  EXPECT_FALSE(d.PnlTimerCtrls->isEnabled());
  EXPECT_EQ(d.CmbTimerKelbo->currentIndex(), 0) << "a new timer's values";
  EXPECT_EQ(d.CmbTimerChannel->currentIndex(), 0);
  d.EdtTimerOffset->setText("30");  // nothing to write to
  EXPECT_EQ(Options->Recording.Timers.Count(), 0);

  const std::shared_ptr<TRecTimer> timer = AddShown("One");
  EXPECT_TRUE(d.PnlTimerCtrls->isEnabled());
  ClearTimers();
  d.LoadTimerEditor(Box.get(), 0);
  EXPECT_FALSE(d.PnlTimerCtrls->isEnabled());
  EXPECT_EQ(d.EditedTimer(), nullptr);
}

// Typing goes on where it is: the reload after each change leaves the edit
// being typed into alone.
TEST_F(FrmOptionsTimerEditorTest, TypingIsNotDisturbedByTheReload) {
  TFrmOptions& d = *Dialog;
  const std::shared_ptr<TRecTimer> timer = AddShown("Typed");
  d.BtnAutoFindProgram->click();
  QApplication::setActiveWindow(Dialog.get());
  d.EdtTimerOffset->setFocus();
  d.EdtTimerOffset->selectAll();
  QTest::keyClick(d.EdtTimerOffset, Qt::Key_Backspace);
  EXPECT_EQ(d.EdtTimerOffset->text(), "");
  EXPECT_EQ(timer->offset, 0);
  QTest::keyClicks(d.EdtTimerOffset, "15");
  EXPECT_EQ(d.EdtTimerOffset->text(), "15");
  EXPECT_EQ(timer->offset, 15);

  d.EdtTimerName->setFocus();
  d.EdtTimerName->setCursorPosition(2);
  QTest::keyClicks(d.EdtTimerName, "XY");
  EXPECT_EQ(timer->name, "TyXYped");
  EXPECT_EQ(d.EdtTimerName->cursorPosition(), 4);
}
