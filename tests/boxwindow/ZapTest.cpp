// Zapping and switching off screen: the box window drives simulated boxes
// through the real plug-ins and plays their streams with libvlc's dummy
// outputs. Client mode talks to a server instance in a second process (this
// test program started again, see ZapServerProcess below): two instances in
// one process would share the settings and the switch flag that the client
// polls the server for.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BinaryStream.h"
#include "Bouquet.h"
#include "BoxInterface.h"
#include "BoxSimulator.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "Compression.h"
#include "FktDLL.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "LibVLCFixture.h"
#include "Log.h"
#include "LogTail.h"
#include "Options.h"
#include "QtAppFixture.h"
#include "VLC.h"
#include "WebServer.h"
#include "WindowHandler.h"

extern char** environ;

namespace {

using vlctest::WaitFor;

constexpr const char* kPluginHD = "Lumivo_neutrinohd.so";

std::filesystem::path MakeFolder(const char* Prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / Prefix).string() + "-XXXXXX";
  return std::filesystem::path(mkdtemp(pattern.data()));
}

std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A TCP port nobody listens on at the moment.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

size_t Count(const std::vector<std::string>& List, const std::string& Item) {
  return static_cast<size_t>(std::count(List.begin(), List.end(), Item));
}

bool Contains(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

// The plug-ins number the channels of a bouquet ("01. Lumi Eins", "08.
// Radio: Radio Eins"); the sub-channels keep the box's names.
bool NameIs(const std::string& Name, const std::string& Plain) {
  return Name == Plain || Name.ends_with(" " + Plain);
}

// A simulated box with its settings in the box list and the real plug-in
// bound to it, its bouquets loaded through the plug-in.
struct TSimBox {
  std::unique_ptr<TBoxSimulator> Sim;
  std::shared_ptr<TKelbo> Box;
};

void AddSimBox(TSimBox& Out, int Index, const std::string& Address, int StreamPort) {
  TBoxSimSettings settings;
  settings.Firmware = TFirmware::NeutrinoHD;
  settings.Address = Address;
  // The plug-in names the box's stream port 31339; a box that is not
  // streamed from takes a free one.
  settings.StreamPort = StreamPort;
  settings.AudioPort = -1;
  Out.Sim = std::make_unique<TBoxSimulator>(settings);
  ASSERT_TRUE(Out.Sim->Start()) << Out.Sim->LastError();
  auto box = std::make_shared<TKelbo>();
  box->name = "Box " + std::to_string(Index);
  box->ip = Address;
  box->port = std::to_string(Out.Sim->WebPort());
  box->Index = Index;
  box->interface = kPluginHD;
  Options->Boxes.Add(box->name, box);
  if (!Options->Interfaces->Find(kPluginHD)) {
    auto plugin = TBoxInterface::Create(kPluginHD, std::string(LUMIVO_APPDIR) + "/" + kPluginHD);
    ASSERT_TRUE(plugin->Loaded()) << plugin->ErrorText();
    Options->Interfaces->Add(kPluginHD, plugin);
  }
  ASSERT_TRUE(box->BindInterface(nullptr));
  // Favoriten, Nachrichten & Info, Radio (the hidden and the empty bouquet
  // are not listed).
  ASSERT_EQ(box->BoundInterface->GetBouquets(Index), 3);
  // As the session start leaves it: the bouquet and channel the box shows.
  box->SetCurrentBouquet(box->GetBouquet(0));
  box->SetCurrentChannel(box->GetChannel(0));
  box->BoxMode = "tv";
  Out.Box = box;
}

// --- Live mode against simulated boxes

class ZapTest : public vlctest::LibVLCFixture {
 protected:
  void SetUp() override {
    LibVLCFixture::SetUp();
    ::Starting = false;
    SwitchBusy = false;
    FullscreenActive = false;
    Closing = false;
    StopAllThreads = false;
    SetMessagePump([] { QCoreApplication::processEvents(); });
    SetMessageBoxHandler([](const std::string&) {});
    Opt = std::make_unique<TOptions>();
    Options = Opt.get();
    ASSERT_TRUE(OpenLog((Folder / "Lumivo.log").string()));
    Opt->ip_pc = "127.0.0.1";
    Opt->mode = pmLive;
    Opt->Interfaces = std::make_shared<TBoxInterfaces>();
    // Short waits, and no instances beyond base and play.
    Opt->delay_after_zapto = 0;
    Opt->delay_before_streaminfo = 0;
    Opt->delay_after_vlc_base_start = 0;
    Opt->delay_after_vlc_play_start = 0;
    Opt->delay_after_vlc_play_stop = 0;
    Opt->cachelivehttp = "300";
    Opt->cache_http_stream = 300;
    Opt->provide_active = false;
    Opt->custom_active = false;
    Opt->record_active = false;
    Opt->vlc_output = "dummy";
    Opt->internal_port = std::to_string(FreePort());
    FktDLL = std::make_unique<TFktDLL>();
    // Addresses of this suite's own.
    AddSimBox(Boxes[0], 0, "127.0.0.81", BoxStreamPort);
    AddSimBox(Boxes[1], 1, "127.0.0.82", 0);
    Box = Boxes[0].Box.get();
    Sim = Boxes[0].Sim.get();
    Window = std::make_unique<TBoxWindow>();
    Window->IsMainWindow = true;
    Window->SetWindowBox(Box);
    Logged();
  }

  void TearDown() override {
    if (Window) {
      for (auto& b : Boxes)
        if (b.Box) TBoxWindow::FreeVLCInstances(*b.Box);
      Window.reset();
    }
    for (auto& b : Boxes)
      if (b.Box) b.Box->StopEPGThread();
    FreeInterfaceCache();
    FktDLL.reset();
    for (auto& b : Boxes) b.Box.reset();
    Options = nullptr;
    Opt.reset();
    for (auto& b : Boxes)
      if (b.Sim) b.Sim->Stop();
    CloseLog();
    SetMessagePump(nullptr);
    SetMessageBoxHandler(nullptr);
    WindowHandler = nullptr;
    ::Starting = false;
    SwitchBusy = false;
    FullscreenActive = false;
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
    LibVLCFixture::TearDown();
  }

  // The box's instances made and the session marked started, as the
  // session start leaves them.
  void StartEngine() {
    ASSERT_TRUE(Window->InitVLC());
    // Off screen the video frame is no X window that libvlc could draw into
    // (libvlc then falls back to a terminal output): vlc_play decodes
    // without a window here.
    ASSERT_TRUE(Window->VLC_Init(Box->VLC->VlcPlay, "vlc_play", nullptr));
    Box->NotStarted = false;
  }
  bool Playing() const { return Box->VLC->VlcPlay && Box->VLC->VlcPlay->IsPlaying(); }
  // vlc_play decodes the new channel (its picture for TV, its sound for
  // radio).
  bool WaitDecoding(bool TV) {
    return WaitFor(
        [&] {
          TLibVLC* play = Box->VLC->VlcPlay;
          if (!play || !play->IsPlaying()) return false;
          TVLCStats stats;
          play->GetStats(stats);
          return (TV ? stats.i_decoded_video : stats.i_decoded_audio) > 0;
        },
        20000);
  }

  std::shared_ptr<TChannel> ChannelAt(int Bouquet, int Position) const {
    auto lock = Box->LockModel();
    return Box->GetBouquet(Bouquet)->GetChannel(Position);
  }
  int ChannelCount(int Bouquet) const {
    auto lock = Box->LockModel();
    return Box->GetBouquet(Bouquet)->Channels.Count();
  }

  std::string Logged() { return Tail.Fresh(Folder / "Lumivo.log"); }

  // The first box's stream port: a free one unless the test plays its
  // stream, which the plug-in names on port 31339 (only one test of the
  // suite does, so that tests run side by side do not compete for it).
  int BoxStreamPort = 0;
  std::filesystem::path Folder = MakeFolder("lumivo-zap");
  std::unique_ptr<TOptions> Opt;
  TSimBox Boxes[2];
  TKelbo* Box = nullptr;
  TBoxSimulator* Sim = nullptr;
  std::unique_ptr<TBoxWindow> Window;
  TLogTail Tail;
};

class ZapPlayTest : public ZapTest {
 protected:
  ZapPlayTest() { BoxStreamPort = 31339; }
};

TEST_F(ZapPlayTest, ZapsThroughThePluginAndPlaysTheNewChannel) {
  StartEngine();
  // What each zap leaves behind. Bouquet and position name the channel
  // zapped to as the list stands before the zap; bouquet 0 is "Favoriten"
  // (Lumi Eins, Lumi Zwei HD, Sport Süd, Kid's Corner, Kino Süd), 1
  // "Nachrichten & Info" (Nachrichten 24, Lumi Eins), 2 "Radio" (Radio
  // Eins, Klassik Welle).
  enum TWay { Zap, NoForce, WhileRecording, WhileBusy };
  struct Case {
    const char* Name;
    TWay Way;
    int Bouquet, Position;
    bool Runs;              // the zap sequence ran (its log line)
    bool BoxZapped;         // the box got a zap command for the channel
    const char* Current;    // the box's current channel afterwards
    int CurrentBouquet;     // its current bouquet
    const char* BoxMode;    // the simulated box's mode
    int BouquetSize;        // channels in bouquet 0 afterwards
    bool AskedSubChannels;  // the box was asked for sub-channels
  };
  const Case kCases[] = {
      {"the shown channel, forced: the stream restarts, the box is not zapped", Zap, 0, 0, true,
       false, "Lumi Eins", 0, "tv", 5, true},
      {"the playing channel without Force: nothing", NoForce, 0, 0, false, false, "Lumi Eins", 0,
       "tv", 5, false},
      {"another channel", Zap, 0, 1, true, true, "Lumi Zwei HD", 0, "tv", 5, true},
      {"a channel of another bouquet", Zap, 1, 0, true, true, "Nachrichten 24", 1, "tv", 5, true},
      {"TV to radio", Zap, 2, 0, true, true, "Radio Eins", 2, "radio", 5, false},
      {"radio to a TV channel with sub-channels", Zap, 0, 2, true, true, "Sport Süd", 0, "tv", 8,
       true},
      {"a sub-channel keeps them", Zap, 0, 4, true, false, "Sport Süd Kamera 2", 0, "tv", 8, false},
      {"a channel that is none removes them", Zap, 0, 6, true, true, "Kid's Corner", 0, "tv", 5,
       true},
      {"refused while a recording runs", WhileRecording, 0, 0, false, false, "Kid's Corner", 0,
       "tv", 5, false},
      {"refused while a switch runs", WhileBusy, 0, 0, false, false, "Kid's Corner", 0, "tv", 5,
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::shared_ptr<TChannel> target = ChannelAt(c.Bouquet, c.Position);
    ASSERT_TRUE(target);
    const std::shared_ptr<TChannel> before = Box->CurrentChannel();
    Sim->ClearRecords();
    Logged();
    switch (c.Way) {
      case Zap:
        Window->ZapTo(target);
        break;
      case NoForce:
        Window->SwitchChannel(Box, target, false);
        break;
      case WhileRecording:
        Opt->Recording.Recording = true;
        Window->ZapTo(target);
        Opt->Recording.Recording = false;
        break;
      case WhileBusy:
        SwitchBusy = true;
        Window->ZapTo(target);
        EXPECT_TRUE(SwitchBusy) << "a refused zap leaves the running switch's flag";
        SwitchBusy = false;
        break;
    }
    const std::string log = Logged();
    const TBoxState state = Sim->State();
    EXPECT_EQ(Contains(log, "SwitchChannel(" + target->Name + "/" + target->ChannelID + ")"),
              c.Runs)
        << log;
    EXPECT_EQ(Count(state.Zaps, target->ChannelID), c.BoxZapped ? 1u : 0u);
    EXPECT_PRED2(NameIs, Box->CurrentChannel()->Name, c.Current);
    EXPECT_EQ(Box->CurrentBouquet()->Data.BouquetIndex, c.CurrentBouquet);
    EXPECT_EQ(Box->GetCurrentBouquetIndex(), c.CurrentBouquet);
    EXPECT_EQ(state.Mode, c.BoxMode);
    EXPECT_EQ(Box->BoxMode, c.BoxMode);
    EXPECT_EQ(ChannelCount(0), c.BouquetSize);
    const std::vector<std::string> requests = Sim->Requests();
    EXPECT_EQ(std::any_of(requests.begin(), requests.end(),
                          [](const std::string& r) { return Contains(r, "getallsubchannels"); }),
              c.AskedSubChannels);
    // SPTS for TV, off for radio, and the window's tick follows.
    const bool tvMode = std::string(c.BoxMode) == "tv";
    EXPECT_EQ(state.Spts, tvMode);
    EXPECT_EQ(Window->SptsTicks, tvMode ? std::vector<int32_t>{0} : std::vector<int32_t>{});
    EXPECT_FALSE(SwitchBusy);
    if (c.Way == NoForce) {
      EXPECT_FALSE(Contains(log, "VLC_Stop(vlc_play)")) << "nothing is stopped";
      EXPECT_TRUE(Playing());
      EXPECT_TRUE(Contains(log, "switching time: ")) << "the closing steps run";
    }
    if (!c.Runs) continue;

    // Every zap that ran: timed, the stream restarted on the new channel,
    // the EPG grabber running again.
    EXPECT_TRUE(Contains(log, "switching time: ")) << log;
    EXPECT_TRUE(Contains(log, "VLC_Stop(vlc_play)")) << log;
    EXPECT_EQ(Box->PreviousChannel, before);
    EXPECT_EQ(Box->CurrentChannel(), target);
    EXPECT_EQ(Box->GetCurrentChannelIndex(), target->ChannelIndex);
    EXPECT_TRUE(Box->EPGThreadRunning());
    EXPECT_TRUE(Window->TimerEPG->isActive());
    EXPECT_FALSE(Box->LiveURL.empty());
    EXPECT_EQ(target->StreamInfo.Resolution, "720x576");
    EXPECT_TRUE(WaitDecoding(target->TV())) << "vlc_play does not decode " << target->Name;
    EXPECT_EQ(Box->UseUDP, false);
  }
}

TEST_F(ZapTest, SubChannelsComeFromTheBoxsListAndGoWithTheNextZap) {
  const std::shared_ptr<TChannel> sport = ChannelAt(0, 2);
  Window->ZapTo(sport);
  ASSERT_EQ(ChannelCount(0), 8);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::shared_ptr<TChannel> sub = ChannelAt(0, 3 + i);
    EXPECT_TRUE(sub->IsSubChannel);
    EXPECT_EQ(sub->ChannelIndex, 3 + i);
    EXPECT_EQ(sub->SubChannelIndex, i);
    EXPECT_EQ(sub->ChannelID, Sim->ChannelId(3 + i));
    EXPECT_EQ(sub->Name, "Sport Süd Kamera " + std::to_string(i + 1));
    EXPECT_EQ(sub->Logo, sport->Logo);
    EXPECT_TRUE(sub->TV());
    EXPECT_EQ(sub->BouquetIndex, 0);
  }
  EXPECT_EQ(sport->SubChannelList, Sim->ChannelId(3) + " Sport Süd Kamera 1\r\n" +
                                       Sim->ChannelId(4) + " Sport Süd Kamera 2\r\n" +
                                       Sim->ChannelId(5) + " Sport Süd Kamera 3\r\n");
  // The box menu's keys choose a sub-channel (use_recm_on_subchannel).
  Sim->ClearRecords();
  Window->ZapTo(ChannelAt(0, 5));
  EXPECT_EQ(Sim->State().Keys, (std::vector<std::string>{"KEY_HELP", "KEY_YELLOW", "KEY_2"}));
  EXPECT_EQ(Sim->State().CurrentChannel, 5);
  EXPECT_EQ(ChannelCount(0), 8);

  // A radio channel is not asked for sub-channels and keeps its old list.
  const std::shared_ptr<TChannel> radio = [&] {
    auto lock = Box->LockModel();
    return Box->GetBouquet(2)->GetChannel(0);
  }();
  radio->SubChannelList = "kept\r\n";
  Window->ZapTo(radio);
  EXPECT_EQ(radio->SubChannelList, "kept\r\n");
  EXPECT_EQ(ChannelCount(0), 8) << "the sub-channels leave with a zap inside their bouquet";
  Window->ZapTo(ChannelAt(0, 0));
  EXPECT_EQ(ChannelCount(0), 5);
}

TEST_F(ZapTest, SubChannelListLines) {
  TChannel parent;
  parent.ChannelIndex = 4;
  parent.BouquetIndex = 2;
  struct Case {
    const char* Name;
    std::string List;
    std::vector<std::pair<std::string, std::string>> Subs;  // id, name
  };
  const std::string longName(300, 'n');
  const Case kCases[] = {
      {"CR LF lines",
       "a1 One\r\nb2 Two Words\r\nc3 Three\r\n",
       {{"a1", "One"}, {"b2", "Two Words"}, {"c3", "Three"}}},
      {"LF and CR lines, no last break",
       "a1 One\nb2 Two\rc3 Three",
       {{"a1", "One"}, {"b2", "Two"}, {"c3", "Three"}}},
      {"a line without a blank", "justone\r\n", {{"justone", "justone"}}},
      {"a name cut to 255 bytes", "id " + longName, {{"id", longName.substr(0, 255)}}},
      {"nothing", "", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const auto subs = TBoxWindow::SubChannelsFromList(parent, c.List);
    ASSERT_EQ(subs.size(), c.Subs.size());
    for (size_t i = 0; i < subs.size(); ++i) {
      EXPECT_EQ(subs[i]->ChannelID, c.Subs[i].first);
      EXPECT_EQ(subs[i]->Name, c.Subs[i].second);
      EXPECT_EQ(subs[i]->ChannelIndex, 5 + static_cast<int>(i));
      EXPECT_EQ(subs[i]->SubChannelIndex, static_cast<int>(i));
      EXPECT_TRUE(subs[i]->IsSubChannel);
      EXPECT_EQ(subs[i]->BouquetIndex, 2);
    }
  }
}

TEST_F(ZapTest, SptsTickAndModeOfTheWindowsOwnBox) {
  // The window shows the second box while the first is the chosen one.
  Opt->kelbo_index = 0;
  TKelbo* second = Boxes[1].Box.get();
  Window->SetWindowBox(second);
  second->BoxMode = "radio";
  Boxes[0].Sim->ClearRecords();
  Boxes[1].Sim->ClearRecords();
  Window->ZapTo([&] {
    auto lock = second->LockModel();
    return second->GetChannel(1);
  }());
  EXPECT_TRUE(Boxes[1].Sim->State().Spts);
  EXPECT_FALSE(Boxes[0].Sim->State().Spts);
  EXPECT_EQ(Window->SptsTicks, std::vector<int32_t>{1});
  EXPECT_EQ(second->BoxMode, "tv");
  const std::vector<std::string> requests = Boxes[1].Sim->Requests();
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                          [](const std::string& r) { return Contains(r, "setmode?tv"); }));
  EXPECT_TRUE(Boxes[0].Sim->Requests().empty()) << "the chosen box was not touched";
}

