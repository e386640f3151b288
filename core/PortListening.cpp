/*
 * Tries one non-blocking TCP connect to Address:Port, waits at most TimeoutMs for it to finish,
 * and reports whether it succeeded.
 */
#include "PortListening.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

bool PortListening(const std::string& Address, int32_t Port, int TimeoutMs) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<uint16_t>(Port));
  if (Port < 1 || Port > 65535 || inet_pton(AF_INET, Address.c_str(), &target.sin_addr) != 1)
    return false;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int code = connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0 ? 0 : errno;
  // A non-blocking connect normally answers EINPROGRESS; the socket turning writable means the
  // attempt ended, and SO_ERROR then holds its outcome, 0 when accepted.
  if (code == EINPROGRESS) {
    pollfd wait{fd, POLLOUT, 0};
    int ready = 0;
    do {
      ready = poll(&wait, 1, TimeoutMs);
    } while (ready < 0 && errno == EINTR);
    socklen_t size = sizeof code;
    if (ready <= 0)
      code = ETIMEDOUT;
    else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &size) != 0)
      code = errno;
  }
  close(fd);
  return code == 0;
}
