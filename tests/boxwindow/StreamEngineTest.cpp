// The stream engine against the real libvlc (dummy outputs) and a simulated
// Neutrino box driven through the real plug-in: the instances' argument
// vectors and option lists, a live start whose picture instance plays the
// local re-stream, the stop, server mode's provided stream, the UDP box, the
// remote VLC of a box used over the internet (a small HTTP server here),
// client mode and the caching wait. ip_pc is 127.0.0.1; the ports are free
// ones of the test; the box has a loopback address of its own.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTimer>
#include <QUdpSocket>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BoxInterface.h"
#include "BoxSimulator.h"
#include "BoxStatus.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "FktDLL.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "LibVLCFixture.h"
#include "Log.h"
#include "LogTail.h"
#include "Options.h"
#include "SettingsItems.h"
#include "TextHelpers.h"
#include "UDP.h"
#include "VLC.h"

namespace {

using namespace std::chrono_literals;
using vlctest::WaitFor;

constexpr const char* kPlugin = "Lumivo_neutrino.so";
constexpr const char* kBoxAddress = "127.0.0.87";
constexpr const char* kRemoteAddress = "127.0.0.88";  // the remote VLC, the server
constexpr auto kShare = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;

// A port free on 127.0.0.1 for TCP and UDP alike (vlc_base re-streams over
// HTTP on the port it listens on for a UDP box).
int FreePort() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int tcp = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(tcp, reinterpret_cast<sockaddr*>(&a), &len);
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    const bool both = bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(udp);
    close(tcp);
    if (both) return ntohs(a.sin_port);
  }
  return 0;
}

// Up to Bytes of the body an HTTP stream at 127.0.0.1:Port sends, trying to
// connect again until the stream is there (at most TimeoutMs).
std::string ReadStream(int Port, size_t Bytes, int TimeoutMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(Port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      std::this_thread::sleep_for(50ms);
      continue;
    }
    static const char kRequest[] = "GET / HTTP/1.0\r\n\r\n";
    (void)!send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL);
    std::string all;
    char buffer[8192];
    pollfd p{fd, POLLIN, 0};
    while (std::chrono::steady_clock::now() < end && poll(&p, 1, 200) >= 0) {
      if (!(p.revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      all.append(buffer, static_cast<size_t>(n));
      const size_t head = all.find("\r\n\r\n");
      if (head != std::string::npos && all.size() - head - 4 >= Bytes) break;
    }
    close(fd);
    const size_t head = all.find("\r\n\r\n");
    if (head != std::string::npos && all.size() - head - 4 >= Bytes) return all.substr(head + 4);
    std::this_thread::sleep_for(50ms);
  }
  return {};
}

// A transport stream: some packets in a row, each starting with 0x47.
bool LooksLikeTs(const std::string& Data) {
  for (size_t start = 0; start < 188 && start + 188 * 5 <= Data.size(); ++start) {
    bool synced = true;
    for (size_t i = start; i < start + 188 * 5; i += 188) synced = synced && Data[i] == 0x47;
    if (synced) return true;
  }
  return false;
}

