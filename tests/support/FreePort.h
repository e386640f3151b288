#pragma once
// Loopback ports for tests that stay theirs until the test ends.
//
// A port handed out here lies in a range below the kernel's ephemeral
// ports (net.ipv4.ip_local_port_range) and away from the program's default
// ports, so no bind to port 0 and no outgoing connection takes it, and it is
// claimed by binding the abstract Unix socket "lumivo-test-port-<port>",
// which the kernel frees when the holder closes it or dies. Every test
// process of every build on this machine claims through here, so two tests
// never get the same port, whatever options their servers bind with
// (cpp-httplib's SO_REUSEPORT, the program's SO_REUSEADDR, QUdpSocket,
// libvlc's own stream output) and however long they wait before binding.

#include <string>

namespace testsupport {

// Holds one port: free for TCP and UDP on every address when claimed, and
// claimed until this object goes. Port() is 0 when no port was free.
class TReservedPort {
 public:
  TReservedPort();
  ~TReservedPort();
  TReservedPort(TReservedPort&& Other) noexcept;
  TReservedPort& operator=(TReservedPort&& Other) noexcept;
  TReservedPort(const TReservedPort&) = delete;
  TReservedPort& operator=(const TReservedPort&) = delete;

  int Port() const { return FPort; }
  std::string Text() const { return std::to_string(FPort); }

 private:
  int FPort = 0;
  int FClaim = -1;
};

// A port held for the running test: released when GoogleTest ends the test
// (after TearDown), or at the end of the process when asked outside a test.
// 0, and a test failure, when no port is free.
int FreePort();

}  // namespace testsupport
