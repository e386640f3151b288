// Client mode between two instances on the loopback: a server instance over
// two simulated boxes and a client instance of it. The client's
// switch_kelbo asks the server to switch, polls its kelbo_loaded and reads
// its new box's record; with the server gone the client says so and goes on
// answering; a server that goes away while the client plays and comes back
// is played again without the user's help. Two processes, since both
// instances read their mode from the one settings object of a process.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "BoxSimulator.h"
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

class ClientModeProgram : public ::testing::Test {
 protected:
  void SetUp() override {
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
    Write(ServerHome, ServerPort,
          "[Counter]\nkelbo_count=" + std::to_string(Sims.size()) + "\n\n" + boxes);
    ASSERT_NO_FATAL_FAILURE(StartServer());

    Write(ClientHome, ClientPort,
          "[Counter]\nserver_count=1\n\n[Server_0]\nname=Test server\nip=127.0.0.1\nport=" +
              std::to_string(ServerPort) + "\n\n");
    Client = std::make_unique<TProgramRun>(LUMIVO_EXE, ClientHome.Home.Path,
                                           std::vector<std::string>{"client"}, false, NoLeakCheck());
    ASSERT_GT(Client->Pid, 0);
    ASSERT_TRUE(WaitFor([&] { return Get(ClientPort, "/info?mode;") == "client"; }, 90s))
        << ClientHome.Log() << Client->Stderr();
  }

  // Settings of one instance: its own ports, the loopback, then Rest.
  static void Write(const TProgramHome& Home, int Port, const std::string& Rest) {
    std::ofstream(Home.Data / "Lumivo.ini")
        << "[General]\nip_pc=127.0.0.1\nkelbo_index=0\nserver_index=0\nserver_port=" << Port
        << "\nbroadcastport_udp=" << FreePort() << "\ninternal_port=" << FreePort()
        << "\nstreamport_prov=" << FreePort() << "\n\n"
        << Rest;
  }

  // Logged lines of Home's log from the From-th character on that hold Text.
  static bool LoggedAfter(const TProgramHome& Home, size_t From, const std::string& Text) {
    const std::string log = Home.Log();
    return log.size() > From && log.find(Text, From) != std::string::npos;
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

  std::vector<std::unique_ptr<TBoxSimulator>> Sims;
  TProgramHome ServerHome, ClientHome;
  const int ServerPort = FreePort(), ClientPort = FreePort();
  std::unique_ptr<TProgramRun> Server, Client;
};

TEST_F(ClientModeProgram, SwitchKelboMovesServerAndClientToTheServersBox) {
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
  const auto loggedFrom = [](const TProgramHome& Home, size_t From) {
    const std::string log = Home.Log();
    return From < log.size() ? log.substr(From) : std::string();
  };
  // The client's session start has the server zap and provide its stream.
  ASSERT_TRUE(WaitFor([&] { return LoggedAfter(ClientHome, 0, "STATE , playing HTTP stream"); },
                      90s))
      << ClientHome.Log();
  EXPECT_TRUE(LoggedAfter(ServerHome, 0, "Play (vlc_provide): ")) << ServerHome.Log();
  const std::string streamPort = Get(ServerPort, "/info?streamport;");
  ASSERT_FALSE(streamPort.empty());

  const size_t lost = ClientHome.Log().size();
  kill(Server->Pid, SIGKILL);
  ASSERT_GE(Server->WaitExit(10s), 0);
  ASSERT_TRUE(WaitFor([&] { return LoggedAfter(ClientHome, lost, "STATE , no stream from"); }, 60s))
      << loggedFrom(ClientHome, lost);
  {
    const std::string after = loggedFrom(ClientHome, lost);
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
      << "client:\n" << loggedFrom(ClientHome, lost) << "\nserver:\n"
      << loggedFrom(ServerHome, serverBack);
  const std::string served = loggedFrom(ServerHome, serverBack);
  EXPECT_NE(served.find("recv: vlc_play"), std::string::npos) << served;
  EXPECT_NE(served.find("Play (vlc_provide): "), std::string::npos) << served;

  // Playing, the stream watch has ended: one replay period later nothing was
  // played again and the status line was not set anew.
  const size_t playing = ClientHome.Log().size();
  std::this_thread::sleep_for(8s);  // a replay period (5 s) and a loss's quiet time (3 s)
  const std::string later = loggedFrom(ClientHome, playing);
  EXPECT_EQ(later.find("Play (vlc_base)"), std::string::npos) << later;
  EXPECT_EQ(later.find("STATE , "), std::string::npos) << later;
  const std::string recovered = loggedFrom(ClientHome, lost);
  EXPECT_EQ(recovered.find("restarting stream..."), std::string::npos) << recovered;
}

}  // namespace
