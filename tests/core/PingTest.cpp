#include "Ping.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

// A TCP socket on 127.0.0.1: listening (a web server that is up) or bound
// only (its port refuses connections). The port is the socket's own, so no
// other test takes it meanwhile.
class TTcpPort {
 public:
  explicit TTcpPort(bool Listen) {
    FFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (Listen) {
      EXPECT_EQ(listen(FFd, 4), 0);
    }
    socklen_t size = sizeof address;
    getsockname(FFd, reinterpret_cast<sockaddr*>(&address), &size);
    FPort = ntohs(address.sin_port);
  }
  ~TTcpPort() { close(FFd); }
  std::string Port() const { return std::to_string(FPort); }

 private:
  int FFd = -1;
  int FPort = 0;
};

// Whether this process may open an ICMP socket of Type.
bool IcmpAllowed(int Type) {
  const int fd = socket(AF_INET, Type, IPPROTO_ICMP);
  if (fd < 0) return false;
  close(fd);
  return true;
}

TEST(PingTest, AsksTheHostTheWayItMay) {
  const TTcpPort listening(true), refusing(false);
  struct Case {
    const char* Name;
    unsigned Methods;
    std::string Host, Port;
    bool Replied;
    std::string Method;
    bool Available = true;
  };
  const Case kCases[] = {
      {"icmp datagram", TSystemPing::kIcmpDatagram, "127.0.0.1", "", true, "icmp",
       IcmpAllowed(SOCK_DGRAM)},
      {"raw icmp", TSystemPing::kIcmpRaw, "127.0.0.3", "", true, "raw icmp", IcmpAllowed(SOCK_RAW)},
      {"tcp: the web server answers", TSystemPing::kTcp, "127.0.0.1", listening.Port(), true,
       "tcp"},
      {"tcp: a refusal proves the host is up", TSystemPing::kTcp, "127.0.0.1", refusing.Port(),
       true, "tcp"},
      {"tcp without a port number", TSystemPing::kTcp, "127.0.0.1", "web", false, "tcp"},
      {"tcp with a port out of range", TSystemPing::kTcp, "127.0.0.1", "70000", false, "tcp"},
      // Without ICMP the first way left is taken.
      {"no icmp allowed: tcp", TSystemPing::kTcp | (IcmpAllowed(SOCK_DGRAM) ? 0u : 1u), "127.0.0.1",
       listening.Port(), true, "tcp", !IcmpAllowed(SOCK_DGRAM)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    if (!c.Available) continue;  // this machine does not allow that way
    const TPingReply reply = TSystemPing(c.Methods).Ping(c.Host, c.Port, 1000);
    EXPECT_TRUE(reply.Resolved);
    EXPECT_EQ(reply.Address, c.Host);
    EXPECT_EQ(reply.Method, c.Method);
    EXPECT_EQ(reply.Replied, c.Replied) << reply.ErrorText;
    EXPECT_EQ(reply.ErrorCode == 0, c.Replied);
    EXPECT_EQ(reply.ErrorText == "Success", c.Replied) << reply.ErrorText;
  }
}

// A host that does not resolve is not asked at all; with no way allowed
// nothing is sent either.
TEST(PingTest, NothingIsSentWithoutAddressOrWay) {
  const TPingReply unnamed = TSystemPing().Ping("", "80", 1000);
  EXPECT_FALSE(unnamed.Resolved);
  EXPECT_FALSE(unnamed.Replied);
  EXPECT_TRUE(unnamed.Method.empty());
  EXPECT_NE(unnamed.ErrorCode, 0);

  const TPingReply noWay = TSystemPing(0).Ping("127.0.0.1", "80", 1000);
  EXPECT_TRUE(noWay.Resolved);
  EXPECT_FALSE(noWay.Replied);
  EXPECT_TRUE(noWay.Method.empty());
}

class RecordingPing : public TPing {
 public:
  int Calls = 0;
  TPingReply Ping(const std::string&, const std::string&, int) override {
    ++Calls;
    return {};
  }
};

TEST(PingTest, InstalledPingServesUntilRemoved) {
  auto fake = std::make_shared<RecordingPing>();
  SetPing(fake);
  EXPECT_EQ(PingService(), fake);
  PingService()->Ping("127.0.0.1", "80", 10);
  EXPECT_EQ(fake->Calls, 1);
  SetPing(nullptr);
  EXPECT_NE(PingService(), fake);
  EXPECT_TRUE(std::dynamic_pointer_cast<TSystemPing>(PingService()));
}

}  // namespace
