#include "ReadStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace testsupport {

using namespace std::chrono_literals;

std::string ReadStream(int Port, size_t Bytes, int TimeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(Port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      std::this_thread::sleep_for(50ms);
      continue;
    }
    static const char kRequest[] = "GET / HTTP/1.0\r\n\r\n";
    (void)!send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL);
    std::string all;
    char buffer[8192];
    pollfd p{fd, POLLIN, 0};
    size_t head = std::string::npos;
    // Waiting at most 200 ms per poll keeps the deadline checked while the server is silent.
    while (std::chrono::steady_clock::now() < end && poll(&p, 1, 200) >= 0) {
      if (!(p.revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      all.append(buffer, static_cast<size_t>(n));
      head = all.find("\r\n\r\n");
      // The body length is what follows the four header-ending bytes; for example, with head 40 in
      // 100 bytes the body is 56 bytes.
      if (head != std::string::npos && all.size() - head - 4 >= Bytes) break;
    }
    close(fd);
    if (head != std::string::npos && all.size() - head - 4 >= Bytes) return all.substr(head + 4);
    std::this_thread::sleep_for(50ms);
  }
  return {};
}

}  // namespace testsupport
