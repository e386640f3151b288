#include "TelnetTerminal.h"

#include <fcntl.h>
#include <libtelnet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <system_error>

#include "Log.h"
#include "OptionDefaults.h"
#include "TextHelpers.h"

namespace {

// How often the reader looks at its stop flag.
constexpr int kReaderPollMs = 50;
// A box that does not take a command within this time is treated as gone,
// so that Send cannot block its caller (the GUI thread) for long.
constexpr int kWriteTimeoutMs = 5000;

// The box may echo and suppress go-ahead; we announce a terminal type when
// asked. libtelnet refuses every option not listed here.
const telnet_telopt_t kTelopts[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

std::string ErrorText(int Error) { return std::generic_category().message(Error); }

int MsLeft(std::chrono::steady_clock::time_point Deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                  Deadline - std::chrono::steady_clock::now())
                  .count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Connects a non-blocking socket to one address before Deadline. Returns the
// socket or -1 with Error set (ETIMEDOUT when the time ran out).
int ConnectOne(const addrinfo& Address, std::chrono::steady_clock::time_point Deadline,
               int& Error) {
  int fd = socket(Address.ai_family, Address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                  Address.ai_protocol);
  if (fd < 0) {
    Error = errno;
    return -1;
  }
  if (connect(fd, Address.ai_addr, Address.ai_addrlen) == 0) return fd;
  if (errno != EINPROGRESS) {
    Error = errno;
    close(fd);
    return -1;
  }
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    const int ready = poll(&p, 1, MsLeft(Deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      Error = ready == 0 ? ETIMEDOUT : errno;
      close(fd);
      return -1;
    }
    int soError = 0;
    socklen_t length = sizeof soError;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0) soError = errno;
    if (soError != 0) {
      Error = soError;
      close(fd);
      return -1;
    }
    return fd;
  }
}

}  // namespace

struct TTelnetTerminal::Impl {
  std::atomic<bool>* Connected = nullptr;  // the owner's flag
  std::string Peer;                        // "host:port" for the log
  int Fd = -1;

  // Guards the telnet state and the socket's send side: the reader answers
  // negotiation while the owner sends commands.
  std::mutex TelnetLock;
  telnet_t* Telnet = nullptr;
  bool WriteFailed = false;

  std::thread Reader;
  std::atomic<bool> Stop{false};
  // Text of the current telnet_recv call; reader thread only.
  std::string Incoming;

  std::mutex ReceivedLock;
  std::string Received;

  // Held while the observer runs, so that detaching it waits for a call in
  // progress and the observer's object can go away afterwards.
  std::mutex DisplayLock;
  std::function<void(const std::string&)> Display;

  static void OnEvent(telnet_t* Telnet, telnet_event_t* Event, void* User);
  void SendToSocket(const char* Data, size_t Size);
  void ReadLoop();
  void Deliver();
};

void TTelnetTerminal::Impl::OnEvent(telnet_t* Telnet, telnet_event_t* Event, void* User) {
  auto* self = static_cast<Impl*>(User);
  switch (Event->type) {
    case TELNET_EV_DATA:
      self->Incoming.append(Event->data.buffer, Event->data.size);
      break;
    case TELNET_EV_SEND:
      self->SendToSocket(Event->data.buffer, Event->data.size);
      break;
    case TELNET_EV_TTYPE:
      if (Event->ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(Telnet, "VT100");
      break;
    case TELNET_EV_WARNING:
    case TELNET_EV_ERROR:
      Log(lcTCP, std::string(Event->type == TELNET_EV_ERROR ? "ERROR: " : "") + "telnet " +
                     self->Peer + ": " + (Event->error.msg ? Event->error.msg : "protocol error"));
      if (Event->type == TELNET_EV_ERROR) {
        // libtelnet cannot go on after this; the reader sees the shutdown.
        *self->Connected = false;
        shutdown(self->Fd, SHUT_RDWR);
      }
      break;
    default:
      break;
  }
}

// Runs under TelnetLock. The data may hold a password: only errors are logged.
void TTelnetTerminal::Impl::SendToSocket(const char* Data, size_t Size) {
  if (WriteFailed) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
  while (Size > 0) {
    const ssize_t sent = send(Fd, Data, Size, MSG_NOSIGNAL);
    if (sent > 0) {
      Data += sent;
      Size -= static_cast<size_t>(sent);
      continue;
    }
    int error = errno;
    if (sent < 0 && error == EINTR) continue;
    if (sent < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
      pollfd p{Fd, POLLOUT, 0};
      const int ready = poll(&p, 1, MsLeft(deadline));
      if (ready > 0 || (ready < 0 && errno == EINTR)) continue;
      error = ready == 0 ? ETIMEDOUT : errno;
    }
    WriteFailed = true;
    Log(lcTCP, "ERROR: telnet send to " + Peer + " failed: " + ErrorText(error));
    *Connected = false;
    shutdown(Fd, SHUT_RDWR);
    return;
  }
}

void TTelnetTerminal::Impl::Deliver() {
  if (Incoming.empty()) return;
  {
    std::lock_guard lock(ReceivedLock);
    Received += Incoming;
  }
  {
    std::lock_guard lock(DisplayLock);
    if (Display) {
      try {
        Display(Incoming);
      } catch (...) {
        Log(lcTCP, "ERROR: telnet display failed");
      }
    }
  }
  Incoming.clear();
}

void TTelnetTerminal::Impl::ReadLoop() {
  char buffer[4096];
  while (!Stop) {
    pollfd p{Fd, POLLIN, 0};
    const int ready = poll(&p, 1, kReaderPollMs);
    if (ready < 0 && errno != EINTR) {
      Log(lcTCP, "ERROR: telnet " + Peer + ": " + ErrorText(errno));
      break;
    }
    if (ready <= 0) continue;
    const ssize_t got = recv(Fd, buffer, sizeof buffer, 0);
    if (got == 0) {
      Log(lcTCP, "telnet " + Peer + ": connection closed by the box");
      break;
    }
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      if (!Stop && *Connected) Log(lcTCP, "ERROR: telnet " + Peer + ": " + ErrorText(errno));
      break;
    }
    {
      std::lock_guard lock(TelnetLock);
      telnet_recv(Telnet, buffer, static_cast<size_t>(got));
    }
    // Outside TelnetLock: an observer that sends must not deadlock.
    Deliver();
  }
  *Connected = false;
}

