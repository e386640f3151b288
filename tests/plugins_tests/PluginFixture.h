#pragma once
// One simulated box, its settings in a box of the program's list, the bridge
// and one plug-in loaded through the real loader.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "BoxInterface.h"
#include "BoxSimulator.h"
#include "FktDLL.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"

inline std::string PluginFile(TFirmware Firmware) {
  return Firmware == TFirmware::Neutrino ? "Lumivo_neutrino.so" : "Lumivo_neutrinohd.so";
}

class PluginFixture {
 public:
  // Starts the box (no fixed ports, so tests may run side by side) and
  // loads the plug-in of Plugin (the box's own firmware by default).
  void Start(TBoxSimSettings Settings, const std::string& Plugin = {}) {
    Settings.StreamPort = 0;
    Settings.AudioPort = Settings.Firmware == TFirmware::Neutrino ? 0 : -1;
    Sim = std::make_unique<TBoxSimulator>(Settings);
    ASSERT_TRUE(Sim->Start()) << Sim->LastError();
    Opt = std::make_unique<TOptions>();
    Options = Opt.get();
    Opt->timeout_telnet = 300;
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    LogFile = std::string(::testing::TempDir()) + "/plugins-" + name + ".log";
    std::remove(LogFile.c_str());
    OpenLog(LogFile);
    FktDLL = std::make_unique<TFktDLL>();
    Box = std::make_shared<TKelbo>();
    Box->ip = Settings.Address;
    Box->port = std::to_string(Sim->WebPort());
    Box->user = Settings.User;
    Box->pass = Settings.Password;
    Box->telnet_port = std::to_string(Sim->TelnetPort());
    Box->Index = 0;
    Opt->Boxes.Add("", Box);
    Box->HttpClient->SetTimeoutMs(3000);
    Box->EPGHttpClient->SetTimeoutMs(3000);
    const std::string file = Plugin.empty() ? PluginFile(Settings.Firmware) : Plugin;
    Plugin_ = TBoxInterface::Create(file, std::string(LUMIVO_APPDIR) + "/" + file);
    ASSERT_TRUE(Plugin_->Loaded()) << Plugin_->ErrorText();
  }

  // The box's connections close before the simulator stops, so that it
  // does not wait for them to idle out.
  void Stop() {
    FreeInterfaceCache();
    FktDLL.reset();
    Options = nullptr;
    Opt.reset();
    Box.reset();
    if (Sim) Sim->Stop();
    CloseLog();
  }

  std::string Logged() const {
    std::ifstream in(LogFile, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  TBoxInterface& Plugin() { return *Plugin_; }

  std::unique_ptr<TBoxSimulator> Sim;
  std::unique_ptr<TOptions> Opt;
  std::shared_ptr<TKelbo> Box;
  std::shared_ptr<TBoxInterface> Plugin_;
  std::string LogFile;
};
