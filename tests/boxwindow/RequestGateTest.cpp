// The instance server's request gate over socket pairs (a connection's
// far end in the test's hand), and the summary of refused requests in the
// log.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Options.h"
#include "RefusalLog.h"
#include "RequestGate.h"
#include "TestSupport.h"
#include "WaitFor.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the gate did, as its hooks saw it (they run on the gate's thread).
struct TSeen {
  std::mutex Lock;
  std::vector<std::string> HandedOn;  // the bytes of each request handed on
  std::vector<TRequestGate::TRefusal> Refused;
  int Ticks = 0;

  TRequestGate::THooks Hooks() {
    TRequestGate::THooks hooks;
    hooks.HandOff = [this](TRequestGate::TConnection&& C) {
      std::lock_guard<std::mutex> lock(Lock);
      HandedOn.push_back(C.Received);
    };
    hooks.Refused = [this](TRequestGate::TRefusal Why, const std::string&) {
      std::lock_guard<std::mutex> lock(Lock);
      Refused.push_back(Why);
    };
    hooks.Tick = [this] {
      std::lock_guard<std::mutex> lock(Lock);
      ++Ticks;
    };
    return hooks;
  }
  template <typename F>
  auto Read(F Get) {
    std::lock_guard<std::mutex> lock(Lock);
    return Get();
  }
};

// A connection: the gate's end and the peer's end.
struct TPair {
  int Gate = -1, Peer = -1;
  TPair() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    Gate = fds[0];
    Peer = fds[1];
  }
  ~TPair() { close(Peer); }
  void Send(const std::string& Bytes) const {
    EXPECT_EQ(send(Peer, Bytes.data(), Bytes.size(), MSG_NOSIGNAL), ssize_t(Bytes.size()));
  }
  // Whether the gate closed its end (the peer reads the end of input).
  bool Closed() const {
    char c;
    return recv(Peer, &c, 1, MSG_DONTWAIT) == 0;
  }
};

