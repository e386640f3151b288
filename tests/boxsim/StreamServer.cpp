#include "StreamServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Packets of the file walked per step: about 50 ms of the fixture.
constexpr size_t kStepPackets = 35;
// How far a stream runs ahead of the broadcast's clock, in seconds: what a
// box's buffer holds, sent at once to a client that joins (about 11 KB of the
// fixture).
constexpr double kLeadSeconds = 0.1;
// The longest a stream sleeps between two looks at the clock, in seconds.
constexpr double kWaitStep = 0.05;

// Joins the broadcast Clock runs at its play time and feeds Deliver with the
// loop's packets at play speed until Deliver refuses, Stop comes or the clock
// restarts (the broadcast this stream belonged to is gone).
void RunPaced(TTsLoop& Loop, const TOnAirClock& Clock,
              const std::function<bool(const std::string&)>& Deliver,
              const std::atomic<bool>& Stopping) {
  const uint64_t epoch = Clock.Epoch();
  Loop.Seek(Clock.Seconds());
  while (!Stopping && Clock.Epoch() == epoch) {
    const double ahead = Loop.Position() - Clock.Seconds() - kLeadSeconds;
    if (ahead > 0) {
      // In steps, so that a stop or a restart ends the wait.
      std::this_thread::sleep_for(std::chrono::duration<double>(std::min(ahead, kWaitStep)));
      continue;
    }
    std::string chunk;
    Loop.Next(kStepPackets, chunk);
    if (!chunk.empty() && !Deliver(chunk)) return;
  }
}

// What the box sends of Chunk (already taken from the loop) under Fault, one
// of those that let data through.
std::string Sent(const std::string& Chunk, TStreamFault Fault, const TTsFixture& Fixture,
                 TFewPictures& Pictures) {
  if (Fault == TStreamFault::NoPicture) return WithoutPayloadOf(Chunk, Fixture.VideoPids());
  // Fed also while whole, so that thinning starts and ends between pictures.
  return Pictures.Next(Chunk, Fault == TStreamFault::FewPictures);
}

// The client closed its side (or the connection broke); nothing is read.
bool PeerClosed(int Socket) {
  char byte;
  const ssize_t n = recv(Socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// The PES bytes carried by the packets of Chunk, from the first unit start on.
std::string Payloads(const std::string& Chunk, bool& Started) {
  std::string out;
  for (size_t at = 0; at + kTsPacketSize <= Chunk.size(); at += kTsPacketSize) {
    const auto* p = reinterpret_cast<const uint8_t*>(Chunk.data() + at);
    if ((p[1] & 0x40) != 0) Started = true;
    if (!Started || (p[3] & 0x10) == 0) continue;
    size_t from = 4;
    if ((p[3] & 0x20) != 0) from += 1 + static_cast<size_t>(p[4]);
    if (from < kTsPacketSize)
      out.append(reinterpret_cast<const char*>(p) + from, kTsPacketSize - from);
  }
  return out;
}

// Sends the loop's packets to Target in datagrams of seven packets.
void SendUdp(const std::shared_ptr<const TTsFixture>& Fixture, const TOnAirClock& Clock,
             const std::set<uint16_t>& Pids, const std::function<TStreamFault()>& Fault,
             int Socket, const sockaddr_in& Target, const std::atomic<bool>& Stopping) {
  TTsLoop loop(Fixture, Pids);
  TFewPictures pictures(Fixture->VideoPids());
  std::string pending;
  RunPaced(
      loop, Clock,
      [&](const std::string& Chunk) {
        const TStreamFault fault = Fault();
        if (fault == TStreamFault::Silent || fault == TStreamFault::Standby) {
          // Nothing leaves the box; what it would have sent is gone.
          pending.clear();
          return true;
        }
        pending += Sent(Chunk, fault, *Fixture, pictures);
        constexpr size_t kDatagram = 7 * kTsPacketSize;
        size_t at = 0;
        for (; at + kDatagram <= pending.size(); at += kDatagram)
          // A receiver that is not there yet is no reason to stop.
          sendto(Socket, pending.data() + at, kDatagram, MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&Target), sizeof Target);
        pending.erase(0, at);
        return true;
      },
      Stopping);
}

}  // namespace

