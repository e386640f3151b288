#pragma once
// Bounded waits for tests: a wait that ends false is a hang caught, not a
// speed limit, so the limits are generous.

#include <chrono>
#include <functional>

namespace testsupport {

// Polls Done every 5 ms until it holds or Limit has passed; answers whether
// it held. Between (when given) runs before each pause: a Qt test passes
// PumpQtEvents (QtWait.h) so that work queued to this thread runs.
bool WaitFor(const std::function<bool()>& Done,
             std::chrono::milliseconds Limit = std::chrono::seconds(20),
             const std::function<void()>& Between = nullptr);

}  // namespace testsupport
