#pragma once
// What several menu commands share. GUI thread only.

#include <cstdint>

// A menu command that restarts or stops the stream first lets the closed
// menu's last mouse messages through: a short wait that pumps messages.
inline constexpr uint32_t kMenuClickWaitMs = 20;
void MenuClickWait();

// The hourglass for one command's length: set unless the video is in full
// screen (or always with EvenInFullscreen), and taken back once at the end
// of the scope however it ends. The cursor's stack gets exactly one push
// and one pop.
class TMenuHourglass {
 public:
  explicit TMenuHourglass(bool EvenInFullscreen = false);
  ~TMenuHourglass();
  TMenuHourglass(const TMenuHourglass&) = delete;
  TMenuHourglass& operator=(const TMenuHourglass&) = delete;

 private:
  bool FOn;
};