TStreamServer::TStreamServer(std::shared_ptr<const TTsFixture> Fixture,
                             std::shared_ptr<const TOnAirClock> Clock, TKind Kind,
                             std::function<int64_t()> DropAfterBytes,
                             std::function<void(const std::string&)> OnRequest)
    : FFixture(std::move(Fixture)),
      FClock(std::move(Clock)),
      FKind(Kind),
      FDropAfterBytes(std::move(DropAfterBytes)),
      FOnRequest(std::move(OnRequest)) {}

bool TStreamServer::Start(const std::string& Address, int32_t Port, std::string& Error) {
  return FListener.Start(
      Address, Port,
      [this](int Socket, const std::atomic<bool>& Stopping) { Serve(Socket, Stopping); }, 8, Error);
}

void TStreamServer::Serve(int Socket, const std::atomic<bool>& Stopping) {
  std::string head;
  if (!ReadRequestHead(Socket, head, Stopping)) return;
  // "GET <path> HTTP/1.x"
  std::string path;
  if (head.compare(0, 4, "GET ") == 0) {
    size_t end = head.find_first_of(" \r\n", 4);
    path = head.substr(4, end == std::string::npos ? std::string::npos : end - 4);
  }
  FOnRequest(path);
  std::set<uint16_t> pids = ParsePidList(path);
  if (FKind == TKind::Audio && pids.size() > 1) pids = {*pids.begin()};
  if (pids.empty()) {
    SendAll(Socket, "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n",
            Stopping);
    return;
  }
  const bool audio = FKind == TKind::Audio;
  if (!SendAll(Socket,
               audio ? "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: close\r\n\r\n"
                     : "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nConnection: close\r\n\r\n",
               Stopping))
    return;
  const int32_t opened = FOpened ? FOpened() : -1;
  // Standby: the box answers and closes; open streams end.
  if (FFault(opened) == TStreamFault::Standby) return;
  const int64_t dropAfter = FDropAfterBytes();
  int64_t sent = 0;
  bool started = false;
  TTsLoop loop(FFixture, pids);
  TFewPictures pictures(FFixture->VideoPids());
  RunPaced(
      loop, *FClock,
      [&](const std::string& Chunk) {
        const TStreamFault fault = FFault(opened);
        switch (fault) {
          case TStreamFault::Standby:
            return false;
          case TStreamFault::Silent:
            // The stream goes on in time, unsent, while the client stays.
            return !PeerClosed(Socket);
          case TStreamFault::None:
          case TStreamFault::NoPicture:
          case TStreamFault::FewPictures:
            break;
        }
        std::string data = Sent(Chunk, fault, *FFixture, pictures);
        if (audio) data = Payloads(data, started);
        if (dropAfter > 0 && sent + static_cast<int64_t>(data.size()) >= dropAfter) {
          // Fault: the box goes away in the middle of a packet.
          data.resize(static_cast<size_t>(dropAfter - sent));
          SendAll(Socket, data, Stopping);
          return false;
        }
        sent += static_cast<int64_t>(data.size());
        return data.empty() || SendAll(Socket, data, Stopping);
      },
      Stopping);
}

bool TUdpStreamer::Start(const std::string& Address, int32_t Port, std::set<uint16_t> Pids,
                         std::string& Error) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<uint16_t>(Port));
  if (!IsLoopbackAddress(Address) || Port <= 0 || Port > 65535 ||
      inet_pton(AF_INET, Address.c_str(), &target.sin_addr) != 1) {
    Error = "UDP target must be a loopback address and a port: " + Address;
    return false;
  }
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  Stop();
  std::lock_guard<std::mutex> lock(FLock);
  FStopping = false;
  FActive = true;
  FThread = std::thread([this, fd, target, Pids = std::move(Pids)] {
    try {
      SendUdp(FFixture, *FClock, Pids, FFault, fd, target, FStopping);
    } catch (...) {
      // The stream ends; the box carries on.
    }
    close(fd);
  });
  return true;
}

void TUdpStreamer::Stop() {
  std::lock_guard<std::mutex> lock(FLock);
  FStopping = true;
  if (FThread.joinable()) FThread.join();
  FActive = false;
}
