// Zapping in client mode off screen: the client talks to a server instance
// in a second process (this test program started again, see
// ZapServerProcess below): two instances in one process would share the
// settings and the switch flag that the client polls the server for. The
// server drives a simulated box through the real plug-in (AddSimBox of
// ZapFixture.h).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "BinaryStream.h"
#include "Compression.h"
#include "HttpClient.h"
#include "LogTail.h"
#include "QtAppFixture.h"
#include "SettingsItems.h"
#include "WebServer.h"
#include "ZapFixture.h"

// Declared here so that posix_spawn can hand the child this process's environment, which at the
// moment of the spawn holds the folder variable.
extern char** environ;

namespace zap_test {

// --- Client mode against a server instance in another process

// Where the server process and the client test meet: the server writes its
// port into "port", its log into "server.log", and ends once "stop" exists.
constexpr const char* kServerFolderVar = "LUMIVO_ZAP_SERVER_FOLDER";
// The server loop also ends after this many milliseconds without a "stop" file. The alarm below is
// set to 100000 / 1000 + 10 = 110 seconds, so it only fires if shutdown hangs past the loop's
// deadline.
constexpr int kServerLifeMs = 100000;

// The server instance. It runs only when the client tests start it.
TEST(ZapServerProcess, DISABLED_Serve) {
  // The folder variable is set only around the spawn in SetUpTestSuite. Run any other way, this
  // test skips.
  const char* folderText = std::getenv(kServerFolderVar);
  if (!folderText) GTEST_SKIP() << "run by ZapClientTest only";
  const std::filesystem::path folder = folderText;
  // SIGALRM's default action ends the process, so a server that never sees "stop" cannot outlive
  // the client by much.
  alarm(kServerLifeMs / 1000 + 10);
  // These are static because QApplication keeps referring to argc and argv for as long as it
  // exists, so they must outlive app.
  static int argc = 1;
  static char name[] = "zap_server";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  // Pending Qt events are processed through this pump while the server runs. It is set back to
  // nullptr as the last step.
  SetMessagePump([] { QCoreApplication::processEvents(); });
  TOptions opt;
  // The global points at a local, so it is set back to nullptr before opt goes out of scope.
  Options = &opt;
  ASSERT_TRUE(OpenLog((folder / "server.log").string()));
  opt.ip_pc = "127.0.0.1";
  opt.mode = pmServer;
  opt.Interfaces = std::make_shared<TBoxInterfaces>();
  opt.delay_after_zapto = 0;
  opt.delay_before_streaminfo = 0;
  opt.provide_active = false;
  opt.record_active = false;
  opt.DefaultCompPreset = std::make_shared<TCompPreset>();
  FktDLL = std::make_unique<TFktDLL>();
  TSimBox sim;
  AddSimBox(sim, 0, "127.0.0.83", 0);
  auto window = std::make_unique<TBoxWindow>();
  window->IsMainWindow = true;
  window->SetWindowBox(sim.Box.get());
  // As the session start leaves it: the combo lists the current bouquet.
  window->BoxControl->FillChannels();
  // Port 0 leaves the choice of port free. The port actually bound is read back and published
  // below.
  auto server = std::make_unique<TWebServer>(0, false, window.get(), "127.0.0.1");
  ASSERT_TRUE(server->Started);
  {
    // The port is written to "port.tmp" and then renamed, because the client waits only for "port"
    // to exist. A rename within one folder never shows it a half-written number.
    std::ofstream out(folder / "port.tmp");
    out << server->BoundPort();
  }
  std::filesystem::rename(folder / "port.tmp", folder / "port");
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerLifeMs);
  // Events are processed every 5 ms so the web server can answer the client, until "stop" appears
  // or the deadline passes.
  while (!std::filesystem::exists(folder / "stop") && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  // The server was given the window, so it goes first. Options is cleared only after the plug-in
  // and the box are gone.
  server.reset();
  window.reset();
  sim.Box->StopEPGThread();
  FreeInterfaceCache();
  FktDLL.reset();
  sim.Box.reset();
  Options = nullptr;
  sim.Sim->Stop();
  CloseLog();
  SetMessagePump(nullptr);
}

// One server process is spawned per suite and shared by every test, while each test builds its own
// client box and window against it.
class ZapClientTest : public QtAppFixture, protected testsupport::TSettingsAndLog {
 protected:
  static void SetUpTestSuite() {
    QtAppFixture::SetUpTestSuite();
    ServerTemp = std::make_unique<TempFolder>("lumivo-zap-server");
    ServerFolder = ServerTemp->Path;
    // The child inherits the variable through environ. It is unset right after the spawn so that
    // this process's own tests never see it.
    setenv(kServerFolderVar, ServerFolder.c_str(), 1);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The child's stdout and stderr go to files in the folder. SetUp prints stderr when no port
    // arrived.
    posix_spawn_file_actions_addopen(&files, 1, (ServerFolder / "stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, (ServerFolder / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The same test binary is started again through the Linux /proc link, filtered to the server
    // test, with the flag that lets a DISABLED_ test run.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=ZapServerProcess.DISABLED_Serve";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* args[] = {self.data(), filter.data(), disabled.data(), nullptr};
    const int rc = posix_spawn(&ServerPid, self.c_str(), &files, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&files);
    unsetenv(kServerFolderVar);
    // A failed spawn leaves ServerPid at -1. SetUp then fails each test with a message, and
    // TearDownTestSuite skips the stop and wait.
    if (rc != 0) ServerPid = -1;
    // The test waits up to 30 seconds for the renamed port file.
    WaitFor([] { return std::filesystem::exists(ServerFolder / "port"); }, 30000);
    ServerPort = std::atoi(ReadFile(ServerFolder / "port").c_str());
  }
  static void TearDownTestSuite() {
    if (ServerPid > 0) {
      // Creating "stop" ends the server's loop. Its exit is polled with WNOHANG for up to 20
      // seconds, and if it has not ended it is killed and reaped.
      std::ofstream(ServerFolder / "stop") << "stop";
      int status = 0;
      const bool ended =
          WaitFor([&] { return waitpid(ServerPid, &status, WNOHANG) == ServerPid; }, 20000);
      if (!ended) {
        kill(ServerPid, SIGKILL);
        waitpid(ServerPid, &status, 0);
      }
      ServerPid = -1;
    }
    ServerTemp.reset();
    QtAppFixture::TearDownTestSuite();
  }

  void SetUp() override {
    QtAppFixture::SetUp();
    // Both checks run per test, so a dead server fails every test with a reason instead of hanging
    // on requests.
    ASSERT_GT(ServerPid, 0) << "the server process did not start";
    ASSERT_GT(ServerPort, 0) << ReadFile(ServerFolder / "stderr");
    testsupport::BeginProgramState();
    ASSERT_NO_FATAL_FAILURE(Begin("lumivo-zap-client"));
    Opt->ip_pc = "127.0.0.1";
    Opt->mode = pmClient;
    Opt->delay_before_streaminfo = 0;
    // Width and height 0 make the server size the picture by scale. The preset reaches the server
    // as "H-264;1200;0,5;0;0;25;MP3;192;2;false", the text the first test expects after
    // "set_comppreset_provide;".
    Preset = testsupport::TranscodingPreset();
    Preset->vwidth = "0";
    Preset->vheight = "0";
    Preset->vfps = "25";
    Preset->aallchannels = false;
    auto server = std::make_shared<TServerItem>();
    server->name = "Server";
    server->ip = "127.0.0.1";
    server->port = std::to_string(ServerPort);
    server->comppreset = Preset;
    Opt->Servers.Add(server->name, server);
    Opt->server_index = 0;
    Server = server;
    // The server's box as the session start downloads it.
    Box = std::make_shared<TKelbo>();
    Box->Index = 0;
    Opt->Boxes.Add("Box 0", Box);
    // The box is downloaded from the running server: the answer is decompressed and then read from
    // a byte stream. The three bouquets come from the simulated box behind the server.
    ASSERT_TRUE(Box->HttpClient->Get("http://" + HostPort() + "/object?kelbo;0"));
    std::string plain;
    ASSERT_TRUE(DecompressStream(Box->HttpClient->AnswerText(), plain));
    TByteReader reader(plain);
    ASSERT_TRUE(Box->ReadFromStream(reader));
    ASSERT_EQ(Box->BouquetCount(), 3);
    // The first bouquet and channel are made current, so the zap starts from a known channel.
    Box->SetCurrentBouquet(Box->GetBouquet(0));
    Box->SetCurrentChannel(Box->GetChannel(0));
    Window = std::make_unique<TBoxWindow>();
    Window->SetWindowBox(Box.get());
    Window->BoxControl->FillChannels();
    Window->LogoFolder = (Folder / "logos/").string();
    // The result is discarded. This read only moves the tail past what the server logged so far,
    // so a test's ServerRequests sees only its own requests.
    ServerLog();
  }
  void TearDown() override {
    Window.reset();
    Box.reset();
    End();
    testsupport::EndProgramState();
    QtAppFixture::TearDown();
  }

  std::string HostPort() const { return "127.0.0.1:" + std::to_string(ServerPort); }
  // The requests the server got since the last call, as it logged them.
  std::vector<std::string> ServerRequests() {
    std::vector<std::string> requests;
    std::istringstream lines(ServerLog());
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find("recv: ");
      if (at == std::string::npos) continue;
      std::string query = line.substr(at + 6);
      if (!query.empty() && query.back() == '\r') query.pop_back();
      requests.push_back(query);
    }
    return requests;
  }
  std::string ServerLog() { return ServerTail.Fresh(ServerFolder / "server.log"); }

  // These are static so the spawned server, its folder and its port are shared by all tests of the
  // suite. A ServerPid of -1 means no process.
  static inline std::unique_ptr<TempFolder> ServerTemp;
  static inline std::filesystem::path ServerFolder;
  static inline pid_t ServerPid = -1;
  static inline int ServerPort = 0;

  std::shared_ptr<TCompPreset> Preset;
  std::shared_ptr<TServerItem> Server;
  std::shared_ptr<TKelbo> Box;
  std::unique_ptr<TBoxWindow> Window;
  TLogTail ServerTail;
};

TEST_F(ZapClientTest, TheServerZapsAndTheClientMirrorsIt) {
  const std::shared_ptr<TChannel> target = [&] {
    // The model lock is held only while the channel is looked up, not during the zap.
    auto lock = Box->LockModel();
    return Box->GetBouquet(0)->GetChannel(1);  // Lumi Zwei HD
  }();
  const std::string id = target->ChannelID;
  Window->ZapTo(target);

  // What the server was asked, in order (the poll repeats while it zaps).
  std::vector<std::string> requests = ServerRequests();
  // std::unique drops only adjacent repeats. The repeated "doswitchchannel;" polls collapse to one
  // entry, and the order of the other requests stays as sent.
  requests.erase(std::unique(requests.begin(), requests.end()), requests.end());
  const std::vector<std::string> expected = {
      "set_comppreset_provide;H-264;1200;0,5;0;0;25;MP3;192;2;false",
      "switch_channel;1",
      "doswitchchannel;",
      "aktbouquet;",
      "streamport;",
      "streammode;",
  };
  EXPECT_EQ(requests, expected);
  const std::string serverLog = ServerLog();

  // The client mirrors the server's current bouquet and channel.
  const std::shared_ptr<TChannel> current = Box->CurrentChannel();
  EXPECT_EQ(current->ChannelID, id);
  EXPECT_PRED2(NameIs, current->Name, "Lumi Zwei HD");
  // The stream port comes from the server's answer to "streamport;", and the live URL is built
  // from the server's IP and that port.
  EXPECT_EQ(Server->StreamPort, "31328");
  EXPECT_EQ(Box->LiveURL, "http://127.0.0.1:31328");
  EXPECT_FALSE(Box->UseUDP);
  // The server's stream information, as the client's preset changes it.
  EXPECT_EQ(current->StreamInfo.Resolution, "360x288");
  EXPECT_EQ(current->StreamInfo.Bitrate, "H-264 1200kbit");
  EXPECT_FALSE(current->StreamInfo.ListAllAudioTracks);
  const std::string log = Logged();
  EXPECT_TRUE(Contains(log, "switching time: ")) << log;
  // The switch flag must be cleared again once the zap has finished.
  EXPECT_FALSE(SwitchBusy);
  EXPECT_FALSE(Box->EPGThreadRunning()) << "a client has no grabber of its own";
}

TEST_F(ZapClientTest, AZapWithoutTheServersChannelEndsWithAStatus) {
  // The server's bouquet is none of this client's list: the client cannot
  // take the server's current channel.
  auto lone = std::make_shared<TBouquet>();
  auto channel = std::make_shared<TChannel>();
  channel->Name = "Lone";
  channel->ChannelID = "lone";
  lone->Channels.Add(channel->Name, channel);
  // The box is left with only the lone bouquet, which the server's current bouquet cannot match.
  Box->TakeRecord(TBouquets(), "Box 0");
  Box->SetCurrentBouquet(lone);
  Box->SetCurrentChannel(channel);
  Window->ZapTo(channel);
  const std::string log = Logged();
  // The zap must stop before the stream-info step and must keep the channel the client set itself.
  EXPECT_TRUE(Contains(log, "no current channel from the server!")) << log;
  EXPECT_FALSE(Contains(log, "getting streaminfo...")) << log;
  EXPECT_FALSE(SwitchBusy);
  EXPECT_EQ(Box->CurrentChannel(), channel);
}

TEST_F(ZapClientTest, StreamInfoFromTheServersPreset) {
  struct Case {
    const char* Name;
    const char *VBitrate, *VScale, *VWidth, *VHeight;
    bool TV;
    const char *Width, *Height;  // the stream's picture as the server told it
    const char *Resolution, *Bitrate;
  };
  const Case kCases[] = {
      {"no video bitrate: nothing changes", "0", "0,5", "640", "360", true, "720", "576", "720x576",
       "box"},
      {"the preset's size", "1200", "0,5", "640", "360", true, "720", "576", "640x360",
       "H-264 1200kbit"},
      {"half the picture", "1200", "0,5", "0", "0", true, "720", "576", "360x288",
       "H-264 1200kbit"},
      {"a point as decimal sign", "1200", "0.25", "0", "0", true, "720", "576", "180x144",
       "H-264 1200kbit"},
      {"halves round to the even number", "1200", "0,5", "0", "0", true, "5", "7", "2x4",
       "H-264 1200kbit"},
      {"no scale", "1200", "0,00", "0", "0", true, "720", "576", "720x576", "H-264 1200kbit"},
      {"a scale that is no number", "1200", "x", "0", "0", true, "720", "576", "720x576",
       "H-264 1200kbit"},
      {"radio: the audio bitrate", "1200", "0,5", "0", "0", false, "", "", "720x576",
       "MP3 192kbit"},
  };
  // For example, "halves round to the even number": 5 × 0.5 = 2.5 gives 2, and 7 × 0.5 = 3.5 gives
  // 4, hence "2x4". With "0.25", 720x576 gives 180x144.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Preset->vbitrate = c.VBitrate;
    Preset->vscale = c.VScale;
    Preset->vwidth = c.VWidth;
    Preset->vheight = c.VHeight;
    auto channel = std::make_shared<TChannel>();
    // A TV channel takes the video path. Radio (0) takes the audio bitrate and keeps the box's
    // resolution.
    channel->IsTV = c.TV ? 0xFF : 0;
    TStreamInfo own;
    own.Resolution = "720x576";
    own.VideoWidth = c.Width;
    own.VideoHeight = c.Height;
    own.Bitrate = "box";
    const TStreamInfo info = Window->ReadStreamInfo(&own, channel);
    EXPECT_EQ(info.Resolution, c.Resolution);
    EXPECT_EQ(info.Bitrate, c.Bitrate);
    EXPECT_FALSE(info.ListAllAudioTracks);
    EXPECT_EQ(Box->LiveURL, "http://127.0.0.1:31328");
  }
  // This is the preset text left by the last case, joined with ';', as the first test sees it sent
  // after "set_comppreset_provide;".
  EXPECT_EQ(TBoxWindow::CompPresetText(*Preset), "H-264;1200;0,5;0;0;25;MP3;192;2;false");
}

}  // namespace zap_test

