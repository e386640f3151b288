/*
 * Tests TTelnetTerminal against TelnetPeer, a small telnet server on a loopback port that runs on
 * its own thread. The peer parses the client's bytes with a state machine that separates option
 * commands and subnegotiations from data lines, and it answers each line through BoxShell.
 * Everything it sees goes into TSeen under FLock, and Seen() hands out a copy. The peer and the
 * terminal's reader thread run independently, so the tests poll with WaitFor. They check option
 * answers, IAC doubling, reconnects, hang-ups on either side, logging of failed connections, and
 * the connect timeout.
 */
#include "TelnetTerminal.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "GlobalFlags.h"
#include "Log.h"
#include "WaitFor.h"
#include "TempFolder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Telnet command bytes and option numbers as assigned by the telnet standards.
constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250,
                        SE = 240;
constexpr unsigned char ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31, CHARSET = 42;
constexpr unsigned char TTYPE_IS = 0, TTYPE_SEND = 1;

std::string Decimal(long Value) {
  char text[24];
  // 24 bytes hold any long in decimal, sign included; the string ends where to_chars stopped.
  return std::string(text, std::to_chars(text, text + sizeof text, Value).ptr);
}

std::string Bytes(std::initializer_list<unsigned char> List) {
  // Builds a byte string that can contain 0 and 255, which a string literal would make awkward.
  return std::string(List.begin(), List.end());
}

using testsupport::WaitFor;

// The port in address is zero, so bind picks a free port and getsockname reads it back into Port.
// With a negative Backlog, listen is skipped and connections are refused. Any failure closes the
// socket and returns -1.
int LoopbackSocket(int Backlog, int& Port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      (Backlog >= 0 && listen(fd, Backlog) != 0) ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  Port = ntohs(address.sin_port);
  return fd;
}

// A loopback stand-in for the box's telnet daemon. It serves one connection
// after the other: it offers to echo and to suppress go-ahead, asks for the
// terminal type and window size, offers a character set, prompts "login: ",
// and then answers each line with what Answer returns (nothing: it hangs up).
class TelnetPeer {
 public:
  using TAnswer = std::function<std::optional<std::string>(const std::string& Line)>;

  explicit TelnetPeer(TAnswer Answer) : FAnswer(std::move(Answer)) {
    // The thread starts only if the socket could be opened; otherwise Port() gives "0", which the
    // fixture's SetUp asserts against.
    FListen = LoopbackSocket(4, FPort);
    if (FListen >= 0) FThread = std::thread([this] { Serve(); });
  }
  ~TelnetPeer() {
    // Serve and Converse poll with a 20 ms timeout, so they see FStop within that time, and join
    // returns.
    FStop = true;
    if (FThread.joinable()) FThread.join();
    if (FListen >= 0) close(FListen);
  }
  std::string Port() const { return Decimal(FPort); }

  // What arrived, under the lock: the raw bytes, the data lines, the option
  // commands and the terminal type the client announced.
  struct TSeen {
    std::string Raw;
    std::vector<std::string> Lines;
    std::vector<std::pair<unsigned char, unsigned char>> Negotiations;
    std::string TerminalType;
    int Connections = 0;
    int ClosedByClient = 0;
  };
  // Returns a copy, so callers can inspect it without holding the lock.
  TSeen Seen() {
    std::lock_guard lock(FLock);
    return FSeen;
  }
  // Sends raw bytes on the current connection.
  void SendRaw(const std::string& Bytes) {
    std::lock_guard lock(FLock);
    // Only a current connection gets the bytes; MSG_NOSIGNAL stops a closed peer from raising
    // SIGPIPE.
    if (FClient >= 0) send(FClient, Bytes.data(), Bytes.size(), MSG_NOSIGNAL);
  }

