#include "FreePort.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

namespace testsupport {

namespace {

// The program's default ports are 31320 to 31339; the kernel's ephemeral
// ports start at 32768 unless configured otherwise.
constexpr int kLowest = 20000;
constexpr int kHighest = 30999;

struct TRange {
  int First, Last;
};

TRange PortRange() {
  int ephemeralFirst = 32768, ephemeralLast = 60999;
  std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range");
  in >> ephemeralFirst >> ephemeralLast;
  TRange range{kLowest, std::min(kHighest, ephemeralFirst - 1)};
  if (range.Last - range.First < 1000) range = {10000, ephemeralFirst - 1};
  return range;
}

// Binds the abstract Unix socket naming Port; -1 when another holds it.
int Claim(int Port) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Abstract name: a leading NUL, not a file.
  const int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1,
                                   "lumivo-test-port-%d", Port);
  const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Nobody uses Port now: a plain bind (no reuse options) on the wildcard
// address succeeds for TCP and UDP; a lingering TIME_WAIT connection fails it.
bool Unused(int Port) {
  for (const int type : {SOCK_STREAM, SOCK_DGRAM}) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(Port));
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (!bound) return false;
  }
  return true;
}

// Where the next search starts: spread by process so that parallel test
// processes seldom try the same ports first.
std::atomic<int> NextOffset{static_cast<int>(getpid()) * 7};

}  // namespace

TReservedPort::TReservedPort() {
  const TRange range = PortRange();
  const int count = range.Last - range.First + 1;
  for (int tried = 0; tried < count; ++tried) {
    const int port = range.First + (NextOffset++ % count + count) % count;
    const int claim = Claim(port);
    if (claim < 0) continue;
    if (Unused(port)) {
      FPort = port;
      FClaim = claim;
      return;
    }
    close(claim);
  }
}

TReservedPort::~TReservedPort() {
  if (FClaim >= 0) close(FClaim);
}

TReservedPort::TReservedPort(TReservedPort&& Other) noexcept
    : FPort(std::exchange(Other.FPort, 0)), FClaim(std::exchange(Other.FClaim, -1)) {}

TReservedPort& TReservedPort::operator=(TReservedPort&& Other) noexcept {
  if (this != &Other) {
    if (FClaim >= 0) close(FClaim);
    FPort = std::exchange(Other.FPort, 0);
    FClaim = std::exchange(Other.FClaim, -1);
  }
  return *this;
}

namespace {

// The ports FreePort handed out during the running test.
class TPortsOfTheTest : public ::testing::EmptyTestEventListener {
 public:
  int Add(TReservedPort Port) {
    std::lock_guard lock(FLock);
    FPorts.push_back(std::move(Port));
    return FPorts.back().Port();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::lock_guard lock(FLock);
    FPorts.clear();
  }

 private:
  std::mutex FLock;
  std::vector<TReservedPort> FPorts;
};

TPortsOfTheTest& PortsOfTheTest() {
  // GoogleTest owns the listener once appended and deletes it at exit.
  static TPortsOfTheTest* const ports = [] {
    auto* listener = new TPortsOfTheTest;
    ::testing::UnitTest::GetInstance()->listeners().Append(listener);
    return listener;
  }();
  return *ports;
}

}  // namespace

int FreePort() {
  TReservedPort port;
  EXPECT_NE(port.Port(), 0) << "no free loopback port for the test";
  return PortsOfTheTest().Add(std::move(port));
}

}  // namespace testsupport