TTelnetTerminal::TTelnetTerminal() : FImpl(std::make_unique<Impl>()) {
  FImpl->Connected = &FConnected;
}

TTelnetTerminal::~TTelnetTerminal() { Disconnect(); }

bool TTelnetTerminal::Connect() {
  if (FImpl->Reader.get_id() == std::this_thread::get_id()) {
    // The reader cannot replace itself; only the owner reconnects.
    Log(lcTCP, "ERROR: telnet connect refused on the reader thread");
    return false;
  }
  Disconnect();
  {
    // A new session starts without the old one's leftovers.
    std::lock_guard lock(FImpl->ReceivedLock);
    FImpl->Received.clear();
  }
  const std::string peer = FHost + ":" + FPort;
  if (!HasHostAndPort()) {
    Log(lcTCP, "ERROR: telnet connection to " + peer + " failed: no host or port");
    return false;
  }
  const int timeoutMs = FTimeoutMs > 0 ? FTimeoutMs : kDefaultTimeoutTelnet;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  const int lookup = getaddrinfo(FHost.c_str(), FPort.c_str(), &hints, &addresses);
  if (lookup != 0) {
    Log(lcTCP, "ERROR: telnet connection to " + peer + " failed: " + gai_strerror(lookup));
    return false;
  }
  int fd = -1;
  int error = ETIMEDOUT;
  for (addrinfo* a = addresses; a && fd < 0 && MsLeft(deadline) > 0; a = a->ai_next)
    fd = ConnectOne(*a, deadline, error);
  freeaddrinfo(addresses);
  if (fd < 0) {
    Log(lcTCP, "ERROR: telnet connection to " + peer + " failed: " + ErrorText(error) +
                   (error == ETIMEDOUT ? " (" + IntText(timeoutMs) + " ms)" : ""));
    return false;
  }

  Impl& impl = *FImpl;
  impl.Peer = peer;
  impl.Fd = fd;
  impl.WriteFailed = false;
  impl.Stop = false;
  impl.Incoming.clear();
  impl.Telnet = telnet_init(kTelopts, &Impl::OnEvent, 0, &impl);
  if (!impl.Telnet) {
    Log(lcTCP, "ERROR: telnet connection to " + peer + " failed: out of memory");
    close(fd);
    impl.Fd = -1;
    return false;
  }
  // Set before the reader starts: it clears the flag when the box hangs up.
  FConnected = true;
  try {
    impl.Reader = std::thread([&impl] { impl.ReadLoop(); });
  } catch (const std::system_error& e) {
    Log(lcTCP, "ERROR: telnet connection to " + peer + " failed: " + e.what());
    Disconnect();
    return false;
  }
  Log(lcTCP, "telnet connected to " + peer);
  return true;
}

void TTelnetTerminal::Disconnect() {
  Impl& impl = *FImpl;
  FConnected = false;
  impl.Stop = true;
  if (impl.Reader.joinable()) {
    // An observer that disconnects runs on the reader itself: the owner's
    // next Connect, Disconnect or the destructor joins it.
    if (impl.Reader.get_id() == std::this_thread::get_id()) return;
    impl.Reader.join();
  }
  std::lock_guard lock(impl.TelnetLock);
  if (impl.Telnet) {
    telnet_free(impl.Telnet);
    impl.Telnet = nullptr;
  }
  if (impl.Fd >= 0) {
    close(impl.Fd);
    impl.Fd = -1;
  }
}

bool TTelnetTerminal::Send(std::string_view Text) {
  Impl& impl = *FImpl;
  std::lock_guard lock(impl.TelnetLock);
  if (!FConnected || !impl.Telnet || impl.WriteFailed) return false;
  telnet_send(impl.Telnet, Text.data(), Text.size());
  return !impl.WriteFailed;
}

std::string TTelnetTerminal::TakeReceived() {
  std::lock_guard lock(FImpl->ReceivedLock);
  std::string out;
  out.swap(FImpl->Received);
  return out;
}

void TTelnetTerminal::SetDisplay(std::function<void(const std::string&)> Display) {
  std::lock_guard lock(FImpl->DisplayLock);
  FImpl->Display = std::move(Display);
}
