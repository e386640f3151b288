#pragma once
// The box OSD viewer's tests share this fixture: a box window (off screen or
// on the X server) with its real forms, showing a simulated box of either
// firmware through the real plug-in and telnet. The viewer's own waits run
// at a twentieth of their length; the box's telnet login and the plug-in's
// screenshot command keep theirs (about 4.5 s and 3 s).

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>
#include <QScrollArea>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BoxInterface.h"
#include "BoxSimulator.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "FktDLL.h"
#include "FrmOSD_KelboOSD.h"
#include "FrmRemoteControl.h"
#include "Host.h"
#include "HotkeyManager.h"
#include "HttpClient.h"
#include "IniFile.h"
#include "Kelbo.h"
#include "OSDForms.h"
#include "Options.h"
#include "QtAppFixture.h"
#include "QtWait.h"
#include "Screenshot.h"
#include "TestSupport.h"

namespace kelbo_osd_test {

inline const char* PluginOf(TFirmware Firmware) {
  return Firmware == TFirmware::Neutrino ? "Lumivo_neutrino.so" : "Lumivo_neutrinohd.so";
}

inline bool Wait(const std::function<bool()>& Done, int Ms = 20000) {
  return testsupport::WaitFor(Done, std::chrono::milliseconds(Ms), testsupport::PumpQtEvents);
}

class KelboOSDTest : public QtAppFixture, protected testsupport::TSettingsAndLog {
 protected:
  void SetUp() override {
    QtAppFixture::SetUp();
    alarm(240);
    testsupport::BeginProgramState();
    SetMessageBoxHandler([this](const std::string& Text) { Messages.push_back(Text); });
    // The hourglass as the program shows it, so the tests see it come back.
    SetHourglassHandler([](bool On) {
      if (On)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
      else if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    });
    ASSERT_NO_FATAL_FAILURE(Begin("lumivo-kelboosd"));
    Opt->Interfaces = std::make_shared<TBoxInterfaces>();
    FktDLL = std::make_unique<TFktDLL>();
    Scroll.setWidget(new QWidget);
    Ini = std::make_unique<TIniFile>((Folder / "Lumivo.ini").string());
    HotkeyManager = new THotkeyManager(*Ini);
    HotkeyManager->LoadFromIni(&Scroll);
  }

  void TearDown() override {
    Window.reset();
    if (Box) Box->StopEPGThread();
    Opt->Boxes.Clear();
    Box.reset();
    delete HotkeyManager;
    HotkeyManager = nullptr;
    FreeInterfaceCache();
    FktDLL.reset();
    End();
    if (Sim) Sim->Stop();
    SetHourglassHandler(nullptr);
    SetMessageBoxHandler(nullptr);
    testsupport::EndProgramState();
    QtAppFixture::TearDown();
  }

  // The simulated box on Address, bound to its plug-in, shown by a new box
  // window (not yet on screen). ReachTelnet false: the box's telnet port is
  // one where nothing listens.
  void StartBox(TFirmware Firmware, const std::string& Address, bool ReachTelnet = true) {
    TBoxSimSettings settings;
    settings.Firmware = Firmware;
    settings.Address = Address;
    settings.StreamPort = 0;
    settings.AudioPort = Firmware == TFirmware::Neutrino ? 0 : -1;
    settings.TelnetPassword = TelnetPassword;
    settings.TelnetHostName = TelnetHostName;
    settings.TelnetPrompt = TelnetPrompt;
    Sim = std::make_unique<TBoxSimulator>(settings);
    ASSERT_TRUE(Sim->Start()) << Sim->LastError();
    const char* plugin = PluginOf(Firmware);
    auto loaded = TBoxInterface::Create(plugin, std::string(LUMIVO_APPDIR) + "/" + plugin);
    ASSERT_TRUE(loaded->Loaded()) << loaded->ErrorText();
    Opt->Interfaces->Add(plugin, loaded);
    Box = std::make_shared<TKelbo>();
    Box->name = "Box " + Address;
    Box->ip = Address;
    Box->port = std::to_string(Sim->WebPort());
    Box->telnet_port =
        ReachTelnet ? std::to_string(Sim->TelnetPort()) : std::to_string(testsupport::FreePort());
    Box->telnet_pass = TelnetPassword;
    Box->interface = plugin;
    Box->Index = 0;
    Opt->Boxes.Add(Box->name, Box);
    ASSERT_TRUE(Box->BindInterface(nullptr));
    ASSERT_GT(Box->BoundInterface->GetBouquets(0), 0);
    Box->SetCurrentBouquet(Box->GetBouquet(0));
    Box->SetCurrentChannel(Box->GetChannel(0));
    Window = std::make_unique<TBoxWindow>();
    Window->SetWindowBox(Box.get());
    Viewer = KelboOSDForm(Window->OSD());
    ASSERT_NE(Viewer, nullptr);
    Viewer->WaitPercent = 5;
    Firm = Firmware;
  }

  void ShowWindow() {
    Window->move(260, 60);
    Window->show();
    Window->activateWindow();
    Wait([&] { return Window->isVisible(); }, 5000);
  }

  void Open() { Viewer->ShowKelboOSD(Box.get(), false, false); }

  // The simulator's shot Number, decoded.
  QImage Shot(int Number) const {
    const std::string bytes =
        Firm == TFirmware::Neutrino ? MakeBmpShot(Number) : MakePngShot(Number);
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<int>(bytes.size()))
        .convertToFormat(QImage::Format_RGB32);
  }
  size_t ShotSize(int Number) const {
    return Firm == TFirmware::Neutrino ? MakeBmpShot(Number).size() : MakePngShot(Number).size();
  }
  QImage Picture() const { return Viewer->Picture().convertToFormat(QImage::Format_RGB32); }

  // How often the box was asked for its screenshot file.
  int ShotRequests() const {
    const std::vector<std::string> r = Sim->Requests();
    return static_cast<int>(std::count_if(r.begin(), r.end(), [](const std::string& Target) {
      return Target.starts_with("/tmp/a.");
    }));
  }
  // A left click at (X, Y) of the keypad's picture.
  void Click(int X, int Y) {
    const QPoint at(X, Y);
    QMouseEvent press(QEvent::MouseButtonPress, at, Viewer->RemoteControl->Image1->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Viewer->RemoteControl->Image1, &press);
  }

  // The box's telnet login, set before StartBox: its password (the box's
  // setting too; empty: the box asks for none), the host name before
  // "login: " and the shell prompt.
  std::string TelnetPassword, TelnetHostName, TelnetPrompt = "# ";

  std::unique_ptr<TBoxSimulator> Sim;
  std::shared_ptr<TKelbo> Box;
  std::unique_ptr<TBoxWindow> Window;
  TFrmOSD_KelboOSD* Viewer = nullptr;
  TFirmware Firm = TFirmware::NeutrinoHD;
  std::vector<std::string> Messages;
  std::unique_ptr<TIniFile> Ini;
  QScrollArea Scroll;
};

}  // namespace kelbo_osd_test
