// Client mode between two instances on the loopback: a server instance over
// two simulated boxes and a client instance of it. The client's
// switch_kelbo asks the server to switch, polls its kelbo_loaded and reads
// its new box's record; with the server gone the client says so and goes on
// answering; a server that goes away while the client plays and comes back
// is played again without the user's help, and so is the server's stream
// after each zap on the server. Two processes, since both instances read
// their mode from the one settings object of a process. As on a network,
// each instance has an address of its own (the server 127.0.0.1, the
// client 127.0.0.3) and both share the announcement port: the client hears
// the server's [STOP], [START] and [SHUTDOWN] as they are sent. Each test
// runs in a network of its own whose loopback has both addresses.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "BoxSimulator.h"
#include "Compression.h"
#include "FreePort.h"
#include "ProgramHome.h"
#include "ProgramRun.h"
#include "WaitFor.h"

namespace {

using namespace std::chrono_literals;

using testsupport::FreePort;
using testsupport::TProgramRun;
using testsupport::WaitFor;

constexpr size_t kBoxes = 2;

// An instance's GET; empty unless it answered 200.
std::string Get(int Port, const std::string& Target) {
  httplib::Client client("127.0.0.1", Port);
  client.set_read_timeout(30s);
  const httplib::Result answer = client.Get(Target);
  return answer && answer->status == 200 ? answer->body : std::string();
}

// The leak checker cannot name the blocks libvlc's unloaded plug-ins leave
// at the close (LiveProgramTest says more); the switch is what is looked at.
std::vector<std::string> NoLeakCheck() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"};
}

// Set in the run of a test inside a network of its own.
constexpr const char* kInsideVar = "LUMIVO_CLIENT_MODE_NETWORK";

bool Inside() { return std::getenv(kInsideVar) != nullptr; }

class ClientModeProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test runs again in a network of its own (RanInside).
    if (!Inside()) return;
    for (size_t i = 0; i < kBoxes; ++i) {
      TBoxSimSettings box;
      box.Firmware = TFirmware::NeutrinoHD;
      box.Address = ProcessBoxAddress(i);
      box.AudioPort = -1;
      Sims.push_back(std::make_unique<TBoxSimulator>(box));
      ASSERT_TRUE(Sims.back()->Start()) << Sims.back()->LastError();
    }
    std::string boxes;
    for (size_t i = 0; i < Sims.size(); ++i)
      boxes += "[Box_" + std::to_string(i) + "]\nname=Served " + std::to_string(i) +
               "\ninterface=Lumivo_neutrinohd.so\nip=" + ProcessBoxAddress(i) +
               "\nport=" + std::to_string(Sims[i]->WebPort()) + "\n\n";
    Write(ServerHome, ServerPort, kServerIp, UdpPort,
          "[Counter]\nkelbo_count=" + std::to_string(Sims.size()) + "\n\n" + boxes);
    ASSERT_NO_FATAL_FAILURE(StartServer());

    Write(ClientHome, ClientPort, kClientIp, ClientUdpPort,
          "[Counter]\nserver_count=1\n\n[Server_0]\nname=Test server\nip=" +
              std::string(kServerIp) + "\nport=" +
              std::to_string(ServerPort) + "\n\n");
    Client = std::make_unique<TProgramRun>(LUMIVO_EXE, ClientHome.Home.Path,
                                           std::vector<std::string>{"client"}, false, NoLeakCheck());
    ASSERT_GT(Client->Pid, 0);
    ASSERT_TRUE(WaitFor([&] { return Get(ClientPort, "/info?mode;") == "client"; }, 90s))
        << ClientHome.Log() << Client->Stderr();
  }

  // The client needs an address of its own on this PC, which the loopback
  // of the test's machine need not have: the test runs again, as a process
  // of this program, in a network of its own whose loopback has both
  // addresses, and passes when that run passes. True outside (the test's
  // body ends there), false in that run.
  static bool RanInside() {
    if (Inside()) return false;
    if (!testsupport::CanHaveOwnNetwork()) {
      [] { GTEST_SKIP() << "no network namespace can be made here"; }();
      return true;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const TProgramHome home;
    TProgramRun run(std::filesystem::read_symlink("/proc/self/exe").string(), home.Home.Path,
                    {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
                    true, {std::string(kInsideVar) + "=1"}, {kClientIp});
    EXPECT_GT(run.Pid, 0);
    // Below the time-out of the test itself.
    EXPECT_EQ(run.WaitExit(290s), 0) << run.Stderr();
    return true;
  }

  // Settings of one instance: its own ports and address, the announcement
  // port Udp, the announcements logged, then Rest.
  void Write(const TProgramHome& Home, int Port, const char* IpPc, int Udp,
             const std::string& Rest) {
    std::ofstream(Home.Data / "Lumivo.ini")
        << "[General]\nip_pc=" << IpPc
        << "\nkelbo_index=0\nserver_index=0\nserver_port=" << Port
        << "\nbroadcastport_udp=" << Udp << "\ninternal_port=" << FreePort()
        << "\nstreamport_prov=" << FreePort() << "\n\n[Advanced]\nlog_udp=1\n\n"
        << Rest;
  }

  // Logged lines of Home's log from the From-th character on that hold Text.
  static bool LoggedAfter(const TProgramHome& Home, size_t From, const std::string& Text) {
    const std::string log = Home.Log();
    return log.size() > From && log.find(Text, From) != std::string::npos;
  }

  // One datagram from the server's address to the broadcast address of
  // both instances, as the server's own socket sends it.
  void SendAsServer(const std::string& Text) const {
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, kServerIp, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(UdpPort));
    inet_pton(AF_INET, "127.0.0.255", &to.sin_addr);
    const bool sent =
        bind(sock, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
        sendto(sock, Text.data(), Text.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to) == static_cast<ssize_t>(Text.size());
    close(sock);
    ASSERT_TRUE(sent) << Text;
  }

  // The server's run on its settings of SetUp, as a user starts it again.
  void StartServer() {
    Server = std::make_unique<TProgramRun>(LUMIVO_EXE, ServerHome.Home.Path,
                                           std::vector<std::string>{"server"}, false, NoLeakCheck());
    ASSERT_GT(Server->Pid, 0);
    // It answers 404 until its session has started.
    ASSERT_TRUE(WaitFor([&] { return Get(ServerPort, "/info?mode;") == "server"; }, 90s))
        << ServerHome.Log() << Server->Stderr();
  }

  // Logged lines of Home's log from the From-th character on.
  static std::string LoggedFrom(const TProgramHome& Home, size_t From) {
    const std::string log = Home.Log();
    return From < log.size() ? log.substr(From) : std::string();
  }

  // Where the client shows its stream lost (Lost, in the status line) after
  // From, and then plays again: its status says so once data flows.
  void ExpectLostThenPlaying(size_t From, const std::string& Lost) {
    ASSERT_TRUE(WaitFor([&] { return LoggedAfter(ClientHome, From, "STATE , " + Lost); }, 60s))
        << "client:\n" << LoggedFrom(ClientHome, From) << "\nserver:\n" << ServerHome.Log();
    const size_t lost = ClientHome.Log().find("STATE , " + Lost, From);
    EXPECT_TRUE(WaitFor([&] { return LoggedAfter(ClientHome, lost, "STATE , playing HTTP stream"); },
                        90s))
        << "client:\n" << LoggedFrom(ClientHome, From) << "\nserver:\n" << ServerHome.Log();
  }

  // The client's session start has the server zap and provide its stream,
  // and the client plays it.
  void WaitClientPlays() {
    ASSERT_TRUE(
        WaitFor([&] { return LoggedAfter(ClientHome, 0, "STATE , playing HTTP stream"); }, 90s))
        << ClientHome.Log();
  }

  static constexpr const char* kServerIp = "127.0.0.1";
  static constexpr const char* kClientIp = "127.0.0.3";
  std::vector<std::unique_ptr<TBoxSimulator>> Sims;
  TProgramHome ServerHome, ClientHome;
  const int ServerPort = FreePort(), ClientPort = FreePort(), UdpPort = FreePort();
  // The client's announcement port: the server's, so that it hears them.
  int ClientUdpPort = UdpPort;
  std::unique_ptr<TProgramRun> Server, Client;
};

// A client that hears none of its server's announcements, as behind a
// firewall that drops them, or beside another instance on its PC whose
// socket gets each datagram of the loopback: its announcement port is
// another one.
class DeafClientModeProgram : public ClientModeProgram {
 protected:
  DeafClientModeProgram() { ClientUdpPort = FreePort(); }
};

TEST_F(ClientModeProgram, SwitchKelboMovesServerAndClientToTheServersBox) {
  if (RanInside()) return;
  ASSERT_EQ(Get(ClientPort, "/info?kelbo_anz;"), "2") << ClientHome.Log();
  ASSERT_EQ(Get(ClientPort, "/info?kelbo_index;"), "0");
  const size_t before = ClientHome.Log().size();

  EXPECT_EQ(Get(ClientPort, "/control?switch_kelbo;1"), "ok");
  // The switch runs after the answer: the server first, then the record,
  // then the client's own start on the new box.
  ASSERT_TRUE(WaitFor([&] { return LoggedAfter(ClientHome, before, "Change Kelbo2 To: Served 1"); },
                      60s))
      << ClientHome.Log().substr(before);
  EXPECT_EQ(Get(ServerPort, "/info?kelbo_index;"), "1") << ServerHome.Log();
  EXPECT_EQ(Get(ServerPort, "/info?kelbo_loaded;"), "true");
  EXPECT_TRUE(WaitFor([&] { return Get(ClientPort, "/info?kelbo_index;") == "1"; }, 30s));
  const std::string after = ClientHome.Log().substr(before);
  EXPECT_NE(after.find("/object?kelbo;1"), std::string::npos) << after;
  EXPECT_EQ(after.find("ERROR: SwitchBox"), std::string::npos) << after;
  // The client plays the new box's channel.
  EXPECT_TRUE(WaitFor([&] { return LoggedAfter(ClientHome, before, "Play (vlc_play): "); }, 60s))
      << ClientHome.Log().substr(before);
}

TEST_F(ClientModeProgram, SwitchKelboWithTheServerGoneKeepsAnsweringAndSaysSo) {
  if (RanInside()) return;
  const size_t before = ClientHome.Log().size();
  kill(Server->Pid, SIGKILL);
  Server->WaitExit(10s);

  EXPECT_EQ(Get(ClientPort, "/control?switch_kelbo;1"), "ok");
  // The switch polls the server that is gone for ten seconds; the client's
  // window goes on answering meanwhile.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Get(ClientPort, "/info?test;"), "ok") << i;
    std::this_thread::sleep_for(1s);
  }
  EXPECT_TRUE(WaitFor([&] { return LoggedAfter(ClientHome, before, "STATE , no bouquets found!"); },
                      60s))
      << ClientHome.Log().substr(before);
  // The log says that nothing came, not that what came was broken.
  const std::string after = ClientHome.Log().substr(before);
  EXPECT_NE(after.find("ERROR: SwitchBox: no box record from the server"), std::string::npos)
      << after;
  EXPECT_EQ(after.find("box record is broken"), std::string::npos) << after;
  EXPECT_EQ(Get(ClientPort, "/info?test;"), "ok");
}

