#pragma once
// Program-wide flags read by several threads. Set by the program's start-up
// and shut-down; polled by waits and worker threads.

#include <atomic>

extern std::atomic<bool> StopAllThreads;  // every wait and worker ends early
extern std::atomic<bool> Closing;         // the program shuts down
