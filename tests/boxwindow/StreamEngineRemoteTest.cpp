// The stream engine towards other machines: the providing and custom
// instances read the local re-stream and send the box's stream on, server
// mode serves it without a picture, the remote VLC of a box used over the
// internet (a small HTTP server here) gets its commands, and client mode
// streams from its server (StreamEngineFixture.h sets them up).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LibVLC.h"
#include "LibVLCFixture.h"
#include "SettingsItems.h"
#include "ReadStream.h"
#include "StreamEngineFixture.h"

namespace stream_test {
namespace {

using testsupport::ReadStream;

using namespace std::chrono_literals;

// A transport stream: some packets in a row, each starting with 0x47.
bool LooksLikeTs(const std::string& Data) {
  for (size_t start = 0; start < 188 && start + 188 * 5 <= Data.size(); ++start) {
    bool synced = true;
    for (size_t i = start; i < start + 188 * 5; i += 188) synced = synced && Data[i] == 0x47;
    if (synced) return true;
  }
  return false;
}

// The remote VLC of a box used over the internet, or a server instance: it
// records what it is asked.
class TRecorder {
 public:
  TRecorder() {
    // One request per connection: a stop does not wait for idle clients.
    FServer.set_keep_alive_max_count(1);
    FServer.Get(".*", [this](const httplib::Request& Req, httplib::Response& Res) {
      std::lock_guard lock(FLock);
      FTargets.push_back(Req.target);
      if (Req.has_param("mrl")) FMrl = Req.get_param_value("mrl");
      Res.set_content("ok", "text/plain");
    });
    Port = FServer.bind_to_any_port(kRemoteAddress);
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    for (int i = 0; i < 1000 && !FServer.is_running(); ++i) std::this_thread::sleep_for(1ms);
  }
  ~TRecorder() { Stop(); }
  void Stop() {
    FServer.stop();
    if (FThread.joinable()) FThread.join();
  }
  std::vector<std::string> Targets() {
    std::lock_guard lock(FLock);
    return FTargets;
  }
  std::string Mrl() {
    std::lock_guard lock(FLock);
    return FMrl;
  }
  void Clear() {
    std::lock_guard lock(FLock);
    FTargets.clear();
  }
  int Port = -1;

