/*
 * Joins cpp-httplib's server to the request gate, the bounded pool and the refusal log. Each
 * accepted socket goes into the gate with a deadline counted from its accept. The gate's hand-off
 * queues a task on the pool, which runs cpp-httplib's request handling over a TConnectionStream.
 * The logger and the gate's refusal hook both feed the refusal log.
 */
#include "GatedServer.h"

#include <sys/socket.h>

#include <functional>
#include <string>
#include <utility>

#include "ConnectionStream.h"

namespace {

// The peer of the request a pool thread serves, for the refusal count.
thread_local const std::string* tPeer = nullptr;

// cpp-httplib's task queue for the accepting thread: the task hands the
// socket to the gate and returns at once, so it runs in place.
class TInPlaceQueue : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> Task) override { Task(); }
  void shutdown() override {}
};

}  // namespace

TGatedServer::TGatedServer(size_t MaxConnections, size_t MaxRequestBytes)
    : FPool(MaxConnections) {
  // The accepting thread runs process_and_close_socket in place, which only passes the socket to
  // the gate.
  new_task_queue = [] { return new TInPlaceQueue; };
  set_logger([this](const httplib::Request&, const httplib::Response& Res) {
    // tPeer is set only while a pool thread serves a request; elsewhere the peer is counted as
    // empty.
    if (Res.status >= 400) FRefusals.Count(Res.status, tPeer ? *tPeer : std::string());
  });
  TRequestGate::THooks hooks;
  hooks.HandOff = [this](TRequestGate::TConnection&& Connection) {
    // Held by a shared pointer so the task stays copyable, as std::function needs.
    auto held = std::make_shared<TRequestGate::TConnection>(std::move(Connection));
    FPool.enqueue([this, held] { Serve(*held); });
  };
  hooks.Refused = [this](TRequestGate::TRefusal Why, const std::string& Peer) {
    // Every gate refusal other than kHeaderLate counts as kCrowded.
    FRefusals.Count(Why == TRequestGate::kHeaderLate ? TRefusalLog::kHeaderLate
                                                     : TRefusalLog::kCrowded,
                    Peer);
  };
  hooks.Tick = [this] { FRefusals.Flush(); };
  FGate = std::make_unique<TRequestGate>(std::move(hooks), MaxRequestBytes, kMaxWaiting);
}

TGatedServer::~TGatedServer() { Shutdown(); }

void TGatedServer::Shutdown() {
  // The gate stops first so no request reaches the pool after its threads have ended; the final
  // flush logs open periods with the time they have run.
  if (FGate) FGate->Stop();
  FPool.shutdown();
  FRefusals.Flush(Clock::now(), true);
}

TGatedServer::Clock::duration TGatedServer::ReadTime() const {
  return std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_);
}

TGatedServer::Clock::duration TGatedServer::WriteTime() const {
  return std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_);
}

void TGatedServer::WidenBacklog() {
  if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
}

bool TGatedServer::process_and_close_socket(socket_t Socket) {
  FGate->Add(Socket, Clock::now() + ReadTime());
  return true;
}

void TGatedServer::Serve(TRequestGate::TConnection& Connection) {
  tPeer = &Connection.Peer;
  try {
    TConnectionStream stream(Connection.Socket.Get(), std::move(Connection.Received),
                             Connection.Deadline, WriteTime(), kAnswerTime);
    bool closed = false;
    // true asks cpp-httplib for a closing answer; an exception leaves the request unanswered.
    process_request(stream, true, closed, nullptr);
  } catch (...) {
    // The connection closes unanswered.
  }
  tPeer = nullptr;
  // Runs after an exception as well, so every served socket is closed here.
  Connection.Socket.Close();
}
