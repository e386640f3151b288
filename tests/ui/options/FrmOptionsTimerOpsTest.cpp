// The timer operations the OSD lists call while the options dialog is
// closed: each writes the settings file at once.
#include <memory>
#include <string>
#include <vector>

#include "ChannelProgram.h"
#include "FrmOptionsFixture.h"
#include "IniFile.h"
#include "Options.h"
#include "SettingsItems.h"

namespace {

// TDateTime counts in days, so a minute is a 1440th of one; for example, Start + 30 * kMinute is
// half an hour after Start.
constexpr TDateTime kMinute = 1.0 / 1440;

class FrmOptionsTimerOpsTest : public FrmOptionsTest {
 protected:
  // The base set-up runs first, then WriteSettings and then Open, so each test starts with the
  // dialog's options taken from a freshly written settings file.
  void SetUp() override {
    FrmOptionsTest::SetUp();
    WriteSettings();
    Open();
  }

  // Builds a timer on ChannelID that starts at Start and lasts Minutes: channel "a" is named
  // "Channel a", and a start of 20:15 with 30 minutes stops at 20:45.
  std::shared_ptr<TRecTimer> Timer(const std::string& Name, const std::string& ChannelID,
                                   TDateTime Start, int Minutes) {
    auto timer = std::make_shared<TRecTimer>();
    timer->name = Name;
    timer->channel_id = ChannelID;
    timer->channel_name = "Channel " + ChannelID;
    timer->start_datetime = Start;
    timer->stopp_datetime = Start + Minutes * kMinute;
    return timer;
  }

  // The timers' names as the settings file holds them.
  std::vector<std::string> StoredTimers() const {
    const TIniFile ini(File);
    std::vector<std::string> names;
    // A file without the counter gives 0 and an empty list; a section without a name reads
    // "<absent>", so a gap shows up in the comparison instead of vanishing.
    const int count = ini.ReadInteger("Counter", "rectimer_count", 0);
    for (int i = 0; i < count; ++i)
      names.push_back(ini.ReadString("RecordTimer_" + std::to_string(i), "name", "<absent>"));
    return names;
  }

  // Shared reference start; the tests place each timer relative to it in minutes.
  const TDateTime Start = EncodeDateTime(2099, 6, 1, 20, 15);
};

}  // namespace

TEST_F(FrmOptionsTimerOpsTest, AddAndDeleteWriteTheFileWhileTheDialogIsClosed) {
  ASSERT_FALSE(Dialog->isVisible());
  // "Late" is added first but starts 60 minutes after "Early", so the stored order below shows the
  // list is sorted by start, not by insertion.
  Dialog->AddTimer(nullptr, Timer("Late", "a", Start + 60 * kMinute, 30));
  const std::shared_ptr<TRecTimer> early = Dialog->AddTimer(nullptr, Timer("Early", "a", Start, 30));
  EXPECT_EQ(StoredTimers(), (std::vector<std::string>{"Early", "Late"})) << "sorted by start";
  EXPECT_EQ(Stored("Counter", "rectimer_count"), "2");
  EXPECT_FALSE(early->Error) << "validated";

  // After sorting, index 0 is "Early", so deleting by position 0 leaves only "Late".
  EXPECT_TRUE(Dialog->DeleteTimer(nullptr, nullptr, 0));
  EXPECT_EQ(StoredTimers(), std::vector<std::string>{"Late"});
  // With one timer left, both 5 and -1 are outside the list: the calls return false and the count
  // stays 1.
  EXPECT_FALSE(Dialog->DeleteTimer(nullptr, nullptr, 5)) << "outside the list";
  EXPECT_FALSE(Dialog->DeleteTimer(nullptr, nullptr, -1));
  EXPECT_EQ(Options->Recording.Timers.Count(), 1);
}

// The programme's timer is its channel's at its start or stop; another
// channel's timer at the same time stays, and a programme no timer covers
// falls back to the position.
TEST_F(FrmOptionsTimerOpsTest, DeletingForAProgrammeTakesOnlyItsChannelsTimer) {
  // Both timers cover the same 45 minutes and differ only in channel.
  Dialog->AddTimer(nullptr, Timer("Other channel", "b", Start, 45));
  Dialog->AddTimer(nullptr, Timer("Own", "a", Start, 45));
  TChannelProgram program;
  program.ChannelID = "a";
  program.Start = Start;
  program.Stop = Start + 45 * kMinute;
  program.HasTimer = true;
  // The programme is on channel "a" with the same start and stop, so "Own" is found even though
  // the position is -1, and the programme loses its timer mark.
  EXPECT_TRUE(Dialog->DeleteTimer(nullptr, &program, -1));
  EXPECT_FALSE(program.HasTimer);
  EXPECT_EQ(StoredTimers(), std::vector<std::string>{"Other channel"});

  program.HasTimer = true;
  // No timer on "a" remains and -1 is no position, so nothing is deleted, yet HasTimer is still
  // cleared.
  EXPECT_FALSE(Dialog->DeleteTimer(nullptr, &program, -1)) << "no match and no position";
  EXPECT_FALSE(program.HasTimer);
  EXPECT_EQ(Options->Recording.Timers.Count(), 1);
}

TEST_F(FrmOptionsTimerOpsTest, ATypeToggleIsWrittenAndSurvivesAReload) {
  Dialog->AddTimer(nullptr, Timer("Toggled", "a", Start, 30));
  // A type other than the two that the toggle switches between; it should come through the toggles
  // unchanged.
  auto odd = Timer("Odd type", "a", Start + 60 * kMinute, 30);
  odd->event_typ = 2;
  Dialog->AddTimer(nullptr, odd);

  // Index 0 is "Toggled", the earlier timer; the file holds the new type at once.
  Dialog->ToggleTimerType(nullptr, nullptr, 0);
  EXPECT_EQ(Stored("RecordTimer_0", "event_typ"), "1");
  // A restart reads it back.
  Close();
  Open();
  ASSERT_EQ(Options->Recording.Timers.Count(), 2);
  EXPECT_EQ(Options->Recording.GetTimer(0)->event_typ, 1);
  Dialog->ToggleTimerType(nullptr, nullptr, 0);
  EXPECT_EQ(Stored("RecordTimer_0", "event_typ"), "0");
  Dialog->ToggleTimerType(nullptr, nullptr, 1);
  EXPECT_EQ(Options->Recording.GetTimer(1)->event_typ, 2) << "other types stay";
  // An index outside the list must change nothing and must not fail.
  Dialog->ToggleTimerType(nullptr, nullptr, 7);  // outside: nothing
}

TEST_F(FrmOptionsTimerOpsTest, AReadOnlyFileKeepsItsTextAndIsLogged) {
  // Leaves only read bits, so the settings file cannot be written.
  fs::permissions(File, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = ReadFile(File);
  Dialog->AddTimer(nullptr, Timer("Kept in memory", "a", Start, 30));
  EXPECT_EQ(Options->Recording.Timers.Count(), 1);
  // The timer is kept in memory but the file text stays byte for byte as before; the refusal goes
  // to the log only.
  EXPECT_EQ(ReadFile(File), before);
  EXPECT_NE(Logged().find("Lumivo.ini is read only, can't save settings!"), std::string::npos);
  EXPECT_TRUE(Messages.empty()) << "no message box from an OSD key";
}
