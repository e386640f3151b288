#pragma once
// Program-wide flags read by several threads. Set by the program's start-up
// and shut-down; polled by waits and worker threads.

#include <atomic>

extern std::atomic<bool> StopAllThreads;  // every wait and worker ends early
extern std::atomic<bool> Closing;         // the program shuts down

// Puts every program-wide flag of core/ back to its value at program start:
// the two above and the log's switches (LogSwitches, Log.h). For tests,
// between two runs of the program's code; nothing else may run then. A new
// program-wide flag of core/ is reset here.
void ResetProgramFlags();
