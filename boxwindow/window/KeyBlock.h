#pragma once
// The key-repeat block of a box window: for 100 ms after each key the
// window takes, a further key is dropped (a held key's repeats, a double
// press). The block is measured between the presses themselves. The X
// server stamps every key when it is pressed, so a key that waited behind
// the window's own work (going to full screen takes a while) counts from
// its press, not from when the window got to it: a key pressed 100 ms after
// the last one is never taken for its repeat. A key without the server's
// stamp (one the program or a test makes) is stamped with the program's
// clock when it comes in. Qt-free; GUI thread only.

#include <chrono>
#include <cstdint>
#include <optional>

// When a key was pressed, in milliseconds of one of two clocks; both wrap
// every 49 days, as the server's stamps do.
struct TKeyTime {
  bool Server = false;  // the X server's stamp, else the program's clock
  uint32_t Ms = 0;
};

// Now on the program's clock.
TKeyTime ProgramKeyTime();

class TKeyBlock {
 public:
  static constexpr uint32_t kBlockMs = 100;

  // Whether the key pressed at Pressed falls within the block of the last
  // key taken. A key that does not is taken: its press starts a new block.
  // Times of the two clocks are not compared: such a key is taken.
  bool Blocks(TKeyTime Pressed);
  // Whether a key pressed now could still be blocked: less than the block
  // has passed since the last key was taken (later than it was pressed).
  bool Active() const;
  // Ends the block: the next key is taken.
  void Clear() { FLast.reset(); }

 private:
  std::optional<TKeyTime> FLast;
  std::chrono::steady_clock::time_point FTakenAt;
};
