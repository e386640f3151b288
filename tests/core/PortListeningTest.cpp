// Whether a port of this PC takes connections: a real listener on loopback,
// the same port once it is closed, and addresses that are none.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "FreePort.h"
#include "PortListening.h"

namespace {

TEST(PortListeningTest, AnswersWhetherTheListenerIsThere) {
  testsupport::TReservedPort port;
  ASSERT_NE(port.Port(), 0);
  EXPECT_FALSE(PortListening("127.0.0.1", port.Port(), 200));

  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port.Port()));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(fd, 4), 0);
  EXPECT_TRUE(PortListening("127.0.0.1", port.Port(), 200));
  close(fd);
  EXPECT_FALSE(PortListening("127.0.0.1", port.Port(), 200));

  for (const char* bad : {"", "localhost", "127.0.0"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(PortListening(bad, port.Port(), 200));
  }
  EXPECT_FALSE(PortListening("127.0.0.1", 0, 200));
  EXPECT_FALSE(PortListening("127.0.0.1", 70000, 200));
}

}  // namespace
