#pragma once
// TConnectionStream: one connection of the instance server as cpp-httplib
// reads and writes it (GatedServer.h). The request gate has read the start
// of the request already; those bytes come first, then the socket's. Reading
// ends at a fixed time (the request's deadline, however the bytes trickle
// in); each write waits at most the write time-out, and all writes together
// at most the answer's budget, so a peer that reads slowly cannot keep a
// pool thread. The socket is borrowed; it is never blocked on: every wait is
// a poll with a time-out. One pool thread uses it.

#include <httplib.h>

#include <chrono>
#include <optional>
#include <string>

class TConnectionStream : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;

  TConnectionStream(int Socket, std::string Received, Clock::time_point ReadUntil,
                    Clock::duration WriteTimeout, Clock::duration WriteBudget);

  bool is_readable() const override;
  bool is_writable() const override;
  // -1 once the deadline has passed or on an error, 0 at the end of input.
  ssize_t read(char* Ptr, size_t Size) override;
  // -1 when the peer did not take a byte in time.
  ssize_t write(const char* Ptr, size_t Size) override;
  void get_remote_ip_and_port(std::string& Ip, int& Port) const override;
  void get_local_ip_and_port(std::string& Ip, int& Port) const override;
  socket_t socket() const override { return FSocket; }

  // The peer's address of a connected socket ("" when it has none).
  static std::string PeerAddress(int Socket);

 private:
  // Waits for Events until Until; true when the socket is ready.
  bool WaitFor(short Events, Clock::time_point Until) const;

  int FSocket;
  std::string FBuffer;  // received and not yet read
  size_t FRead = 0;     // bytes of FBuffer read
  Clock::time_point FReadUntil;
  Clock::duration FWriteTimeout, FWriteBudget;
  std::optional<Clock::time_point> FWriteUntil;  // set by the first write
};
