// Zapping from the channel list OSD of a real box window on the simulated
// box: Enter and a double-click on a channel of a browsed bouquet zap the
// box there, and that bouquet becomes the current one (the window's
// SwitchChannel); browsing without a zap leaves the current bouquet.

#include <gtest/gtest.h>

#include <QScrollArea>
#include <memory>
#include <string>

#include "FrmOSD_Channels.h"
#include "HotkeyManager.h"
#include "IniFile.h"
#include "NoVScrolllistbox.h"
#include "OSDForms.h"
#include "QtWait.h"
#include "ZapFixture.h"

namespace zap_test {
namespace {

class OSDListZap : public ZapTest {
 protected:
  OSDListZap() { BoxAddress = "127.0.0.160"; }

  void SetUp() override {
    ZapTest::SetUp();
    if (HasFatalFailure()) return;
    // The window again, now with the real OSD forms: each finds its window
    // as the top level of the panel it is made on.
    Window.reset();
    Window = std::make_unique<TBoxWindow>(nullptr, [](TOSDKind Kind, QWidget* Panel) {
      return OSDFormFactory(dynamic_cast<TBoxWindowBase*>(Panel->window()))(Kind, Panel);
    });
    Window->IsMainWindow = true;
    Window->SetWindowBox(Box);
    // As the session start leaves it: the combo lists the current bouquet.
    Window->BoxControl->FillChannels();
    Window->show();
    Channels = ChannelsForm(Window->OSD());
    ASSERT_TRUE(Channels);
    Ini = std::make_unique<TIniFile>((Folder / "Lumivo.ini").string());
    Scroll.setWidget(new QWidget);
    HotkeyManager = new THotkeyManager(*Ini);
    HotkeyManager->LoadFromIni(&Scroll);
  }

  void TearDown() override {
    delete HotkeyManager;
    HotkeyManager = nullptr;
    ZapTest::TearDown();
  }

  // Shows the list, steps with Left and Right to bouquet Bouquet and selects
  // Row.
  void Browse(int Bouquet, int Row) {
    Channels->ShowChannels(Box, false, false);
    ASSERT_TRUE(Channels->IsShown());
    for (int i = Channels->ShownBouquetIndex; i != Bouquet; i += i < Bouquet ? 1 : -1)
      ASSERT_TRUE(Channels->HandleKey(TKeyPress{i < Bouquet ? 39 : 37, 0}));
    ASSERT_EQ(Channels->ShownBouquetIndex, Bouquet);
    ASSERT_EQ(Box->GetCurrentBouquetIndex(), Bouquet) << "browsing moves the index";
    Channels->List->setCurrentRow(Row);
  }

  bool Wait(const std::function<bool()>& Done) {
    return testsupport::WaitFor(Done, std::chrono::seconds(20), testsupport::PumpQtEvents);
  }

  TFrmOSD_Channels* Channels = nullptr;
  std::unique_ptr<TIniFile> Ini;
  QScrollArea Scroll;
};

TEST_F(OSDListZap, EnterAndDoubleClickZapIntoTheBrowsedBouquet) {
  enum TWay { Enter, DoubleClick };
  const struct {
    const char* Name;
    TWay Way;
    int Bouquet, Row;
  } kCases[] = {
      {"Enter on Nachrichten 24", Enter, 1, 0},
      {"double-click on Klassik Welle", DoubleClick, 2, 1},
      {"Enter back to Kid's Corner", Enter, 0, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::shared_ptr<TChannel> target = ChannelAt(c.Bouquet, c.Row);
    ASSERT_TRUE(target);
    ASSERT_NE(Box->CurrentBouquet()->Data.BouquetIndex, c.Bouquet);
    Browse(c.Bouquet, c.Row);
    Sim->ClearRecords();
    if (c.Way == Enter) {
      EXPECT_TRUE(Channels->HandleKey(TKeyPress{13, 0}));
    } else {
      emit Channels->List->itemDoubleClicked(Channels->List->item(c.Row));
    }
    ASSERT_TRUE(Wait([&] { return Count(Sim->State().Zaps, target->ChannelID) == 1; }));
    ASSERT_TRUE(Wait([&] { return Box->CurrentChannel() == target; }));
    EXPECT_FALSE(Channels->IsShown());
    EXPECT_EQ(Box->CurrentBouquet()->Data.BouquetIndex, c.Bouquet);
    EXPECT_EQ(Box->GetCurrentBouquetIndex(), c.Bouquet);
    EXPECT_EQ(Box->GetCurrentChannelIndex(), target->ChannelIndex);
  }
}

TEST_F(OSDListZap, BrowsingWithoutAZapLeavesTheCurrentBouquet) {
  Browse(2, 0);
  Window->OSD()->HideAll();
  EXPECT_FALSE(Channels->IsShown());
  EXPECT_EQ(Box->GetCurrentBouquetIndex(), 0);
  EXPECT_EQ(Box->CurrentBouquet()->Data.BouquetIndex, 0);
  EXPECT_TRUE(Sim->State().Zaps.empty());
}

}  // namespace
}  // namespace zap_test
