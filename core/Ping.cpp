/*
 * Tells whether a host is up: resolves the host to IPv4, then tries an ICMP datagram socket, a raw
 * ICMP socket and a TCP connect, limited by FMethods, all sharing one deadline. Failing to open a
 * socket moves on to the next way; once an ICMP socket opens, its Echo result is final.
 * Process-wide state is the installed TPing, guarded by PingLock, and an atomic sequence counter,
 * so concurrent echoes from different threads carry different sequence numbers.
 */
#include "Ping.h"

#include "Numbers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

using TClock = std::chrono::steady_clock;

// Held only while reading or replacing Installed; a ping runs on its own shared_ptr copy without
// the lock.
std::mutex PingLock;  // guards the installation, not the pings
std::shared_ptr<TPing> Installed;

// Shared by every echo; the 16-bit value wraps after 65535.
std::atomic<uint16_t> NextSequence{1};

// Closes the descriptor when the scope ends.
struct TSocket {
  // The copy operations are deleted, so exactly one object closes a descriptor.
  int Fd = -1;
  explicit TSocket(int F) : Fd(F) {}
  ~TSocket() {
    if (Fd >= 0) close(Fd);
  }
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;
};

// The GNU strerror_r returns a char* that may point into buffer, so the text is copied into the
// std::string before buffer goes out of scope.
std::string ErrnoText(int Code) {
  char buffer[256];
  // The GNU variant: the text may or may not be in the buffer.
  return strerror_r(Code, buffer, sizeof buffer);
}

void Fail(TPingReply& Reply, int Code, std::string Text) {
  Reply.Replied = false;
  Reply.ErrorCode = Code;
  Reply.ErrorText = std::move(Text);
}

void Succeed(TPingReply& Reply) {
  Reply.Replied = true;
  Reply.ErrorCode = 0;
  Reply.ErrorText = "Success";
}

// Takes the first IPv4 result only; an empty host fails without calling getaddrinfo.
bool Resolve(const std::string& Host, in_addr& Address) {
  if (Host.empty()) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(Host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  Address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

// Milliseconds left until Deadline, at least 0.
int MsLeft(TClock::time_point Deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Internet checksum: big-endian 16-bit words, an odd last byte padded with zero, carries folded
// back in, then complemented. Example: a sum of 0x1FFFE folds to 0xFFFF, whose complement is
// 0x0000.
uint16_t Checksum(const uint8_t* Data, size_t Size) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < Size; i += 2) sum += static_cast<uint32_t>(Data[i] << 8 | Data[i + 1]);
  if (Size % 2) sum += static_cast<uint32_t>(Data[Size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

// One echo request on Fd, then reads until the matching reply or the
// deadline. A raw socket receives every ICMP packet of the host with its IP
// header (on the loopback our own request too); a datagram socket only the
// replies to its own requests, without header, the identifier being the
// kernel's.
void Echo(int Fd, bool Raw, const in_addr& Address, TClock::time_point Deadline,
          TPingReply& Reply) {
  const uint16_t sequence = NextSequence++;
  // Truncated pid; on a datagram socket the kernel replaces it, so only the raw path checks the
  // id.
  const uint16_t id = static_cast<uint16_t>(getpid());
  // An 8-byte ICMP header plus 32 payload bytes, zeroed so the checksum field is 0 while the sum
  // is taken.
  uint8_t packet[sizeof(icmphdr) + 32] = {};
  auto* header = reinterpret_cast<icmphdr*>(packet);
  header->type = ICMP_ECHO;
  header->code = 0;
  header->un.echo.id = htons(id);
  header->un.echo.sequence = htons(sequence);
  // Each payload byte holds its own offset, 8 to 39.
  for (size_t i = sizeof(icmphdr); i < sizeof packet; ++i) packet[i] = static_cast<uint8_t>(i);
  header->checksum = htons(Checksum(packet, sizeof packet));

  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr = Address;
  if (sendto(Fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&target),
             sizeof target) < 0) {
    const int error = errno;
    Fail(Reply, error, ErrnoText(error));
    return;
  }
  for (;;) {
    pollfd wait{Fd, POLLIN, 0};
    // Waits only for the time left, so each retry after an unrelated packet waits less.
    const int ready = poll(&wait, 1, MsLeft(Deadline));
    if (ready < 0 && errno == EINTR) continue;
    // Both a time-out (0) and a poll error end as "no reply".
    if (ready <= 0) {
      Fail(Reply, ETIMEDOUT, "no reply");
      return;
    }
    uint8_t answer[1500];
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    const ssize_t got = recvfrom(Fd, answer, sizeof answer, 0,
                                 reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      const int error = errno;
      Fail(Reply, error, ErrnoText(error));
      return;
    }
    size_t at = 0;
    if (Raw) {
      if (got < static_cast<ssize_t>(sizeof(iphdr))) continue;
      // ihl counts 32-bit words: an ihl of 5 means the ICMP header starts at byte 20.
      at = static_cast<size_t>(reinterpret_cast<const iphdr*>(answer)->ihl) * 4;
    }
    if (static_cast<size_t>(got) < at + sizeof(icmphdr)) continue;
    const auto* echo = reinterpret_cast<const icmphdr*>(answer + at);
    // Skips packets from other hosts, our own request looped back (type ECHO) and replies to other
    // sequences.
    if (from.sin_addr.s_addr != Address.s_addr || echo->type != ICMP_ECHOREPLY ||
        ntohs(echo->un.echo.sequence) != sequence)
      continue;
    // A raw socket also sees other processes' echo replies, hence the extra id check.
    if (Raw && ntohs(echo->un.echo.id) != id) continue;
    Succeed(Reply);
    return;
  }
}

// A TCP connection to Port within the deadline: accepted or refused, the
// host is up.
void Connect(const in_addr& Address, const std::string& Port, TClock::time_point Deadline,
             TPingReply& Reply) {
  // Any number of digits: "00080" is port 80 here.
  int64_t port = 0;
  if (!ParseWhole(Port, port, 1, 65535)) {
    Fail(Reply, EINVAL, "no web port to try");
    return;
  }
  // Non-blocking, so connect returns at once and the wait below honours the deadline.
  TSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socket.Fd < 0) {
    const int code = errno;
    Fail(Reply, code, ErrnoText(code));
    return;
  }
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<uint16_t>(port));
  target.sin_addr = Address;
  int result = connect(socket.Fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
  int code = result == 0 ? 0 : errno;
  // In progress: the socket turns writable when connect ends, and SO_ERROR then gives its outcome.
  if (code == EINPROGRESS) {
    for (;;) {
      pollfd wait{socket.Fd, POLLOUT, 0};
      const int ready = poll(&wait, 1, MsLeft(Deadline));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) {
        Fail(Reply, ETIMEDOUT, "no reply");
        return;
      }
      socklen_t size = sizeof code;
      if (getsockopt(socket.Fd, SOL_SOCKET, SO_ERROR, &code, &size) != 0) code = errno;
      break;
    }
  }
  // A refused connection still means the host answered.
  if (code == 0 || code == ECONNREFUSED)
    Succeed(Reply);
  else
    Fail(Reply, code, ErrnoText(code));
}

}  // namespace

