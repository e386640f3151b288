// The File menu's commands off screen on a box window over the simulated
// boxes (the zap fixture): UDP Stream, the EPG commands and Close. The
// mode change and the cache file are MenuModeChangeTest's.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "BoxWindowGlobals.h"
#include "SessionStartFixture.h"  // TPlayback
#include "ZapFixture.h"

namespace zap_test {

namespace {

class MenuFileTest : public ZapTest {
 protected:
  void SetUp() override {
    // Addresses of this suite's own.
    BoxAddress = "127.0.0.55";
    ASSERT_NO_FATAL_FAILURE(ZapTest::SetUp());
    SetMessageBoxHandler([this](const std::string& Text) { Messages.push_back(Text); });
    // As the program's cursor: a stack whose pop on empty does nothing.
    SetHourglassHandler(
        [this](bool On) { Hourglass = On ? Hourglass + 1 : std::max(0, Hourglass - 1); });
    Menu = Window->BoxMenu;
    Commands = Window->MenuCommands.get();
  }
  void TearDown() override {
    SetHourglassHandler(nullptr);
    ZapTest::TearDown();
  }

  // The current bouquet's channel at Position made current and chosen in
  // the combo, as a zap leaves them.
  void Choose(int Bouquet, int Position) {
    Box->SetCurrentBouquet(Box->GetBouquet(Bouquet));
    Box->SetCurrentChannel(ChannelAt(Bouquet, Position));
    Window->BoxControl->FillChannels();
    Window->BoxControl->SelectChannel(Position);
  }
  // The first radio channel of the radio bouquet (2).
  int RadioPosition() const {
    for (int i = 0; i < ChannelCount(2); ++i) {
      const auto lock = Box->LockModel();
      if (!Box->GetBouquet(2)->GetChannel(i)->TV()) return i;
    }
    return -1;
  }
  bool Ticked() const { return Menu->UDPStream1->isChecked(); }

  std::vector<std::string> Messages;
  int Hourglass = 0;  // the hourglasses on the cursor's stack
  TBoxMenu* Menu = nullptr;
  TBoxMenuCommands* Commands = nullptr;
};

}  // namespace

// Whatever "UDP Stream" refuses leaves transport, tick and stream alone.
TEST_F(MenuFileTest, UDPStreamDoesNothingWhereItMayNot) {
  StartEngine();
  Opt->log_vlc = true;  // a stop of the stream is logged
  struct Case {
    const char* Name;
    std::function<void()> Arrange;
  };
  const int radio = RadioPosition();
  ASSERT_GE(radio, 0);
  const Case kCases[] = {
      {"a radio channel", [&] { Choose(2, radio); }},
      {"an empty combo", [&] { Window->BoxControl->ClearChannels(); }},
      {"a recording runs", [&] { Opt->Recording.Recording = true; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Choose(0, 0);
    Opt->Recording.Recording = false;
    Box->UseUDP = false;
    Menu->UDPStream1->setChecked(false);
    c.Arrange();
    Logged();
    Commands->UDPStream1Click();
    EXPECT_FALSE(Box->UseUDP);
    EXPECT_FALSE(Ticked());
    EXPECT_FALSE(UDPStreamToggleBusy);
    EXPECT_EQ(Hourglass, 0);
    EXPECT_EQ(Logged().find("VLC_Stop("), std::string::npos);
  }
  Opt->Recording.Recording = false;
}

// Without this PC's address the toggle says what is missing, each time,
// and changes nothing; the command is free again at once.
TEST_F(MenuFileTest, UDPStreamWithoutAddressSaysSoEachTime) {
  Opt->ip_pc.clear();
  for (int click = 0; click < 2; ++click) {
    Commands->UDPStream1Click();
    EXPECT_FALSE(Box->UseUDP);
    EXPECT_FALSE(Ticked());
    EXPECT_FALSE(UDPStreamToggleBusy);
    EXPECT_EQ(Hourglass, 0);
  }
  EXPECT_EQ(Messages, std::vector<std::string>(
                          2, "UDP mode needs following option: General -> IP (PC)!"));
}

// In live mode the toggle flips transport and tick together and zaps to
// the combo's channel again, which the zap keeps; a second toggle while one
// runs is refused and leaves the cursor as it was.
TEST_F(MenuFileTest, UDPStreamTogglesInLiveModeOnceAtATime) {
  StartEngine();
  for (const bool udp : {true, false}) {
    SCOPED_TRACE(udp ? "on" : "off");
    Logged();
    // Runs inside the first toggle's wait.
    bool secondRan = false;
    QTimer::singleShot(0, Window.get(), [&] {
      secondRan = true;
      EXPECT_TRUE(UDPStreamToggleBusy);
      Commands->UDPStream1Click();
    });
    Commands->UDPStream1Click();
    EXPECT_TRUE(secondRan);
    EXPECT_EQ(Box->UseUDP, udp);
    EXPECT_EQ(Ticked(), udp);
    EXPECT_FALSE(UDPStreamToggleBusy);
    EXPECT_EQ(Hourglass, 0);
    const std::string log = Logged();
    EXPECT_NE(log.find("SwitchChannel("), std::string::npos) << log;
    EXPECT_EQ(log.find("SwitchChannel("), log.rfind("SwitchChannel(")) << log;
  }
}

// A client asks its server to toggle (the command with an empty
// parameter), toggles its own tick and transport whatever the answer, and
// restarts its stream.
TEST_F(MenuFileTest, UDPStreamInClientModeAsksTheServer) {
  session_test::TPlayback server("", "");
  // The server has toggled when the client restarts and asks.
  server.Set("/info?streammode;", "1");
  auto item = std::make_shared<TServerItem>();
  item->name = "Server";
  item->ip = "127.0.0.1";
  item->port = std::to_string(server.Port());
  Opt->Servers.Add(item->name, item);
  Opt->server_index = 0;
  Opt->mode = pmClient;
  Opt->ip_pc.clear();  // a client needs none
  Commands->UDPStream1Click();
  Opt->mode = pmLive;
  const std::vector<std::string> requests = server.Requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "/control?switch_streammode;"), 1)
      << ::testing::PrintToString(requests);
  EXPECT_TRUE(Box->UseUDP);
  EXPECT_TRUE(Ticked());
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Hourglass, 0);
  EXPECT_NE(Logged().find("switching stream mode..."), std::string::npos);
}

