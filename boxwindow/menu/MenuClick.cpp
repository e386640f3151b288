/*
 * Sets and clears the hourglass for one scope, and gives menu clicks their short message-pumping
 * wait.
 */
#include "MenuClick.h"

#include "BoxWindowGlobals.h"
#include "Delay.h"
#include "Host.h"

void MenuClickWait() { Delay(kMenuClickWaitMs); }

TMenuHourglass::TMenuHourglass(bool EvenInFullscreen)
    : FOn(EvenInFullscreen || !FullscreenActive) {
  if (FOn) HourglassOn();
}

TMenuHourglass::~TMenuHourglass() {
  if (FOn) HourglassOff();
}
