#pragma once
// TGatedServer: cpp-httplib's server with the instance server's own handling
// of connections (WebServer.h says what a peer sees). cpp-httplib accepts,
// parses, routes and answers; this class decides what a connection may
// hold, because cpp-httplib 0.11 gives every connection a pool thread from
// its accept on, and its read time-out applies to each read alone, so a
// peer that sends a byte now and then keeps its thread for good:
// - an accepted connection waits in the request gate (RequestGate.h), with
//   no thread of its own, until its request header is in; one that does not
//   get there within the read time-out (set_read_timeout) after its accept
//   is closed;
// - a complete request goes to the bounded pool (BoundedPool.h): at most
//   MaxConnections requests are served at once, a further one is answered
//   503;
// - one request per connection: the answer says "Connection: close" and the
//   connection is closed, so no idle keep-alive connection holds a thread;
// - the rest of a request (a body) must arrive by the same deadline; each
//   write of the answer waits at most the write time-out
//   (set_write_timeout), and the whole answer at most kAnswerTime.
// Every refusal (an answer of 400 or above, a connection the gate closed)
// is counted and logged in summary (RefusalLog.h).
//
// Threads: cpp-httplib's accepting thread hands each socket to the gate
// (the task queue runs that at once); the gate's thread hands complete
// requests to the pool's threads, which run cpp-httplib's request handling.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <memory>

#include "BoundedPool.h"
#include "RefusalLog.h"
#include "RequestGate.h"

class TGatedServer : public httplib::Server {
 public:
  using Clock = std::chrono::steady_clock;

  // The longest time for writing a whole answer. A peer's own time-out for
  // its request (timeout_http, 12 s unless set) ends it sooner anyway.
  static constexpr std::chrono::seconds kAnswerTime{15};
  // Connections the gate holds at most; 256 cut off within the read
  // time-out take a peer opening 50 connections a second.
  static constexpr size_t kMaxWaiting = 256;

  // MaxConnections: requests served at once. MaxRequestBytes: what the gate
  // reads at most before it hands a request on (the limit on a request's
  // size is checked by the handlers). Throws std::system_error when its
  // threads cannot be made.
  TGatedServer(size_t MaxConnections, size_t MaxRequestBytes);
  // Shutdown.
  ~TGatedServer() override;

  // Closes the connections in the gate, serves what the pool holds and
  // joins every thread; logs the refusals not yet logged. Call it once the
  // accepting loop has ended (stop() and listen_after_bind's return).
  void Shutdown();

  // After a bind: lets the system queue as many connections as it allows
  // until they are accepted (cpp-httplib listens with a queue of 5).
  void WidenBacklog();

  // Connections waiting in the gate now (for tests and diagnosis).
  size_t Waiting() const { return FGate ? FGate->Waiting() : 0; }

 private:
  bool process_and_close_socket(socket_t Socket) override;
  void Serve(TRequestGate::TConnection& Connection);
  Clock::duration ReadTime() const;
  Clock::duration WriteTime() const;

  TRefusalLog FRefusals;
  TBoundedPool FPool;
  std::unique_ptr<TRequestGate> FGate;
};
