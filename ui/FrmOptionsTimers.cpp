// The record timers' check as the dialog and the record-timer scheduler
// call it: against the clock of the box the main window shows.
#include <memory>

#include "FrmOptions.h"
#include "Kelbo.h"
#include "Options.h"
#include "RecTimerValidation.h"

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
