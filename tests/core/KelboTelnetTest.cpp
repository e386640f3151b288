// The box's telnet session against a small telnet peer on 127.0.0.1 that
// prompts for a login and answers commands like a box's shell.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Host.h"
#include "Kelbo.h"
#include "Options.h"
#include "TelnetTerminal.h"

namespace {

// A fake telnet box on loopback with a kernel-chosen port. One background thread accepts
// connections one at a time and plays a fixed login and shell dialogue. Every line it reads,
// whether user, password, command or passwd entry, is appended to FLines under FLock, so tests can
// wait for and compare what the client sent.
class TelnetPeer {
 public:
  // PasswdWorks: how passwd ends, "changed" or "unchanged".
  explicit TelnetPeer(bool PasswdWorks = true) : FPasswdWorks(PasswdWorks) {
    // The zeroed address asks for port 0, so the kernel picks a free port and getsockname reads it
    // back. If any step fails, FPort stays 0.
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::listen(FListen, 4) == 0 &&
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      FPort = ntohs(a.sin_port);
    // The thread starts last, after FListen and FPort are set, because Run uses FListen.
    FThread = std::thread([this] { Run(); });
  }
  ~TelnetPeer() {
    // Run and ReadLine check FStop after each 50 ms poll, so join returns soon even in the middle
    // of a session.
    FStop = true;
    FThread.join();
    ::close(FListen);
  }

  std::string Port() const { return std::to_string(FPort); }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(FLock);
    return FLines;
  }
  // Counts accepted connections; the stream-mode test uses it to prove no connection was tried.
  int Connections() const { return FConnections; }
  // Waits (bounded) until the peer has read Count lines.
  bool WaitForLines(size_t Count) const {
    std::unique_lock lock(FLock);
    // Returns false after 10 seconds if the count is not reached; Record's notify_all wakes the
    // wait.
    return FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return FLines.size() >= Count; });
  }

 private:
  void Run() {
    while (!FStop) {
      pollfd p{FListen, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept(FListen, nullptr, nullptr);
      if (fd < 0) continue;
      ++FConnections;
      // Serving inline means a second client waits in the listen backlog until the first session
      // ends.
      Serve(fd);
      ::close(fd);
    }
  }

  // MSG_NOSIGNAL keeps a client that already closed from raising SIGPIPE, and the send result is
  // discarded.
  void Send(int fd, const std::string& Text) { (void)!::send(fd, Text.data(), Text.size(), MSG_NOSIGNAL); }

  // Reads one line (CR, LF, CR LF or CR NUL end it), dropping telnet
  // commands. Empty optional when the client left or the peer stops.
  std::optional<std::string> ReadLine(int fd) {
    std::string line;
    while (!FStop) {
      // FPending survives between calls, so bytes received after one line end are kept for the
      // next line.
      if (FPending.empty()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buf[512];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return std::nullopt;
        FPending.append(buf, size_t(n));
      }
      while (!FPending.empty()) {
        unsigned char c = static_cast<unsigned char>(FPending[0]);
        // 255 is telnet IAC. 251 to 254 are WILL, WONT, DO and DONT, each followed by one option
        // byte, so three bytes are skipped; other commands skip two.
        if (c == 255 && FPending.size() >= 2) {
          unsigned char cmd = static_cast<unsigned char>(FPending[1]);
          size_t skip = cmd >= 251 && cmd <= 254 ? 3 : 2;
          if (cmd == 250) {  // sub-negotiation up to IAC SE
            size_t end = FPending.find("\xFF\xF0");
            // A sub-negotiation with no IAC SE yet drops the rest of the buffer.
            skip = end == std::string::npos ? FPending.size() : end + 2;
          }
          FPending.erase(0, std::min(skip, FPending.size()));
          continue;
        }
        FPending.erase(0, 1);
        // An LF right after a CR belongs to the CR LF pair whose CR already ended the line.
        // FLastWasCR persists across calls because the CR returns before the LF is seen.
        if (c == '\n' && FLastWasCR) {
          FLastWasCR = false;
          continue;
        }
        FLastWasCR = c == '\r';
        if (c == '\r' || c == '\n') return line;
        // NUL is dropped, which makes CR NUL end a line like a bare CR.
        if (c != 0) line += static_cast<char>(c);
      }
    }
    return std::nullopt;
  }

  void Record(const std::string& Line) {
    std::lock_guard lock(FLock);
    FLines.push_back(Line);
    FChanged.notify_all();
  }

  void Serve(int fd) {
    // Clearing FPending keeps unread bytes of an earlier connection out of this session.
    FPending.clear();
    Send(fd, "\r\nKelbo box\r\nlogin: ");
    auto user = ReadLine(fd);
    if (!user) return;
    Record(*user);
    Send(fd, "Password: ");
    auto pass = ReadLine(fd);
    if (!pass) return;
    Record(*pass);
    Send(fd, "\r\n\r\nBusyBox built-in shell (ash)\r\n# ");
    // "exit" ends the session and "echo X" answers X. passwd reads two entries; any other line
    // gets a bare prompt.
    while (auto line = ReadLine(fd)) {
      Record(*line);
      if (*line == "exit") return;
      if (line->rfind("echo ", 0) == 0) {
        Send(fd, line->substr(5) + "\r\n# ");
      } else if (*line == "passwd") {
        Send(fd, "Changing password for root\r\nNew password: ");
        auto first = ReadLine(fd);
        if (!first) return;
        Record(*first);
        Send(fd, "\r\nRetype password: ");
        auto second = ReadLine(fd);
        if (!second) return;
        Record(*second);
        // Success needs matching entries and a peer built to agree; otherwise the "unchanged" line
        // is sent for the client to report.
        const bool ok = FPasswdWorks && *first == *second;
        Send(fd, ok ? "\r\npasswd: password for root changed by root\r\n# "
                    : "\r\npasswd: password for root is unchanged\r\n# ");
      } else {
        Send(fd, "# ");
      }
    }
  }

  const bool FPasswdWorks;
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<int> FConnections{0};
  std::string FPending;
  bool FLastWasCR = false;
  mutable std::mutex FLock;
  mutable std::condition_variable FChanged;
  std::vector<std::string> FLines;
  std::thread FThread;
};

