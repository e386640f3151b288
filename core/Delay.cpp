/*
 * Both waits share one loop that sleeps in 2 ms steps and pumps messages after each, checking the
 * stop flags before every step unless told to ignore them.
 */
#include "Delay.h"

#include <chrono>
#include <string>
#include <thread>

#include "GlobalFlags.h"
#include "Host.h"
#include "Log.h"

namespace {

void Wait(uint32_t Ms, bool IgnoreStop) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (;;) {
    // The check comes before the sleep, so a wait begun while stopping returns without taking a
    // step.
    if (!IgnoreStop && (StopAllThreads.load() || Closing.load())) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    PumpMessages();
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    // Ends only when more than Ms whole milliseconds have passed.
    if (elapsed.count() > static_cast<int64_t>(Ms)) return;
  }
}

}  // namespace

void Delay(uint32_t Ms, bool LogIt) {
  if (Ms == 0) return;
  if (LogIt) Log(lcFunc, "Delay " + std::to_string(Ms) + "ms");
  Wait(Ms, false);
}

void DelayEx(uint32_t Ms, bool LogIt, bool IgnoreStop) {
  if (LogIt && Ms > 0) Log(lcFunc, "Delay " + std::to_string(Ms) + "ms");
  Wait(Ms, IgnoreStop);
}
