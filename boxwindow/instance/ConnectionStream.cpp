/*
 * Serves the bytes the request gate already read from a string buffer, then refills that buffer
 * from the socket one chunk at a time. Every wait for reading or writing is a poll against a
 * deadline. All reads share one deadline fixed at construction. Writes are bounded per wait by the
 * write time-out and overall by a budget whose clock starts at the first write.
 */
#include "ConnectionStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kReadChunk = 4096;

// The address and port of a socket address, as cpp-httplib gives them.
void AddressText(const sockaddr_storage& Address, std::string& Ip, int& Port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (Address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(Address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    Port = ntohs(v4.sin_port);
  } else if (Address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(Address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    Port = ntohs(v6.sin6_port);
  }
  // For a family other than IPv4 or IPv6, Ip becomes empty and Port is left as it was.
  Ip = text;
}

}  // namespace

TConnectionStream::TConnectionStream(int Socket, std::string Received, Clock::time_point ReadUntil,
                                     Clock::duration WriteTimeout, Clock::duration WriteBudget)
    : FSocket(Socket),
      FBuffer(std::move(Received)),
      FReadUntil(ReadUntil),
      FWriteTimeout(WriteTimeout),
      FWriteBudget(WriteBudget) {}

bool TConnectionStream::WaitFor(short Events, Clock::time_point Until) const {
  for (;;) {
    // Rounding up keeps a remainder under a millisecond from becoming a zero-time poll; left is
    // recomputed on every pass, so a time-out, an interrupted poll or the 60 s cap all come back
    // here.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(Until - Clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{FSocket, Events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
    if (ready > 0) return true;  // an error or hang-up shows in the read or write
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool TConnectionStream::is_readable() const {
  // Bytes still in the buffer count as readable without touching the socket.
  return FRead < FBuffer.size() || WaitFor(POLLIN, FReadUntil);
}

bool TConnectionStream::is_writable() const {
  // Each wait ends at the sooner of now plus the write time-out and the answer's budget: with a 5
  // s time-out and a 15 s budget, a wait 12 s into the answer gets 3 s.
  const auto until = std::min(Clock::now() + FWriteTimeout,
                              FWriteUntil.value_or(Clock::time_point::max()));
  return WaitFor(POLLOUT, until);
}

ssize_t TConnectionStream::read(char* Ptr, size_t Size) {
  if (FRead == FBuffer.size()) {
    if (!WaitFor(POLLIN, FReadUntil)) return -1;
    FBuffer.resize(kReadChunk);
    FRead = 0;
    ssize_t n;
    // Non-blocking, because poll has just reported the socket ready.
    do n = ::recv(FSocket, FBuffer.data(), FBuffer.size(), MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    // The buffer's size is always the count of received bytes, so after end of input or an error
    // it is empty and the next read polls again.
    FBuffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (n <= 0) return n < 0 ? -1 : 0;
  }
  const size_t n = std::min(Size, FBuffer.size() - FRead);
  std::memcpy(Ptr, FBuffer.data() + FRead, n);
  FRead += n;
  return static_cast<ssize_t>(n);
}

ssize_t TConnectionStream::write(const char* Ptr, size_t Size) {
  // The first write starts the clock of the whole answer's budget.
  if (!FWriteUntil) FWriteUntil = Clock::now() + FWriteBudget;
  for (;;) {
    if (!is_writable()) return -1;
    const ssize_t n = ::send(FSocket, Ptr, Size, MSG_NOSIGNAL | MSG_DONTWAIT);
    // A partial count is returned as is; the caller writes the rest.
    if (n >= 0) return n;
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
  }
}

void TConnectionStream::get_remote_ip_and_port(std::string& Ip, int& Port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(FSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    AddressText(address, Ip, Port);
}

void TConnectionStream::get_local_ip_and_port(std::string& Ip, int& Port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    AddressText(address, Ip, Port);
}

std::string TConnectionStream::PeerAddress(int Socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  std::string ip;
  int port = 0;
  if (::getpeername(Socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    AddressText(address, ip, port);
  return ip;
}
