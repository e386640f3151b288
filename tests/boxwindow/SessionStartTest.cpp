// The box session start off screen: the whole chain in each mode against the
// box simulator through the real plug-ins, libvlc with dummy outputs, the UDP
// socket on a port of the test's own and a fake ping (the only stand-in: a
// real ping needs a privilege the test cannot count on).
//
// Client mode talks to a server over HTTP. The server's answers are
// recorded from the real instance server (TWebServer, in server mode over the
// simulated boxes) and then played back by a small HTTP server, because
// server and client cannot run in one process at once: they share the
// settings object, and the server reads its mode from it. The playback also
// lets a test change one answer to what a broken or hostile server sends.

#include <gtest/gtest.h>
#include <httplib.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QUdpSocket>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BinaryStream.h"
#include "Bouquet.h"
#include "BoxInterface.h"
#include "BoxSimulator.h"
#include "BoxStatus.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "ChannelLogo.h"
#include "Compression.h"
#include "FktDLL.h"
#include "FrmSplash.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "LibVLCFixture.h"
#include "LogTail.h"
#include "Log.h"
#include "Options.h"
#include "Ping.h"
#include "UDP.h"
#include "WebServer.h"
#include "WindowHandler.h"

namespace {

using namespace std::chrono_literals;
using vlctest::WaitFor;

const char* const kNeutrino = "Lumivo_neutrino.so";
const char* const kNeutrinoHD = "Lumivo_neutrinohd.so";

// Answers as told and remembers whom it was asked about.
class TFakePing : public TPing {
 public:
  bool Answer = true;
  TPingReply Ping(const std::string& Host, const std::string&, int) override {
    std::lock_guard lock(FLock);
    Hosts.push_back(Host);
    TPingReply reply;
    reply.Resolved = true;
    reply.Address = Host;
    reply.Replied = Answer;
    reply.ErrorCode = Answer ? 0 : 110;
    reply.ErrorText = Answer ? "Success" : "no reply";
    return reply;
  }
  std::vector<std::string> Asked() {
    std::lock_guard lock(FLock);
    return Hosts;
  }

 private:
  std::mutex FLock;
  std::vector<std::string> Hosts;
};

// Each text after the one before it.
void ExpectInOrder(const std::string& Text, const std::vector<std::string>& Parts) {
  size_t at = 0;
  for (const std::string& part : Parts) {
    SCOPED_TRACE(part);
    const size_t found = Text.find(part, at);
    ASSERT_NE(found, std::string::npos) << Text.substr(at);
    at = found + part.size();
  }
}

int FreePort() {
  QUdpSocket probe;
  EXPECT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
  return probe.localPort();
}

// Runs Work on another thread while this (the GUI) thread pumps events.
template <typename F>
auto Pumped(F Work) {
  auto done = std::async(std::launch::async, std::move(Work));
  for (int i = 0; i < 20000 && done.wait_for(0ms) != std::future_status::ready; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(1ms);
  }
  return done.get();
}

template <typename T>
std::string Record(const T& Object) {
  TByteWriter writer;
  Object.WriteToStream(writer);
  return writer.Take();
}

std::string Inflate(const std::string& Body) {
  std::string plain;
  EXPECT_TRUE(DecompressStream(Body, plain));
  return plain;
}

// The box window with a hook into the zap, which reads the stream
// information just before the stream starts. Off screen there is no X
// window for libvlc to draw into (it would fall back to a terminal output),
// so there the picture instance is made again without a window, with the
// dummy outputs of the others, as the stream engine's tests do.
class TTestWindow : public TBoxWindow {
 public:
  std::function<void()> OnReadStreamInfo;
  TStreamInfo ReadStreamInfo(const TStreamInfo* Existing,
                             const std::shared_ptr<TChannel>& Channel) override {
    if (Box && Box->VLC && Box->VLC->VlcPlay && Box->VLC->VlcPlay->VideoParent()) {
      EXPECT_TRUE(VLC_Init(Box->VLC->VlcPlay, "vlc_play", nullptr));
    }
    if (OnReadStreamInfo) OnReadStreamInfo();
    return TBoxWindow::ReadStreamInfo(Existing, Channel);
  }
};

// A small HTTP server with answers set by the test: the recorded answers of
// an instance server, played back, or a box's answers that the simulator
// cannot give. Other commands get what a server answers: "ok" to a command,
// "false" to "is a zap running". With a user set, only his Basic
// credentials get in.
class TPlayback {
 public:
  TPlayback(std::string User, std::string Pass) : FUser(std::move(User)), FPass(std::move(Pass)) {
    FServer.Get(".*", [this](const httplib::Request& Request, httplib::Response& Response) {
      Serve(Request, Response);
    });
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
  }
  ~TPlayback() {
    FServer.stop();
    FThread.join();
  }
  int Port() const { return FPort; }
  void Set(const std::string& Target, std::string Body) {
    std::lock_guard lock(FLock);
    FAnswers[Target] = std::move(Body);
  }
  void Remove(const std::string& Target) {
    std::lock_guard lock(FLock);
    FAnswers.erase(Target);
  }
  std::vector<std::string> Requests() {
    std::lock_guard lock(FLock);
    return FRequests;
  }
  void ClearRequests() {
    std::lock_guard lock(FLock);
    FRequests.clear();
  }