// 30 option slots with the given ones filled.
std::vector<std::string> Slots(const std::map<size_t, std::string>& Filled, size_t Count = 30) {
  std::vector<std::string> list(Count);
  for (const auto& [slot, text] : Filled) list[slot] = text;
  return list;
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

class StreamEngineTest : public vlctest::LibVLCFixture {
 protected:
  void SetUp() override {
    LibVLCFixture::SetUp();
    Closing = false;
    StopAllThreads = false;
    ::Starting = false;
    SwitchBusy = false;
    FullscreenActive = false;
    SetMessagePump([] { QCoreApplication::processEvents(); });
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lumivo-stream-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Folder = pattern;
    FOldOptions = Options;
    Opt = std::make_unique<TOptions>();
    Options = Opt.get();
    ASSERT_TRUE(OpenLog((Folder / "Lumivo.log").string()));

    Opt->ip_pc = "127.0.0.1";
    InternalPort = FreePort();
    ProvidePort = FreePort();
    ASSERT_GT(InternalPort, 0);
    ASSERT_GT(ProvidePort, 0);
    Opt->internal_port = std::to_string(InternalPort);
    Opt->streamport_prov = std::to_string(ProvidePort);
    // Short waits; the caching times are distinct, so each list shows which
    // one it took.
    Opt->delay_after_vlc_base_start = 200;
    Opt->delay_after_vlc_play_start = 0;
    Opt->delay_after_vlc_play_stop = 0;
    Opt->delay_after_udp_base_start = 100;
    Opt->cacheonline = "301";
    Opt->cachelivehttp = "401";
    Opt->cacheliveudp = "201";
    Opt->cache_http_stream = 250;
    Opt->vlc_output = "dummy";
    Opt->provide_active = false;
    Opt->custom_active = false;
    Opt->record_active = false;
    Opt->log_udp = true;
    Opt->Interfaces = std::make_shared<TBoxInterfaces>();

    {
      QUdpSocket probe;
      ASSERT_TRUE(probe.bind(QHostAddress::AnyIPv4, 0));
      UdpPort = probe.localPort();
    }
    Opt->broadcastport_udp = std::to_string(UdpPort);
    ASSERT_TRUE(Listener.bind(QHostAddress("127.0.0.255"), UdpPort, kShare));
    Udp = std::make_unique<TUDP>();
    ASSERT_TRUE(Udp->Init());
    UDPSocket = Udp.get();

    FktDLL = std::make_unique<TFktDLL>();
    TBoxSimSettings settings;
    settings.Address = kBoxAddress;
    settings.StreamPort = 0;
    settings.AudioPort = -1;
    Sim = std::make_unique<TBoxSimulator>(settings);
    ASSERT_TRUE(Sim->Start()) << Sim->LastError();
    Box = std::make_shared<TKelbo>();
    Box->name = "Stream Box";
    Box->ip = kBoxAddress;
    Box->port = std::to_string(Sim->WebPort());
    Box->interface = kPlugin;
    Box->Index = 0;
    Opt->Boxes.Add(Box->name, Box);
    Plugin = TBoxInterface::Create(kPlugin, std::string(LUMIVO_APPDIR) + "/" + kPlugin);
    ASSERT_TRUE(Plugin->Loaded()) << Plugin->ErrorText();
    Opt->Interfaces->Add(kPlugin, Plugin);
    ASSERT_TRUE(Box->BindInterface(nullptr));
    ASSERT_GT(Plugin->GetBouquets(0), 0);
    Box->SetCurrentBouquet(Box->GetBouquet(0));
    Box->SetCurrentChannel(Box->GetChannel(0));  // "Lumi Eins", the box's current channel
    ASSERT_TRUE(Box->CurrentChannel()->TV());
    Box->NotStarted = false;

    Window = std::make_unique<TBoxWindow>();
    Window->SetWindowBox(Box.get());
    Logged();
  }

  void TearDown() override {
    if (Box) TBoxWindow::FreeVLCInstances(*Box);
    Window.reset();
    UDPSocket = nullptr;
    Udp.reset();
    // The box's connections close before the simulator stops: it would wait
    // for them otherwise.
    Box.reset();
    Plugin.reset();
    Options = FOldOptions;
    Opt.reset();
    FreeInterfaceCache();
    FktDLL.reset();
    if (Sim) Sim->Stop();
    CloseLog();
    SetMessagePump(nullptr);
    Closing = false;
    StopAllThreads = false;
    ::Starting = false;
    SwitchBusy = false;
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
    LibVLCFixture::TearDown();
  }

  std::string Logged() { return Tail.Fresh(Folder / "Lumivo.log"); }

  // The box's stream information and stream address for its transport, as
  // the zap reads them. The box names its fixed stream port; the simulator
  // serves on a free one.
  void ReadLiveStream(bool UseUDP) {
    TStreamInfoRec info{};
    ASSERT_TRUE(Plugin->GetStreamInfo(0, info));
    Box->CurrentChannel()->StreamInfo.AssignRec(info);
    Box->UseUDP = UseUDP;
    Box->LiveURL = Plugin->GetStreamURL(0, info, UseUDP, true, Opt->ip_pc, Opt->internal_port);
    Box->LiveURL =
        ReplaceAll(Box->LiveURL, ":31339/", ":" + std::to_string(Sim->StreamPort()) + "/");
  }

  // The box's instances as the session makes them, but the picture
  // instance without a window: off screen there is no X window for libvlc
  // to draw into (it would fall back to a terminal output), so it gets the
  // dummy outputs of the others.
  bool MakeInstances() {
    return Window->InitVLC() && Window->VLC_Init(Vlc().VlcPlay, "vlc_play", nullptr);
  }

  std::string LocalStream() const { return "http://127.0.0.1:" + std::to_string(InternalPort); }

  TVLC& Vlc() { return *Box->VLC; }

  std::vector<std::string> Heard() {
    std::vector<std::string> all;
    while (Listener.hasPendingDatagrams()) {
      QByteArray data(static_cast<int>(Listener.pendingDatagramSize()), '\0');
      Listener.readDatagram(data.data(), data.size());
      all.push_back(data.toStdString());
    }
    return all;
  }

  std::string Status() const { return Window->BoxStatus->LastText; }

  std::filesystem::path Folder;
  std::unique_ptr<TOptions> Opt;
  int InternalPort = 0, ProvidePort = 0;
  quint16 UdpPort = 0;
  QUdpSocket Listener;
  std::unique_ptr<TUDP> Udp;
  std::unique_ptr<TBoxSimulator> Sim;
  std::shared_ptr<TKelbo> Box;
  std::shared_ptr<TBoxInterface> Plugin;
  std::unique_ptr<TBoxWindow> Window;

 private:
  TOptions* FOldOptions = nullptr;
  TLogTail Tail;
};

// Each text after the one before it.
void ExpectInOrder(const std::string& Text, const std::vector<std::string>& Parts) {
  size_t at = 0;
  for (const std::string& part : Parts) {
    const size_t found = Text.find(part, at);
    ASSERT_NE(found, std::string::npos) << "missing in order: " << part << "\n" << Text;
    at = found + part.size();
  }
}

// --- Making the instances

// No priority options (libvlc_new refuses them on Linux) and no video
// output of the settings (binding the window overrides it): neither
// vlc_high_prio nor vlc_output changes a vector.
TEST_F(StreamEngineTest, InstanceArgumentsAreTheLinuxForms) {
  struct Case {
    const char* name;
    bool video;
    std::string output;
    bool highPrio;
    std::vector<std::string> args;
  };
  const std::vector<std::string> noVideo = {"--vout=dummy", "--aout=dummy"};
  const std::vector<std::string> video = {"--snapshot-prefix=lumivo_", "--snapshot-sequential",
                                          "--no-video-title-show", "--video-filter=adjust"};
  const Case kCases[] = {
      {"without video", false, "yuv", true, noVideo},
      {"without video, normal priority", false, "default", false, noVideo},
      {"video", true, "default", true, video},
      {"video, normal priority", true, "default", false, video},
      {"video, an output chosen", true, "yuv", true, video},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Opt->vlc_output = c.output;
    Opt->vlc_high_prio = c.highPrio;
    std::vector<std::string> expected = c.args;
    expected.resize(31);
    EXPECT_EQ(TBoxWindow::VLCInstanceArgs(c.video), expected);
  }
}

TEST_F(StreamEngineTest, InitVLCMakesTheSwitchedOnInstancesAndStopsAtTheFirstFailure) {
  Opt->record_active = true;
  Opt->custom_active = true;
  // A library that cannot be loaded: the first instance fails and nothing
  // after it is made.
  const std::string notALibrary = (Folder / "libvlc.so.5").string();
  std::ofstream(notALibrary) << "not a library";
  Opt->libvlcdll = notALibrary;
  EXPECT_FALSE(Window->InitVLC());
  for (TLibVLC* made : {Vlc().VlcBase, Vlc().VlcPlay, Vlc().VlcRecord, Vlc().VlcCustom})
    EXPECT_EQ(made, nullptr);
  EXPECT_NE(Logged().find("ERROR: VLC_Init(load library failed! "), std::string::npos);

  Opt->libvlcdll = "";
  ::Starting = true;
  ASSERT_TRUE(Window->InitVLC());
  EXPECT_NE(Vlc().VlcBase, nullptr);
  EXPECT_NE(Vlc().VlcRecord, nullptr);
  EXPECT_EQ(Vlc().VlcProvide, nullptr);
  EXPECT_NE(Vlc().VlcCustom, nullptr);
  ASSERT_NE(Vlc().VlcPlay, nullptr);
  EXPECT_EQ(Vlc().VlcPlay->Name(), "vlc_play");
  EXPECT_EQ(Vlc().VlcPlay->VideoParent(), Window->BoxVideo->Video);
  EXPECT_EQ(Vlc().VlcBase->VideoParent(), nullptr);
  EXPECT_EQ(Window->VLCVersion.rfind("3.0", 0), 0u) << Window->VLCVersion;
  EXPECT_NE(Logged().find("initializing vlc..."), std::string::npos);

  // A failure keeps the instances there are.
  Opt->libvlcdll = notALibrary;
  TLibVLC* base = Vlc().VlcBase;
  TLibVLC* play = Vlc().VlcPlay;
  EXPECT_FALSE(Window->InitVLC());
  EXPECT_EQ(Vlc().VlcBase, base);
  EXPECT_EQ(Vlc().VlcPlay, play);
  EXPECT_NE(Logged().find("ERROR: VLC_Init(load library failed! "), std::string::npos);

  // Made again (a new session): the old instances go (the leak checker
  // would see them otherwise).
  Opt->libvlcdll = "";
  Opt->custom_active = false;
  ASSERT_TRUE(Window->InitVLC());
  EXPECT_NE(Vlc().VlcPlay, nullptr);
  TBoxWindow::FreeVLCInstances(*Box);
  EXPECT_EQ(Vlc().VlcBase, nullptr);

  // With recording off no recording instance is made.
  Opt->record_active = false;
  ASSERT_TRUE(Window->InitVLC());
  EXPECT_EQ(Vlc().VlcRecord, nullptr);
  EXPECT_NE(Vlc().VlcBase, nullptr);
  TBoxWindow::FreeVLCInstances(*Box);
  EXPECT_EQ(Vlc().VlcBase, nullptr);
  EXPECT_EQ(Vlc().VlcPlay, nullptr);
  EXPECT_EQ(Vlc().VlcRecord, nullptr);
  EXPECT_EQ(Vlc().VlcCustom, nullptr);
}

// --- Option lists

// vlc_base and vlc_play for every mode and transport, without playing: the
// sources are addresses where nothing answers.
TEST_F(StreamEngineTest, OptionListsOfBaseAndPlay) {
  ASSERT_TRUE(MakeInstances());
  ReadLiveStream(true);
  const std::string udpURL = Box->LiveURL;
  ReadLiveStream(false);
  const std::string httpURL = Box->LiveURL;
  Opt->cacheonline = "31";
  Opt->cachelivehttp = "41";
  Opt->cacheliveudp = "21";
  const std::string base =
      ":sout=#http{mux=ts{es-id-pid},dst=127.0.0.1:" + Opt->internal_port + "}";
  auto server = std::make_shared<TServerItem>();
  server->name = "server";
  server->ip = "127.0.0.88";
  server->port = "9";
  server->StreamPort = "31329";
  Opt->Servers.Add(server->name, server);
  auto transcoding = std::make_shared<TCompPreset>();
  transcoding->name = "h264";
  transcoding->vcodec = "H-264";
  auto record = std::make_shared<TRecPreset>();
  record->path = (Folder / "rec").string();
  Opt->delay_after_vlc_base_start = 0;
  Opt->delay_after_udp_base_start = 0;

  struct Case {
    const char* name;
    TProgramMode mode;
    bool udp, tv, recordPreset;
    std::shared_ptr<TCompPreset> serverPreset;
    std::string trackChoice;  // the window's AudioTrackId
    std::string source;
    std::map<size_t, std::string> baseSlots, playSlots;
  };
  const std::string streamSource = "127.0.0.88:31328";
  const std::string recordPath = ":input-record-path=" + record->path;
  const std::map<size_t, std::string> tvBase = {{5, ":sout-ts-es-id-pid"}, {6, ":ts-es-id-pid"}};
  const std::map<size_t, std::string> radioBase = {{5, ":no-sout-ts-es-id-pid"}};
  auto with = [](std::map<size_t, std::string> Slots, size_t Slot, const std::string& Text) {
    Slots[Slot] = Text;
    return Slots;
  };
  const std::map<size_t, std::string> tvPlay = {
      {10, recordPath}, {12, ":network-caching=250"}, {24, ":audio-track-id=0x0065"}};
  // clang-format off
  const Case kCases[] = {
      {"live, HTTP box, TV", pmLive, false, true, true, nullptr, "", httpURL,
       with(tvBase, 3, ":network-caching=41"), tvPlay},
      {"live, HTTP box, TV, audio track chosen, no record preset", pmLive, false, true, false,
       nullptr, "0x0066", httpURL,
       with(tvBase, 3, ":network-caching=41"),
       {{12, ":network-caching=250"}, {24, ":audio-track-id=0x0066"}}},
      {"live, UDP box, TV", pmLive, true, true, true, nullptr, "",
       "udp://@127.0.0.1:" + Opt->internal_port,
       with(tvBase, 3, ":network-caching=21"), tvPlay},
      {"live, radio", pmLive, false, false, true, nullptr, "0x0066", httpURL,
       with(radioBase, 3, ":network-caching=41"), {{18, recordPath}}},
      {"live, radio, no record preset", pmLive, false, false, false, nullptr, "", httpURL,
       with(radioBase, 3, ":network-caching=41"), {}},
      {"stream", pmStream, false, true, true, nullptr, "", "http://" + streamSource,
       with(tvBase, 3, ":network-caching=41"), tvPlay},
      {"client, the server transcodes the picture", pmClient, false, true, true, transcoding, "",
       "http://127.0.0.88:31329",
       with(tvBase, 3, ":network-caching=31"), tvPlay},
      {"client, the server passes the picture on", pmClient, true, true, true, nullptr, "",
       "http://127.0.0.88:31329",
       with(tvBase, 3, ":network-caching=41"), tvPlay},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Opt->mode = c.mode;
    Box->UseUDP = c.udp;
    Box->LiveURL = c.udp ? udpURL : httpURL;
    Box->CurrentChannel()->IsTV = c.tv ? lumivo_abi::kTrue : lumivo_abi::kFalse;
    Opt->StreamSource = streamSource;
    Opt->DefaultRecPreset = c.recordPreset ? record : nullptr;
    server->comppreset = c.serverPreset;
    Window->AudioTrackId = c.trackChoice;

    Window->PlayBase();
    std::map<size_t, std::string> baseSlots = c.baseSlots;
    baseSlots[0] = base;
    baseSlots[1] = ":sout-all";
    EXPECT_EQ(Vlc().VlcBase->Options(), Slots(baseSlots));
    EXPECT_EQ(Vlc().VlcBase->MRL(), c.source);

    Window->PlayVideo(nullptr);
    EXPECT_EQ(Vlc().VlcPlay->Options(), Slots(c.playSlots));
    EXPECT_EQ(Vlc().VlcPlay->MRL(), LocalStream());
    Vlc().VlcPlay->StopAndRelease();
    Vlc().VlcBase->StopAndRelease();
  }
  const std::string log = Logged();
  EXPECT_NE(log.find("vlc_base args[]: " + base + ",:sout-all,:network-caching=41,"),
            std::string::npos);
  EXPECT_NE(log.find("Play (vlc_play): " + LocalStream()), std::string::npos);

  // A stream source that is no address and port starts nothing.
  Opt->mode = pmStream;
  Opt->StreamSource = "127.0.0.88:31328/../x";
  Window->StartStream(Window->BoxVideo->Panel1);
  EXPECT_FALSE(Vlc().VlcBase->HasPlayer());
  EXPECT_NE(Logged().find("Error: stream source \"127.0.0.88:31328/../x\" is no IPv4:port"),
            std::string::npos);
}

// --- Live

TEST_F(StreamEngineTest, LiveStartPlaysTheLocalReStreamAndStopStopsEverything) {
  ASSERT_TRUE(MakeInstances());
  ReadLiveStream(false);
  ::Starting = true;  // the first stream of the run
  Opt->volume = 0;
  Window->AspectRatioIndex = 4;  // 16:9
  Opt->contrast = 12;
  SwitchBusy = true;
  Window->PlayStream();
  ::Starting = false;

  EXPECT_TRUE(SwitchBusy) << "the zap clears it, not the start";
  EXPECT_EQ(Opt->volume, 50);
  EXPECT_EQ(Vlc().VlcBase->MRL(), Box->LiveURL);
  EXPECT_EQ(Vlc().VlcPlay->MRL(), LocalStream());
  Window->WaitPlaying(20000);
  EXPECT_TRUE(Vlc().VlcPlay->IsPlaying());
  // The picture instance decodes what the box sends, through vlc_base, on
  // the audio track of the box's first audio PID.
  EXPECT_TRUE(WaitFor(
      [&] {
        TVLCStats s;
        Vlc().VlcPlay->GetStats(s);
        return s.i_decoded_video > 0 && Vlc().VlcPlay->GetAudioTrack() == 0x65;
      },
      20000));
  EXPECT_EQ(Vlc().VlcPlay->GetAspectRatio(), "16:9");
  EXPECT_FLOAT_EQ(Vlc().VlcPlay->GetAdjust().Contrast, 1.2f);
  EXPECT_EQ(Sim->StreamRequests(), std::vector<std::string>{"/0,0x0068,0x0064,0x0065,0x0066"});
  const TStreamInfo& info = Box->CurrentChannel()->StreamInfo;
  EXPECT_EQ(Status(), "playing HTTP stream...(" + info.Resolution + "/" + info.Bitrate + "/" +
                          info.AudioMode + ")");
  ExpectInOrder(Logged(),
                {"VLC_MRL_base: ", "vlc_base args[]: ", "Play (vlc_base): " + Box->LiveURL,
                 "caching...(401ms)", "playing HTTP stream...", "Delay 200ms",
                 "vlc_play args[]: ", "Play (vlc_play): " + LocalStream()});

  Window->StopStream();
  EXPECT_FALSE(Vlc().VlcPlay->HasPlayer());
  EXPECT_FALSE(Vlc().VlcBase->HasPlayer());
  EXPECT_EQ(Status(), "stream stopped!");
  const std::string log = Logged();
  ExpectInOrder(log, {"VLC_Stop(vlc_play)", "VLC_Stop(vlc_base)", "stream stopped!"});
  EXPECT_EQ(log.find("vlc_provide"), std::string::npos);
  EXPECT_EQ(log.find("[STOP]"), std::string::npos);
  EXPECT_TRUE(Heard().empty()) << "no provided stream, no announcement";

  // A window whose box was never started stops nothing.
  Box->NotStarted = true;
  Window->StopStream();
  EXPECT_EQ(Logged(), "");
}

TEST_F(StreamEngineTest, UdpBoxIsToldToSendOnceVlcBaseListensAndToStopAfterwards) {
  ASSERT_TRUE(MakeInstances());
  ReadLiveStream(true);
  Window->PlayStream();

  EXPECT_EQ(Vlc().VlcBase->MRL(), "udp://@127.0.0.1:" + Opt->internal_port);
  EXPECT_TRUE(Sim->State().UdpStreaming);
  EXPECT_EQ(Sim->State().UdpTarget, "127.0.0.1:" + Opt->internal_port);
  EXPECT_TRUE(WaitFor(
      [&] {
        TVLCStats s;
        Vlc().VlcPlay->GetStats(s);
        return s.i_decoded_video > 0;
      },
      20000));
  const TStreamInfo& info = Box->CurrentChannel()->StreamInfo;
  EXPECT_EQ(Status(), "playing UDP stream...(" + info.Resolution + "/" + info.Bitrate + "/" +
                          info.AudioMode + ")");
  // vlc_base listens first; the wait is the HTTP one, the box only starts
  // sending then.
  ExpectInOrder(Logged(), {"Play (vlc_base): udp://@", "Delay 100ms",
                           "/control/exec?api udp_stream start", "caching...(401ms)"});

  Window->StopStream();
  EXPECT_FALSE(Sim->State().UdpStreaming);
  EXPECT_FALSE(Vlc().VlcBase->HasPlayer());
}

TEST_F(StreamEngineTest, AChannelWithoutStreamStartsNothing) {
  ASSERT_TRUE(MakeInstances());
  ReadLiveStream(false);
  const std::string kURLs[] = {
      "http://127.0.0.87:31339/0,0x0000,0x0000,0x0065",
      "http://127.0.0.87:80/control/exec?api udp_stream start 127.0.0.1 4000 0 0x0000 0x0000 "
      "0x0065",
  };
  // The window's EPG timer (a stand-in while the window has none).
  std::unique_ptr<QTimer> own;
  if (!Window->TimerEPG) {
    own = std::make_unique<QTimer>();
    own->setInterval(60000);
    Window->TimerEPG = own.get();
  }
  QTimer* timer = Window->TimerEPG;
  for (const std::string& url : kURLs) {
    SCOPED_TRACE(url);
    timer->stop();
    Box->LiveURL = url;
    SwitchBusy = true;
    Window->PlayStream();
    EXPECT_FALSE(SwitchBusy);
    EXPECT_FALSE(Vlc().VlcBase->HasPlayer());
    EXPECT_FALSE(Vlc().VlcPlay->HasPlayer());
    EXPECT_EQ(Status(), "no stream available!");
    EXPECT_TRUE(timer->isActive());
  }
  EXPECT_TRUE(Sim->StreamRequests().empty());
  timer->stop();
  if (own) Window->TimerEPG = nullptr;
}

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

// --- Waits

TEST_F(StreamEngineTest, CachingCountdownReachesZeroAndEndsEarlyOnClose) {
  Opt->cachelivehttp = "60";
  Window->WaitCaching(true);
  EXPECT_EQ(Status(), "caching...(0ms)");
  std::string log = Logged();
  EXPECT_NE(log.find("caching...(60ms)"), std::string::npos);
  EXPECT_EQ(log.find("caching...(0ms)"), std::string::npos) << "the countdown is not logged";

  // Closing ends a long wait long before its end.
  Opt->cachelivehttp = "600000";
  QTimer::singleShot(50, [] { Closing = true; });
  Window->WaitCaching(true);
  EXPECT_TRUE(Closing);
  EXPECT_NE(Status(), "caching...(0ms)");
  EXPECT_EQ(Status().rfind("caching...(", 0), 0u);

  // Without the countdown the line keeps the first text.
  Closing = false;
  Opt->cachelivehttp = "30";
  Window->WaitCaching(false);
  EXPECT_EQ(Status(), "caching...(30ms)");

  // Waiting for a picture that never comes ends at its bound.
  ASSERT_TRUE(MakeInstances());
  Window->WaitPlaying(20);
  EXPECT_FALSE(Vlc().VlcPlay->IsPlaying());
}

TEST_F(StreamEngineTest, RestartStopsAndStartsAgainUnlessARecordingRuns) {
  ASSERT_TRUE(MakeInstances());
  Logged();
  Opt->mode = pmStream;  // keeps the channel's stream information
  Opt->StreamSource = "127.0.0.88:9";
  Opt->Recording.Recording = true;
  Window->RestartStream();
  EXPECT_EQ(Logged(), "");

  Opt->Recording.Recording = false;
  Window->RestartStream();
  EXPECT_FALSE(SwitchBusy);
  ExpectInOrder(Logged(), {"restarting stream...", "VLC_Stop(vlc_base)", "stream stopped!",
                           "Play (vlc_base): http://127.0.0.88:9", "Play (vlc_play): "});
  EXPECT_TRUE(Vlc().VlcBase->HasPlayer());
}

}  // namespace
