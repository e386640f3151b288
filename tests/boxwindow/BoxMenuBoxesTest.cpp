// The box submenus of "Control" off screen: how they are built for the
// boxes, the mode and the window, the box commands reaching the simulated
// boxes through the real plug-ins (or a server instance in client mode),
// the reboot with its wait-and-reconnect (shortened waits), and "Connect
// to". The session start of SessionStartFixture.h brings the window's box
// up.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BoxControl.h"
#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "Host.h"
#include "RebootReconnect.h"
#include "SessionStartFixture.h"
#include "VLCThread.h"
#include "WebServer.h"

namespace session_test {

namespace {

std::vector<std::string> Captions(const QMenu* Menu) {
  std::vector<std::string> captions;
  for (const QAction* action : Menu->actions()) captions.push_back(action->text().toStdString());
  return captions;
}

size_t CountStarting(const std::vector<std::string>& Requests, const std::string& Prefix) {
  return static_cast<size_t>(std::count_if(Requests.begin(), Requests.end(), [&](const auto& r) {
    return r.starts_with(Prefix);
  }));
}

// The entries of a box submenu.
enum TEntry { kConnect = 0, kReboot = 2, kStandby = 3, kShutdown = 4, kWakeUp = 5, kSpts = 7,
              kLock = 9, kUnlock = 10 };

}  // namespace

class BoxMenuBoxesTest : public SessionStartTest {
 protected:
  void SetUp() override {
    SessionStartTest::SetUp();
    if (HasFatalFailure()) return;
    // ctest runs the tests side by side: a test that plays the window's box
    // (its stream on the fixed port 31339) takes an address of its own; the
    // other boxes take free ports.
    const std::map<std::string, std::string> players = {
        {"RebootOfTheWindowsBoxWaitsAndReconnects", "127.0.0.65"},
        {"AFailedRebootRestartsWhatItStopped", "127.0.0.66"},
        {"TheQuestionsDecide", "127.0.0.67"},
    };
    const auto player = players.find(testing::UnitTest::GetInstance()->current_test_info()->name());
    Streamed = player != players.end();
    StartSim(TFirmware::NeutrinoHD, Streamed ? player->second : "127.0.0.68", Streamed);
    StartSim(TFirmware::NeutrinoHD, "127.0.0.69", false);
    for (int i = 0; i < 2; ++i) Boxes[i] = AddBox(*Sims[i], kNeutrinoHD);
    Opt->kelbo_index = 0;
    Window->SetWindowBox(Boxes[0].get());
    Window->YesNoDialog = [this](QWidget*, const QString& Text) {
      Questions.push_back(Text.toStdString());
      if (Answers.empty()) return QMessageBox::No;
      const QMessageBox::StandardButton answer = Answers.front();
      Answers.pop_front();
      return answer;
    };
    SetMessageBoxHandler([this](const std::string& Text) { Messages.push_back(Text); });
    auto& waits = Reconnect().Waits;
    waits.DownProbeMs = 200;
    waits.RetryMs = 200;
    waits.ReadyMs = 200;
    waits.ReconnectMs = 10;
  }

  void TearDown() override {
    if (Window) Reconnect().Cancel();
    SetMessageBoxHandler(nullptr);
    SessionStartTest::TearDown();
  }

  // The window's session on box 0 (playing when the test has the stream).
  void StartSession() {
    ASSERT_TRUE(Window->InitKelbo(false));
    if (Streamed) {
      ASSERT_TRUE(WaitFor([&] { return Playing(); }, 20000));
    }
    ::Starting = false;
    // The second box answers its commands through its plug-in.
    ASSERT_TRUE(Boxes[1]->BindInterface(nullptr));
    Logged();
  }
  bool Playing() const {
    return Boxes[0]->VLC && Boxes[0]->VLC->VlcPlay && Boxes[0]->VLC->VlcPlay->IsPlaying();
  }
  TRebootReconnect& Reconnect() { return Window->MenuCommands->Reconnect(); }
  QMenu* Sub(int Position) const { return Window->BoxMenu->BoxSubMenu(Position); }
  void Click(int Position, TEntry Entry) {
    ASSERT_TRUE(Sub(Position));
    Sub(Position)->actions().at(Entry)->trigger();
  }
  std::string Name(int I) const { return Boxes[I]->name; }

