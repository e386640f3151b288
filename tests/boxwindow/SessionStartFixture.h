#pragma once
// The session start's tests share this fixture: the box window off screen
// with the box simulator through the real plug-ins, libvlc with dummy
// outputs, the UDP socket on a port of the test's own and a fake ping (the
// only stand-in: a real ping needs a privilege the test cannot count on).

#include <gtest/gtest.h>
#include <httplib.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BoxInterface.h"
#include "BoxSimulator.h"
#include "BoxStatus.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "FktDLL.h"
#include "FrmSplash.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "LibVLCFixture.h"
#include "Options.h"
#include "Ping.h"
#include "TestSupport.h"
#include "UDP.h"
#include "VLC.h"
#include "WindowHandler.h"

namespace session_test {

using testsupport::ExpectInOrder;
using testsupport::FreePort;
using vlctest::WaitFor;

inline const char* const kNeutrino = "Lumivo_neutrino.so";
inline const char* const kNeutrinoHD = "Lumivo_neutrinohd.so";

using testsupport::TFakePing;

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

class SessionStartTest : public vlctest::LibVLCFixture, protected testsupport::TSettingsAndLog {
 protected:
  void SetUp() override {
    LibVLCFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(Begin("lumivo-session"));
    std::filesystem::create_directories(Folder / "logos");
    testsupport::BeginProgramState();
    LogoFiles.reset();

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
    End();
    for (auto& sim : Sims) sim.reset();
    SetPing(nullptr);
    LogoFiles.reset();
    testsupport::EndProgramState();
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

  std::vector<std::unique_ptr<TBoxSimulator>> Sims;
  std::shared_ptr<TFakePing> Ping;
  std::unique_ptr<TTestWindow> Window;
  std::unique_ptr<TBoxWindow> Other;
  TFrmSplash* Splash = nullptr;
  std::vector<std::string> Questions;
  QMessageBox::StandardButton YesNoAnswer = QMessageBox::Yes;
};

}  // namespace session_test

