#include "KeyBlock.h"

TKeyTime ProgramKeyTime() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return {false, static_cast<uint32_t>(ms.count())};
}

bool TKeyBlock::Blocks(TKeyTime Pressed) {
  // Unsigned: a stamp across the wrap still gives the right distance, and a
  // stamp older than the last one's gives a large one (taken).
  if (FLast && FLast->Server == Pressed.Server &&
      static_cast<uint32_t>(Pressed.Ms - FLast->Ms) < kBlockMs)
    return true;
  FLast = Pressed;
  FTakenAt = std::chrono::steady_clock::now();
  return false;
}

bool TKeyBlock::Active() const {
  return FLast && std::chrono::steady_clock::now() - FTakenAt < std::chrono::milliseconds(kBlockMs);
}