 private:
  void Serve(const httplib::Request& Request, httplib::Response& Response) {
    std::lock_guard lock(FLock);
    FRequests.push_back(Request.target);
    const std::string basic =
        "Basic " + QByteArray::fromStdString(FUser + ":" + FPass).toBase64().toStdString();
    if (!FUser.empty() && Request.get_header_value("Authorization") != basic) {
      Response.status = 401;
      return;
    }
    auto found = FAnswers.find(Request.target);
    if (found != FAnswers.end()) {
      Response.set_content(found->second, "text/plain");
    } else if (Request.target.starts_with("/control?") ||
               Request.target.starts_with("/object?set_comppreset_provide")) {
      Response.set_content("ok", "text/plain");
    } else if (Request.target.starts_with("/info?doswitchchannel")) {
      Response.set_content("false", "text/plain");
    } else {
      Response.status = 404;
    }
  }

  std::string FUser, FPass;
  httplib::Server FServer;
  int FPort = 0;
  std::thread FThread;
  std::mutex FLock;
  std::map<std::string, std::string> FAnswers;
  std::vector<std::string> FRequests;
};

class SessionStartTest : public vlctest::LibVLCFixture {
 protected:
  void SetUp() override {
    LibVLCFixture::SetUp();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lumivo-session-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Folder = pattern;
    std::filesystem::create_directories(Folder / "logos");
    Closing = false;
    StopAllThreads = false;
    SessionStarting = false;
    SwitchBusy = false;
    LogoFiles.reset();
    SetMessagePump([] { QCoreApplication::processEvents(); });

    Opt = std::make_unique<TOptions>();
    Options = Opt.get();
    ASSERT_TRUE(OpenLog((Folder / "Lumivo.log").string()));
    Opt->ip_pc = "127.0.0.1";
    Opt->mode = pmLive;
    Opt->broadcastport_udp = std::to_string(FreePort());
    Opt->internal_port = std::to_string(FreePort());
    Opt->log_udp = true;
    // Nothing plays that the test does not look at, and nothing is shown.
    Opt->provide_active = false;
    Opt->vlc_output = "dummy";
    Opt->delay_between_epgdata = 50;
    // The plug-ins take the bridge's callbacks when they are loaded.
    FktDLL = std::make_unique<TFktDLL>();
    Opt->Interfaces = std::make_shared<TBoxInterfaces>();
    for (const char* name : {kNeutrino, kNeutrinoHD}) {
      auto plugin = TBoxInterface::Create(name, std::string(LUMIVO_APPDIR) + "/" + name);
      ASSERT_TRUE(plugin->Loaded()) << plugin->ErrorText();
      Opt->Interfaces->Add(name, plugin);
    }
    UDPSocket = new TUDP;
    ASSERT_TRUE(UDPSocket->Init());
    WindowHandler = new TWindowHandler;
    Splash = new TFrmSplash;
    FrmSplash = Splash;
    Ping = std::make_shared<TFakePing>();
    SetPing(Ping);

    Window = std::make_unique<TTestWindow>();
    Window->LogoFolder = (Folder / "logos").string() + "/";
    Window->YesNoDialog = [this](QWidget*, const QString& Text) {
      Questions.push_back(Text.toStdString());
      return YesNoAnswer;
    };
    ::Starting = true;
  }

  void TearDown() override {
    ::Starting = false;
    ClearBoxes();
    if (WindowHandler) {
      delete WindowHandler;
      WindowHandler = nullptr;
    }
    Other.reset();
    Window.reset();
    FrmSplash = nullptr;
    delete Splash;
    delete UDPSocket;
    UDPSocket = nullptr;
    FktDLL.reset();
    FreeInterfaceCache();
    Options = nullptr;
    Opt.reset();
    for (auto& sim : Sims) sim.reset();
    SetPing(nullptr);
    CloseLog();
    SetMessagePump(nullptr);
    LogoFiles.reset();
    SessionStarting = false;
    SwitchBusy = false;
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
    LibVLCFixture::TearDown();
  }

  // A simulated box on Address; the first one is the box whose live stream
  // is played (the plug-ins name port 31339 for it).
  TBoxSimulator& StartSim(TFirmware Firmware, const std::string& Address, bool LiveStream,
                          int64_t ClockOffset = 0) {
    TBoxSimSettings settings;
    settings.Firmware = Firmware;
    settings.Address = Address;
    settings.StreamPort = LiveStream ? 31339 : 0;
    settings.AudioPort = Firmware == TFirmware::Neutrino ? 0 : -1;
    settings.ClockOffset = ClockOffset;
    Sims.push_back(std::make_unique<TBoxSimulator>(settings));
    EXPECT_TRUE(Sims.back()->Start()) << Sims.back()->LastError();
    return *Sims.back();
  }

  // A fresh box for Sim at the end of the box list, shown by the window.
  std::shared_ptr<TKelbo> AddBox(const TBoxSimulator& Sim, const std::string& Plugin) {
    auto box = std::make_shared<TKelbo>();
    box->name = "Box " + Sim.Settings().Address;
    box->ip = Sim.Settings().Address;
    box->port = std::to_string(Sim.WebPort());
    box->telnet_port = std::to_string(Sim.TelnetPort());
    box->interface = Plugin;
    box->Index = Opt->Boxes.Count();
    Opt->Boxes.Add(box->name, box);
    Opt->kelbo_index = box->Index;
    Window->SetWindowBox(box.get());
    return box;
  }

  // Boxes go only once their threads and players have ended.
  void ClearBoxes() {
    for (const auto& item : Opt->Boxes) {
      item.Object->StopEPGThread();
      TBoxWindow::FreeVLCInstances(*item.Object);
    }
    Window->SetWindowBox(nullptr);
    Opt->Boxes.Clear();
  }