class KelboTelnet : public ::testing::Test {
 protected:
  // Points the global Options at a local TOptions in live mode with a 300 ms telnet timeout;
  // TearDown restores the pointer and clears both UI handlers so later tests see the defaults.
  void SetUp() override {
    FOld = Options;
    Options = &Opt;
    Opt.mode = pmLive;
    Opt.timeout_telnet = 300;
  }
  void TearDown() override {
    SetInputQueryHandler(nullptr);
    SetMessageBoxHandler(nullptr);
    Options = FOld;
  }
  void PointAt(TKelbo& Box, const TelnetPeer& Peer) {
    Box.ip = "127.0.0.1";
    Box.ip_inet = "127.0.0.9";  // used only online, which these tests are not
    Box.telnet_port = Peer.Port();
    Box.telnet_user = "root";
    Box.telnet_pass = "dreambox";
  }
  // Lines the peer read from index From on.
  static std::vector<std::string> From(const TelnetPeer& Peer, size_t From) {
    auto lines = Peer.Lines();
    // The start is clamped to the size, so an index past the end gives an empty vector.
    return std::vector<std::string>(lines.begin() + std::min(From, lines.size()), lines.end());
  }

  TOptions Opt;
  TOptions* FOld = nullptr;
};

}  // namespace

TEST_F(KelboTelnet, LogsInSendsCommandsRestartsStreamingAndReboots) {
  TelnetPeer peer;
  TKelbo box;
  PointAt(box, peer);
  ASSERT_TRUE(box.TelnetConnect());
  EXPECT_TRUE(box.TelnetLoggedIn);
  EXPECT_EQ(box.TelnetHost, "127.0.0.1");
  // TelnetWaitMs is taken from Opt.timeout_telnet.
  EXPECT_EQ(box.TelnetWaitMs, 300);
  ASSERT_TRUE(peer.WaitForLines(2));
  // The box sent the user, then the password, from the fields set by PointAt.
  EXPECT_EQ(peer.Lines(), (std::vector<std::string>{"root", "dreambox"}));

  std::string answer;
  box.TelnetCommand("echo hello box", 300, answer, true);
  EXPECT_NE(answer.find("hello box"), std::string::npos) << answer;
  // The reply went into the caller's answer string and TelnetAnswer stayed empty.
  EXPECT_EQ(box.TelnetAnswer, "");

  struct Case {
    uint8_t streamType;
    std::vector<std::string> sent;
  } const cases[] = {
      {0, {"killall nhttpd", "nhttpd -d"}},
      {1, {"killall udpstreamts", "killall nhttpd", "nhttpd -d"}},
  };
  box.telnet_nhttpd = "nhttpd -d";
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.streamType));
    const size_t before = peer.Lines().size();
    box.stream_type = c.streamType;
    EXPECT_TRUE(box.TelnetRestartStreaming());
    // The exact number of new lines is awaited before comparing, so a missing command fails rather
    // than races.
    ASSERT_TRUE(peer.WaitForLines(before + c.sent.size()));
    EXPECT_EQ(From(peer, before), c.sent);
  }

  const size_t beforeReboot = peer.Lines().size();
  EXPECT_TRUE(box.TelnetReboot());
  ASSERT_TRUE(peer.WaitForLines(beforeReboot + 1));
  EXPECT_EQ(From(peer, beforeReboot), (std::vector<std::string>{"reboot"}));

  const size_t before = peer.Lines().size();
  box.TelnetLogout();
  EXPECT_FALSE(box.TelnetLoggedIn);
  ASSERT_TRUE(peer.WaitForLines(before + 1));
  EXPECT_EQ(From(peer, before), (std::vector<std::string>{"exit"}));
  // After logout, both commands refuse without a session.
  EXPECT_FALSE(box.TelnetRestartStreaming()) << "not logged in any more";
  EXPECT_FALSE(box.TelnetReboot());
}