 private:
  httplib::Server FServer;
  std::thread FThread;
  std::mutex FLock;
  std::vector<std::string> FTargets;
  std::string FMrl;
};

}  // namespace

// --- Providing

TEST_F(StreamEngineTest, ProvideAndCustomReadTheLocalReStream) {
  Opt->provide_active = true;
  Opt->custom_active = true;
  const int customPort = FreePort();
  Opt->custom_mrl = "http{mux=ts,dst=127.0.0.1:" + std::to_string(customPort) + "}";
  std::string options;
  for (int i = 1; i <= 24; ++i) options += " :meta-title=option " + std::to_string(i) + " ,";
  Opt->custom_options = options;
  ASSERT_TRUE(MakeInstances());
  ReadLiveStream(false);

  // A window other than the main window provides nothing.
  Window->StartStream(Window->BoxVideo->Panel1);
  EXPECT_TRUE(Vlc().VlcBase->HasPlayer());
  EXPECT_FALSE(Vlc().VlcProvide->HasPlayer());
  EXPECT_FALSE(Vlc().VlcCustom->HasPlayer());
  EXPECT_TRUE(Heard().empty());
  Window->StopStream();
  EXPECT_EQ(Heard(), std::vector<std::string>{"[STOP];127.0.0.1"});

  Window->IsMainWindow = true;
  Window->StartStream(Window->BoxVideo->Panel1);
  std::map<size_t, std::string> shared = {{1, ":sout-ts-es-id-pid"},
                                          {2, ":ts-es-id-pid"},
                                          {3, ":audio-track-id=0x0065"},
                                          {5, ":network-caching=250"}};
  std::map<size_t, std::string> provide = shared, custom = shared;
  provide[0] = ":sout=#http{mux=ts{es-id-pid},dst=127.0.0.1:" + Opt->streamport_prov + "}";
  custom[0] = ":sout=#" + Opt->custom_mrl;
  for (size_t i = 1; i <= 24; ++i) custom[5 + i] = ":meta-title=option " + std::to_string(i);
  EXPECT_EQ(Vlc().VlcProvide->Options(), Slots(provide));
  EXPECT_EQ(Vlc().VlcCustom->Options(), Slots(custom));
  EXPECT_EQ(Vlc().VlcProvide->MRL(), LocalStream());
  EXPECT_EQ(Vlc().VlcCustom->MRL(), LocalStream());
  EXPECT_EQ(Heard(), std::vector<std::string>{"[START];127.0.0.1"});
  // Both outputs carry the box's stream.
  EXPECT_TRUE(LooksLikeTs(ReadStream(ProvidePort, 188 * 20)));
  EXPECT_TRUE(LooksLikeTs(ReadStream(customPort, 188 * 20)));
  ExpectInOrder(Logged(), {"Play (vlc_provide): " + LocalStream(), "send: [START];127.0.0.1",
                           "Play (vlc_custom): " + LocalStream(), "vlc_custom args[]: "});

  // A second start keeps the running re-stream. A 25th custom option is an
  // error that ends the start before vlc_custom.
  Opt->custom_options = options + ":meta-title=option 25";
  Vlc().VlcCustom->StopAndRelease();
  Window->StartStream(Window->BoxVideo->Panel1);
  std::string log = Logged();
  EXPECT_EQ(log.find("Play (vlc_base)"), std::string::npos);
  EXPECT_NE(log.find("Error: too many custom options: 25, at most 24"), std::string::npos);
  EXPECT_FALSE(Vlc().VlcCustom->HasPlayer());
  EXPECT_TRUE(Vlc().VlcProvide->HasPlayer());

  // Paused live TV: vlc_play shows the time-shift file, vlc_custom still
  // takes the live re-stream.
  Opt->custom_options = ":meta-title=paused";
  Vlc().VlcPlay->StopAndRelease();  // as the pause does
  Vlc().VlcCustom->StopAndRelease();
  auto timer = std::make_shared<TRecTimer>();
  timer->RecordFile = (Folder / "timeshift").string();
  std::filesystem::copy_file(vlctest::Media().Clip, timer->RecordFile + ".ts");
  Opt->Recording.CurrentTimer = timer;
  Opt->Recording.TimeshiftPlaying = true;
  Vlc().Paused = true;
  Window->StartStream(Window->BoxVideo->Panel1);
  EXPECT_EQ(Vlc().VlcPlay->MRL(), timer->RecordFile + ".ts");
  EXPECT_EQ(Vlc().VlcCustom->MRL(), LocalStream());
  Vlc().Paused = false;
  Opt->Recording.TimeshiftPlaying = false;
  Heard();

  Window->StopStream();
  EXPECT_FALSE(Vlc().VlcProvide->HasPlayer());
  EXPECT_FALSE(Vlc().VlcCustom->HasPlayer());
  EXPECT_FALSE(Vlc().VlcBase->HasPlayer());
  EXPECT_EQ(Heard(), std::vector<std::string>{"[STOP];127.0.0.1"});
  ExpectInOrder(Logged(), {"VLC_Stop(vlc_play)", "VLC_Stop(vlc_provide)", "VLC_Stop(vlc_custom)",
                           "send: [STOP];127.0.0.1", "VLC_Stop(vlc_base)", "stream stopped!"});
}

TEST_F(StreamEngineTest, ServerModeShowsNoPictureAndServesTheProvidedStream) {
  const testsupport::TRunningWebServer server;
  Opt->mode = pmServer;
  Opt->provide_active = true;
  auto preset = std::make_shared<TCompPreset>();
  preset->name = "as it comes";
  preset->aallchannels = true;
  Opt->DefaultCompPreset = preset;
  ASSERT_TRUE(MakeInstances());
  Window->IsMainWindow = true;
  ReadLiveStream(false);
  Window->StartStream(Window->BoxVideo->Panel1);

  EXPECT_FALSE(Vlc().VlcPlay->HasPlayer());
  EXPECT_EQ(Vlc().VlcProvide->Options()[3], ":sout-all");
  const TStreamInfo& info = Box->CurrentChannel()->StreamInfo;
  EXPECT_EQ(Status(), "playing HTTP stream...(" + info.Resolution + "/" + info.Bitrate + "/" +
                          info.AudioMode + ")");
  EXPECT_TRUE(LooksLikeTs(ReadStream(ProvidePort, 188 * 20)));
  EXPECT_EQ(Heard(), std::vector<std::string>{"[START];127.0.0.1"});

  Window->StopStream();
  EXPECT_EQ(Status(), "server is running...");
  ExpectInOrder(Logged(), {"stream stopped!", "server is running..."});
  EXPECT_EQ(Heard(), std::vector<std::string>{"[STOP];127.0.0.1"});
}

// --- The remote VLC and the server

TEST_F(StreamEngineTest, OnlineBoxDrivesTheRemoteVLCWithEncodedCommands) {
  TRecorder remote;
  ASSERT_GT(remote.Port, 0);
  ASSERT_TRUE(MakeInstances());
  ReadLiveStream(false);
  Box->isonline = true;
  Box->ip_inet = kRemoteAddress;
  Vlc().vlcip = kRemoteAddress;
  Vlc().vlcport = std::to_string(remote.Port);
  Window->StartStream(Window->BoxVideo->Panel1);

  const std::string output = ":sout=#http{mux=ts{es-id-pid},dst=" + std::string(kRemoteAddress) +
                             ":" + Opt->streamport_prov + "}";
  EXPECT_EQ(Vlc().MRLOnline, output);
  EXPECT_EQ(remote.Mrl(), Box->LiveURL + " :http-caching=301 " + output);
  const std::vector<std::string> targets = remote.Targets();
  ASSERT_EQ(targets.size(), 4u);
  EXPECT_EQ(targets[0], "/?control=empty");
  EXPECT_EQ(targets[1].rfind("/?control=add&mrl=http%3A%2F%2F127.0.0.87%3A", 0), 0u) << targets[1];
  EXPECT_EQ(targets[1].find(' '), std::string::npos);
  EXPECT_NE(targets[1].find("%20%3Ahttp-caching%3D301%20%3Asout%3D%23http%7Bmux"),
            std::string::npos)
      << targets[1];
  EXPECT_EQ(targets[2], "/");
  EXPECT_EQ(targets[3], "/?control=play&item=");
  // vlc_base reads the remote VLC's output.
  EXPECT_EQ(Vlc().VlcBase->MRL(),
            "http://" + std::string(kRemoteAddress) + ":" + Opt->streamport_prov);
  EXPECT_EQ(Vlc().VlcBase->Options()[3], ":network-caching=301");
  ExpectInOrder(Logged(), {"preparing vlc...", "Delay 1000ms", "caching...(301ms)"});

  remote.Clear();
  Window->StopStream();
  EXPECT_EQ(remote.Targets(), std::vector<std::string>{"/?control=stop"});
  EXPECT_FALSE(Vlc().VlcBase->HasPlayer());

  // A TV channel of a UDP box: the remote VLC listens for the box's UDP.
  Box->UseUDP = true;
  Window->PrepareRemoteVLC();
  EXPECT_EQ(remote.Mrl(), "udp://@:" + Opt->internal_port + " :udp-caching=301 " + output);
}

TEST_F(StreamEngineTest, ClientModeStreamsFromTheServerAndStopsItsStream) {
  TRecorder serverInstance;
  auto server = std::make_shared<TServerItem>();
  server->name = "server";
  server->ip = kRemoteAddress;
  server->port = std::to_string(serverInstance.Port);
  server->StreamPort = std::to_string(FreePort());
  Opt->Servers.Add(server->name, server);
  Opt->mode = pmClient;
  ASSERT_TRUE(MakeInstances());
  ReadLiveStream(false);
  Window->StartStream(Window->BoxVideo->Panel1);
  EXPECT_EQ(Vlc().VlcBase->MRL(),
            "http://" + std::string(kRemoteAddress) + ":" + server->StreamPort);

  Window->StopStream();
  EXPECT_EQ(serverInstance.Targets(), std::vector<std::string>{"/control?vlc_stop;"});
  EXPECT_FALSE(Vlc().VlcPlay->HasPlayer());
  EXPECT_FALSE(Vlc().VlcBase->HasPlayer());

  // A server that is gone: the players stop all the same.
  serverInstance.Stop();
  Window->StartStream(Window->BoxVideo->Panel1);
  Logged();
  Window->StopStream();
  EXPECT_FALSE(Vlc().VlcPlay->HasPlayer());
  EXPECT_FALSE(Vlc().VlcBase->HasPlayer());
  EXPECT_EQ(Status(), "stream stopped!");
}

}  // namespace stream_test

