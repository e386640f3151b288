#pragma once
// TRequestGate: where the instance server's new connections wait until their
// request header has arrived (GatedServer.h), so that a peer that connects
// and sends nothing, or sends its header slowly, holds no pool thread. One
// thread watches every waiting connection with poll():
// - a connection whose bytes hold the end of the header (an empty line),
//   that has sent MaxBytes without it, or that closed its side after
//   sending something, goes on through HandOff;
// - one that has not got that far by its deadline is closed without an
//   answer (Refused with kHeaderLate);
// - beyond MaxWaiting waiting connections the oldest is closed (Refused
//   with kCrowded), so a new peer always gets its chance;
// - one that ends or fails before sending anything is closed quietly.
// The hooks run on the gate's thread and must not block; Tick runs at least
// once a second. Add and Stop may be called from any thread.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OwnedSocket.h"

class TRequestGate {
 public:
  using Clock = std::chrono::steady_clock;

  struct TConnection {
    TOwnedSocket Socket;
    std::string Received;          // the bytes read so far
    Clock::time_point Deadline;    // the request must be in by then
    std::string Peer;              // the peer's address, for the log
  };
  enum TRefusal { kHeaderLate, kCrowded };
  struct THooks {
    std::function<void(TConnection&&)> HandOff;
    std::function<void(TRefusal, const std::string& Peer)> Refused;
    std::function<void()> Tick;
  };

  // Starts the gate's thread. Throws std::system_error when it cannot.
  TRequestGate(THooks Hooks, size_t MaxBytes, size_t MaxWaiting);
  // Stop.
  ~TRequestGate();
  TRequestGate(const TRequestGate&) = delete;
  TRequestGate& operator=(const TRequestGate&) = delete;

  // Takes Socket, a connection just accepted, which must have its request
  // header in by Deadline. After Stop (or without memory for it) the socket
  // is closed at once. Never throws: cpp-httplib's accepting thread calls it.
  void Add(int Socket, Clock::time_point Deadline) noexcept;
  // Closes every waiting connection and joins the thread; no hook runs
  // afterwards.
  void Stop();
  // Connections waiting now (for tests and diagnosis).
  size_t Waiting() const { return FWaitingCount; }

 private:
  void Run();
  // Reads what Connection has sent; true when it is done with here (handed
  // on or closed).
  bool Read(TConnection& Connection);
  void Refuse(TConnection& Connection, TRefusal Why);
  template <typename F>
  void Call(F&& Hook);

  THooks FHooks;
  const size_t FMaxBytes, FMaxWaiting;
  int FWake = -1;  // an eventfd: Add and Stop wake the poll
  std::mutex FLock;
  std::vector<TConnection> FIncoming;  // under FLock
  bool FStopping = false;              // under FLock
  std::vector<TConnection> FWaiting;   // the gate's thread only; oldest first
  std::atomic<size_t> FWaitingCount{0};
  std::thread FThread;
};