TPingReply TSystemPing::Ping(const std::string& Host, const std::string& WebPort, int TimeoutMs) {
  TPingReply reply;
  in_addr address{};
  if (!Resolve(Host, address)) {
    Fail(reply, EHOSTUNREACH, "host not found");
    return reply;
  }
  reply.Resolved = true;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  reply.Address = text;
  // A non-positive time-out becomes 1 ms.
  const auto deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs > 0 ? TimeoutMs : 1);

  // Reported when no way could be tried: with Methods 0 the reply fails with EPERM.
  int lastError = EPERM;
  const struct {
    unsigned Method;
    int Type;
    const char* Name;
  } kIcmp[] = {{kIcmpDatagram, SOCK_DGRAM, "icmp"}, {kIcmpRaw, SOCK_RAW, "raw icmp"}};
  for (const auto& way : kIcmp) {
    if (!(FMethods & way.Method)) continue;
    TSocket socket(::socket(AF_INET, way.Type | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (socket.Fd < 0) {
      // Not allowed here (or no ICMP at all): the next way.
      lastError = errno;
      continue;
    }
    reply.Method = way.Name;
    Echo(socket.Fd, way.Type == SOCK_RAW, address, deadline, reply);
    return reply;
  }
  if (FMethods & kTcp) {
    reply.Method = "tcp";
    Connect(address, WebPort, deadline, reply);
    return reply;
  }
  // Reached only when every enabled ICMP socket failed to open and TCP is not enabled; reports the
  // last open error.
  Fail(reply, lastError, ErrnoText(lastError));
  return reply;
}

// With null, the next PingService call creates a fresh TSystemPing.
void SetPing(std::shared_ptr<TPing> Ping) {
  std::lock_guard lock(PingLock);
  Installed = std::move(Ping);
}

// Creates the default lazily and returns a copy of the pointer, so a caller keeps its ping even if
// SetPing replaces it.
std::shared_ptr<TPing> PingService() {
  std::lock_guard lock(PingLock);
  if (!Installed) Installed = std::make_shared<TSystemPing>();
  return Installed;
}
