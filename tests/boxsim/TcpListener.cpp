/*
 * Binds the listener's port and runs its accept thread, and gives handlers waits that always end.
 * Start binds and listens. AcceptLoop then polls the port in 50 ms steps and gives each accepted
 * socket a thread of its own, kept in FConnections under FLock and marked Done when its handler
 * returns. Reap joins the finished threads outside the lock. Stop sets FStopping, joins the accept
 * thread, closes the port, shuts down every open socket and joins all the threads. The helpers
 * poll in kStepMs slices, so each one sees Stopping within about that time.
 */
#include "TcpListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

namespace {

// The longest any poll or sleep here waits at once, so a Stop is noticed within about 50 ms.
constexpr int32_t kStepMs = 50;

// 12 chars hold any int32_t in decimal, sign included: "-2147483648" is 11.
std::string PortText(int32_t Port) {
  char buf[12];
  auto res = std::to_chars(buf, buf + sizeof buf, Port);
  return std::string(buf, res.ptr);
}

bool MakeAddress(const std::string& Address, int32_t Port, sockaddr_in& Out) {
  std::memset(&Out, 0, sizeof Out);
  Out.sin_family = AF_INET;
  Out.sin_port = htons(static_cast<uint16_t>(Port));
  return inet_pton(AF_INET, Address.c_str(), &Out.sin_addr) == 1;
}

}  // namespace

bool IsLoopbackAddress(const std::string& Address) {
  in_addr addr{};
  if (inet_pton(AF_INET, Address.c_str(), &addr) != 1) return false;
  return (ntohl(addr.s_addr) >> 24) == 127;
}

bool TTcpListener::Start(const std::string& Address, int32_t Port, THandler Handler,
                         size_t MaxConnections, std::string& Error) {
  sockaddr_in addr{};
  // The range is checked before MakeAddress, whose uint16_t cast would turn 65536 into port 0.
  if (Port < 0 || Port > 65535 || !MakeAddress(Address, Port, addr)) {
    Error = "bad address " + Address;
    return false;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  int one = 1;
  // Lets a restarted simulator bind a port that still has connections in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    Error = Address + ":" + PortText(Port) + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  socklen_t len = sizeof addr;
  // With Port 0 the kernel picks a free port; it is read back here so Port() gives the real one.
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  FPort = ntohs(addr.sin_port);
  FListenSocket = fd;
  FHandler = std::move(Handler);
  FMaxConnections = MaxConnections;
  FStopping = false;
  FAcceptThread = std::thread([this] { AcceptLoop(); });
  return true;
}

void TTcpListener::AcceptLoop() {
  while (!FStopping) {
    pollfd p{FListenSocket, POLLIN, 0};
    // Finished connections are reaped on time-outs too, so their threads are joined while nobody
    // connects.
    if (poll(&p, 1, kStepMs) <= 0) {
      Reap(false);
      continue;
    }
    int fd = accept4(FListenSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Reaped before counting, so MaxConnections counts only handlers that still run.
    Reap(false);
    std::lock_guard<std::mutex> lock(FLock);
    if (FConnections.size() >= FMaxConnections || FStopping) {
      close(fd);
      continue;
    }
    // A std::list node keeps its address when others are spliced out, so c stays valid for the
    // thread. The thread's final lock waits until this lock is released, which is after c.Thread
    // is stored, so Done is never set before it.
    TConnection& c = FConnections.emplace_back();
    c.Socket = fd;
    c.Thread = std::thread([this, &c, fd] {
      try {
        FHandler(fd, FStopping);
      } catch (...) {
        // A failing connection ends; the port keeps serving.
      }
      std::lock_guard<std::mutex> inner(FLock);
      // Closed under FLock so that CutConnections never shuts down a descriptor number the system
      // has already handed out again; -1 tells it to skip this one.
      close(c.Socket);
      c.Socket = -1;
      c.Done = true;
    });
  }
}

void TTcpListener::Reap(bool All) {
  std::list<TConnection> finished;
  {
    std::lock_guard<std::mutex> lock(FLock);
    for (auto it = FConnections.begin(); it != FConnections.end();) {
      auto next = std::next(it);
      // Moved out by splice and joined after the lock is released: an ending thread takes FLock
      // itself, so joining under the lock would deadlock.
      if (All || it->Done) finished.splice(finished.end(), FConnections, it);
      it = next;
    }
  }
  for (TConnection& c : finished)
    if (c.Thread.joinable()) c.Thread.join();
}

void TTcpListener::Stop() {
  // The accept thread is joined before the port closes, since it still polls FListenSocket, and
  // before the cut, so no connection is added afterwards.
  FStopping = true;
  if (FAcceptThread.joinable()) FAcceptThread.join();
  if (FListenSocket >= 0) {
    close(FListenSocket);
    FListenSocket = -1;
  }
  CutConnections();
  Reap(true);
}

void TTcpListener::CutConnections() {
  std::lock_guard<std::mutex> lock(FLock);
  for (TConnection& c : FConnections)
    if (c.Socket >= 0) shutdown(c.Socket, SHUT_RDWR);
}

bool WaitReadable(int Socket, int32_t TimeoutMs, const std::atomic<bool>& Stopping) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Stopping) {
    pollfd p{Socket, POLLIN, 0};
    int r = poll(&p, 1, kStepMs);
    // Any event counts, a hang-up included, so the next recv may return 0.
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= end) return false;
  }
  return false;
}

bool SendAll(int Socket, std::string_view Data, const std::atomic<bool>& Stopping,
             int32_t TimeoutMs) {
  // The deadline restarts with each byte sent, so TimeoutMs bounds a stall, not the whole send.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Data.empty()) {
    if (Stopping) return false;
    pollfd p{Socket, POLLOUT, 0};
    int r = poll(&p, 1, kStepMs);
    if (r < 0 && errno != EINTR) return false;
    if (r > 0) {
      if ((p.revents & (POLLERR | POLLHUP)) != 0) return false;
      ssize_t sent = send(Socket, Data.data(), Data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      // EAGAIN and EINTR are tried again after the next poll.
      if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
      if (sent > 0) {
        Data.remove_prefix(static_cast<size_t>(sent));
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
  return true;
}

bool ReadRequestHead(int Socket, std::string& Head, const std::atomic<bool>& Stopping,
                     int32_t TimeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  Head.clear();
  // Reads stop at the empty line, either CR LF CR LF or a bare LF LF, or once 4096 bytes are in.
  // Bytes after the empty line stay in Head.
  while (Head.size() < 4096 && Head.find("\r\n\r\n") == std::string::npos &&
         Head.find("\n\n") == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // The time left is worked out again each round, so the whole head must arrive within
    // TimeoutMs.
    if (left.count() <= 0 || !WaitReadable(Socket, static_cast<int32_t>(left.count()), Stopping))
      return false;
    char buf[512];
    ssize_t got = recv(Socket, buf, sizeof buf, 0);
    if (got <= 0) return false;
    Head.append(buf, static_cast<size_t>(got));
  }
  return Head.find("\r\n\r\n") != std::string::npos || Head.find("\n\n") != std::string::npos;
}

bool SleepUnlessStopping(int32_t Ms, const std::atomic<bool>& Stopping) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (!Stopping) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::min<int64_t>(left.count(), kStepMs)));
  }
  return false;
}