  std::string Logged() { return Tail.Fresh(Folder / "Lumivo.log"); }

  // What a failed start leaves behind, whatever step failed.
  void ExpectFailedWith(const std::string& Text, const std::string& Log) {
    EXPECT_FALSE(SessionStarting);
    EXPECT_EQ(Window->BoxStatus->LastText, Text);
    EXPECT_NE(Log.find("ERROR: " + Text + "\r\n"), std::string::npos) << Log;
    EXPECT_EQ(Splash->LblStatus->text().toStdString(), Text);
    EXPECT_FALSE(Splash->isVisible());
    ASSERT_NE(Window->Box, nullptr);
    EXPECT_TRUE(Window->Box->NotStarted);
    EXPECT_FALSE(Window->Box->DataLoaded);
  }

  std::filesystem::path Folder;
  std::unique_ptr<TOptions> Opt;
  std::vector<std::unique_ptr<TBoxSimulator>> Sims;
  std::shared_ptr<TFakePing> Ping;
  std::unique_ptr<TTestWindow> Window;
  std::unique_ptr<TBoxWindow> Other;
  TFrmSplash* Splash = nullptr;
  std::vector<std::string> Questions;
  QMessageBox::StandardButton YesNoAnswer = QMessageBox::Yes;
  TLogTail Tail;
};

// --- Live and server mode

// Every step of live mode, in order, to the box's current channel playing:
// the other instances asked, the box pinged, the telnet login, the plug-in
// bound, the box clock read (90 seconds ahead of the PC), the bouquets and
// logos loaded, the libvlc instances made, the zap, the EPG grabber.
TEST_F(SessionStartTest, LiveStartRunsEveryStepToThePlayingChannel) {
  TBoxSimulator& sim = StartSim(TFirmware::Neutrino, "127.0.0.42", true, 90);
  ASSERT_TRUE(sim.SetCurrentChannel(1));  // "Lumi Zwei HD", bouquet 0 position 1
  auto box = AddBox(sim, "");             // the plug-in is found by asking
  Opt->telnet_autologin = true;
  Opt->show_message = true;
  ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(
      QString::fromStdString((Folder / "logos" / (sim.ChannelId(1) + ".bmp")).string())));
  Splash->show();

  ASSERT_TRUE(Window->InitKelbo(true));

  EXPECT_FALSE(SessionStarting);
  EXPECT_TRUE(::Starting) << "the first activation ends the start";
  EXPECT_FALSE(Splash->isVisible());
  EXPECT_EQ(Splash->LblStatus->text().toStdString(),
            "VLC " + Window->VLCVersion + "\n" + kNeutrino + " " +
                box->BoundInterface->GetDLLVersion() + ", by " +
                box->BoundInterface->GetDLLAuthor());
  EXPECT_EQ(Ping->Asked(), std::vector<std::string>{"127.0.0.42"});
  ASSERT_TRUE(box->BoundInterface);
  EXPECT_EQ(box->interface, kNeutrino);
  EXPECT_NEAR(box->ClockOffset * 86400, -90, 3);
  EXPECT_EQ(box->BoxMode, "tv");
  EXPECT_FALSE(box->UseUDP);
  EXPECT_TRUE(box->TelnetLoggedIn);
  EXPECT_FALSE(box->NotStarted);
  EXPECT_TRUE(box->DataLoaded);

  ASSERT_EQ(box->BouquetCount(), 3);
  EXPECT_EQ(box->CurrentBouquet(), box->GetBouquet(0));
  EXPECT_EQ(box->CurrentChannel()->ChannelID, sim.ChannelId(1));
  EXPECT_EQ(box->CurrentBouquet()->LastChannelIndex, 1);
  {
    auto lock = box->LockModel();
    for (const auto& bouquet : box->Bouquets)
      for (const auto& channel : bouquet.Object->Channels) {
        SCOPED_TRACE(channel.Object->Name);
        ASSERT_TRUE(channel.Object->Logo);
        if (channel.Object->ChannelID == sim.ChannelId(1)) {
          EXPECT_EQ(channel.Object->Logo->Kind, TLogo::lkFile);
          EXPECT_EQ(channel.Object->Logo->ChannelID, sim.ChannelId(1));
        } else {
          EXPECT_EQ(channel.Object->Logo,
                    channel.Object->TV() ? TLogo::TVPicture() : TLogo::RadioPicture());
        }
      }
  }

  ASSERT_TRUE(box->VLC->VlcBase);
  ASSERT_TRUE(box->VLC->VlcPlay);
  EXPECT_TRUE(box->VLC->VlcRecord);
  EXPECT_FALSE(box->VLC->VlcProvide);
  EXPECT_TRUE(WaitFor([&] { return box->VLC->VlcPlay->IsPlaying(); }, 20000))
      << "the current channel plays";
  EXPECT_TRUE(box->EPGThreadRunning());

  const TBoxState state = sim.State();
  EXPECT_EQ(state.TelnetLogins, 1);
  EXPECT_EQ(state.Messages, std::vector<std::string>{"Lumivo is active!"});
  EXPECT_FALSE(state.Standby);
  ExpectInOrder(Logged(), {"send: [CHECK];127.0.0.1;127.0.0.42", "Lumivo v", "Ping: 127.0.0.42",
                           "Ping Status: Success(0)", "telnet login...",
                           "getting box time...",
                           box->name + ": Interface loaded from " + kNeutrino,
                           "loading bouquets...", "initializing vlc..."});
}

