#pragma once
// TBoundedPool: a task queue with a limit, for the instance server
// (GatedServer.h). At most MaxConnections requests are queued or served at
// once, each on one of as many pool threads; a further one goes to the
// refusing thread, which answers it 503 (the request handler asks
// Refusing()). Every task must be run: it owns its connection's socket.
//
// The request gate hands it every complete request on the gate's thread;
// the server shuts it down when it stops.

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TBoundedPool : public httplib::TaskQueue {
 public:
  explicit TBoundedPool(size_t MaxConnections);
  ~TBoundedPool() override;
  TBoundedPool(const TBoundedPool&) = delete;
  TBoundedPool& operator=(const TBoundedPool&) = delete;

  // The gate's thread. When the refusing thread is behind too, the calling
  // thread refuses the request itself.
  void enqueue(std::function<void()> Task) override;
  // Runs what is queued, then ends and joins every thread.
  void shutdown() override;

  // Whether the calling thread serves a connection that is over the limit:
  // its request is then answered 503. Any thread.
  static bool Refusing();

 private:
  static void RunRefusing(std::function<void()>& Task);
  std::function<void()> Next(std::deque<std::function<void()>>& Queue);
  void Work();
  void Refuse();

  const size_t FMaxConnections;
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FJobs, FRefusals;
  size_t FBusy = 0;  // queued and running jobs
  bool FDown = false;
  std::vector<std::thread> FWorkers;
  std::thread FRefuser;
};
