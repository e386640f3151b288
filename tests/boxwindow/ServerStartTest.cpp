// How the settings ask the instance server to listen: server_port read
// strictly, and the network served only with a login that has a password.

#include "ServerStart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host.h"
#include "Options.h"
#include "WebServer.h"

namespace {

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

}  // namespace