// The first failing step ends the chain with its text: on the status line
// and the splash, in the log, and the box not started. The steps after it
// do not run.
TEST_F(SessionStartTest, EachFailingStepEndsTheStartWithItsText) {
  TBoxSimulator& sim = StartSim(TFirmware::Neutrino, "127.0.0.42", false);
  struct Case {
    const char* Name;
    std::function<void(TKelbo&)> Arrange;
    std::string Text;
    bool Pinged;
  };
  TPlayback oddBox("", "");
  oddBox.Set("/control/gettime?rawtime", "abc");
  const auto fault = [&sim](TWebFault Fault, const char* Path) {
    TBoxFaults faults;
    faults.Web = Fault;
    faults.OnlyPath = Path;
    sim.SetFaults(faults);
  };
  const Case kCases[] = {
      {"the box does not answer the ping", [&](TKelbo&) { Ping->Answer = false; },
       "no connection to kelbo!", true},
      {"an unknown mode", [&](TKelbo&) { Opt->mode = 7; }, "mode does not exist !?", false},
      {"the configured plug-in is not there",
       [](TKelbo& Box) { Box.interface = "Lumivo_other.so"; }, "no connection to box!", true},
      {"no plug-in accepts the box",
       [&](TKelbo& Box) {
         Box.interface.clear();
         fault(TWebFault::ServerError, "/control/gettime");
       },
       "no connection to box!", true},
      {"wrong credentials",
       [&](TKelbo& Box) {
         Box.user = "root";
         Box.pass = "wrong";
         fault(TWebFault::Unauthorized, "");
       },
       "no connection to box!", true},
      {"the box time is no number",
       [&](TKelbo& Box) {
         // The simulator's clock always is a number.
         Box.ip = "127.0.0.1";
         Box.port = std::to_string(oddBox.Port());
       },
       "no correct time!", true},
      {"the box records",
       [&](TKelbo&) {
         Opt->check_record = true;
         sim.SetRecordMode(true);
       },
       "box is recording, sorry!", true},
      {"the remote VLC of a box on the internet does not answer",
       [&](TKelbo& Box) {
         Box.isonline = true;
         Box.ip_inet = "127.0.0.42";
         Box.VLC->vlcport = std::to_string(FreePort());
       },
       "no connection to vlc remote!", false},
      {"the box has no bouquets",
       [&](TKelbo&) { fault(TWebFault::ServerError, "/control/getbouquetsxml"); },
       "no bouquets found!", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Ping = std::make_shared<TFakePing>();
    SetPing(Ping);
    Opt->mode = pmLive;
    Opt->check_record = false;
    sim.SetRecordMode(false);
    sim.SetFaults({});
    ClearBoxes();
    auto box = AddBox(sim, kNeutrino);
    c.Arrange(*box);
    Splash->show();
    Logged();

    EXPECT_FALSE(Window->InitKelbo(true));

    const std::string log = Logged();
    ExpectFailedWith(c.Text, log);
    const std::vector<std::string> pinged = {box->ip};
    EXPECT_EQ(Ping->Asked(), c.Pinged ? pinged : std::vector<std::string>{});
    EXPECT_FALSE(box->VLC->VlcPlay) << "no libvlc instance made";
    EXPECT_FALSE(box->EPGThreadRunning());
    if (c.Text == "no bouquets found!")
      ExpectInOrder(log, {"no bouquets available", "ERROR: no bouquets found!"});
  }
}

// A box that does not wake up is reported, and the start goes on; a telnet
// login that fails is only shown and logged.
TEST_F(SessionStartTest, FailedWakeUpAndTelnetLoginDoNotEndTheStart) {
  TBoxSimulator& sim = StartSim(TFirmware::NeutrinoHD, "127.0.0.42", false);
  TBoxFaults faults;
  faults.Web = TWebFault::ServerError;
  faults.OnlyPath = "/control/standby";
  sim.SetFaults(faults);
  auto box = AddBox(sim, kNeutrinoHD);
  Opt->telnet_autologin = true;
  box->telnet_port = std::to_string(FreePort());  // nobody listens

  EXPECT_TRUE(Window->InitKelbo(false));

  EXPECT_FALSE(::Starting) << "a start without splash ends the start-up phase";
  EXPECT_FALSE(box->TelnetLoggedIn);
  EXPECT_FALSE(box->NotStarted) << "the zap started the box again";
  EXPECT_TRUE(box->DataLoaded);
  ExpectInOrder(Logged(), {"telnet login...", "telnet login failed!", "getting box time...",
                           "ERROR: box wake up failed!", "loading bouquets..."});
}

// The channel the box shows becomes the current one: looked for in the
// remembered bouquet first, then in all bouquets in order, by its whole id.
TEST_F(SessionStartTest, CurrentChannelIsTheOneTheBoxShows) {
  TBoxSimulator& sim = StartSim(TFirmware::Neutrino, "127.0.0.42", false);
  // Channel 0 is in bouquet 0 (position 0) and bouquet 1 (position 1);
  // channel 8 only in bouquet 1; channel 9 in a hidden bouquet only.
  struct Case {
    const char* Name;
    int32_t BoxChannel;  // -1: the box's answer fails
    int32_t LastBouquet;
    int32_t Bouquet, Position;
  };
  const Case kCases[] = {
      {"found in the remembered bouquet", 0, 1, 1, 1},
      {"the remembered bouquet is past the list", 0, 3, 0, 0},
      {"not in the remembered bouquet", 8, 0, 1, 0},
      {"in no bouquet", 9, 1, 0, 0},
      {"the box names no channel", -1, 1, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    ClearBoxes();
    auto box = AddBox(sim, kNeutrino);
    ASSERT_TRUE(box->BindInterface(nullptr));
    TBoxFaults faults;
    if (c.BoxChannel < 0) {
      faults.Web = TWebFault::ServerError;
      faults.OnlyPath = "/control/zapto";
    } else {
      ASSERT_TRUE(sim.SetCurrentChannel(c.BoxChannel));
    }
    sim.SetFaults(faults);
    Opt->last_bouquet = c.LastBouquet;

    ASSERT_TRUE(Window->LoadBouquets());

    ASSERT_EQ(box->BouquetCount(), 3);
    const auto bouquet = box->GetBouquet(c.Bouquet);
    EXPECT_EQ(box->CurrentBouquet(), bouquet);
    EXPECT_EQ(box->CurrentChannel(), bouquet->GetChannel(c.Position));
    EXPECT_EQ(bouquet->LastChannelIndex, c.Position);
  }
}

// Ids are compared whole: an id inside a longer one is another channel. A
// box whose first bouquet is empty gets a channel of the id alone.
TEST_F(SessionStartTest, CurrentChannelIdMatchesExactly) {
  TBoxSimulator& sim = StartSim(TFirmware::Neutrino, "127.0.0.42", false);
  ASSERT_TRUE(sim.SetCurrentChannel(2));
  const std::string id = sim.ChannelId(2);
  auto box = AddBox(sim, kNeutrino);
  ASSERT_TRUE(box->BindInterface(nullptr));
  // Data as the cache file gives it: nothing is asked of the plug-in.
  const auto addBouquet = [&](const std::vector<std::string>& Ids) {
    auto bouquet = std::make_shared<TBouquet>();
    for (size_t i = 0; i < Ids.size(); ++i) {
      auto channel = std::make_shared<TChannel>();
      channel->ChannelID = Ids[i];
      channel->ChannelIndex = static_cast<int32_t>(i);
      bouquet->Channels.Add(Ids[i], channel);
    }
    box->Bouquets.Add("b", bouquet);
    return bouquet;
  };
  addBouquet({id + "0", "1" + id, id.substr(1)});
  const auto second = addBouquet({"x", id});
  box->DataLoaded = true;
  Opt->last_bouquet = 0;

  ASSERT_TRUE(Window->LoadBouquets());
  EXPECT_EQ(box->CurrentBouquet(), second);
  EXPECT_EQ(box->CurrentChannel()->ChannelID, id);
  EXPECT_EQ(second->LastChannelIndex, 1);

  box->TakeRecord(TBouquets(), box->name);
  addBouquet({});
  ASSERT_TRUE(Window->LoadBouquets());
  EXPECT_EQ(box->CurrentChannel()->ChannelID, id);
  EXPECT_EQ(box->CurrentChannel()->Name, "");
}

// A start that failed half-way leaves the box's bouquets; the next start
// reads them anew instead of adding them a second time.
TEST_F(SessionStartTest, AnotherStartDoesNotDoubleTheBouquets) {
  TBoxSimulator& sim = StartSim(TFirmware::Neutrino, "127.0.0.42", false);
  auto box = AddBox(sim, kNeutrino);
  ASSERT_TRUE(box->BindInterface(nullptr));
  ASSERT_TRUE(Window->LoadBouquets());
  ASSERT_FALSE(box->DataLoaded);
  ASSERT_TRUE(Window->LoadBouquets());
  EXPECT_EQ(box->BouquetCount(), 3);
  EXPECT_EQ(box->GetBouquet(0)->Channels.Count(), 5);
}

// The server: the current channel's stream information instead of a
// picture. An exception anywhere in the chain ends it with its message, and
// nothing is left in the starting state.
TEST_F(SessionStartTest, ServerModeAndAnExceptionInTheChain) {
  TBoxSimulator& sim = StartSim(TFirmware::Neutrino, "127.0.0.42", false);
  auto box = AddBox(sim, kNeutrino);
  Opt->mode = pmServer;
  int reads = 0;
  Window->OnReadStreamInfo = [&] { ++reads; };

  ASSERT_TRUE(Window->InitKelbo(false));
  EXPECT_EQ(Window->BoxStatus->LastText, "server is running...");
  EXPECT_GE(reads, 1);
  EXPECT_FALSE(box->NotStarted);
  EXPECT_TRUE(box->DataLoaded);
  EXPECT_TRUE(box->EPGThreadRunning());
  box->StopEPGThread();

  ::Starting = true;
  box->DataLoaded = false;
  Window->OnReadStreamInfo = [] { throw std::runtime_error("stream info broke"); };
  Logged();
  EXPECT_FALSE(Window->InitKelbo(true));
  EXPECT_FALSE(SessionStarting);
  EXPECT_FALSE(::Starting);
  EXPECT_EQ(Window->BoxStatus->LastText, "stream info broke");
  EXPECT_NE(Logged().find("ERROR: InitKelbo(stream info broke)"), std::string::npos);
  EXPECT_FALSE(box->DataLoaded);
}

// Another instance that shows the box answers the [CHECK]: the user is
// asked. Yes goes on; no ends the start, keeps the settings from being
// saved and closes the window.
TEST_F(SessionStartTest, AnotherInstanceOnTheBoxAsksTheUser) {
  TBoxSimulator& sim = StartSim(TFirmware::Neutrino, "127.0.0.42", false);
  // 127.0.0.255 is a plain address of lo: the [CHECK] reaches one socket,
  // and one bound to that address wins over the instance's. The other
  // instance answers from an address of its own.
  const auto port = static_cast<quint16>(std::stoi(Opt->broadcastport_udp));
  QUdpSocket listener, other;
  ASSERT_TRUE(listener.bind(QHostAddress("127.0.0.255"), port,
                            QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
  ASSERT_TRUE(other.bind(QHostAddress("127.0.0.2"), 0));
  QObject::connect(&listener, &QUdpSocket::readyRead, [&] {
    while (listener.hasPendingDatagrams()) {
      QByteArray data(static_cast<int>(listener.pendingDatagramSize()), 0);
      listener.readDatagram(data.data(), data.size());
      if (data == "[CHECK];127.0.0.1;127.0.0.42")
        other.writeDatagram("[CHECKFAIL];127.0.0.1;127.0.0.42", QHostAddress("127.0.0.1"), port);
    }
  });
  const std::string question =
      "Lumivo from 127.0.0.1 is already connected to 127.0.0.42, continue?";

  for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
    ClearBoxes();
    auto box = AddBox(sim, kNeutrino);
    ASSERT_TRUE(UDPSocket->Init());  // forgets the last answer
    Questions.clear();
    YesNoAnswer = answer;
    Opt->rememberstate = true;
    Window->show();
    Splash->show();

    const bool started = Window->InitKelbo(true);

    EXPECT_EQ(Questions, std::vector<std::string>{question});
    EXPECT_FALSE(SessionStarting);
    if (answer == QMessageBox::No) {
      EXPECT_FALSE(started);
      EXPECT_FALSE(Opt->rememberstate);
      EXPECT_TRUE(Ping->Asked().empty());
      EXPECT_TRUE(WaitFor([&] { return !Window->isVisible(); }, 5000)) << "the window closes";
    } else {
      EXPECT_TRUE(started);
      EXPECT_TRUE(Opt->rememberstate);
      EXPECT_FALSE(Ping->Asked().empty());
    }
    ::Starting = true;
  }
}

// Stream mode asks the providers and, without a stream to play, says so;
// the instances are made and wait for a stream announced later.
TEST_F(SessionStartTest, StreamModeWithoutStreamSaysSo) {
  Opt->mode = pmStream;
  auto box = std::make_shared<TKelbo>();
  box->name = "Stream";
  Opt->Boxes.Add(box->name, box);
  Window->SetWindowBox(box.get());
  Splash->show();
  Logged();

  EXPECT_FALSE(Window->InitKelbo(true));

  const std::string log = Logged();
  ExpectFailedWith("no stream available", log);
  EXPECT_TRUE(Ping->Asked().empty());
  EXPECT_TRUE(box->VLC->VlcPlay);
  ExpectInOrder(log, {"send: [STREAM];127.0.0.1", "initializing vlc...",
                      "ERROR: no stream available"});
}

// --- Channel logos

TEST_F(SessionStartTest, ChannelLogosComeFromTheirFilesOrTheStandIns) {
  const std::filesystem::path logos = Folder / "logos";
  const auto picture = [&](const std::filesystem::path& Path) {
    std::filesystem::create_directories(Path.parent_path());
    const QString file = QString::fromStdString(Path.string());
    ASSERT_TRUE(QImage(2, 2, QImage::Format_RGB32).save(file, "BMP"));
  };
  picture(logos / "1234567890ab.bmp");
  picture(logos / "c_7890ab.bmp");
  picture(logos / "zz_0cd.bmp");
  picture(Folder / "secret.bmp");  // beside the logo folder
  picture(logos / "sub" / "x.bmp");
  const std::vector<std::string> files = {"a_ffffff.bmp", "c_7890ab.bmp", "d_7890ab.bmp",
                                          "1234567890ab.bmp", "zz_0cd.bmp"};
  struct Case {
    const char* Name;
    std::string Id;
    bool TV;
    std::string File;  // empty: the stand-in
  };
  const Case kCases[] = {
      {"a file named after the id", "1234567890ab", true, "1234567890ab.bmp"},
      {"the first listed file ending in the id's last six", "ff007890ab", false, "c_7890ab.bmp"},
      {"nothing for the id: the TV picture", "99", true, ""},
      {"nothing for the id: the radio picture", "1234", false, ""},
      {"an id shorter than six characters", "0cd", true, ""},
      {"an id that leaves the folder", "../secret", true, ""},
      {"an id with a folder", "sub/x", true, ""},
      {"an id of dots", "..", false, ""},
      {"an empty id", "", true, ""},
  };
  const std::string folder = logos.string() + "/";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    TChannel channel;
    channel.ChannelID = c.Id;
    channel.IsTV = c.TV ? lumivo_abi::kTrue : lumivo_abi::kFalse;
    Window->LoadChannelLogo(channel, folder, files);
    ASSERT_TRUE(channel.Logo);
    if (c.File.empty()) {
      EXPECT_EQ(channel.Logo, c.TV ? TLogo::TVPicture() : TLogo::RadioPicture());
    } else {
      EXPECT_EQ(channel.Logo->Kind, TLogo::lkFile);
      EXPECT_EQ(channel.Logo->File, folder + c.File);
      EXPECT_FALSE(channel.Logo->Picture.isNull());
      EXPECT_EQ(channel.Logo->ChannelID, c.Id);
    }
  }
}

// --- Client mode

// The questions a client asks at its start, as they reach the server.
const std::vector<std::string> kClientQuestions = {
    "/info?mode;", "/info?kelbo_anz;", "/object?kelbo;0", "/object?kelbo;1", "/info?kelbo_index;",
    "/object?aktbouquet;"};

class SessionClientTest : public SessionStartTest {
 protected:
  void SetUp() override {
    SessionStartTest::SetUp();
    // The server: two boxes, the second chosen, showing channel 1 of its
    // first bouquet.
    Opt->mode = pmServer;
    ::Starting = false;
    StartSim(TFirmware::Neutrino, "127.0.0.43", false);
    StartSim(TFirmware::NeutrinoHD, "127.0.0.44", false);
    std::shared_ptr<TKelbo> served[2];
    for (int i = 0; i < 2; ++i) {
      served[i] = AddBox(*Sims[i], i == 0 ? kNeutrino : kNeutrinoHD);
      ASSERT_TRUE(served[i]->BindInterface(nullptr));
      ASSERT_EQ(served[i]->BoundInterface->GetBouquets(i), 3);
    }
    served[1]->SetCurrentBouquet(served[1]->GetBouquet(0));
    served[1]->SetCurrentChannel(served[1]->GetChannel(1));
    ASSERT_TRUE(served[1]->BoundInterface->SetZapChannel(
        1, served[1]->CurrentChannel()->ChannelID, false, false, 0, 0));
    {
      auto server = std::make_unique<TWebServer>(0, false, Window.get(), "127.0.0.1");
      ASSERT_TRUE(server->Started);
      const int port = server->BoundPort();
      for (const std::string& target : kClientQuestions) {
        auto answer = Pumped([&] {
          httplib::Client client("127.0.0.1", port);
          client.set_read_timeout(20, 0);
          auto res = client.Get(target.c_str());
          return res && res->status == 200 ? res->body : std::string();
        });
        ASSERT_FALSE(answer.empty()) << target;
        Recorded[target] = answer;
      }
    }
    for (int i = 0; i < 2; ++i) ServedRecords[i] = Record(*served[i]);
    served[0].reset();
    served[1].reset();
    ClearBoxes();
    Sims.clear();

    // The client: two boxes of its own, the first shown by the window, the
    // second by another registered window.
    Opt->mode = pmClient;
    ::Starting = true;
    Playback = std::make_unique<TPlayback>("peer", "secret");
    for (const auto& [target, body] : Recorded) Playback->Set(target, body);
    auto server = std::make_shared<TServerItem>();
    server->name = "Server";
    server->ip = "127.0.0.1";
    server->port = std::to_string(Playback->Port());
    server->user = "peer";
    server->pass = "secret";
    Opt->Servers.Add(server->name, server);
    Opt->server_index = 0;
    for (int i = 0; i < 2; ++i) {
      auto box = std::make_shared<TKelbo>();
      box->name = "Local " + std::to_string(i);
      box->Index = i;
      Opt->Boxes.Add(box->name, box);
      Locals[i] = box;
    }
    Opt->kelbo_index = 0;
    Opt->kelbo_count = 2;
    Window->SetWindowBox(Opt->Boxes.Get(0).get());
    Other = std::make_unique<TBoxWindow>();
    WindowHandler->RegisterMainWindow(Window.get());
    WindowHandler->Factory = [this] { return Other.get(); };
    ASSERT_EQ(WindowHandler->OpenBoxWindow(*Opt->Boxes.Get(1)), Other.get());
  }

  void TearDown() override {
    Playback.reset();
    SessionStartTest::TearDown();
  }

  // The client's own list stayed as it was, and so did both windows.
  void ExpectOwnBoxesKept() {
    ASSERT_EQ(Opt->Boxes.Count(), 2);
    EXPECT_EQ(Opt->Boxes.Get(0), Locals[0].lock());
    EXPECT_EQ(Opt->Boxes.Get(1), Locals[1].lock());
    EXPECT_EQ(Window->Box, Opt->Boxes.Get(0).get());
    EXPECT_EQ(Other->WindowBox(), Opt->Boxes.Get(1).get());
    EXPECT_EQ(Opt->kelbo_index, 0);
    EXPECT_EQ(Opt->kelbo_count, 2);
  }

  std::map<std::string, std::string> Recorded;
  std::string ServedRecords[2];
  std::unique_ptr<TPlayback> Playback;
  std::weak_ptr<TKelbo> Locals[2];
};

// The client takes the server's box list whole, with its chosen box and
// that box's current bouquet, and every window follows to the new boxes.
TEST_F(SessionClientTest, ClientTakesTheServersBoxes) {
  // The server's current bouquet as it stands now: one channel fewer than
  // in the box record downloaded before it.
  TBouquet served;
  {
    const std::string record = Inflate(Recorded.at("/object?aktbouquet;"));
    TByteReader reader(record);
    ASSERT_TRUE(served.ReadFromStream(reader));
    served.Channels.Delete(served.Channels.Count() - 1);
    Playback->Set("/object?aktbouquet;", CompressStream(Record(served)));
  }

  ASSERT_TRUE(Window->InitKelbo(true));

  const std::vector<std::string> requests = Playback->Requests();
  ASSERT_GE(requests.size(), kClientQuestions.size());
  EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + kClientQuestions.size()),
            kClientQuestions);
  EXPECT_TRUE(Ping->Asked().empty());

  ASSERT_EQ(Opt->Boxes.Count(), 2);
  EXPECT_TRUE(Locals[0].expired() && Locals[1].expired()) << "the client's own boxes are freed";
  EXPECT_EQ(Opt->kelbo_count, 2);
  EXPECT_EQ(Opt->kelbo_index, 1);
  const std::shared_ptr<TKelbo> chosen = Opt->Boxes.Get(1);
  EXPECT_EQ(Window->Box, chosen.get());
  EXPECT_EQ(Other->WindowBox(), chosen.get()) << "the other window showed box 1";
  EXPECT_EQ(WindowHandler->ActiveBox(), chosen.get());
  EXPECT_EQ(Opt->Boxes.Get(0)->Index, 0);
  EXPECT_EQ(chosen->Index, 1);
  EXPECT_EQ(Record(*Opt->Boxes.Get(0)), ServedRecords[0]);

  // The server's current bouquet replaced its place in the list, with its
  // remembered channel current.
  const auto ids = [](const TBouquet& B) {
    std::vector<std::string> list;
    for (const auto& item : B.Channels) list.push_back(item.Object->ChannelID);
    return list;
  };
  const std::shared_ptr<TBouquet> current = chosen->CurrentBouquet();
  EXPECT_EQ(current->Data.Name, served.Data.Name);
  EXPECT_EQ(ids(*current), ids(served));
  TKelbo download;
  {
    const std::string record = Inflate(Recorded.at("/object?kelbo;1"));
    TByteReader reader(record);
    ASSERT_TRUE(download.ReadFromStream(reader));
  }
  EXPECT_EQ(ids(*download.GetBouquet(0)).size(), ids(served).size() + 1);
  EXPECT_EQ(chosen->GetBouquet(0), current);
  EXPECT_EQ(chosen->CurrentBouquet()->LastChannelIndex, 1);
  EXPECT_EQ(chosen->CurrentChannel(), chosen->CurrentBouquet()->GetChannel(1));
  EXPECT_TRUE(chosen->CurrentChannel()->Logo);
  EXPECT_FALSE(chosen->NotStarted);
  EXPECT_TRUE(chosen->DataLoaded);
  EXPECT_FALSE(SessionStarting);
  EXPECT_EQ(Splash->LblStatus->text().toStdString(), "VLC " + Window->VLCVersion);

  // A later start (a box switch) keeps the list: only the bouquet is asked.
  Playback->ClearRequests();
  ::Starting = false;
  ASSERT_TRUE(Window->InitKelbo(false));
  EXPECT_EQ(Opt->Boxes.Get(1), chosen);
  for (const std::string& target : Playback->Requests())
    EXPECT_EQ(target.find("kelbo"), std::string::npos) << target;
}

