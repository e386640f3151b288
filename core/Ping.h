#pragma once
// Whether a host is up: one ICMP echo, or where this process may not send
// ICMP, a TCP connection to the host's web port. The system's ping sits
// behind TPing so that tests install a fake; the program uses the default
// (TSystemPing). Safe from any thread.

#include <memory>
#include <string>

// How one ping ended.
struct TPingReply {
  bool Resolved = false;  // Host gave an IPv4 address
  bool Replied = false;   // the host answered within the time-out
  std::string Address;    // the dotted address pinged (empty when not resolved)
  std::string Method;     // "icmp", "raw icmp" or "tcp": how it was asked
  int ErrorCode = 0;      // 0 with a reply, else the errno (or -1 for a time-out)
  std::string ErrorText;  // "Success" with a reply, else the cause
};

class TPing {
 public:
  virtual ~TPing() = default;
  // Resolves Host and asks it once, waiting at most TimeoutMs. WebPort is the
  // host's web port, used only when ICMP is not allowed. Blocks the caller;
  // never throws.
  virtual TPingReply Ping(const std::string& Host, const std::string& WebPort, int TimeoutMs) = 0;
};

// The system's ping, trying in order:
// - an unprivileged ICMP datagram socket (allowed when the process's group
//   lies in net.ipv4.ping_group_range),
// - a raw ICMP socket (allowed with CAP_NET_RAW, e.g. as root),
// - a TCP connection to WebPort within the same time-out: an accepted or a
//   refused connection both prove the host is up.
// Methods restricts the ways tried (tests pick one).
class TSystemPing : public TPing {
 public:
  enum TMethod : unsigned { kIcmpDatagram = 1, kIcmpRaw = 2, kTcp = 4, kAll = 7 };
  explicit TSystemPing(unsigned Methods = kAll) : FMethods(Methods) {}
  TPingReply Ping(const std::string& Host, const std::string& WebPort, int TimeoutMs) override;

 private:
  unsigned FMethods;
};

// Installs the ping used by PingService; null restores the default, a
// TSystemPing. A ping already running keeps the one it took.
void SetPing(std::shared_ptr<TPing> Ping);
// The installed ping (the default until one is installed).
std::shared_ptr<TPing> PingService();