 private:
  // Connections are served one at a time; the backlog of 4 queues the others until the current one
  // ends.
  void Serve() {
    while (!FStop) {
      pollfd p{FListen, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int client = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      {
        std::lock_guard lock(FLock);
        FClient = client;
        ++FSeen.Connections;
      }
      // The greeting offers ECHO, SGA and CHARSET, asks for TTYPE and NAWS, and then prompts for
      // the login.
      SendRaw(Bytes({IAC, WILL, ECHO, IAC, WILL, SGA, IAC, DO, TTYPE, IAC, DO, NAWS, IAC, WILL,
                     CHARSET}) +
              "login: ");
      const bool byClient = Converse(client);
      std::lock_guard lock(FLock);
      // Counts sessions the client ended; sessions ended by an answer add nothing.
      FSeen.ClosedByClient += byClient;
      close(client);
      FClient = -1;
    }
  }

  // Reads until the client hangs up (true) or the answer ends the session.
  bool Converse(int Client) {
    // AfterCR lets the peer drop the NUL or LF that follows a CR, so "root\r\n" gives the line
    // "root" and nothing more.
    enum { Data, Iac, Option, Sub, SubIac, AfterCR } state = Data;
    unsigned char command = 0;
    std::string line, sub;
    char buffer[512];
    while (!FStop) {
      pollfd p{Client, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t got = recv(Client, buffer, sizeof buffer, 0);
      // recv returns 0 or less when the client hangs up or the connection fails.
      if (got <= 0) return true;
      // The lock stays held while the chunk is parsed, so Seen() never returns a half-parsed
      // state.
      std::lock_guard lock(FLock);
      FSeen.Raw.append(buffer, static_cast<size_t>(got));
      for (ssize_t i = 0; i < got; ++i) {
        const auto b = static_cast<unsigned char>(buffer[i]);
        switch (state) {
          case AfterCR:
            state = Data;
            if (b == '\0' || b == '\n') break;
            // Any other byte after a CR is handled as ordinary data.
            [[fallthrough]];
          case Data:
            if (b == IAC) {
              state = Iac;
            } else if (b == '\r') {
              state = AfterCR;
              FSeen.Lines.push_back(line);
              std::optional<std::string> reply = FAnswer(line);
              line.clear();
              // An empty answer ends the session; Serve then closes the socket.
              if (!reply) return false;
              send(Client, reply->data(), reply->size(), MSG_NOSIGNAL);
            } else {
              line += static_cast<char>(b);
            }
            break;
          case Iac:
            state = Data;
            // A doubled IAC is one data byte of value 255.
            if (b == IAC) {
              line += static_cast<char>(b);
            } else if (b >= WILL) {
              command = b;
              state = Option;
            } else if (b == SB) {
              sub.clear();
              state = Sub;
            }
            break;
          case Option:
            state = Data;
            FSeen.Negotiations.emplace_back(command, b);
            // When the client agrees to send its terminal type, the peer asks for it with a SEND
            // subnegotiation.
            if (command == WILL && b == TTYPE) {
              const std::string ask = Bytes({IAC, SB, TTYPE, TTYPE_SEND, IAC, SE});
              send(Client, ask.data(), ask.size(), MSG_NOSIGNAL);
            }
            break;
          case Sub:
            if (b == IAC)
              state = SubIac;
            else
              sub += static_cast<char>(b);
            break;
          case SubIac:
            // Inside a subnegotiation IAC IAC is a literal 255, and any other byte after IAC ends
            // it. IAC SB 24 0 "VT100" IAC SE gives sub = 24, 0, "VT100", and the TerminalType is
            // "VT100".
            state = b == IAC ? Sub : Data;
            if (b == IAC) sub += static_cast<char>(b);
            if (b == SE && sub.size() >= 2 && static_cast<unsigned char>(sub[0]) == TTYPE &&
                sub[1] == TTYPE_IS)
              FSeen.TerminalType = sub.substr(2);
            break;
        }
      }
    }
    // Reached only when the peer is stopping.
    return false;
  }

  TAnswer FAnswer;
  int FListen = -1;
  int FPort = 0;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::mutex FLock;
  int FClient = -1;
  TSeen FSeen;
};

// Answers like the box's shell.
std::optional<std::string> BoxShell(const std::string& Line) {
  // "exit" makes Converse return false, so the peer hangs up.
  if (Line == "exit") return std::nullopt;
  if (Line == "root") return std::string("\r\nBusyBox built-in shell\r\n\x1b[1mroot\x1b[0m# ");
  if (Line.rfind("echo ", 0) == 0) return Line.substr(5) + "\r\n# ";
  return "sh: " + Line + ": not found\r\n# ";
}

class TelnetTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramFlags();
    // Marks the log switches as loaded, as a completed settings load would.
    LogSwitches.SettingsReady = true;
    ASSERT_TRUE(OpenLog(Folder.File("Lumivo.log")));
    ASSERT_NE(Peer.Port(), "0");
    Terminal.SetHost("127.0.0.1");
    Terminal.SetPort(Peer.Port());
    Terminal.SetTimeoutMs(2000);
  }
  void TearDown() override {
    CloseLog();
    ResetProgramFlags();
  }
  std::string Logged() const {
    std::ifstream in(Folder.File("Lumivo.log"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Collects what the terminal received until Text is among it.
  bool Receive(const std::string& Text) {
    // TakeReceived drains the terminal's buffer, so the text is kept in Received and checked as a
    // whole.
    return WaitFor([&] {
      Received += Terminal.TakeReceived();
      return Received.find(Text) != std::string::npos;
    });
  }

  TempFolder Folder;
  // Terminal is declared after Peer, so it is destroyed first and its connection ends before the
  // peer's thread is joined.
  TelnetPeer Peer{BoxShell};
  TTelnetTerminal Terminal;
  std::string Received;
};

}  // namespace

TEST_F(TelnetTerminalTest, LogsInAndExchangesPlainText) {
  std::mutex displayLock;
  std::string displayed;
  Terminal.SetDisplay([&](const std::string& Text) {
    std::lock_guard lock(displayLock);
    displayed += Text;
  });
  ASSERT_TRUE(Terminal.Connect());
  EXPECT_TRUE(Terminal.Connected());
  ASSERT_TRUE(Receive("login: "));
  // Received holds only "login: ": the option bytes sent ahead of it never reach the text.
  EXPECT_EQ(Received, "login: ");  // the option commands are not text

  EXPECT_TRUE(Terminal.Send("root\r"));
  ASSERT_TRUE(Receive("# "));
  EXPECT_TRUE(Terminal.Send("geheim99\r"));
  EXPECT_TRUE(Terminal.Send("echo hello\r"));
  ASSERT_TRUE(Receive("hello\r\n# "));

  EXPECT_EQ(Peer.Seen().Lines, (std::vector<std::string>{"root", "geheim99", "echo hello"}));
  EXPECT_EQ(Received,
            "login: \r\nBusyBox built-in shell\r\n\x1b[1mroot\x1b[0m# sh: geheim99: not found\r\n# "
            "hello\r\n# ");
  // The observer is called on the reader thread, possibly a moment after the
  // text became available to TakeReceived.
  EXPECT_TRUE(WaitFor([&] {
    std::lock_guard lock(displayLock);
    return displayed == Received;
  }));
  Terminal.SetDisplay(nullptr);
  // The typed password must not reach the log.
  EXPECT_EQ(Logged().find("geheim99"), std::string::npos) << Logged();
}

TEST_F(TelnetTerminalTest, AcceptsEchoAndGoAheadAnswersVT100AndRefusesTheRest) {
  ASSERT_TRUE(Terminal.Connect());
  // The client must announce VT100 in reply to the peer's SEND request.
  ASSERT_TRUE(WaitFor([&] { return Peer.Seen().TerminalType == "VT100"; }));
  struct Case {
    const char* name;
    unsigned char command, option;
  } const kCases[] = {
      {"box may echo", DO, ECHO},
      {"box may suppress go-ahead", DO, SGA},
      {"terminal type offered", WILL, TTYPE},
      {"no window size", WONT, NAWS},
      {"no character set", DONT, CHARSET},
  };
  ASSERT_TRUE(WaitFor([&] { return Peer.Seen().Negotiations.size() >= std::size(kCases); }));
  const auto negotiations = Peer.Seen().Negotiations;
  // Exactly five answers: one for each offer or request in the greeting, with nothing repeated.
  EXPECT_EQ(negotiations.size(), std::size(kCases));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(std::find(negotiations.begin(), negotiations.end(),
                        std::make_pair(c.command, c.option)),
              negotiations.end());
  }
}

TEST_F(TelnetTerminalTest, IacInDataIsDoubledBothWays) {
  ASSERT_TRUE(Terminal.Connect());
  ASSERT_TRUE(Receive("login: "));
  // The string literal is split so that 'b' isn't read as part of the \xFF escape.
  EXPECT_TRUE(Terminal.Send("echo a\xFF" "b\r"));
  ASSERT_TRUE(WaitFor([&] { return !Peer.Seen().Lines.empty(); }));
  EXPECT_EQ(Peer.Seen().Lines[0], "echo a\xFF" "b");
  // On the wire the client doubles the 0xFF; the peer's parser turns it back into one byte.
  EXPECT_NE(Peer.Seen().Raw.find("echo a\xFF\xFF" "b\r"), std::string::npos);
  // The shell's echo went out as a raw 0xFF, which a telnet peer reads as a
  // command; escaped, it is one data byte.
  Peer.SendRaw("x\xFF\xFFy");
  ASSERT_TRUE(Receive("x\xFFy"));
}

TEST_F(TelnetTerminalTest, PeerClosingEndsTheConnectionAndItCanBeOpenedAgain) {
  ASSERT_TRUE(Terminal.Connect());
  ASSERT_TRUE(Receive("login: "));
  // "exit" makes the peer close the connection, and the terminal must notice on its own.
  EXPECT_TRUE(Terminal.Send("exit\r"));
  ASSERT_TRUE(WaitFor([&] { return !Terminal.Connected(); }));
  EXPECT_FALSE(Terminal.Send("root\r"));
  // The peer closed this session, so the client-side count stays 0.
  EXPECT_EQ(Peer.Seen().ClosedByClient, 0);

  Received.clear();
  ASSERT_TRUE(Terminal.Connect());
  ASSERT_TRUE(Receive("login: "));
  EXPECT_TRUE(Terminal.Send("root\r"));
  ASSERT_TRUE(Receive("# "));
  // Connect works again after the hang-up, as a second session with the peer.
  EXPECT_EQ(Peer.Seen().Connections, 2);
}

TEST_F(TelnetTerminalTest, ConnectAndDisconnectCloseTheOpenConnection) {
  ASSERT_TRUE(Terminal.Connect());
  ASSERT_TRUE(Receive("login: "));
  // The second connection waits in the peer's queue until the first ends.
  ASSERT_TRUE(Terminal.Connect());
  ASSERT_TRUE(WaitFor([&] { return Peer.Seen().ClosedByClient == 1; }));
  ASSERT_TRUE(WaitFor([&] { return Peer.Seen().Connections == 2; }));

  // Disconnect ends the second session as well, and Send then fails.
  Terminal.Disconnect();
  EXPECT_FALSE(Terminal.Connected());
  EXPECT_FALSE(Terminal.Send("root\r"));
  ASSERT_TRUE(WaitFor([&] { return Peer.Seen().ClosedByClient == 2; }));
}

TEST_F(TelnetTerminalTest, FailedConnectionsAreLoggedWithHostAndPort) {
  int closedPort = 0;
  // The bound socket reserves a port with no listener, so connecting to it is refused.
  const int fd = LoopbackSocket(-1, closedPort);  // bound, not listening: refuses
  ASSERT_GE(fd, 0);
  struct Case {
    const char* name;
    std::string host, port;
    std::string logged;
  } const kCases[] = {
      {"refused", "127.0.0.1", Decimal(closedPort), "127.0.0.1:" + Decimal(closedPort)},
      {"unknown service", "127.0.0.1", "no-such-service", "127.0.0.1:no-such-service"},
      {"no host", "", "23", ":23"},
      {"no port", "127.0.0.1", "", "127.0.0.1:"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Terminal.SetHost(c.host);
    Terminal.SetPort(c.port);
    const auto start = Clock::now();
    EXPECT_FALSE(Terminal.Connect());
    // Each failure must come well before the 2000 ms timeout would run out.
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_FALSE(Terminal.Connected());
    EXPECT_FALSE(Terminal.Send("root\r"));
    const std::string logged = Logged();
    EXPECT_NE(logged.find("TCP   , ERROR: telnet connection to " + c.logged),
              std::string::npos)
        << logged;
  }
  close(fd);
}

TEST_F(TelnetTerminalTest, ConnectGivesUpAfterTheTimeOut) {
  // A listener whose queue is full lets further handshakes go unanswered.
  int port = 0;
  // Backlog 0 with eight non-blocking connects fills the listener's accept queue.
  const int listener = LoopbackSocket(0, port);
  ASSERT_GE(listener, 0);
  std::vector<int> queued;
  for (int i = 0; i < 8; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    queued.push_back(fd);
  }
  // Gives the queued connects time to take their places in the queue.
  std::this_thread::sleep_for(100ms);

  Terminal.SetPort(Decimal(port));
  Terminal.SetTimeoutMs(300);
  const auto start = Clock::now();
  EXPECT_FALSE(Terminal.Connect());
  EXPECT_LT(Clock::now() - start, 5s);
  // The log message names the timeout in milliseconds.
  EXPECT_NE(Logged().find("(300 ms)"), std::string::npos) << Logged();
  for (int fd : queued) close(fd);
  close(listener);
}