  std::shared_ptr<TKelbo> Boxes[2];
  bool Streamed = false;
  std::deque<QMessageBox::StandardButton> Answers;
  std::vector<std::string> Messages;
};

// Per mode and window: how many submenus, in which order, enabled or not,
// which ticked; a second build leaves the same.
TEST_F(BoxMenuBoxesTest, PerBoxMenusFollowTheBoxesTheModeAndTheWindow) {
  auto spare = std::make_shared<TKelbo>();
  spare->name = "Spare";
  spare->Index = 2;
  Opt->Boxes.Add(spare->name, spare);
  struct TCase {
    const char* Name;
    TProgramMode Mode;
    bool WindowShowsChosenBox;
    bool Enabled;
  } cases[] = {
      {"live, the chosen box", pmLive, true, true},
      {"live, another window's box", pmLive, false, false},
      {"client, the chosen box", pmClient, true, true},
      {"client, another window's box", pmClient, false, false},
      {"stream", pmStream, false, true},
      {"server", pmServer, true, false},
  };
  TBoxMenu& menu = *Window->BoxMenu;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Opt->mode = c.Mode;
    Window->SetWindowBox(Boxes[1].get());
    Opt->kelbo_index = c.WindowShowsChosenBox ? 1 : 0;
    for (int build = 0; build < 2; ++build) {
      menu.BuildPerBoxMenus();
      const QList<QAction*> items = menu.Control1->actions();
      ASSERT_EQ(items.size(), 3 + TBoxMenu::kControlFixedItems);
      EXPECT_EQ(items.at(3), menu.N2) << "the fixed items follow";
      EXPECT_FALSE(items.contains(menu.Kelbo1->menuAction()));
      const std::string names[] = {Name(0), Name(1), "Spare"};
      for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(items.at(i)->menu(), Sub(i));
        EXPECT_EQ(items.at(i)->text().toStdString(), names[i]);
        EXPECT_EQ(items.at(i)->isEnabled(), c.Enabled);
        EXPECT_EQ(items.at(i)->isChecked(), i == 1);
        EXPECT_EQ(Captions(Sub(i)),
                  (std::vector<std::string>{"Connect to " + names[i], "", "Reboot", "Standby",
                                            "Shutdown", "Wake Up", "", "SPTS", "", "Lock",
                                            "Unlock"}));
        EXPECT_EQ(menu.SptsItem(i), Sub(i)->actions().at(kSpts));
        EXPECT_TRUE(menu.SptsItem(i)->isCheckable());
      }
    }
  }
  EXPECT_EQ(menu.SptsItem(3), nullptr);
}

// Each command reaches the box of its submenu, not the window's.
TEST_F(BoxMenuBoxesTest, BoxCommandsReachTheBoxOfTheirSubmenu) {
  ASSERT_NO_FATAL_FAILURE(StartSession());
  TBoxMenu& menu = *Window->BoxMenu;
  ASSERT_FALSE(menu.SptsTicked(1));
  struct TCase {
    TEntry Entry;
    bool Standby, RcLocked, Spts;
    int Shutdowns;
  } cases[] = {
      {kStandby, true, false, false, 0}, {kWakeUp, false, false, false, 0},
      {kShutdown, false, false, false, 1}, {kLock, false, true, false, 1},
      {kUnlock, false, false, false, 1},  {kSpts, false, false, true, 1},
      {kSpts, false, false, false, 1},
  };
  const TBoxState before = Sims[0]->State();
  for (const TCase& c : cases) {
    SCOPED_TRACE(Sub(1)->actions().at(c.Entry)->text().toStdString() +
                 (c.Entry == kSpts ? (c.Spts ? " on" : " off") : ""));
    Click(1, c.Entry);
    const TBoxState state = Sims[1]->State();
    EXPECT_EQ(state.Standby, c.Standby);
    EXPECT_EQ(state.RcLocked, c.RcLocked);
    EXPECT_EQ(state.Spts, c.Spts);
    EXPECT_EQ(state.Shutdowns, c.Shutdowns);
    EXPECT_EQ(menu.SptsTicked(1), c.Spts);
  }
  const TBoxState own = Sims[0]->State();
  EXPECT_EQ(own.Standby, before.Standby);
  EXPECT_EQ(own.Shutdowns, 0);
  EXPECT_EQ(own.Spts, before.Spts);

  // A refusing box keeps the tick and says so.
  TBoxFaults refuse;
  refuse.Web = TWebFault::ServerError;
  refuse.OnlyPath = "/control/system";
  Sims[1]->SetFaults(refuse);
  Click(1, kSpts);
  EXPECT_FALSE(menu.SptsTicked(1));
  EXPECT_EQ(Window->BoxStatus->LastText, Name(1) + " spts on failed!");
  Sims[1]->SetFaults({});

  // A position the box list no longer has does nothing.
  Sims[1]->ClearRecords();
  Window->MenuCommands->BoxCommandClick(TBoxMenuCommand::Standby, 5);
  EXPECT_NE(Logged().find("BoxCommandClick: no box at position 5"), std::string::npos);

  // Nothing while the channel combo has no selection.
  Window->BoxControl->ClearChannels();
  Click(1, kStandby);
  Click(1, kSpts);
  EXPECT_TRUE(Sims[1]->Requests().empty());
  EXPECT_FALSE(menu.SptsTicked(1));
}