TEST_F(ZapTest, ReadStreamInfoOfAnOnlineAndAUDPBox) {
  auto preset = std::make_shared<TCompPreset>();
  preset->vcodec = "H-264";
  preset->vbitrate = "900";
  preset->acodec = "MP3";
  preset->abitrate = "128";
  Opt->CompPresets.Add("online", preset);
  Box->VLC->comppreset_online = 0;
  Box->VLC->vlcip = "127.0.0.90";
  const std::shared_ptr<TChannel> channel = ChannelAt(0, 0);
  struct Case {
    const char* Name;
    uint8_t Mode;
    bool Online, UDP;
    const char *VScale, *VWidth, *VHeight;
    const char* Resolution;
    const char* Bitrate;  // nullptr: the box's own
    std::string URLPart;
  };
  const std::string internal = Opt->internal_port;
  const Case kCases[] = {
      {"online, no scale and no size: the box's own", pmLive, true, false, "0,00", "0", "0",
       "720x576", "H-264 900kbit", "http://127.0.0.81:31339/0,"},
      {"online, half the picture", pmLive, true, false, "0,5", "0", "0", "360x288", "H-264 900kbit",
       ""},
      {"online, the preset's size", pmLive, true, false, "0,00", "640", "360", "640x360",
       "H-264 900kbit", ""},
      {"online, a scale that is no number", pmLive, true, false, "half", "0", "0", "720x576",
       nullptr, ""},
      {"online in server mode: the box's bitrate", pmServer, true, false, "0,5", "0", "0",
       "360x288", nullptr, ""},
      {"not online: the box's own", pmLive, false, false, "0,5", "0", "0", "720x576", nullptr, ""},
      {"UDP: the target is this PC at internal_port + index", pmLive, false, true, "0,00", "0", "0",
       "720x576", nullptr, "udp_stream start 127.0.0.1 " + internal + " 0 "},
      {"UDP online: the target is the remote VLC", pmLive, true, true, "0,00", "0", "0", "720x576",
       "H-264 900kbit", "udp_stream start 127.0.0.90 " + internal + " 0 "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Opt->mode = c.Mode;
    Box->isonline = c.Online;
    Box->ip_inet = c.Online ? Box->ip : "";
    Box->UseUDP = c.UDP;
    preset->vscale = c.VScale;
    preset->vwidth = c.VWidth;
    preset->vheight = c.VHeight;
    const TStreamInfo info = Window->ReadStreamInfo(nullptr, channel);
    EXPECT_EQ(info.Resolution, c.Resolution);
    EXPECT_EQ(info.VideoWidth, "720");
    EXPECT_EQ(info.VideoHeight, "576");
    if (c.Bitrate) {
      EXPECT_EQ(info.Bitrate, c.Bitrate);
    } else {
      EXPECT_FALSE(Contains(info.Bitrate, "H-264"));
    }
    EXPECT_TRUE(Contains(Box->LiveURL, c.URLPart)) << Box->LiveURL;
    EXPECT_EQ(info.VideoPID, "0x0064");
  }
  // The UDP address uses the default port 31339 for box 0.
  Opt->mode = pmLive;
  Opt->internal_port = "31339";
  Box->isonline = false;
  Box->UseUDP = true;
  Window->ReadStreamInfo(nullptr, channel);
  EXPECT_TRUE(Contains(Box->LiveURL, "udp_stream start 127.0.0.1 31339 0 ")) << Box->LiveURL;
}

TEST_F(ZapTest, SwitchBouquet) {
  struct Case {
    const char* Name;
    uint8_t Mode;
    int Index;
    int ChannelBouquet, ChannelPosition;  // -1: no channel given
    int CurrentBouquet;                   // afterwards (-1: unchanged, 0 still)
    int LastChannel;                      // the bouquet's LastChannelIndex afterwards
    int LastBouquet;                      // last_bouquet afterwards
  };
  const Case kCases[] = {
      {"outside the list", pmLive, 3, -1, -1, 0, -1, 7},
      {"below the list", pmLive, -1, -1, -1, 0, -1, 7},
      {"stream mode", pmStream, 1, -1, -1, 0, -1, 7},
      {"without a channel, the current one not in the bouquet", pmLive, 2, -1, -1, 2, 0, 2},
      {"without a channel, the current one in the bouquet", pmLive, 1, -1, -1, 1, 1, 1},
      {"with a channel of the bouquet", pmLive, 1, 1, 0, 1, 0, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Opt->mode = c.Mode;
    Opt->last_bouquet = 7;
    Box->SetCurrentBouquet(Box->GetBouquet(0));
    Box->SetCurrentChannel(ChannelAt(0, 0));  // Lumi Eins, also in bouquet 1 at 1
    for (int i = 0; i < 3; ++i) Box->GetBouquet(i)->LastChannelIndex = -1;
    const std::shared_ptr<TChannel> channel =
        c.ChannelBouquet < 0 ? nullptr : ChannelAt(c.ChannelBouquet, c.ChannelPosition);
    Window->SwitchBouquet(c.Index, channel);
    EXPECT_EQ(Box->CurrentBouquet(), Box->GetBouquet(c.CurrentBouquet));
    EXPECT_EQ(Opt->last_bouquet, c.LastBouquet);
    if (c.LastChannel >= 0) {
      EXPECT_EQ(Box->CurrentBouquet()->LastChannelIndex, c.LastChannel);
      EXPECT_EQ(Box->SelectedBouquetIndex, c.Index);
      EXPECT_EQ(Box->GetCurrentBouquetIndex(), c.Index);
      EXPECT_TRUE(Window->TimerEPG->isActive());
    } else {
      EXPECT_EQ(Box->GetBouquet(0)->LastChannelIndex, -1) << "nothing changes";
    }
    EXPECT_EQ(Box->CurrentChannel(), ChannelAt(0, 0)) << "a bouquet switch zaps nowhere";
  }
}

TEST_F(ZapTest, SwitchBoxRefusals) {
  TWindowHandler handler;
  WindowHandler = &handler;
  handler.RegisterMainWindow(Window.get());
  struct Case {
    const char* Name;
    int Index;
    std::function<void()> Before, After;
  };
  auto other = std::make_unique<TBoxWindow>();
  const Case kCases[] = {
      {"below the list", -1, {}, {}},
      {"past the list", 2, {}, {}},
      {"while a recording runs", 1, [&] { Opt->Recording.Recording = true; },
       [&] { Opt->Recording.Recording = false; }},
      {"while another window shows this window's box", 1,
       [&] {
         other->SetWindowBox(Box);
         handler.RegisterMainWindow(other.get());
       },
       [&] { handler.RemoveBox(*Box); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Opt->kelbo_index = 0;
    Opt->last_bouquet = 2;
    if (c.Before) c.Before();
    EXPECT_FALSE(Window->SwitchBox(c.Index));
    if (c.After) c.After();
    EXPECT_EQ(Window->CurrentBox(), Box);
    EXPECT_EQ(Opt->kelbo_index, 0);
    EXPECT_EQ(Opt->last_bouquet, 2);
  }
  WindowHandler = nullptr;
}

TEST_F(ZapTest, SwitchStreamTakesOnlyAnAddressAndPortsFromTheItem) {
  Opt->mode = pmStream;
  Opt->StreamSource = "unchanged";
  Opt->StreamServer = "unchanged";
  Opt->StreamIndex = 5;
  struct Case {
    const char* Name;
    const char *Ip, *Port, *WebPort;
  };
  const Case kBad[] = {
      {"a host name", "box.example", "31328", "31327"},
      {"a URL", "http://127.0.0.1", "31328", "31327"},
      {"an address and port as address", "127.0.0.1:80", "31328", "31327"},
      {"three parts", "127.0.0", "31328", "31327"},
      {"a part above 255", "127.0.0.256", "31328", "31327"},
      {"blanks", " 127.0.0.1", "31328", "31327"},
      {"a path behind the port", "127.0.0.1", "31328/x", "31327"},
      {"port 0", "127.0.0.1", "0", "31327"},
      {"a port above 65535", "127.0.0.1", "65536", "31327"},
      {"a web port with text", "127.0.0.1", "31328", "31327;x"},
      {"an empty port", "127.0.0.1", "", "31327"},
  };
  for (const Case& c : kBad) {
    SCOPED_TRACE(c.Name);
    auto item = std::make_shared<TStreamItem>();
    item->Index = 1;
    item->Ip = c.Ip;
    item->Port = c.Port;
    item->WebPort = c.WebPort;
    Window->SwitchStream(1, item);
    EXPECT_EQ(Opt->StreamSource, "unchanged");
    EXPECT_EQ(Opt->StreamServer, "unchanged");
    EXPECT_EQ(Opt->StreamIndex, 5);
    EXPECT_EQ(Box->CurrentStream, nullptr);
    EXPECT_FALSE(SwitchBusy);
    EXPECT_TRUE(Contains(Logged(), "invalid stream source!"));
  }
  Window->SwitchStream(0, nullptr);
  EXPECT_TRUE(Contains(Logged(), "no stream available"));
  EXPECT_EQ(Opt->StreamSource, "unchanged");

  // A good item: its own address and ports, nothing else. Nobody provides
  // the stream here, so the switch ends without a picture.
  const int closed = FreePort();
  auto item = std::make_shared<TStreamItem>();
  item->Index = 0;
  item->Caption = "127.0.0.9:1, spoofed - caption";
  item->Ip = "127.0.0.1";
  item->Port = std::to_string(closed);
  item->WebPort = std::to_string(closed);
  Window->SwitchStream(0, item);
  EXPECT_EQ(Opt->StreamSource, "127.0.0.1:" + std::to_string(closed));
  EXPECT_EQ(Opt->StreamServer, "127.0.0.1:" + std::to_string(closed));
  EXPECT_EQ(Opt->StreamIndex, 0);
  EXPECT_EQ(Box->CurrentStream, item);
  EXPECT_EQ(Box->LiveURL, "http://127.0.0.1:" + std::to_string(closed));
  EXPECT_FALSE(SwitchBusy);
}

TEST_F(ZapTest, EPGGrabberStartStopAndTimer) {
  // Client and stream mode leave the grabber alone.
  for (uint8_t mode : {pmClient, pmStream}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Opt->mode = mode;
    EPGStopped = true;
    Window->StartEPG();
    EXPECT_FALSE(Box->EPGThreadRunning());
    EXPECT_TRUE(EPGStopped);
    EXPECT_FALSE(Window->TimerEPG->isActive());
  }
  Opt->mode = pmLive;
  Window->StartEPG();
  EXPECT_TRUE(Box->EPGThreadRunning());
  EXPECT_FALSE(EPGStopped);
  ASSERT_TRUE(Window->TimerEPG->isActive());
  EXPECT_EQ(Window->TimerEPG->interval(), 1);
  EXPECT_TRUE(WaitFor([&] { return Window->TimerEPG->interval() == 2000; }, 5000))
      << "the first tick sets the two-second interval";

  Window->StopEPG(true);
  EXPECT_FALSE(Box->EPGThreadRunning());
  EXPECT_TRUE(EPGStopped);
  EXPECT_TRUE(Window->TimerEPG->isActive()) << "the EPG timer keeps running";

  // The tick has a radio programme fetched again, but not during a switch.
  const std::shared_ptr<TChannel> radio = [&] {
    auto lock = Box->LockModel();
    return Box->GetBouquet(2)->GetChannel(0);
  }();
  Box->SetCurrentChannel(radio);
  radio->EPGCurrent = true;
  SwitchBusy = true;
  Window->TimerEPGTimer();
  EXPECT_TRUE(radio->EPGCurrent);
  SwitchBusy = false;
  Window->TimerEPGTimer();
  EXPECT_FALSE(radio->EPGCurrent);

  // A zap starts the stopped grabber again.
  Window->ZapTo(ChannelAt(0, 1));
  EXPECT_TRUE(Box->EPGThreadRunning());
  EXPECT_FALSE(EPGStopped);
}

// --- Client mode against a server instance in another process

// Where the server process and the client test meet: the server writes its
// port into "port", its log into "server.log", and ends once "stop" exists.
constexpr const char* kServerFolderVar = "LUMIVO_ZAP_SERVER_FOLDER";
constexpr int kServerLifeMs = 100000;

// The server instance. It runs only when the client tests start it.
TEST(ZapServerProcess, DISABLED_Serve) {
  const char* folderText = std::getenv(kServerFolderVar);
  if (!folderText) GTEST_SKIP() << "run by ZapClientTest only";
  const std::filesystem::path folder = folderText;
  alarm(kServerLifeMs / 1000 + 10);
  static int argc = 1;
  static char name[] = "zap_server";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  SetMessagePump([] { QCoreApplication::processEvents(); });
  TOptions opt;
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
  auto server = std::make_unique<TWebServer>(0, false, window.get(), "127.0.0.1");
  ASSERT_TRUE(server->Started);
  {
    std::ofstream out(folder / "port.tmp");
    out << server->BoundPort();
  }
  std::filesystem::rename(folder / "port.tmp", folder / "port");
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerLifeMs);
  while (!std::filesystem::exists(folder / "stop") && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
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

class ZapClientTest : public QtAppFixture {
 protected:
  static void SetUpTestSuite() {
    QtAppFixture::SetUpTestSuite();
    ServerFolder = MakeFolder("lumivo-zap-server");
    setenv(kServerFolderVar, ServerFolder.c_str(), 1);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, (ServerFolder / "stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, (ServerFolder / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=ZapServerProcess.DISABLED_Serve";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* args[] = {self.data(), filter.data(), disabled.data(), nullptr};
    const int rc = posix_spawn(&ServerPid, self.c_str(), &files, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&files);
    unsetenv(kServerFolderVar);
    if (rc != 0) ServerPid = -1;
    WaitFor([] { return std::filesystem::exists(ServerFolder / "port"); }, 30000);
    ServerPort = std::atoi(ReadFile(ServerFolder / "port").c_str());
  }
  static void TearDownTestSuite() {
    if (ServerPid > 0) {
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
    std::error_code ec;
    std::filesystem::remove_all(ServerFolder, ec);
    QtAppFixture::TearDownTestSuite();
  }

  void SetUp() override {
    QtAppFixture::SetUp();
    ASSERT_GT(ServerPid, 0) << "the server process did not start";
    ASSERT_GT(ServerPort, 0) << ReadFile(ServerFolder / "stderr");
    ::Starting = false;
    SwitchBusy = false;
    Closing = false;
    SetMessagePump([] { QCoreApplication::processEvents(); });
    Opt = std::make_unique<TOptions>();
    Options = Opt.get();
    ASSERT_TRUE(OpenLog((Folder / "Lumivo.log").string()));
    Opt->ip_pc = "127.0.0.1";
    Opt->mode = pmClient;
    Opt->delay_before_streaminfo = 0;
    Preset = std::make_shared<TCompPreset>();
    Preset->vcodec = "H-264";
    Preset->vbitrate = "1200";
    Preset->vscale = "0,5";
    Preset->vwidth = "0";
    Preset->vheight = "0";
    Preset->vfps = "25";
    Preset->acodec = "MP3";
    Preset->abitrate = "192";
    Preset->achannels = "2";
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
    ASSERT_TRUE(Box->HttpClient->Get("http://" + HostPort() + "/object?kelbo;0"));
    std::string plain;
    ASSERT_TRUE(DecompressStream(Box->HttpClient->AnswerText(), plain));
    TByteReader reader(plain);
    ASSERT_TRUE(Box->ReadFromStream(reader));
    ASSERT_EQ(Box->BouquetCount(), 3);
    Box->SetCurrentBouquet(Box->GetBouquet(0));
    Box->SetCurrentChannel(Box->GetChannel(0));
    Window = std::make_unique<TBoxWindow>();
    Window->SetWindowBox(Box.get());
    Window->LogoFolder = (Folder / "logos/").string();
    ServerLog();
  }
  void TearDown() override {
    Window.reset();
    Box.reset();
    Options = nullptr;
    Opt.reset();
    CloseLog();
    SetMessagePump(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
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
  std::string Logged() { return Tail.Fresh(Folder / "Lumivo.log"); }

  static inline std::filesystem::path ServerFolder;
  static inline pid_t ServerPid = -1;
  static inline int ServerPort = 0;

  std::filesystem::path Folder = MakeFolder("lumivo-zap-client");
  std::unique_ptr<TOptions> Opt;
  std::shared_ptr<TCompPreset> Preset;
  std::shared_ptr<TServerItem> Server;
  std::shared_ptr<TKelbo> Box;
  std::unique_ptr<TBoxWindow> Window;
  TLogTail Tail, ServerTail;
};

TEST_F(ZapClientTest, TheServerZapsAndTheClientMirrorsIt) {
  const std::shared_ptr<TChannel> target = [&] {
    auto lock = Box->LockModel();
    return Box->GetBouquet(0)->GetChannel(1);  // Lumi Zwei HD
  }();
  const std::string id = target->ChannelID;
  Window->ZapTo(target);

  // What the server was asked, in order (the poll repeats while it zaps).
  std::vector<std::string> requests = ServerRequests();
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
  EXPECT_EQ(Server->StreamPort, "31328");
  EXPECT_EQ(Box->LiveURL, "http://127.0.0.1:31328");
  EXPECT_FALSE(Box->UseUDP);
  // The server's stream information, as the client's preset changes it.
  EXPECT_EQ(current->StreamInfo.Resolution, "360x288");
  EXPECT_EQ(current->StreamInfo.Bitrate, "H-264 1200kbit");
  EXPECT_FALSE(current->StreamInfo.ListAllAudioTracks);
  const std::string log = Logged();
  EXPECT_TRUE(Contains(log, "switching time: ")) << log;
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
  Box->TakeRecord(TBouquets(), "Box 0");
  Box->SetCurrentBouquet(lone);
  Box->SetCurrentChannel(channel);
  Window->ZapTo(channel);
  const std::string log = Logged();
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
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Preset->vbitrate = c.VBitrate;
    Preset->vscale = c.VScale;
    Preset->vwidth = c.VWidth;
    Preset->vheight = c.VHeight;
    auto channel = std::make_shared<TChannel>();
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
  EXPECT_EQ(TBoxWindow::CompPresetText(*Preset), "H-264;1200;0,5;0;0;25;MP3;192;2;false");
}

}  // namespace
