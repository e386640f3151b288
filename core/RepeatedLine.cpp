/*
 * Holds back a watched value's changes until the interval since the last logged line has passed.
 */
#include "RepeatedLine.h"

void TRepeatedLine::Reset(int64_t Value) {
  FLogged = Value;
  FLoggedAt.reset();
}

bool TRepeatedLine::Due(int64_t Value, Clock::time_point Now) {
  if (Value == FLogged) return false;
  if (FLoggedAt && Now - *FLoggedAt < FInterval) return false;
  FLogged = Value;
  FLoggedAt = Now;
  return true;
}
