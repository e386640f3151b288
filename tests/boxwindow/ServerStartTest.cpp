// How the settings ask the instance server to listen: server_port read
// strictly, and the network served only with a login that has a password.

#include "ServerStart.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "FreePort.h"
#include "Host.h"
#include "Options.h"
#include "WebServer.h"

namespace {

// Another program's server: listens on Port of every IPv4 address until it
// goes.
class THeldPort {
 public:
  explicit THeldPort(int Port) : FSocket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(Port));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    Listening = FSocket >= 0 &&
                bind(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                listen(FSocket, 1) == 0;
  }
  ~THeldPort() {
    if (FSocket >= 0) close(FSocket);
  }
  THeldPort(const THeldPort&) = delete;
  THeldPort& operator=(const THeldPort&) = delete;
  bool Listening = false;

 private:
  int FSocket;
};

TEST(ServerStart, ServerPortIsAWholeNumberFrom0To65535) {
  const struct {
    const char* Text;
    int Port;
  } kCases[] = {
      {"31327", 31327}, {" 8080 ", 8080}, {"0", 0},    {"65535", 65535}, {"00080", 80},
      {"65536", -1},    {"-1", -1},       {"+80", -1}, {"80abc", -1},    {"0x50", -1},
      {"8 0", -1},      {"", -1},         {" ", -1},   {"000080", -1},   {"99999999999999999999", -1},
      {"31327\r\nX", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ParseServerPort(c.Text), c.Port);
  }
}

TEST(ServerStart, OnlyALoginWithAPasswordOpensTheServerToOtherPCs) {
  const struct {
    const char* User;
    const char* Pass;
    const char* Address;
    bool UseAuth;
  } kCases[] = {
      {"", "", kThisPCOnly, false},  // a first run
      {"viewer", "", kThisPCOnly, true},
      {"", "secret", kThisPCOnly, false},  // no login is asked without a user
      {"viewer", "secret", kAllAddresses, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.User) + ":" + c.Pass);
    TOptions opt;
    opt.server_port = "31327";
    opt.server_user = c.User;
    opt.server_pass = c.Pass;
    const TServerListen listen = ServerListenOf(opt);
    EXPECT_EQ(listen.Port, 31327);
    EXPECT_EQ(listen.Address, c.Address);
    EXPECT_EQ(listen.UseAuth, c.UseAuth);
  }
}

// A server_port that is no port starts no server, and the user is told so
// in a message box: without the server no other instance reaches this one.
TEST(ServerStart, AServerPortThatIsNoPortIsShownAndStartsNoServer) {
  std::vector<std::string> messages;
  SetMessageBoxHandler([&](const std::string& Text) { messages.push_back(Text); });
  for (const char* port : {"31327abc", "70000", "-1", ""}) {
    SCOPED_TRACE(port);
    messages.clear();
    TOptions opt;
    opt.server_port = port;
    EXPECT_FALSE(StartWebServer(opt));
    EXPECT_EQ(WebServer, nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{"HTTP Server is not started: \"" +
                                                 std::string(port) +
                                                 "\" is no port (0 to 65535) in option: General "
                                                 "-> Webserver Port!"});
  }
  SetMessageBoxHandler(nullptr);
}

// A port another program listens on starts no server either: the message
// box gives the reason, and server mode does not say that it runs. Once the
// port is free, the options dialog's OK starts the server.
TEST(ServerStart, APortHeldByAnotherProgramIsShownWithItsReason) {
  std::vector<std::string> messages;
  SetMessageBoxHandler([&](const std::string& Text) { messages.push_back(Text); });
  const int port = testsupport::FreePort();
  ASSERT_GT(port, 0);
  auto holder = std::make_unique<THeldPort>(port);
  ASSERT_TRUE(holder->Listening);
  TOptions opt;
  opt.server_port = std::to_string(port);
  const struct {
    const char* Name;
    const char* User;
    const char* Pass;
    const char* Address;
  } kCases[] = {
      {"this PC only", "", "", "127.0.0.1"},
      {"every address", "viewer", "secret", "0.0.0.0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    messages.clear();
    opt.server_user = c.User;
    opt.server_pass = c.Pass;
    EXPECT_FALSE(StartWebServer(opt));
    ASSERT_TRUE(WebServer);
    EXPECT_FALSE(WebServer->Started);
    EXPECT_EQ(messages, std::vector<std::string>{"HTTP Server is not started: cannot listen on " +
                                                 std::string(c.Address) + ":" + opt.server_port +
                                                 ": Address already in use (option: General -> "
                                                 "Webserver Port)!"});
    EXPECT_EQ(ServerModeStatus(), "HTTP Server is not running!");
    WebServer.reset();
  }

  holder.reset();
  messages.clear();
  ApplyWebServerSettings(opt);
  ASSERT_TRUE(WebServer);
  EXPECT_TRUE(WebServer->Started);
  EXPECT_EQ(WebServer->BoundPort(), port);
  EXPECT_EQ(ServerModeStatus(), "server is running...");
  EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
  WebServer.reset();
  EXPECT_EQ(ServerModeStatus(), "HTTP Server is not running!");
  SetMessageBoxHandler(nullptr);
}

}  // namespace
