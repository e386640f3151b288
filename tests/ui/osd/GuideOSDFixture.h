#pragma once
// The programme and timer lists' tests share this fixture: the fake box
// window with the real forms, the default hotkeys, a settings file of the
// test's own with the options dialog over it (the lists change timers
// through it, and it writes the file), a fixed clock, and a guide of four
// programmes for the first channel: one ended, one running, two to come.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeBoxWindow.h"
#include "FrmOSD_ChannelPrograms.h"
#include "FrmOSD_Timerlist.h"
#include "FrmOptions.h"
#include "HotkeyActions.h"
#include "HotkeyManager.h"
#include "IniFile.h"
#include "Log.h"
#include "NoVScrolllistbox.h"
#include "QtWait.h"
#include "Settings.h"
#include "TempFolder.h"

namespace guideosd_test {

// Virtual keys the tests press (the default hotkeys in brackets).
enum : int {
  kEnter = 13,    // key_enter
  kEscape = 27,   // key_fullscreen
  kLeft = 37,     // key_left
  kRight = 39,    // key_right
  kDelete = 46,   // key_delete
  kE = 'E',       // key_osd_timerlist
  kG = 'G',       // key_osd_channelprog
  kI = 'I',       // key_osd_info
  kS = 'S',       // key_sort_chprograms
  kZ = 'Z',       // key_stream_record
};

constexpr TDateTime kMinute = 1.0 / 1440;

inline bool Wait(const std::function<bool()>& Done, int Ms = 5000) {
  return testsupport::WaitFor(Done, std::chrono::milliseconds(Ms), testsupport::PumpQtEvents);
}

// The clock of the tests: 15 June 2026, 20:00.
inline TDateTime FixedNow() { return EncodeDateTime(2026, 6, 15, 20, 0); }

class GuideOSDTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Temp.Path.empty());
    setenv("XDG_DATA_HOME", (Temp.Path / "share").c_str(), 1);  // the password key
    std::filesystem::create_directories(Temp.Path / "plugins");
    OpenLog((Temp.Path / "Lumivo.log").string());
    SetNowFunction(&FixedNow);
    Settings = std::make_unique<TSettings>(File);
    Settings->LoadSettings(true);
    Options->osdshowtime = "5000";
    Dialog = std::make_unique<TFrmOptions>(*Settings, (Temp.Path / "plugins/").string());
    // The dialog made the hotkey manager with the default keys.
    ASSERT_TRUE(HotkeyManager);
    W = std::make_unique<FakeBoxWindow>();
    W->Now = FixedNow();
    Box = W->Box.get();
    Programs = ChannelProgramsForm(W->OSD());
    Timers = TimerlistForm(W->OSD());
    ASSERT_TRUE(Programs && Timers);
    First = Box->GetBouquet(0)->GetChannel(0);
    SetGuide(*First);
  }

  void TearDown() override {
    W.reset();
    Dialog.reset();
    Settings.reset();
    SetNowFunction(nullptr);
    CloseLog();
  }

  // Channel's guide: "Zebra" ended, "alpha" running (the current
  // programme), "Mitte" and "beta" to come; each 60 minutes.
  void SetGuide(TChannel& Channel) {
    const TDateTime now = FixedNow();
    const struct {
      const char* Title;
      TDateTime Start;
    } rows[] = {{"Zebra", now - 90 * kMinute},
                {"alpha", now - 30 * kMinute},
                {"Mitte", now + 30 * kMinute},
                {"beta", now + 90 * kMinute}};
    const auto lock = Box->LockModel();
    Channel.Programs.clear();
    for (const auto& r : rows) {
      auto p = std::make_shared<TChannelProgram>(FakeBoxWindow::MakeProgram(r.Title, 60, 0, now));
      p->ChannelID = Channel.ChannelID;
      p->Start = r.Start;
      p->Stop = r.Start + 60 * kMinute;
      p->Index = static_cast<int32_t>(Channel.Programs.size());
      Channel.Programs.push_back(p);
    }
    Channel.CurrentProgram = *Channel.Programs[1];
  }

  bool Press(TOSDPanel& Form, int Key) { return Form.HandleKey(TKeyPress{Key, 0}); }

  // The row whose programme has Title; -1 when none.
  int RowOf(const std::string& Title) const {
    for (int row = 0; row < Programs->List->count(); ++row)
      if (Programs->List->item(row)->text().toStdString() == Title) return row;
    return -1;
  }
  void SelectTitle(const std::string& Title) {
    const int row = RowOf(Title);
    ASSERT_GE(row, 0) << Title;
    Programs->List->setCurrentRow(row);
  }
  std::vector<std::string> Rows(const TNoVScrolllistbox& List) const {
    std::vector<std::string> rows;
    for (int row = 0; row < List.count(); ++row) rows.push_back(List.item(row)->text().toStdString());
    return rows;
  }
  std::string SelectedTitle() const {
    const QListWidgetItem* item = Programs->List->currentItem();
    return item ? item->text().toStdString() : "<none>";
  }

  // The timers as the settings file holds them: name and channel id.
  std::vector<std::pair<std::string, std::string>> StoredTimers() const {
    const TIniFile ini(File);
    std::vector<std::pair<std::string, std::string>> timers;
    const int count = ini.ReadInteger("Counter", "rectimer_count", 0);
    for (int i = 0; i < count; ++i) {
      const std::string section = "RecordTimer_" + std::to_string(i);
      timers.emplace_back(ini.ReadString(section, "name", "?"),
                          ini.ReadString(section, "channel_id", "?"));
    }
    return timers;
  }

  // A timer for ChannelID from Start for Minutes, added through the dialog.
  std::shared_ptr<TRecTimer> AddTimer(const std::string& Name, const std::string& ChannelID,
                                      TDateTime Start, int Minutes) {
    auto timer = std::make_shared<TRecTimer>();
    timer->name = Name;
    timer->channel_id = ChannelID;
    timer->channel_name = "Channel " + ChannelID;
    timer->start_datetime = Start;
    timer->stopp_datetime = Start + Minutes * kMinute;
    return Dialog->AddTimer(Box, timer);
  }

  testsupport::TempFolder Temp{"lumivo-guideosd"};
  std::string File = (Temp.Path / "Lumivo.ini").string();
  std::unique_ptr<TSettings> Settings;
  std::unique_ptr<TFrmOptions> Dialog;
  std::unique_ptr<FakeBoxWindow> W;
  TKelbo* Box = nullptr;
  TFrmOSD_ChannelPrograms* Programs = nullptr;
  TFrmOSD_Timerlist* Timers = nullptr;
  std::shared_ptr<TChannel> First;
};

}  // namespace guideosd_test
