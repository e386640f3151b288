#include "GlobalFlags.h"

std::atomic<bool> StopAllThreads{false};
std::atomic<bool> Closing{false};