// "Stop EPG Data" stops the grabber and then reads "Start EPG Data";
// clicked again it starts the grabber. With an empty combo it does nothing.
TEST_F(MenuFileTest, StopThenStartEPG) {
  Opt->no_epgdata = true;  // the grabber walks nothing
  Window->StartEPG();
  EXPECT_FALSE(EPGStopped);
  EXPECT_EQ(Menu->StopEPG1->text(), "Stop EPG Data");

  Commands->StopEPG1Click();
  EXPECT_TRUE(EPGStopped);
  EXPECT_FALSE(Box->EPGThreadRunning());
  EXPECT_EQ(Menu->StopEPG1->text(), "Start EPG Data");

  Window->BoxControl->ClearChannels();
  Commands->StopEPG1Click();
  EXPECT_TRUE(EPGStopped);
  EXPECT_EQ(Menu->StopEPG1->text(), "Start EPG Data");

  Window->BoxControl->FillChannels();
  Commands->StopEPG1Click();
  EXPECT_FALSE(EPGStopped);
  EXPECT_EQ(Menu->StopEPG1->text(), "Stop EPG Data");
  EXPECT_EQ(Hourglass, 0);
  Box->StopEPGThread();
}

// "Reset EPG Data" empties every channel's guide in every bouquet and reads
// the running events of the current bouquet again; with an empty combo it
// does nothing.
TEST_F(MenuFileTest, ResetEPGEmptiesEveryGuideAndReadsTheCurrentEvents) {
  Opt->no_epgdata = true;  // the grabber walks nothing: the guides stay empty
  const auto fill = [&] {
    const auto lock = Box->LockModel();
    for (int b = 0; b < Box->BouquetCount(); ++b)
      for (int c = 0; c < Box->GetBouquet(b)->Channels.Count(); ++c) {
        const std::shared_ptr<TChannel> channel = Box->GetBouquet(b)->GetChannel(c);
        channel->Programs.push_back(std::make_shared<TChannelProgram>());
        channel->CurrentProgram.EventID = "old";
        channel->EPGCurrent = true;
      }
  };
  fill();
  Window->BoxControl->ClearChannels();
  Commands->ResetEPG1Click();
  {
    const auto lock = Box->LockModel();
    EXPECT_EQ(Box->GetBouquet(1)->GetChannel(0)->CurrentProgram.EventID, "old");
  }

  Window->BoxControl->FillChannels();
  Commands->ResetEPG1Click();
  EXPECT_EQ(Hourglass, 0);
  int current = 0;
  const auto lock = Box->LockModel();
  for (int b = 0; b < Box->BouquetCount(); ++b)
    for (int c = 0; c < Box->GetBouquet(b)->Channels.Count(); ++c) {
      SCOPED_TRACE(std::to_string(b) + "/" + std::to_string(c));
      const std::shared_ptr<TChannel> channel = Box->GetBouquet(b)->GetChannel(c);
      EXPECT_TRUE(channel->Programs.empty());
      EXPECT_FALSE(channel->EPGCurrent);
      EXPECT_NE(channel->CurrentProgram.EventID, "old");
      if (!channel->CurrentProgram.EventID.empty()) {
        EXPECT_EQ(b, 0) << "only the current bouquet's events are read";
        ++current;
      }
    }
  EXPECT_GT(current, 0);
}

// Close does nothing while the program starts (or a mode change runs);
// afterwards it closes the window.
TEST_F(MenuFileTest, CloseWaitsForTheStart) {
  Window->show();
  ::Starting = true;
  Commands->Close1Click();
  EXPECT_TRUE(Window->isVisible());
  ::Starting = false;
  Commands->Close1Click();
  EXPECT_FALSE(Window->isVisible());
}

}  // namespace zap_test
