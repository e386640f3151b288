#pragma once
// The channel and bouquet lists' tests share this fixture: the fake box
// window with the real forms, the default hotkeys loaded, short timers.

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <memory>
#include <string>

#include "FakeBoxWindow.h"
#include "FrmOSD_Bouquets.h"
#include "FrmOSD_Channels.h"
#include "HotkeyActions.h"
#include "HotkeyManager.h"
#include "IniFile.h"
#include "NoVScrolllistbox.h"
#include "OSDListPanel.h"
#include "QtWait.h"
#include "TempFolder.h"

namespace osdlist_test {

// Virtual keys the tests press (the default hotkeys in brackets).
enum : int {
  kEnter = 13,    // key_enter
  kEscape = 27,   // key_fullscreen
  kLeft = 37,     // key_left
  kRight = 39,    // key_right
  kB = 'B',       // key_osd_bouquets
  kG = 'G',       // key_osd_channelprog
  kI = 'I',       // key_osd_info
  kO = 'O',       // key_osd_channels
  kQ = 'Q',       // no action
};

inline bool Wait(const std::function<bool()>& Done, int Ms = 5000) {
  return testsupport::WaitFor(Done, std::chrono::milliseconds(Ms), testsupport::PumpQtEvents);
}

class OSDListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Scroll.setWidget(new QWidget);
    HotkeyManager = new THotkeyManager(Ini);
    HotkeyManager->LoadFromIni(&Scroll);
    W = std::make_unique<FakeBoxWindow>();
    Box = W->Box.get();
    Channels = ChannelsForm(W->OSD());
    Bouquets = BouquetsForm(W->OSD());
    ASSERT_TRUE(Channels && Bouquets);
  }

  void TearDown() override {
    W.reset();
    delete HotkeyManager;
    HotkeyManager = nullptr;
  }

  bool Press(TOSDPanel& Form, int Key) { return Form.HandleKey(TKeyPress{Key, 0}); }

  // Takes the key away from the action (the user cleared its edit).
  void Unassign(const char* Action) {
    std::string text;
    HotkeyManager->Edit(static_cast<size_t>(HotkeyActionRow(Action)))->SetHotKeyCode(-1, text);
  }

  int CurrentBouquetIndex() const { return Box->GetCurrentBouquetIndex(); }
  QString Header() const { return Channels->PnlEPGChannels->Header->text(); }
  std::string SelectedName() const {
    const auto c = Channels->List->ChannelAt(Channels->List->currentRow());
    return c ? c->Name : "<none>";
  }

  // A bouquet with Count TV channels added to the box; its position.
  int AddBouquet(const std::string& Name, int Count) {
    const auto lock = Box->LockModel();
    auto bouquet = std::make_shared<TBouquet>();
    const int index = Box->Bouquets.Count();
    bouquet->Data.Name = Name;
    bouquet->Data.BouquetIndex = index;
    for (int i = 0; i < Count; ++i) {
      auto c = FakeBoxWindow::MakeChannel(Name + " " + std::to_string(i), true, index, i);
      bouquet->Channels.Add(c->Name, c);
    }
    Box->Bouquets.Add(Name, bouquet);
    return index;
  }

  FakeOptions Opt;
  testsupport::TempFolder Temp{"lumivo-osdlists"};
  TIniFile Ini{(Temp.Path / "Lumivo.ini").string()};
  QScrollArea Scroll;
  std::unique_ptr<FakeBoxWindow> W;
  TKelbo* Box = nullptr;
  TFrmOSD_Channels* Channels = nullptr;
  TFrmOSD_Bouquets* Bouquets = nullptr;
};

}  // namespace osdlist_test