TEST_F(KelboTelnet, StreamModeTouchesNothing) {
  TelnetPeer peer;
  Opt.mode = pmStream;
  TKelbo box;
  PointAt(box, peer);
  EXPECT_FALSE(box.TelnetConnect());
  EXPECT_FALSE(box.TelnetLoggedIn);
  // In stream mode the session's host and port are never even set, and the peer counts no
  // connection.
  EXPECT_EQ(box.Telnet->Host(), "");
  EXPECT_EQ(box.Telnet->Port(), "");
  EXPECT_EQ(box.TelnetHost, "");
  EXPECT_EQ(peer.Connections(), 0);
}

TEST_F(KelboTelnet, AClosedPortLeavesTheSessionLoggedOut) {
  int port = 0;
  {
    // The peer's destructor closes its listening socket, so connecting to that port is refused.
    TelnetPeer gone;  // a port that was free a moment ago
    port = std::stoi(gone.Port());
  }
  TKelbo box;
  box.ip = "127.0.0.1";
  box.telnet_port = std::to_string(port);
  EXPECT_FALSE(box.TelnetConnect());
  EXPECT_FALSE(box.TelnetLoggedIn);
  // Without a login, changing the password fails as well.
  EXPECT_FALSE(box.TelnetChangePassword());
}

// A line break would end the entry early and run the rest as a command on
// the box: refused, and the user told why; a cancel sends nothing either.
TEST_F(KelboTelnet, RefusesControlCharactersBeforeSendingAnything) {
  TelnetPeer peer;
  TKelbo box;
  PointAt(box, peer);
  ASSERT_TRUE(box.TelnetConnect());
  // After the user and password lines, index 2 marks the first command the box reads.
  ASSERT_TRUE(peer.WaitForLines(2));

  struct Case {
    const char* name;
    std::optional<std::string> entered;
    const char* told;
  } const cases[] = {
      {"a line break", "abc\rdefg",
       "The password was not changed: it may not contain control characters."},
      {"a tab", "abc\tdefg", "The password was not changed: it may not contain control characters."},
      {"cancelled", std::nullopt, ""},
  };
  // Each case asks exactly once, with a masked entry. A tab is refused like a line break, and a
  // cancel shows no message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int asked = 0;
    SetInputQueryHandler([&](const std::string& caption, const std::string& prompt, bool masked) {
      ++asked;
      EXPECT_EQ(caption, "Change Password");
      EXPECT_EQ(prompt, "Please Enter New Password (Min. 5 Chars)");
      EXPECT_TRUE(masked);
      return c.entered;
    });
    std::string told;
    SetMessageBoxHandler([&](const std::string& Text) { told += Text; });
    EXPECT_FALSE(box.TelnetChangePassword());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(told, c.told);
  }
  // Nothing reached the box: the next line it reads is this one.
  std::string answer;
  box.TelnetCommand("echo mark", 300, answer, true);
  ASSERT_TRUE(peer.WaitForLines(3));
  // Only "echo mark" arrived, so none of the cases sent passwd or any entry.
  EXPECT_EQ(From(peer, 2), (std::vector<std::string>{"echo mark"}));
}

// The prompt asks for five characters, but the box decides: a shorter
// password goes to it too. A refusal is shown in the box's own words.
TEST_F(KelboTelnet, ChangesThePasswordOnlyWhenTheBoxAgrees) {
  struct Case {
    const char* name;
    bool agrees;
    const char* password;
    const char* told;
  } const cases[] = {
      {"box agrees", true, "abcde", ""},
      {"four characters go to the box as well", true, "abcd", ""},
      {"box refuses", false, "abcde",
       "The box did not change the password:\npasswd: password for root is unchanged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new peer per case, because whether passwd succeeds is fixed when the peer is built.
    TelnetPeer peer(c.agrees);
    TKelbo box;
    PointAt(box, peer);
    ASSERT_TRUE(box.TelnetConnect());
    ASSERT_TRUE(peer.WaitForLines(2));
    SetInputQueryHandler([&](const std::string&, const std::string&, bool) {
      return std::optional<std::string>(c.password);
    });
    std::string told;
    SetMessageBoxHandler([&](const std::string& Text) { told += Text; });
    EXPECT_EQ(box.TelnetChangePassword(), c.agrees);
    EXPECT_EQ(told, c.told);
    // Five lines in all: user, password, passwd and the two entries.
    ASSERT_TRUE(peer.WaitForLines(5));
    // The same password is sent twice, once for each of the box's prompts.
    EXPECT_EQ(From(peer, 2), (std::vector<std::string>{"passwd", c.password, c.password}));
  }
}