// As a user of a started live session does it: Control > the window's box >
// Standby, the items found by their names on the menu bar, reaches that
// box.
TEST_F(BoxMenuBoxesTest, StandbyByItsMenuPathReachesTheWindowsBox) {
  ASSERT_NO_FATAL_FAILURE(StartSession());
  const QMenu* control = Window->BoxMenu->MainMenu->findChild<QMenu*>("Control1");
  ASSERT_TRUE(control);
  const QMenu* box = control->findChild<QMenu*>("Kelbo1_0", Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(box);
  EXPECT_TRUE(control->actions().contains(box->menuAction()));
  EXPECT_EQ(box->title().toStdString(), Name(0));
  EXPECT_TRUE(box->menuAction()->isEnabled());
  EXPECT_TRUE(box->menuAction()->isChecked()) << "the window's box";
  QAction* standby = box->findChild<QAction*>("StandbyOnOff1_0");
  ASSERT_TRUE(standby);
  EXPECT_EQ(standby->text(), "Standby");
  ASSERT_FALSE(Sims[0]->State().Standby);
  Sims[0]->ClearRecords();
  standby->trigger();
  EXPECT_TRUE(Sims[0]->State().Standby);
  EXPECT_EQ(CountStarting(Sims[0]->Requests(), "/control/standby?on"), 1u);
  EXPECT_FALSE(Sims[1]->State().Standby);
}

// Client mode: each command goes to the current server as /control with
// the box number; the server's plug-in drives the box. The server runs in
// this process on the same box list.
TEST_F(BoxMenuBoxesTest, ClientModeSendsTheCommandsToTheServer) {
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(Boxes[i]->BindInterface(nullptr));
    ASSERT_EQ(Boxes[i]->BoundInterface->GetBouquets(i), 3);
    Boxes[i]->SetCurrentBouquet(Boxes[i]->GetBouquet(0));
  }
  Window->BoxControl->FillChannels();
  Opt->mode = pmClient;
  ::Starting = false;  // a starting server answers nothing
  auto webServer = std::make_unique<TWebServer>(0, false, Window.get(), "127.0.0.1");
  ASSERT_TRUE(webServer->Started);
  auto server = std::make_shared<TServerItem>();
  server->name = "Server";
  server->ip = "127.0.0.1";
  server->port = std::to_string(webServer->BoundPort());
  Opt->Servers.Add(server->name, server);
  Opt->server_index = 0;
  TBoxMenu& menu = *Window->BoxMenu;
  menu.BuildPerBoxMenus();
  Logged();

  Click(1, kSpts);
  EXPECT_TRUE(Sims[1]->State().Spts);
  EXPECT_TRUE(menu.SptsTicked(1));
  Click(1, kSpts);
  EXPECT_FALSE(Sims[1]->State().Spts);
  EXPECT_FALSE(menu.SptsTicked(1));
  Click(1, kStandby);
  EXPECT_TRUE(Sims[1]->State().Standby);
  ExpectInOrder(Logged(), {"/control?sptson_kelbo;1", "/control?sptsoff_kelbo;1",
                           "/control?standby_kelbo;1"});
  EXPECT_FALSE(Sims[0]->State().Standby);

  // The server's box refuses: the server does not answer "ok".
  TBoxFaults refuse;
  refuse.Web = TWebFault::ServerError;
  Sims[1]->SetFaults(refuse);
  Click(1, kSpts);
  EXPECT_FALSE(menu.SptsTicked(1));
  EXPECT_EQ(Window->BoxStatus->LastText, Name(1) + " spts on failed!");
  Sims[1]->SetFaults({});
  webServer.reset();
}

