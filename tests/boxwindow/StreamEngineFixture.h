#pragma once
// The stream engine's tests share this fixture: the real libvlc (dummy
// outputs) and a simulated Neutrino box driven through the real plug-in.
// ip_pc is 127.0.0.1; the ports are free ones of the test; the box has a
// loopback address of its own; the UDP socket runs and a listener hears
// what it announces.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUdpSocket>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Bouquet.h"
#include "BoxControl.h"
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
#include "LibVLCFixture.h"
#include "Options.h"
#include "TestSupport.h"
#include "TextHelpers.h"
#include "UDP.h"
#include "VLC.h"

namespace stream_test {

using testsupport::ExpectInOrder;
using testsupport::FreePort;
using vlctest::WaitFor;

inline constexpr const char* kPlugin = "Lumivo_neutrino.so";
inline constexpr const char* kBoxAddress = "127.0.0.87";
inline constexpr const char* kRemoteAddress = "127.0.0.88";  // the remote VLC, the server

// 30 option slots with the given ones filled.
inline std::vector<std::string> Slots(const std::map<size_t, std::string>& Filled,
                                      size_t Count = 30) {
  std::vector<std::string> list(Count);
  for (const auto& [slot, text] : Filled) list[slot] = text;
  return list;
}

class StreamEngineTest : public vlctest::LibVLCFixture, protected testsupport::TSettingsAndLog {
 protected:
  void SetUp() override {
    LibVLCFixture::SetUp();
    testsupport::BeginProgramState();
    ASSERT_NO_FATAL_FAILURE(Begin("lumivo-stream"));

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

    ASSERT_NO_FATAL_FAILURE(testsupport::ListenForAnnouncements(Listener, UdpPort));
    Udp = std::make_unique<TUDP>();
    ASSERT_TRUE(Udp->Init());
    UDPSocket = Udp.get();

    FktDLL = std::make_unique<TFktDLL>();
    TBoxSimSettings settings;
    settings.Address = kBoxAddress;
    settings.StreamPort = 0;
    settings.AudioPort = 0;  // the radio port of a Neutrino box, a free one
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
    // As the session start leaves it: the combo lists the current bouquet.
    Window->BoxControl->FillChannels();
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
    End();
    FreeInterfaceCache();
    FktDLL.reset();
    if (Sim) Sim->Stop();
    testsupport::EndProgramState();
    LibVLCFixture::TearDown();
  }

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

  // The box zapped to its first radio channel, which becomes the current
  // one, with the stream information and the stream address the zap reads.
  // The box names its fixed radio port; the simulator serves on a free one.
  void TuneRadio() {
    std::shared_ptr<TChannel> radio;
    for (int i = 0; i < Box->BouquetCount() && !radio; ++i) {
      const std::shared_ptr<TBouquet> bouquet = Box->GetBouquet(i);
      const std::string& name = bouquet->Data.Name;
      if (name.size() >= 5 && name.substr(name.size() - 5) == "Radio") {
        Box->SetCurrentBouquet(bouquet);
        radio = bouquet->GetChannel(0);
      }
    }
    ASSERT_TRUE(radio) << "the simulated box has a radio bouquet";
    ASSERT_FALSE(radio->TV());
    Box->SetCurrentChannel(radio);
    ASSERT_TRUE(Plugin->SetZapChannel(0, radio->ChannelID, false, false, 0, 0));
    TStreamInfoRec info{};
    ASSERT_TRUE(Plugin->GetStreamInfo(0, info));
    radio->StreamInfo.AssignRec(info);
    Box->UseUDP = false;
    Box->LiveURL = Plugin->GetStreamURL(0, info, false, false, Opt->ip_pc, Opt->internal_port);
    ASSERT_NE(Box->LiveURL.find(":31338/"), std::string::npos) << Box->LiveURL;
    Box->LiveURL =
        ReplaceAll(Box->LiveURL, ":31338/", ":" + std::to_string(Sim->AudioPort()) + "/");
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

  std::vector<std::string> Heard() { return testsupport::ReadDatagrams(Listener); }

  std::string Status() const { return Window->BoxStatus->LastText; }

  int InternalPort = 0, ProvidePort = 0;
  quint16 UdpPort = 0;
  QUdpSocket Listener;
  std::unique_ptr<TUDP> Udp;
  std::unique_ptr<TBoxSimulator> Sim;
  std::shared_ptr<TKelbo> Box;
  std::shared_ptr<TBoxInterface> Plugin;
  std::unique_ptr<TBoxWindow> Window;
};

}  // namespace stream_test

