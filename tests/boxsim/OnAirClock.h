#pragma once
// TOnAirClock: the one clock a simulated box's broadcast runs by. Every
// stream of the box (live, audio, UDP) joins the broadcast at the clock's
// play time and is paced by it, as receivers tuned to one transponder are.
//
// The clock runs from its construction. Restart starts it again from zero, as
// the encoder clock of a box that was killed and booted again, and begins a
// new epoch: a stream that joined under an older epoch belongs to a broadcast
// that no longer exists and ends (the stream servers check Epoch).
//
// Owned by the simulator, shared read-only with its stream servers. Every
// member may be called from any thread.

#include <atomic>
#include <chrono>
#include <cstdint>

class TOnAirClock {
 public:
  TOnAirClock() { Restart(); }

  // The broadcast's play time now, in seconds since the last (re)start.
  double Seconds() const {
    const int64_t since = FSinceNs.load();
    return static_cast<double>(Ticks() - since) / 1e9;
  }
  // Counts the restarts. Read it before Seconds: a restart between the two
  // then shows as a changed epoch, never as an old epoch with a new time.
  uint64_t Epoch() const { return FEpoch.load(); }

  void Restart() {
    FSinceNs.store(Ticks());
    FEpoch.fetch_add(1);
  }

 private:
  static int64_t Ticks() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  std::atomic<int64_t> FSinceNs{0};
  std::atomic<uint64_t> FEpoch{0};
};
