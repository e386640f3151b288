// The record timers' check as the dialog and the record-timer scheduler
// call it: against the clock of the box the main window shows. And the
// timer operations of the OSD lists, which write the timers at once.
#include <memory>

#include "ChannelProgram.h"
#include "FrmOptions.h"
#include "IniFile.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "ProgramTimer.h"
#include "RecTimerValidation.h"
#include "SettingsLists.h"

void TFrmOptions::ValidateTimers(TRecTimers& Timers) {
  const TKelbo* box = Hooks.ActiveBox ? Hooks.ActiveBox() : nullptr;
  std::shared_ptr<TKelbo> current;
  if (!box && Options) {
    current = Options->CurrentBox();
    box = current.get();
  }
  // Box time: the PC's clock minus the box's offset; the PC's own without
  // a box.
  TDateTime boxNow = NowDateTime();
  if (box) boxNow -= box->ClockOffset.load();
  ::ValidateTimers(Timers, boxNow, Options && Options->Recording.Recording);
}

// --- The timer operations of the OSD lists

std::shared_ptr<TRecTimer> TFrmOptions::AddTimer(TKelbo* Box, std::shared_ptr<TRecTimer> Timer) {
  if (!Options) return nullptr;
  // The timer page's preset and offset choice comes with the page; until
  // then a default timer takes the first preset and 5 minutes.
  std::shared_ptr<TRecTimer> added = AddRecTimer(*Options, Box, std::move(Timer));
  TRecTimers& timers = Options->Recording.Timers;
  ValidateTimers(timers);
  // A repeating timer the validation moved on goes back to its place.
  timers.Sort([](const TRecTimer& A, const TRecTimer& B) { return CompareByTimerStart(A, B) < 0; });
  WriteTimers();
  return added;
}

bool TFrmOptions::DeleteTimer(TKelbo*, TChannelProgram* Program, int Index) {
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
  DeleteRecTimer(*Options, position);
  WriteTimers();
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
