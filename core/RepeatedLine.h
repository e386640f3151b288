#pragma once
// TRepeatedLine: when a polling thread logs a value it watches, such as the
// statistics thread's "lostbuffers: N". A changed value is logged at once
// when the last line is at least Interval old; a change sooner than that is
// held back and logged once Interval has passed, with the value of that
// moment. The values watched are running totals, so that line carries all
// that was added since the line before. An unchanged value is never logged
// again. One owner; no lock.

#include <chrono>
#include <cstdint>
#include <optional>

class TRepeatedLine {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TRepeatedLine(Clock::duration Interval) : FInterval(Interval) {}

  // Starts afresh: Value counts as logged, and the next change is logged at
  // once.
  void Reset(int64_t Value = 0);
  // Whether a line for Value is due at Now; when it is, Value counts as
  // logged at Now.
  bool Due(int64_t Value, Clock::time_point Now);

  Clock::duration Interval() const { return FInterval; }
  void SetInterval(Clock::duration Interval) { FInterval = Interval; }

 private:
  Clock::duration FInterval;
  int64_t FLogged = 0;
  std::optional<Clock::time_point> FLoggedAt;  // none: the next change goes at once
};
