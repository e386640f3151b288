#pragma once
// The sleep timer: a countdown in minutes of box time whose end stops the
// stream and then hibernates, powers off or suspends the PC, or closes the
// program (sleep_mode). Its state lives in the settings object (SleepActive,
// SleepStart, SleepMinutes, SleepRemaining). GUI thread only; the main form
// owns the one-second timer, the info OSD and the stream.

#include <functional>

#include "DateTime.h"

class TOptions;

// What the countdown's end needs from the main form. Unset members are
// skipped.
struct TSleepActions {
  std::function<void()> StopStream;
  std::function<void()> CloseMainForm;   // the "close" action
  std::function<void(int)> ShowRemaining;  // the info OSD's sleep minutes
};

// One press of the sleep hotkey. From off (or while the info OSD shows) the
// length goes up to the next multiple of 15 minutes, counted from BoxNow; at
// 120 or more the timer goes off. While it runs with the OSD hidden, a press
// changes nothing: the caller just shows the OSD. Presses in a row give
// 15, 30, ... 120, off.
void SleepStep(TOptions& Opt, bool InfoOSDShown, TDateTime BoxNow);

// The one-second tick; nothing unless SleepActive. Recomputes the minutes
// left from BoxNow, logs them and shows them. At 0 or less the timer goes
// off before its action runs, so the action runs once even when the PC
// resumes later and the tick comes again. True when the action ran.
bool SleepTimerTick(TOptions& Opt, TDateTime BoxNow, const TSleepActions& Actions);

// A box session's start (a box switch, a reconnect, a mode change): the
// session begins with no sleep length set, so a countdown still running
// ends here without its action, logged as "SleepTimer: off (new box
// session)". True when one ran: the caller clears the minutes the info OSD
// shows.
bool SleepTimerSessionStart(TOptions& Opt);