// The server goes away while the client plays: the client names the server
// as what sends nothing (the log names its stream). Started again on the
// same settings, the server runs no stream of its own until a client asks;
// the client's replays ask it, and the client plays again by itself: its
// status says so once data flows, and the replays end.
TEST_F(ClientModeProgram, AServerThatGoesAwayAndComesBackIsPlayedAgainWithoutARestart) {
  if (RanInside()) return;
  ASSERT_NO_FATAL_FAILURE(WaitClientPlays());
  EXPECT_TRUE(LoggedAfter(ServerHome, 0, "Play (vlc_provide): ")) << ServerHome.Log();
  const std::string streamPort = Get(ServerPort, "/info?streamport;");
  ASSERT_FALSE(streamPort.empty());

  const size_t lost = ClientHome.Log().size();
  kill(Server->Pid, SIGKILL);
  ASSERT_GE(Server->WaitExit(10s), 0);
  ASSERT_TRUE(WaitFor([&] { return LoggedAfter(ClientHome, lost, "STATE , no stream from"); }, 60s))
      << LoggedFrom(ClientHome, lost);
  {
    const std::string after = LoggedFrom(ClientHome, lost);
    EXPECT_NE(after.find("STATE , no stream from server!"), std::string::npos) << after;
    EXPECT_NE(after.find("ERROR: no stream data for 3 s (http://127.0.0.1:" + streamPort + ")"),
              std::string::npos)
        << after;
  }

  const size_t serverBack = ServerHome.Log().size();
  ASSERT_NO_FATAL_FAILURE(StartServer());
  // No "Restart Stream": the client's own replays bring the stream back.
  ASSERT_TRUE(WaitFor([&] { return LoggedAfter(ClientHome, lost, "STATE , playing HTTP stream"); },
                      120s))
      << "client:\n" << LoggedFrom(ClientHome, lost) << "\nserver:\n"
      << LoggedFrom(ServerHome, serverBack);
  const std::string served = LoggedFrom(ServerHome, serverBack);
  EXPECT_NE(served.find("recv: vlc_play"), std::string::npos) << served;
  EXPECT_NE(served.find("Play (vlc_provide): "), std::string::npos) << served;

  // Playing, the stream watch has ended: one replay period later nothing was
  // played again and the status line was not set anew.
  const size_t playing = ClientHome.Log().size();
  std::this_thread::sleep_for(8s);  // a replay period (5 s) and a loss's quiet time (3 s)
  const std::string later = LoggedFrom(ClientHome, playing);
  EXPECT_EQ(later.find("Play (vlc_base)"), std::string::npos) << later;
  EXPECT_EQ(later.find("STATE , "), std::string::npos) << later;
  const std::string recovered = LoggedFrom(ClientHome, lost);
  EXPECT_EQ(recovered.find("restarting stream..."), std::string::npos) << recovered;
}

