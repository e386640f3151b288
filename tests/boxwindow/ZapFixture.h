#pragma once
// The zapping tests share this fixture: the box window drives simulated
// boxes through the real plug-ins and plays their streams with libvlc's
// dummy outputs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Bouquet.h"
#include "BoxInterface.h"
#include "BoxMenu.h"
#include "BoxVideo.h"
#include "BoxControl.h"
#include "BoxSimulator.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "FktDLL.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "LibVLCFixture.h"
#include "Options.h"
#include "TestSupport.h"
#include "VLC.h"
#include "WindowHandler.h"

namespace zap_test {

using testsupport::FreePort;
using vlctest::WaitFor;

inline constexpr const char* kPluginHD = "Lumivo_neutrinohd.so";
inline constexpr const char* kPluginNeutrino = "Lumivo_neutrino.so";

inline size_t Count(const std::vector<std::string>& List, const std::string& Item) {
  return static_cast<size_t>(std::count(List.begin(), List.end(), Item));
}

inline bool Contains(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

// The plug-ins number the channels of a bouquet ("01. Lumi Eins", "08.
// Radio: Radio Eins"); the sub-channels keep the box's names.
inline bool NameIs(const std::string& Name, const std::string& Plain) {
  return Name == Plain || Name.ends_with(" " + Plain);
}

// A simulated box with its settings in the box list and the real plug-in
// bound to it, its bouquets loaded through the plug-in.
struct TSimBox {
  std::unique_ptr<TBoxSimulator> Sim;
  std::shared_ptr<TKelbo> Box;
};

inline void AddSimBox(TSimBox& Out, int Index, const std::string& Address, int StreamPort,
                      TFirmware Firmware = TFirmware::NeutrinoHD, TBoxVariants Variants = {}) {
  const bool neutrino = Firmware == TFirmware::Neutrino;
  const char* pluginName = neutrino ? kPluginNeutrino : kPluginHD;
  TBoxSimSettings settings;
  settings.Firmware = Firmware;
  settings.Variants = Variants;
  settings.Address = Address;
  // The plug-in names the box's stream port 31339; a box that is not
  // streamed from takes a free one. Neutrino sends radio on a port of its
  // own, 31338 beside a played 31339.
  settings.StreamPort = StreamPort;
  settings.AudioPort = !neutrino ? -1 : StreamPort == 31339 ? 31338 : 0;
  Out.Sim = std::make_unique<TBoxSimulator>(settings);
  ASSERT_TRUE(Out.Sim->Start()) << Out.Sim->LastError();
  auto box = std::make_shared<TKelbo>();
  box->name = "Box " + std::to_string(Index);
  box->ip = Address;
  box->port = std::to_string(Out.Sim->WebPort());
  box->Index = Index;
  box->interface = pluginName;
  Options->Boxes.Add(box->name, box);
  if (!Options->Interfaces->Find(pluginName)) {
    auto plugin = TBoxInterface::Create(pluginName, std::string(LUMIVO_APPDIR) + "/" + pluginName);
    ASSERT_TRUE(plugin->Loaded()) << plugin->ErrorText();
    Options->Interfaces->Add(pluginName, plugin);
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

class ZapTest : public vlctest::LibVLCFixture, protected testsupport::TSettingsAndLog {
 protected:
  void SetUp() override {
    LibVLCFixture::SetUp();
    testsupport::BeginProgramState();
    SetMessageBoxHandler([](const std::string&) {});
    ASSERT_NO_FATAL_FAILURE(Begin("lumivo-zap"));
    testsupport::ShortStreamWaits(*Opt, false);
    Opt->Interfaces = std::make_shared<TBoxInterfaces>();
    Opt->internal_port = std::to_string(FreePort());
    FktDLL = std::make_unique<TFktDLL>();
    // Addresses of this suite's own.
    AddSimBox(Boxes[0], 0, BoxAddress, BoxStreamPort, BoxFirmware, BoxVariants);
    AddSimBox(Boxes[1], 1, "127.0.0.82", 0);
    Box = Boxes[0].Box.get();
    Sim = Boxes[0].Sim.get();
    Window = std::make_unique<TBoxWindow>();
    Window->IsMainWindow = true;
    Window->SetWindowBox(Box);
    // As the session start leaves them: the combo lists the current
    // bouquet, "Control" has the box submenus.
    Window->BoxControl->FillChannels();
    Window->BoxMenu->BuildPerBoxMenus();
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
    End();
    for (auto& b : Boxes)
      if (b.Sim) b.Sim->Stop();
    SetMessageBoxHandler(nullptr);
    WindowHandler = nullptr;
    testsupport::EndProgramState();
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
          TLibVLC* play = Box->VLC->VlcPlay.get();
          if (!play || !play->IsPlaying()) return false;
          TVLCStats stats;
          play->GetStats(stats);
          return (TV ? stats.i_decoded_video : stats.i_decoded_audio) > 0;
        },
        20000);
  }

  // The window's libvlc instances, and a vlc_play of the test's own that
  // draws into the window's video.
  testing::AssertionResult MakePlayer() {
    if (!Window->InitVLC()) return testing::AssertionFailure() << "no libvlc instances";
    Box->VLC->VlcPlay = AdoptPlayer(vlctest::MakeVLC(
        "vlc_play", {"--gl=none", "--gles2=none", "--aout=adummy", "--no-video-title-show"},
        Window->BoxVideo->Video));
    if (!Box->VLC->VlcPlay) return testing::AssertionFailure() << "no vlc_play";
    Box->NotStarted = false;
    return testing::AssertionSuccess();
  }

  // On a real X server: shows the window where it was placed, waits until it
  // is active and plays the first channel in its video, vlc_play drawing
  // through the plain X11 output (the virtual X server's software OpenGL
  // driver stays out of the tests). BeforeZap runs with the player made.
  testing::AssertionResult ShowAndPlay(const std::function<void()>& BeforeZap = {}) {
    if (QGuiApplication::platformName() != "xcb")
      return testing::AssertionFailure() << "needs an X server";
    Window->show();
    Window->activateWindow();
    if (!WaitFor([&] { return QApplication::activeWindow() == Window.get(); }, 5000))
      return testing::AssertionFailure() << "the window does not become active";
    if (testing::AssertionResult made = MakePlayer(); !made) return made;
    if (BeforeZap) BeforeZap();
    if (!Window->ZapTo(ChannelAt(0, 0))) return testing::AssertionFailure() << "the zap failed\n" << Logged();
    const bool shown = WaitFor(
        [&] {
          TVLCStats stats;
          Box->VLC->VlcPlay->GetStats(stats);
          return stats.i_displayed_pictures > 5;
        },
        20000);
    if (!shown) return testing::AssertionFailure() << "the simulator's stream does not play\n" << Logged();
    return testing::AssertionSuccess();
  }

  std::shared_ptr<TChannel> ChannelAt(int Bouquet, int Position) const {
    auto lock = Box->LockModel();
    return Box->GetBouquet(Bouquet)->GetChannel(Position);
  }
  int ChannelCount(int Bouquet) const {
    auto lock = Box->LockModel();
    return Box->GetBouquet(Bouquet)->Channels.Count();
  }

  // The first box's stream port: a free one unless the test plays its
  // stream, which the plug-in names on port 31339 (only one test of the
  // suite does, so that tests run side by side do not compete for it).
  int BoxStreamPort = 0;
  // A suite that streams from port 31339 needs an address of its own: ctest
  // runs the tests side by side.
  std::string BoxAddress = "127.0.0.81";
  // The first box's firmware (and so its plug-in).
  TFirmware BoxFirmware = TFirmware::NeutrinoHD;
  TBoxVariants BoxVariants;
  TSimBox Boxes[2];
  TKelbo* Box = nullptr;
  TBoxSimulator* Sim = nullptr;
  std::unique_ptr<TBoxWindow> Window;
};

}  // namespace zap_test

