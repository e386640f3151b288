#include "BoundedPool.h"

#include <utility>

namespace {

// Refused requests wait here for the refusing thread; beyond this many the
// calling thread refuses them itself.
constexpr size_t kMaxRefusalsQueued = 64;

// Set while the refusing thread (or the calling one) serves a request
// that is over the limit: the request is then answered 503.
thread_local bool tRefusing = false;

}  // namespace

TBoundedPool::TBoundedPool(size_t MaxConnections) : FMaxConnections(MaxConnections) {
  for (size_t i = 0; i < FMaxConnections; ++i) FWorkers.emplace_back([this] { Work(); });
  FRefuser = std::thread([this] { Refuse(); });
}

TBoundedPool::~TBoundedPool() { shutdown(); }

void TBoundedPool::enqueue(std::function<void()> Task) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (FBusy < FMaxConnections) {
      ++FBusy;
      FJobs.push_back(std::move(Task));
      FWake.notify_all();
      return;
    }
    if (FRefusals.size() < kMaxRefusalsQueued) {
      FRefusals.push_back(std::move(Task));
      FWake.notify_all();
      return;
    }
  }
  RunRefusing(Task);
}

void TBoundedPool::shutdown() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (FDown) return;
    FDown = true;
  }
  FWake.notify_all();
  for (auto& t : FWorkers) t.join();
  FRefuser.join();
}

bool TBoundedPool::Refusing() { return tRefusing; }

void TBoundedPool::RunRefusing(std::function<void()>& Task) {
  tRefusing = true;
  Task();
  tRefusing = false;
}

// The next task of Queue, once there is one; empty once the pool is down and
// Queue is drained.
std::function<void()> TBoundedPool::Next(std::deque<std::function<void()>>& Queue) {
  std::unique_lock<std::mutex> lock(FLock);
  FWake.wait(lock, [&] { return !Queue.empty() || FDown; });
  if (Queue.empty()) return {};
  std::function<void()> task = std::move(Queue.front());
  Queue.pop_front();
  return task;
}

void TBoundedPool::Work() {
  while (std::function<void()> task = Next(FJobs)) {
    task();
    std::lock_guard<std::mutex> lock(FLock);
    --FBusy;
  }
}

void TBoundedPool::Refuse() {
  while (std::function<void()> task = Next(FRefusals)) RunRefusing(task);
}