// Every zap on the server stops the server's stream, which it announces
// ([STOP]) before it starts the new channel's stream ([START]): the client
// shows that its stream stopped and plays the server's stream again by
// itself, reading first what the server shows now. A [STOP] alone (sent by
// hand while the server's stream goes on) is played again once the watch
// finds the server's stream port open.
TEST_F(ClientModeProgram, TheClientPlaysAgainAfterEveryStopOfItsServersStream) {
  if (RanInside()) return;
  ASSERT_NO_FATAL_FAILURE(WaitClientPlays());
  const std::string streamPort = Get(ServerPort, "/info?streamport;");
  ASSERT_FALSE(streamPort.empty());
  const struct {
    const char* Name;
    std::function<void()> Stop;
  } kCases[] = {
      {"a zap on the server",
       [&] { EXPECT_EQ(Get(ServerPort, "/control?switch_channel;1"), "ok"); }},
      {"a zap back", [&] { EXPECT_EQ(Get(ServerPort, "/control?switch_channel;0"), "ok"); }},
      {"a [STOP] by hand", [&] { SendAsServer("[STOP];" + std::string(kServerIp)); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const size_t from = ClientHome.Log().size();
    c.Stop();
    ASSERT_NO_FATAL_FAILURE(ExpectLostThenPlaying(from, "no stream from server!"));
    const std::string after = LoggedFrom(ClientHome, from);
    EXPECT_NE(after.find(", UDP   , recvd: [STOP];127.0.0.1"), std::string::npos) << after;
    EXPECT_NE(after.find("the server stopped its stream (http://127.0.0.1:" + streamPort + ")"),
              std::string::npos)
        << after;
    // The server's channel is read again before the stream plays.
    EXPECT_NE(after.find("/object?aktbouquet;"), std::string::npos) << after;
    EXPECT_EQ(after.find("restarting stream..."), std::string::npos) << after;
  }
}

// The server ends in order and announces it ([SHUTDOWN]) while the client
// plays: the client names the server as what it lost, and once the server
// runs again the client asks it for its stream and plays it by itself.
TEST_F(ClientModeProgram, AServerThatShutsDownIsPlayedAgainOnceItIsBack) {
  if (RanInside()) return;
  ASSERT_NO_FATAL_FAILURE(WaitClientPlays());
  const size_t from = ClientHome.Log().size();
  ASSERT_EQ(kill(Server->Pid, SIGTERM), 0);
  ASSERT_GE(Server->WaitExit(60s), 0) << ServerHome.Log();
  ASSERT_TRUE(WaitFor(
      [&] { return LoggedAfter(ClientHome, from, "STATE , connection to server Test server lost!"); }, 30s))
      << LoggedFrom(ClientHome, from);
  EXPECT_TRUE(LoggedAfter(ClientHome, from, ", UDP   , recvd: [SHUTDOWN];127.0.0.1"))
      << LoggedFrom(ClientHome, from);

  const size_t serverBack = ServerHome.Log().size();
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_NO_FATAL_FAILURE(ExpectLostThenPlaying(from, "connection to server Test server lost!"));
  const std::string served = LoggedFrom(ServerHome, serverBack);
  EXPECT_NE(served.find("recv: vlc_play"), std::string::npos) << served;
}

// The server's user stops its stream (vlc_stop, announced by [STOP]); then
// the server is killed and started again, and announces nothing: it plays
// no stream until a client asks. The client, waiting for the server's
// stream, looks at the server on each watch turn (its stream port, its
// answer) and asks it to play once it answers: it plays again by itself.
TEST_F(ClientModeProgram, AServerThatStoppedItsStreamAndRestartedIsPlayedAgain) {
  if (RanInside()) return;
  ASSERT_NO_FATAL_FAILURE(WaitClientPlays());
  const size_t from = ClientHome.Log().size();
  EXPECT_EQ(Get(ServerPort, "/control?vlc_stop;"), "ok");
  ASSERT_TRUE(WaitFor([&] { return LoggedAfter(ClientHome, from, "STATE , no stream from server!"); },
                      30s))
      << LoggedFrom(ClientHome, from);
  kill(Server->Pid, SIGKILL);
  ASSERT_GE(Server->WaitExit(10s), 0);

  const size_t serverBack = ServerHome.Log().size();
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_NO_FATAL_FAILURE(ExpectLostThenPlaying(from, "no stream from server!"));
  const std::string served = LoggedFrom(ServerHome, serverBack);
  EXPECT_NE(served.find("recv: vlc_play"), std::string::npos) << served;
}

// The server zaps to a channel of its radio bouquet: the client plays the radio
// stream, which has sound and no picture, and keeps playing it: no loss and
// no replay once it plays (the TV stream's pictures before it are not the
// radio stream's).
TEST_F(ClientModeProgram, AClientFollowsItsServerToRadioAndPlaysOn) {
  if (RanInside()) return;
  ASSERT_NO_FATAL_FAILURE(WaitClientPlays());
  const std::string bouquets = Get(ServerPort, "/info?get_bouquets;");
  const size_t at = bouquets.find("Radio\r\n");
  ASSERT_NE(at, std::string::npos) << bouquets;
  const long radio = std::count(bouquets.begin(), bouquets.begin() + static_cast<long>(at), '\n');
  const size_t from = ClientHome.Log().size();
  // The bouquet, then its first channel.
  EXPECT_EQ(Get(ServerPort, "/control?switch_bouquet;" + std::to_string(radio)), "ok");
  EXPECT_EQ(Get(ServerPort, "/control?switch_channel;0"), "ok");
  ASSERT_NO_FATAL_FAILURE(ExpectLostThenPlaying(from, "no stream from server!"));

  // Longer than the wait for a first picture (10 s) and a loss's quiet
  // time (3 s) together.
  const size_t playing = ClientHome.Log().size();
  std::this_thread::sleep_for(15s);
  const std::string later = LoggedFrom(ClientHome, playing);
  EXPECT_EQ(later.find("Play (vlc_base)"), std::string::npos) << later;
  EXPECT_EQ(later.find("STATE , "), std::string::npos) << later;
  EXPECT_EQ(later.find("ERROR: no "), std::string::npos) << later;
}

// The server zaps while its client hears no announcement: the client finds
// the loss by its data, and its replay reads the server's channel first, so
// that it plays the new channel under the new channel's name.
TEST_F(DeafClientModeProgram, AZapOnTheServerIsPlayedUnderItsNewName) {
  if (RanInside()) return;
  ASSERT_NO_FATAL_FAILURE(WaitClientPlays());
  // An instance's current channel as it sends it: a compressed record.
  const auto channelRecord = [](int Port) {
    std::string record;
    EXPECT_TRUE(DecompressStream(Get(Port, "/object?aktchannel;"), record));
    return record;
  };
  ASSERT_NE(channelRecord(ClientPort).find("Lumi Eins"), std::string::npos);
  const size_t from = ClientHome.Log().size();
  EXPECT_EQ(Get(ServerPort, "/control?switch_channel;1"), "ok");
  ASSERT_NE(channelRecord(ServerPort).find("Lumi Zwei HD"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(ExpectLostThenPlaying(from, "no stream from server!"));
  const std::string after = LoggedFrom(ClientHome, from);
  EXPECT_EQ(after.find("recvd: [STOP]"), std::string::npos) << "the client hears nothing";
  EXPECT_NE(after.find("/object?aktbouquet;"), std::string::npos) << after;
  const std::string own = channelRecord(ClientPort);
  EXPECT_NE(own.find("Lumi Zwei HD"), std::string::npos) << "the client plays the server's channel";
  EXPECT_EQ(own.find("Lumi Eins"), std::string::npos);
}

}  // namespace