// Whatever the server gets wrong, the client's own list stays in place, and
// the start ends with a text that says what went wrong.
TEST_F(SessionClientTest, BrokenServerAnswersLeaveTheBoxListAlone) {
  const std::string box1 = Inflate(Recorded.at("/object?kelbo;1"));
  struct Case {
    const char* Name;
    std::string Target, Body;  // the answer changed; an empty body: none
    std::string Text;
  };
  const std::string notFound = "server not found or wrong user/pass!";
  const Case kCases[] = {
      {"another mode", "/info?mode;", "client", notFound},
      {"no mode", "/info?mode;", "", notFound},
      {"a count that is no number", "/info?kelbo_anz;", "two", notFound},
      {"no boxes", "/info?kelbo_anz;", "0", "server has no valid box count (0)!"},
      {"a negative count", "/info?kelbo_anz;", "-2", "server has no valid box count (-2)!"},
      {"a count beyond reason", "/info?kelbo_anz;", "4000000000",
       "server has no valid box count (4000000000)!"},
      {"more boxes than the server has", "/info?kelbo_anz;", "3",
       "box 2 could not be read from server!"},
      {"an index past the list", "/info?kelbo_index;", "2", "server has no valid box index!"},
      {"a negative index", "/info?kelbo_index;", "-1", "server has no valid box index!"},
      {"an index that is no number", "/info?kelbo_index;", "1x", "server has no valid box index!"},
      {"a box that is no compressed record", "/object?kelbo;1", "error",
       "box 1 could not be read from server!"},
      {"a cut box record", "/object?kelbo;1", CompressStream(box1.substr(0, box1.size() / 2)),
       "box 1 from server is broken!"},
      {"a box record with bytes after it", "/object?kelbo;1", CompressStream(box1 + "x"),
       "box 1 from server is broken!"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    for (const auto& [target, body] : Recorded) Playback->Set(target, body);
    if (c.Body.empty())
      Playback->Remove(c.Target);
    else
      Playback->Set(c.Target, c.Body);
    ::Starting = true;
    Splash->show();
    Logged();

    EXPECT_FALSE(Window->InitKelbo(true));

    ExpectFailedWith(c.Text, Logged());
    ExpectOwnBoxesKept();
    EXPECT_FALSE(Window->Box->VLC->VlcPlay);
  }

  // Credentials the server refuses.
  Opt->Servers.Get(0)->pass = "wrong";
  for (const auto& [target, body] : Recorded) Playback->Set(target, body);
  ::Starting = true;
  Logged();
  EXPECT_FALSE(Window->InitKelbo(true));
  ExpectFailedWith(notFound, Logged());
  ExpectOwnBoxesKept();
}

}  // namespace
