// The record timers' check as the dialog and the record-timer scheduler
// call it: against the clock of the box the main window shows. And the
// timer operations of the OSD lists, which write the timers at once.
#include <QComboBox>
#include <QTableWidget>

#include <algorithm>
#include <memory>
#include <vector>

#include "ChannelProgram.h"
#include "FrmOptions.h"
#include "IniFile.h"
#include "Kelbo.h"
#include "Log.h"
#include "NumEdit.h"
#include "Options.h"
#include "ProgramTimer.h"
#include "RecTimerValidation.h"
#include "SettingsLists.h"

void TFrmOptions::ValidateTimers(TRecTimers& Timers) {
  std::vector<TDateTime> starts;
  for (const auto& entry : Timers) starts.push_back(entry.Object->start_datetime);
  ::ValidateTimers(Timers, TimerBoxNow(), Options && Options->Recording.Recording);
  if (!Timerlist || !isVisible()) return;
  // Flags show at the next paint; moved timers need new texts and places.
  Timerlist->viewport()->update();
  size_t i = 0;
  for (const auto& entry : Timers)
    if (entry.Object->start_datetime != starts[i++]) {
      RefreshTimerGridLater();
      break;
    }
}

// --- The timer operations of the OSD lists

std::shared_ptr<TRecTimer> TFrmOptions::AddTimer(TKelbo* Box, std::shared_ptr<TRecTimer> Timer) {
  if (!Options) return nullptr;
  // A default timer takes the preset and offset the timer page shows.
  const int preset = CmbTimerRecPreset ? std::max(CmbTimerRecPreset->currentIndex(), 0) : 0;
  const int offset = EdtTimerOffset ? EdtTimerOffset->ValInteger() : 5;
  std::shared_ptr<TRecTimer> added =
      AddRecTimer(*Options, Box, std::move(Timer), preset, offset);
  TRecTimers& timers = Options->Recording.Timers;
  ValidateTimers(timers);
  // A repeating timer the validation moved on goes back to its place.
  timers.Sort([](const TRecTimer& A, const TRecTimer& B) { return CompareByTimerStart(A, B) < 0; });
  WriteTimers();
  FillTimerGrid(Box);
  ShowTimer(Box, added.get(), 0);
  return added;
}

bool TFrmOptions::DeleteTimer(TKelbo* Box, TChannelProgram* Program, int Index) {
  if (!Options) return false;
  TRecTimers& timers = Options->Recording.Timers;
  int position = -1;
  if (Program) {
    position = FindProgramTimer(timers, *Program);
    Program->HasTimer = false;
  }
  if (position < 0) position = Index;
  if (!timers.Get(position)) return false;
  // A timer that records stays alive in CurrentTimer: the scheduler ends
  // its recording at its stop.
  const std::shared_ptr<TRecTimer> selected = SelectedTimer();
  const int row = Timerlist->currentRow();
  DeleteRecTimer(*Options, position);
  WriteTimers();
  // The page keeps its timer in the panel; the deleted one's row goes to
  // its neighbour.
  FillTimerGrid(Box);
  ShowTimer(Box, selected.get(), row);
  return true;
}

void TFrmOptions::ToggleTimerType(TKelbo*, TChannelProgram*, int Index) {
  if (!Options) return;
  const std::shared_ptr<TRecTimer> timer = Options->Recording.GetTimer(Index);
  if (!timer || (timer->event_typ != 0 && timer->event_typ != 1)) return;
  timer->event_typ = 1 - timer->event_typ;
  WriteTimers();
}

void TFrmOptions::WriteTimers() {
  if (!Options) return;
  TIniFile& ini = IniFile();
  WriteRecTimers(ini, *Options);
  if (IsReadOnlyFile(ini.FileName())) {
    Log(lcFunc, "Lumivo.ini is read only, can't save settings!");
    return;
  }
  ini.UpdateFile();
}
