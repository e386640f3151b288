#pragma once
// Waits that keep the GUI alive: on the GUI thread they pump messages in
// 2 ms steps, elsewhere they are plain sleep loops. Code that waits must
// expect that state it relies on can change during the wait (timers and
// socket handlers run inside it).

#include <cstdint>

// Waits Ms milliseconds; Ms = 0 returns at once. Ends early when
// StopAllThreads or Closing is set. LogIt logs "Delay <Ms>ms" first.
void Delay(uint32_t Ms, bool LogIt = false);

// As Delay, but Ms = 0 still waits at least one 2 ms step, the log line is
// written only for Ms > 0, and with IgnoreStop the wait runs its full length
// even while the program stops.
void DelayEx(uint32_t Ms, bool LogIt, bool IgnoreStop);