// The window's own box: both questions, the box goes down, comes back (the
// probes that fail report it), SPTS on again, and the window reconnects
// through its box-select timer: the new session plays.
TEST_F(BoxMenuBoxesTest, RebootOfTheWindowsBoxWaitsAndReconnects) {
  ASSERT_NO_FATAL_FAILURE(StartSession());
  Sims[0]->SetRebootDownMs(1500);
  Sims[0]->ClearRecords();
  Answers = {QMessageBox::Yes, QMessageBox::Yes};
  Click(0, kReboot);
  EXPECT_EQ(Questions, (std::vector<std::string>{
                           Name(0) + " reboot?",
                           Name(0) + " reboot! Should Lumivo reconnect automatically?"}));
  EXPECT_FALSE(Playing()) << "the stream stops for the reboot";
  EXPECT_TRUE(Reconnect().Running());
  std::string log;
  ASSERT_TRUE(WaitFor(
      [&] {
        log += Logged();
        return log.find("Change Kelbo2 To: " + Name(0)) != std::string::npos;
      },
      30000));
  ASSERT_TRUE(WaitFor([&] { return Playing(); }, 20000)) << "the new session plays";
  log += Logged();
  ExpectInOrder(log, {Name(0) + " shutdown...", "connect to " + Name(0) + "...",
                      "no connection to " + Name(0) + "!", "connect to " + Name(0) + "...",
                      "webinterface is ready...wait 40s...", "Change Kelbo2 To: " + Name(0)});
  EXPECT_FALSE(Reconnect().Running());
  EXPECT_EQ(Sims[0]->State().Reboots, 1);
  EXPECT_TRUE(Sims[0]->State().Spts);
  const std::vector<std::string> requests = Sims[0]->Requests();
  const auto reboot = std::find(requests.begin(), requests.end(), "/control/reboot");
  ASSERT_NE(reboot, requests.end());
  EXPECT_NE(std::find(reboot, requests.end(), "/control/system?setAViAExtPlayBack=spts"),
            requests.end())
      << "SPTS on again after the reboot";
  EXPECT_TRUE(Window->BoxMenu->SptsTicked(0));
  EXPECT_TRUE(Sub(0)->menuAction()->isChecked());
}

// A box that never stops answering is asked 11 times before the wait for
// it to come back starts.
TEST_F(BoxMenuBoxesTest, ABoxThatNeverGoesDownIsProbedElevenTimes) {
  ASSERT_NO_FATAL_FAILURE(StartSession());
  Reconnect().Waits.DownProbeMs = 20;
  Reconnect().Waits.ReadyMs = 600000;
  Sims[0]->ClearRecords();
  Answers = {QMessageBox::Yes, QMessageBox::Yes};
  Click(0, kReboot);
  ASSERT_TRUE(WaitFor(
      [&] { return Window->BoxStatus->LastText == "webinterface is ready...wait 40s..."; },
      20000));
  EXPECT_EQ(Reconnect().DownProbesMade(), 11);
  EXPECT_EQ(CountStarting(Sims[0]->Requests(), "/control/gettime"), 12u)
      << "11 while going down, 1 coming back";
  Reconnect().Cancel();
}

// No at the first question sends nothing; No at the second reboots without
// a reconnect; another window's... another box is never asked about.
TEST_F(BoxMenuBoxesTest, TheQuestionsDecide) {
  ASSERT_NO_FATAL_FAILURE(StartSession());
  struct TCase {
    const char* Name;
    int Box;
    std::deque<QMessageBox::StandardButton> Answers;
    size_t Questions;
    int Reboots;
    bool StillPlays;
  } cases[] = {
      {"No to the reboot", 0, {QMessageBox::No}, 1, 0, true},
      {"another box", 1, {QMessageBox::Yes}, 1, 1, true},
      {"No to the reconnect", 0, {QMessageBox::Yes, QMessageBox::No}, 2, 1, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Questions.clear();
    Answers = c.Answers;
    Click(c.Box, kReboot);
    EXPECT_EQ(Questions.size(), c.Questions);
    EXPECT_EQ(Sims[c.Box]->State().Reboots, c.Reboots);
    EXPECT_EQ(Playing(), c.StillPlays);
    EXPECT_FALSE(Reconnect().Running());
    EXPECT_TRUE(Messages.empty());
  }
}

// A reboot the box refuses: the message, and the stream, the statistics and
// the EPG grabber run again.
TEST_F(BoxMenuBoxesTest, AFailedRebootRestartsWhatItStopped) {
  ASSERT_NO_FATAL_FAILURE(StartSession());
  ASSERT_TRUE(Boxes[0]->EPGThreadRunning());
  TBoxFaults refuse;
  refuse.Web = TWebFault::ServerError;
  refuse.OnlyPath = "/control/reboot";
  Sims[0]->SetFaults(refuse);
  Answers = {QMessageBox::Yes, QMessageBox::Yes};
  Click(0, kReboot);
  EXPECT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Messages, std::vector<std::string>{Name(0) + " reboot failed!"});
  EXPECT_FALSE(Reconnect().Running());
  EXPECT_TRUE(Boxes[0]->EPGThreadRunning());
  EXPECT_TRUE(Window->VLCThread && Window->VLCThread->Running());
  EXPECT_TRUE(WaitFor([&] { return Playing(); }, 20000));
}

