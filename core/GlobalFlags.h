#pragma once
// Program-wide flags read by several threads. Set by the program's start-up
// and shut-down; polled by waits and worker threads.

#include <atomic>

extern std::atomic<bool> StopAllThreads;  // every wait and worker ends early
extern std::atomic<bool> Closing;         // the program shuts down

// A close was asked for (StopAllThreads) and the shut-down itself has not
// begun (Closing): the work still on the stack unwinds and asks nothing more
// of a box or another instance on its way out. The shut-down's own requests
// (the farewell to the box) go out again.
bool CloseAskedNotBegun();
// A close was asked for, or the shut-down runs: work that began before it
// ends where it is and reports that it did not finish.
bool CloseAskedOrBegun();

// Puts every program-wide flag of core/ back to its value at program start:
// the two above and the log's switches (LogSwitches, Log.h). For tests,
// between two runs of the program's code; nothing else may run then. A new
// program-wide flag of core/ is reset here.
void ResetProgramFlags();
