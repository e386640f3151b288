/*
 * Accepted sockets wait here until their request header arrives, so slow peers tie up no other
 * thread. Add queues each socket in FIncoming under FLock and writes the eventfd to wake the
 * gate's thread. Run moves queued connections into FWaiting, oldest first, and refuses those over
 * the MaxWaiting limit or past their deadline. It then polls the rest until the nearest deadline
 * or a second has passed, reads the ready ones, and compacts the list. Stop sets FStopping, wakes
 * and joins the thread; all hooks run on that thread through Call, which swallows their
 * exceptions.
 */
#include "RequestGate.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "ConnectionStream.h"

namespace {

using namespace std::chrono_literals;

// The longest poll: Tick runs at least this often.
constexpr auto kTickEvery = 1000ms;

// The empty line that ends an HTTP header.
constexpr std::string_view kHeaderEnd = "\r\n\r\n";

}  // namespace

TRequestGate::TRequestGate(THooks Hooks, size_t MaxBytes, size_t MaxWaiting)
    : FHooks(std::move(Hooks)), FMaxBytes(MaxBytes), FMaxWaiting(MaxWaiting) {
  FWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (FWake < 0) throw std::system_error(errno, std::system_category(), "eventfd");
  // A constructor that throws runs no destructor, so the eventfd is closed here before rethrowing.
  try {
    FThread = std::thread([this] { Run(); });
  } catch (...) {
    ::close(FWake);
    throw;
  }
}

TRequestGate::~TRequestGate() {
  Stop();
  ::close(FWake);
}

void TRequestGate::Add(int Socket, Clock::time_point Deadline) noexcept {
  // The socket is wrapped before the lock, so the early returns below leave it with its owner and
  // it is closed at once.
  TConnection connection{TOwnedSocket(Socket), {}, Deadline, {}};
  std::lock_guard<std::mutex> lock(FLock);
  if (FStopping) return;  // closed as it goes
  try {
    FIncoming.push_back(std::move(connection));
  } catch (...) {
    return;  // no memory for it: closed unanswered
  }
  // Any write adds to the eventfd's counter and makes it readable, which ends the thread's poll.
  const uint64_t one = 1;
  (void)!::write(FWake, &one, sizeof one);
}

void TRequestGate::Stop() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FStopping = true;
    const uint64_t one = 1;
    (void)!::write(FWake, &one, sizeof one);
  }
  // A second Stop, such as the destructor's after an explicit one, finds the thread not joinable
  // and does not join again.
  if (FThread.joinable()) FThread.join();
}

template <typename F>
void TRequestGate::Call(F&& Hook) {
  try {
    Hook();
  } catch (...) {
    // A hook that failed loses its connection or its log line; the gate
    // goes on.
  }
}

void TRequestGate::Refuse(TConnection& Connection, TRefusal Why) {
  Connection.Socket.Close();
  if (FHooks.Refused) Call([&] { FHooks.Refused(Why, Connection.Peer); });
}

bool TRequestGate::Read(TConnection& Connection) {
  char buffer[4096];
  // Never reads past FMaxBytes; for example, with a limit of 8192 and 6000 bytes held, room is
  // 2192.
  const size_t room = std::min(sizeof buffer, FMaxBytes - Connection.Received.size());
  const ssize_t n = ::recv(Connection.Socket.Get(), buffer, room, MSG_DONTWAIT);
  // A real error marks the connection done; compaction then drops it and it closes without a hook.
  if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
  if (n == 0) {
    // Ended: what was sent may still be answered (cpp-httplib says 400 to
    // half a request); nothing sent, nothing to answer.
    if (!Connection.Received.empty() && FHooks.HandOff)
      Call([&] { FHooks.HandOff(std::move(Connection)); });
    return true;
  }
  // Searching from three bytes back finds a terminator split across reads, for example "\r\n\r"
  // followed by "\n".
  const size_t from = Connection.Received.size() >= 3 ? Connection.Received.size() - 3 : 0;
  Connection.Received.append(buffer, static_cast<size_t>(n));
  if (Connection.Received.find(kHeaderEnd, from) == std::string::npos &&
      Connection.Received.size() < FMaxBytes)
    return false;
  // Only a moved-from shell remains; compaction discards it.
  if (FHooks.HandOff) Call([&] { FHooks.HandOff(std::move(Connection)); });
  return true;
}

void TRequestGate::Run() {
  pthread_setname_np(pthread_self(), "lumivo-webgate");
  std::vector<pollfd> polled;
  std::vector<bool> done;
  std::vector<TConnection> incoming;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (FStopping) break;
      incoming.swap(FIncoming);
    }
    for (TConnection& c : incoming) {
      c.Peer = TConnectionStream::PeerAddress(c.Socket.Get());
      FWaiting.push_back(std::move(c));
    }
    incoming.clear();
    done.assign(FWaiting.size(), false);
    const auto now = Clock::now();
    auto wakeAt = now + kTickEvery;
    // With 105 waiting and MaxWaiting at 100, the five oldest are refused.
    const size_t crowded = FWaiting.size() > FMaxWaiting ? FWaiting.size() - FMaxWaiting : 0;
    for (size_t i = 0; i < FWaiting.size(); ++i) {
      if (i < crowded) {
        Refuse(FWaiting[i], kCrowded);
        done[i] = true;
      } else if (now >= FWaiting[i].Deadline) {
        Refuse(FWaiting[i], kHeaderLate);
        done[i] = true;
      } else {
        wakeAt = std::min(wakeAt, FWaiting[i].Deadline);
      }
    }
    if (FHooks.Tick) Call([&] { FHooks.Tick(); });

    // Slot 0 is always the eventfd; index maps the later slots back to FWaiting.
    polled.assign(1, pollfd{FWake, POLLIN, 0});
    std::vector<size_t> index;  // FWaiting's entry of polled[i + 1]
    for (size_t i = 0; i < FWaiting.size(); ++i)
      if (!done[i]) {
        polled.push_back(pollfd{FWaiting[i].Socket.Get(), POLLIN, 0});
        index.push_back(i);
      }
    FWaitingCount = index.size();
    // Rounding up keeps a deadline 0.3 ms away from polling with 0 and spinning; a deadline
    // already past gives 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - Clock::now());
    const int ready = ::poll(polled.data(), polled.size(),
                             static_cast<int>(std::max<long long>(wait.count(), 0)));
    if (ready > 0) {
      // Reading resets the counter, so the next poll does not return at once.
      if (polled[0].revents) {
        uint64_t count;
        (void)!::read(FWake, &count, sizeof count);
      }
      for (size_t k = 1; k < polled.size(); ++k)
        if (polled[k].revents) done[index[k - 1]] = Read(FWaiting[index[k - 1]]);
    }
    // Compacting in place keeps the oldest-first order that the crowding rule relies on.
    size_t kept = 0;
    for (size_t i = 0; i < FWaiting.size(); ++i)
      if (!done[i]) {
        if (kept != i) FWaiting[kept] = std::move(FWaiting[i]);
        ++kept;
      }
    FWaiting.erase(FWaiting.begin() + static_cast<std::ptrdiff_t>(kept), FWaiting.end());
  }
  // On stop, connections still waiting are closed with no hook.
  FWaiting.clear();
  FWaitingCount = 0;
  std::lock_guard<std::mutex> lock(FLock);
  FIncoming.clear();
}
