#pragma once
// Helpers for the simulator's own tests: a simulated box on free loopback
// ports, and plain clients (HTTP, raw TCP, telnet) with bounded waits.

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <string>

#include "BoxSimulator.h"

// Every port free-chosen, so that test processes running side by side never
// meet.
inline TBoxSimSettings TestSettings(TFirmware Firmware = TFirmware::Neutrino) {
  TBoxSimSettings s;
  s.Firmware = Firmware;
  s.Address = "127.0.0.2";
  s.WebPort = 0;
  s.StreamPort = 0;
  s.AudioPort = 0;
  s.TelnetPort = 0;
  return s;
}

inline std::string Decimal(int64_t Value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, res.ptr);
}

struct TReply {
  bool Reached = false;  // an HTTP answer came, whole
  int Status = 0;
  std::string Body;
  std::string ContentType;
  bool HasChallenge = false;  // a WWW-Authenticate header came
};

// GETs Target (already percent-encoded) from the box's web port.
inline TReply Get(const TBoxSimulator& Box, const std::string& Target, const std::string& User = {},
                  const std::string& Password = {}, int TimeoutMs = 5000) {
  httplib::Client client(Box.Settings().Address, Box.WebPort());
  client.set_url_encode(false);
  client.set_connection_timeout(std::chrono::milliseconds(TimeoutMs));
  client.set_read_timeout(std::chrono::milliseconds(TimeoutMs));
  if (!User.empty()) client.set_basic_auth(User, Password);
  TReply reply;
  auto res = client.Get(Target);
  if (!res) return reply;
  reply.Reached = true;
  reply.Status = res->status;
  reply.Body = res->body;
  reply.ContentType = res->get_header_value("Content-Type");
  reply.HasChallenge = res->has_header("WWW-Authenticate");
  return reply;
}

// A plain TCP connection with bounded reads.
class TRawConnection {
 public:
  TRawConnection(const std::string& Address, int Port) {
    FSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(Port));
    inet_pton(AF_INET, Address.c_str(), &addr.sin_addr);
    FConnected = connect(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~TRawConnection() { Close(); }
  TRawConnection(const TRawConnection&) = delete;
  TRawConnection& operator=(const TRawConnection&) = delete;

  bool Connected() const { return FConnected; }
  bool Send(const std::string& Data) {
    return send(FSocket, Data.data(), Data.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(Data.size());
  }
  // Appends what arrives to Received until it holds Bytes bytes, the peer
  // closes (Closed set) or TimeoutMs pass.
  void ReadUntilSize(size_t Bytes, int TimeoutMs) {
    ReadWhile([&] { return Received.size() < Bytes; }, TimeoutMs);
  }
  // The same until Received contains Marker; true when it does.
  bool ReadUntil(const std::string& Marker, int TimeoutMs = 5000) {
    ReadWhile([&] { return Received.find(Marker) == std::string::npos; }, TimeoutMs);
    return Received.find(Marker) != std::string::npos;
  }
  // The same while More() holds.
  template <typename TMore>
  void ReadWhile(TMore More, int TimeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (More() && !Closed && std::chrono::steady_clock::now() < end) {
      pollfd p{FSocket, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[16384];
      ssize_t got = recv(FSocket, buf, sizeof buf, 0);
      if (got <= 0) {
        Closed = true;
        break;
      }
      Received.append(buf, static_cast<size_t>(got));
    }
  }

  void Close() {
    if (FSocket >= 0) close(FSocket);
    FSocket = -1;
  }

  std::string Received;
  bool Closed = false;

 private:
  int FSocket = -1;
  bool FConnected = false;
};
