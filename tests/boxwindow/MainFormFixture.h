#pragma once
// The main form off screen, for the tests of its start-up, shut-down and
// commands: a data folder, settings and log of the test's own (the XDG
// folders point into a temporary folder), a UDP port of its own, the real
// plug-ins. The test writes Lumivo.ini into Data and makes Form; TearDown
// ends what the program made, in the order of its own end.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QUdpSocket>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BoxInterface.h"
#include "BoxWindowGlobals.h"
#include "FktDLL.h"
#include "FrmLumivo.h"
#include "FrmOptions.h"
#include "GlobalFlags.h"
#include "LibVLCFixture.h"
#include "Log.h"
#include "Paths.h"
#include "QtAppFixture.h"
#include "Settings.h"
#include "TempFolder.h"
#include "UDP.h"
#include "WebServer.h"
#include "WindowHandler.h"

class MainFormFixture : public QtAppFixture {
 protected:
  explicit MainFormFixture(const char* TempPrefix) : Temp(TempPrefix) {}

  void SetUp() override {
    QtAppFixture::SetUp();
    // The session start makes libvlc instances (stream mode gets that far
    // without a box to reach); libvlc's plugins must outlive them.
    vlctest::KeepPluginsLoaded();
    ASSERT_FALSE(Temp.Path.empty());
    for (const char* sub : {"config", "share", "runtime"})
      std::filesystem::create_directories(Temp.Path / sub);
    setenv("XDG_CONFIG_HOME", (Temp.Path / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (Temp.Path / "share").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (Temp.Path / "runtime").c_str(), 1);
    Closing = false;
    StopAllThreads = false;
    Data = GetDataFolder();
    // A port of the test's own: other tests' instances broadcast too.
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    UdpPort = probe.localPort();
    // The plug-ins stand beside the program, not beside the tests.
    PluginFolder = AppDir();
    if (!std::filesystem::exists(PluginFolder + "Lumivo_neutrino.so"))
      PluginFolder = LUMIVO_APPDIR "/";
  }

  void TearDown() override {
    EndForm();
    QtAppFixture::TearDown();
  }

  // The form, the options dialog, the settings, the plug-ins and every
  // program-wide object the start-up made; the flags are cleared.
  void EndForm() {
    Form.reset();
    delete FrmOptions;
    Settings.reset();
    FktDLL.reset();
    FreeInterfaceCache();
    delete UDPSocket;
    UDPSocket = nullptr;
    WebServer.reset();
    if (WindowHandler) {
      delete WindowHandler;
      WindowHandler = nullptr;
    }
    CloseLog();
    Closing = false;
    StopAllThreads = false;
    ::Starting = false;
  }

  std::string Log() const { return ReadFile(Data + "Lumivo.log"); }

  TempFolder Temp;
  std::string Data, PluginFolder;
  int UdpPort = 0;
  std::unique_ptr<TSettings> Settings;
  std::unique_ptr<TFrmLumivo> Form;
};
