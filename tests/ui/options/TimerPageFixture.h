#pragma once
// The record timer page's tests: the options dialog over a settings file of
// its own (FrmOptionsFixture.h), a clock the test sets, and timers put into
// the run's list before the dialog shows.

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTabWidget>
#include <QTableWidget>

#include "DateTime.h"
#include "FrmOptionsFixture.h"
#include "IniFile.h"
#include "Options.h"
#include "SettingsItems.h"
#include "SettingsLists.h"

class TimerPageTest : public FrmOptionsTest {
 protected:
  static constexpr TDateTime kMinute = 1.0 / 1440;

  void SetUp() override {
    FrmOptionsTest::SetUp();
    Clock = EncodeDateTime(2030, 6, 1, 12, 0);
    SetNowFunction(&ClockNow);
  }

  void TearDown() override {
    FrmOptionsTest::TearDown();
    SetNowFunction(nullptr);
  }

  // The settings file and the dialog over it, not shown yet.
  void OpenPage(const std::vector<std::array<std::string, 3>>& Values = {}) {
    WriteSettings(Values);
    Open();
  }

  // A record timer on box 0, Minutes long from Start, not in a list yet.
  static std::shared_ptr<TRecTimer> NewTimer(const std::string& Name, TDateTime Start,
                                             int Minutes) {
    auto timer = std::make_shared<TRecTimer>();
    timer->name = Name;
    timer->channel_id = "id-" + Name;
    timer->channel_name = "Channel " + Name;
    timer->start_datetime = Start;
    timer->stopp_datetime = Start + Minutes * kMinute;
    return timer;
  }

  // Puts Timer into the run's list (sorted by start, with a new Id), as the
  // settings file would have given it.
  std::shared_ptr<TRecTimer> Put(std::shared_ptr<TRecTimer> Timer) {
    return AddRecTimer(*Options, nullptr, std::move(Timer));
  }

  // Shows the dialog on the timer page.
  void ShowPage() {
    Show();
    Dialog->PgcOptions->setCurrentWidget(Dialog->TabTimerlist);
    QCoreApplication::processEvents();
  }

  // The timers' names in list order, and as the settings file holds them.
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : Options->Recording.Timers) names.push_back(entry.Object->name);
    return names;
  }
  std::vector<std::string> StoredNames() const {
    const TIniFile ini(File);
    std::vector<std::string> names;
    const int count = ini.ReadInteger("Counter", "rectimer_count", 0);
    for (int i = 0; i < count; ++i)
      names.push_back(ini.ReadString("RecordTimer_" + std::to_string(i), "name", "<absent>"));
    return names;
  }

  // The text of grid row Row under the column headed Header.
  std::string Cell(int Row, const QString& Header) const {
    QTableWidget* grid = Dialog->Timerlist;
    for (int column = 0; column < grid->columnCount(); ++column)
      if (grid->horizontalHeaderItem(column)->text() == Header) {
        const QTableWidgetItem* item = grid->item(Row, column);
        return item ? item->text().toStdString() : std::string();
      }
    return "<no column>";
  }

  static TDateTime ClockNow() { return Clock; }
  static inline TDateTime Clock = 0;
};
