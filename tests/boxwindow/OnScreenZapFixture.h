#pragma once
// The box window of the on-screen tests over the simulator's playing
// stream (ZapTest::ShowAndPlay), on an address of the suite's own for the
// box's stream port, hidden at the end; the hotkeys loaded on demand, as
// the main form loads them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <memory>

#include "HotkeyManager.h"
#include "IniFile.h"
#include "ZapFixture.h"

namespace onscreen {

class OnScreenZapTest : public zap_test::ZapTest {
 protected:
  // The suite's own address for the box's stream on port 31339.
  explicit OnScreenZapTest(const char* Address) {
    BoxStreamPort = 31339;
    BoxAddress = Address;
  }
  OnScreenZapTest() = default;

  void TearDown() override {
    if (Window) Window->hide();
    delete HotkeyManager;
    HotkeyManager = nullptr;
    ZapTest::TearDown();
  }

  // The start's order: libvlc plays the first channel into the window
  // before the window's first show.
  testing::AssertionResult PlayBeforeTheFirstShow() {
    if (testing::AssertionResult made = MakePlayer(); !made) return made;
    if (!Window->ZapTo(ChannelAt(0, 0)))
      return testing::AssertionFailure() << "the zap failed\n" << Logged();
    return testing::AssertionSuccess();
  }

  // The window as the main window, with the hotkeys of the settings file.
  void LoadHotkeys() {
    Handler.RegisterMainWindow(Window.get());
    WindowHandler = &Handler;
    Ini = std::make_unique<TIniFile>((Folder / "Lumivo.ini").string());
    HotkeyHost = std::make_unique<QScrollArea>();
    HotkeyHost->setWidget(new QWidget);
    HotkeyManager = new THotkeyManager(*Ini);
    HotkeyManager->LoadFromIni(HotkeyHost.get());
  }

  TWindowHandler Handler;
  std::unique_ptr<TIniFile> Ini;
  std::unique_ptr<QScrollArea> HotkeyHost;
};

}  // namespace onscreen