TEST(RequestGate, ACompleteHeaderGoesOnAndAnIncompleteOneWaits) {
  struct Case {
    const char* name;
    std::vector<std::string> parts;  // sent one after the other
    bool closeAfter;                 // the peer ends its side then
    bool handedOn;
  } const kCases[] = {
      {"whole at once", {"GET / HTTP/1.1\r\nHost: x\r\n\r\n"}, false, true},
      {"in pieces, the end split", {"GET / HTTP/1.1\r\nHo", "st: x\r\n\r", "\n"}, false, true},
      {"no empty line yet", {"GET / HTTP/1.1\r\nHost: x\r\n"}, false, false},
      {"bare line feeds end nothing", {"GET / HTTP/1.1\n\n"}, false, false},
      {"as much as the limit, without an end", {std::string(64, 'a')}, false, true},
      {"half a request, then the end", {"GET / HT"}, true, true},
      {"nothing, then the end", {}, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TSeen seen;
    TRequestGate gate(seen.Hooks(), 64, 8);
    TPair pair;
    gate.Add(pair.Gate, Clock::now() + 20s);
    std::string sent;
    for (const std::string& part : c.parts) {
      pair.Send(part);
      sent += part;
      std::this_thread::sleep_for(20ms);
    }
    if (c.closeAfter) shutdown(pair.Peer, SHUT_WR);
    // The gate's own thread takes the connection up: wait for what it does
    // with it, not for its count, which starts at 0 before it looks.
    if (c.handedOn) {
      ASSERT_TRUE(testsupport::WaitFor(
          [&] { return !seen.Read([&] { return seen.HandedOn; }).empty(); }));
    } else if (c.closeAfter) {
      ASSERT_TRUE(testsupport::WaitFor([&] { return pair.Closed(); }));
    } else {
      ASSERT_TRUE(testsupport::WaitFor([&] { return gate.Waiting() == 1; }));
      std::this_thread::sleep_for(100ms);
      EXPECT_EQ(gate.Waiting(), 1u);
    }
    gate.Stop();
    const auto handed = seen.Read([&] { return seen.HandedOn; });
    EXPECT_EQ(handed, c.handedOn ? std::vector<std::string>{sent} : std::vector<std::string>{});
    EXPECT_TRUE(seen.Read([&] { return seen.Refused.empty(); }));
    if (!c.handedOn) {
      EXPECT_TRUE(pair.Closed()) << "closed by the stop or at its end";
    }
  }
}

TEST(RequestGate, LateAndCrowdedConnectionsAreClosedUnanswered) {
  TSeen seen;
  TRequestGate gate(seen.Hooks(), 1024, 3);
  // Late: its deadline passes while it sends a byte now and then.
  TPair late;
  const auto start = Clock::now();
  gate.Add(late.Gate, start + 300ms);
  for (int i = 0; i < 10 && !late.Closed(); ++i) {
    (void)!send(late.Peer, "G", 1, MSG_NOSIGNAL);
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(testsupport::WaitFor([&] { return late.Closed(); }));
  EXPECT_GE(Clock::now() - start, 300ms);
  // Crowded: a fourth waiting connection closes the oldest.
  std::vector<std::unique_ptr<TPair>> pairs;
  for (int i = 0; i < 4; ++i) {
    pairs.push_back(std::make_unique<TPair>());
    gate.Add(pairs.back()->Gate, Clock::now() + 20s);
    std::this_thread::sleep_for(20ms);  // in this order
  }
  EXPECT_TRUE(testsupport::WaitFor([&] { return pairs[0]->Closed(); }));
  EXPECT_TRUE(testsupport::WaitFor([&] { return gate.Waiting() == 3; }));
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(pairs[i]->Closed()) << i;
  // A newcomer still gets through.
  pairs[3]->Send("GET / HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(testsupport::WaitFor([&] { return gate.Waiting() == 2; }));
  gate.Stop();
  EXPECT_EQ(seen.Read([&] { return seen.Refused; }),
            (std::vector<TRequestGate::TRefusal>{TRequestGate::kHeaderLate,
                                                 TRequestGate::kCrowded}));
  EXPECT_EQ(seen.Read([&] { return seen.HandedOn.size(); }), 1u);
  EXPECT_GT(seen.Read([&] { return seen.Ticks; }), 0);
  // After the stop a new connection is closed at once.
  TPair after;
  gate.Add(after.Gate, Clock::now() + 20s);
  EXPECT_TRUE(after.Closed());
}

class RefusalLog : public ::testing::Test, protected testsupport::TSettingsAndLog {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Begin("lumivo-refusals")); }
  void TearDown() override { End(); }
};

TEST_F(RefusalLog, EachKindGetsOneLinePerPeriodWithItsCount) {
  const Clock::time_point t0 = Clock::time_point{} + 1h;
  TRefusalLog refusals(10s);
  for (int i = 0; i < 500; ++i) refusals.Count(401, "127.0.0.5", t0 + i * 10ms);
  refusals.Count(404, "127.0.0.6", t0 + 1s);
  refusals.Count(200, "127.0.0.7", t0 + 1s);  // no refusal
  refusals.Count(TRefusalLog::kHeaderLate, "127.0.0.8", t0 + 2s);
  refusals.Flush(t0 + 9999ms);
  EXPECT_EQ(Logged(), "") << "no period has ended";
  refusals.Flush(t0 + 10s);
  std::string log = Logged();
  EXPECT_NE(log.find("HTTP  , refused 500 requests within 10 s: 401 unauthorized "
                     "(last from 127.0.0.5)\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("404 not found"), std::string::npos) << "its period runs on";
  // A refusal after the end of a period starts the next one; the line of
  // an ended period goes out with it.
  refusals.Count(401, "127.0.0.9", t0 + 12s);
  log = Logged();
  EXPECT_NE(log.find("refused 1 request within 10 s: 404 not found (last from 127.0.0.6)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("refused 1 request within 10 s: no complete header in time, closed "
                     "(last from 127.0.0.8)"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("401 unauthorized"), std::string::npos) << log;
  // The end logs what is open, with the time it ran.
  refusals.Count(503, "", t0 + 13s);
  refusals.Flush(t0 + 14500ms, true);
  log = Logged();
  EXPECT_NE(log.find("refused 1 request within 3 s: 401 unauthorized (last from 127.0.0.9)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("refused 1 request within 2 s: 503 busy\r\n"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
}

TEST(RefusalLogKinds, EachKindHasItsOwnText) {
  const int kinds[] = {400, 401, 404, 405, 413, 414, 503, TRefusalLog::kHeaderLate,
                       TRefusalLog::kCrowded};
  std::set<std::string> texts;
  for (int kind : kinds) texts.insert(TRefusalLog::KindText(kind));
  EXPECT_EQ(texts.size(), std::size(kinds));
  EXPECT_EQ(TRefusalLog::KindText(418), "418");
}

}  // namespace
