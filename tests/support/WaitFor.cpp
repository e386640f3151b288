/*
 * Polls a condition every 5 ms until it holds or a deadline passes, running an optional step
 * between polls.
 */
#include "WaitFor.h"

#include <thread>

namespace testsupport {

bool WaitFor(const std::function<bool()>& Done, std::chrono::milliseconds Limit,
             const std::function<void()>& Between) {
  const auto end = std::chrono::steady_clock::now() + Limit;
  // Done is evaluated before each deadline check, so it gets at least one look even with a zero
  // Limit.
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (Between) Between();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace testsupport