// The user's choice of another box or mode ends a waiting reconnect: the
// window never switches back.
TEST_F(BoxMenuBoxesTest, ABoxSwitchOrAModeChangeEndsTheWait) {
  ASSERT_NO_FATAL_FAILURE(StartSession());
  // The box never goes down: the wait goes on until it is ended.
  Reconnect().Waits.DownProbeMs = 100;
  Answers = {QMessageBox::Yes, QMessageBox::Yes};
  Click(0, kReboot);
  ASSERT_TRUE(Reconnect().Running());
  Opt->mode = pmStream;
  EXPECT_TRUE(WaitFor([&] { return !Reconnect().Running(); }, 5000));
  EXPECT_NE(Logged().find("reconnect to " + Name(0) + " cancelled"), std::string::npos);
  EXPECT_FALSE(Window->TimerSelectBox->isActive());
  Opt->mode = pmLive;

  Answers = {QMessageBox::Yes, QMessageBox::Yes};
  Click(0, kReboot);
  ASSERT_TRUE(Reconnect().Running());
  Window->SwitchBox(1);
  EXPECT_FALSE(Reconnect().Running());
  EXPECT_EQ(Window->Box, Boxes[1].get());
  EXPECT_TRUE(Sub(1)->menuAction()->isChecked());
  EXPECT_FALSE(Sub(0)->menuAction()->isChecked());
  QTest::qWait(500);
  EXPECT_FALSE(Window->TimerSelectBox->isActive());
  EXPECT_EQ(Window->Box, Boxes[1].get());
}

// "Reboot Box" of the telnet menu: the window's box over its telnet port.
TEST_F(BoxMenuBoxesTest, TelnetRebootBoxRebootsTheWindowsBox) {
  ASSERT_NO_FATAL_FAILURE(StartSession());
  Answers = {QMessageBox::Yes, QMessageBox::No};
  Window->BoxMenu->Reboot1->trigger();
  EXPECT_EQ(Questions.size(), 2u);
  EXPECT_TRUE(Messages.empty());
  const TBoxState state = Sims[0]->State();
  EXPECT_EQ(state.Reboots, 1);
  EXPECT_NE(std::find(state.TelnetCommands.begin(), state.TelnetCommands.end(), "reboot"),
            state.TelnetCommands.end());
  EXPECT_FALSE(Boxes[0]->TelnetLoggedIn);
  EXPECT_EQ(Sims[1]->State().Reboots, 0);
}

// "Connect to" switches once the menu has closed: through the box-select
// timer; a box that is gone does nothing.
TEST_F(BoxMenuBoxesTest, ConnectToGoesThroughTheBoxSelectTimer) {
  Window->BoxMenu->BuildPerBoxMenus();
  Window->TimerSelectBox->setInterval(3600 * 1000);
  Click(1, kConnect);
  EXPECT_TRUE(Window->TimerSelectBox->isActive());
  EXPECT_EQ(Window->TimerSelectBoxTag, 1);
  EXPECT_EQ(Window->Box, Boxes[0].get());
  Window->TimerSelectBox->stop();
  Window->TimerSelectBoxTag = 0;
  Window->MenuCommands->InitLumivoClick(4);
  EXPECT_FALSE(Window->TimerSelectBox->isActive());
  EXPECT_EQ(Window->TimerSelectBoxTag, 0);
}

}  // namespace session_test
