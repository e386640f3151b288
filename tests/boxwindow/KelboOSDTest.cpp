// The box OSD viewer and its keypad on a box window off screen, against the
// simulated box through the real plug-ins and telnet: the picture is the
// box's screenshot for both firmwares, keypad clicks send their keys and
// refresh once, a failed screenshot keeps the picture, clicks during a
// running click wait their turn (other calls are dropped), the window may
// close or go during a wait, the telnet console shows the session the
// viewer opened, and the window's keys open and close the viewer while its
// hotkeys rest.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTimer>
#include <string>
#include <vector>

#include "BoxVideo.h"
#include "FrmOSD_Telnet.h"
#include "HookEvents.h"
#include "KelboOSDFixture.h"
#include "Log.h"
#include "TelnetView.h"

namespace kelbo_osd_test {
namespace {

bool Has(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

// Run runs once Ms milliseconds have passed, inside the waits of whatever
// the test runs then.
void During(int Ms, std::function<void()> Run) { QTimer::singleShot(Ms, qApp, std::move(Run)); }

// --- The picture, for both firmwares

class KelboOSDPicture : public KelboOSDTest,
                        public ::testing::WithParamInterface<std::pair<TFirmware, const char*>> {};

TEST_P(KelboOSDPicture, IsTheBoxsScreenshotAndEachRefreshFetchesANewOne) {
  ASSERT_NO_FATAL_FAILURE(StartBox(GetParam().first, GetParam().second));
  ShowWindow();
  Logged();
  Open();
  EXPECT_TRUE(Messages.empty());
  ASSERT_TRUE(Viewer->IsShown());
  ASSERT_TRUE(Viewer->KeypadShown());
  EXPECT_EQ(Sim->State().TelnetLogins, 1);
  ASSERT_FALSE(Viewer->Picture().isNull());
  EXPECT_EQ(Picture(), Shot(0));
  EXPECT_FALSE(Viewer->ImgRealOSD->pixmap().isNull());
  std::string log = Logged();
  EXPECT_TRUE(Has(log, "MemSize: " + std::to_string(ShotSize(0)) + "\r\n")) << log;
  EXPECT_FALSE(Has(log, "ERROR")) << log;

  Viewer->RefreshOSDShot();
  EXPECT_EQ(Picture(), Shot(1));
  EXPECT_NE(Picture(), Shot(0)) << "the block moved";
  EXPECT_EQ(ShotRequests(), 2);
  EXPECT_EQ(Sim->State().TelnetLogins, 1) << "logged in once";
  log = Logged();
  EXPECT_FALSE(Has(log, "ERROR")) << log;
}

INSTANTIATE_TEST_SUITE_P(Firmwares, KelboOSDPicture,
                         ::testing::Values(std::pair{TFirmware::Neutrino, "127.0.0.200"},
                                           std::pair{TFirmware::NeutrinoHD, "127.0.0.201"}),
                         [](const auto& Info) {
                           return Info.param.first == TFirmware::Neutrino ? "NeutrinoBmp"
                                                                          : "NeutrinoHDPng";
                         });

// A box with a telnet password and BusyBox's own prompts ("<host> login: ",
// "Password: ", "root@<host>:~# "): the viewer logs in with the box's user
// and password, so the screenshot command is the session's first shell line,
// and the first picture shows.
TEST_F(KelboOSDTest, LogsInWithUserAndPasswordAtBusyBoxPrompts) {
  TelnetPassword = "kelbo99";
  TelnetHostName = "kelbo";
  TelnetPrompt = "root@kelbo:~# ";
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::NeutrinoHD, "127.0.0.209"));
  ShowWindow();
  Logged();
  Open();
  EXPECT_TRUE(Messages.empty());
  EXPECT_TRUE(Box->TelnetLoggedIn);
  EXPECT_EQ(Sim->State().TelnetLogins, 1);
  EXPECT_EQ(Sim->State().TelnetCommands, std::vector<std::string>{"/bin/kelboshot -o /tmp/a.png"});
  ASSERT_FALSE(Viewer->Picture().isNull());
  EXPECT_EQ(Picture(), Shot(0));
  const std::string log = Logged();
  EXPECT_FALSE(Has(log, "ERROR")) << log;
  EXPECT_FALSE(Has(log, "not logged in")) << log;
}

// --- Keypad clicks

TEST_F(KelboOSDTest, ClickPointsSendTheirKeysAndRefreshOncePerClick) {
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::NeutrinoHD, "127.0.0.202"));
  ShowWindow();
  Open();
  ASSERT_EQ(Picture(), Shot(0));
  struct Case {
    const char* Name;
    int X, Y;
    std::vector<std::string> Keys;
  };
  const Case kCases[] = {
      {"KEY_0's centre", 59, 126, {"KEY_0"}},
      {"KEY_POWER's top left corner", 12, 50, {"KEY_POWER"}},
      {"KEY_OK's top right corner", 75, 221, {"KEY_OK"}},
      {"KEY_RED's bottom left corner", 11, 207, {"KEY_RED"}},
      {"KEY_HELP's bottom right corner", 115, 347, {"KEY_HELP"}},
      {"KEY_VOLUMEDOWN's top right corner", 38, 285, {"KEY_VOLUMEDOWN"}},
      {"between 1 and 2: only the refresh", 71, 50, {}},
      {"the lower end: only the refresh", 64, 440, {}},
  };
  int shots = 1;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Sim->ClearRecords();
    const int before = ShotRequests();
    Click(c.X, c.Y);
    EXPECT_EQ(Sim->State().Keys, c.Keys);
    EXPECT_EQ(ShotRequests() - before, 1);
    EXPECT_EQ(Picture(), Shot(shots++));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the hourglass went";
    EXPECT_FALSE(Viewer->Busy());
  }
  // Outside the picture (the keypad's bottom strip) nothing happens.
  const int before = ShotRequests();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(64, 480),
                    Viewer->RemoteControl->mapToGlobal(QPointF(64, 480)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Viewer->RemoteControl, &press);
  EXPECT_EQ(ShotRequests(), before);
}

// --- Screenshot faults

TEST_F(KelboOSDTest, AFailedScreenshotKeepsThePreviousPictureAndIsLogged) {
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::NeutrinoHD, "127.0.0.203"));
  ShowWindow();
  Open();
  ASSERT_EQ(Picture(), Shot(0));
  struct Case {
    const char* Name;
    TWebFault Fault;
  };
  const Case kCases[] = {
      {"garbage", TWebFault::Garbage},
      {"401", TWebFault::Unauthorized},
      {"500", TWebFault::ServerError},
      {"cut mid-answer", TWebFault::DropMidAnswer},
      {"slower than the time-out", TWebFault::SlowAnswer},
  };
  Box->HttpClient->SetTimeoutMs(1000);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    TBoxFaults faults;
    faults.Web = c.Fault;
    faults.OnlyPath = "/tmp/a.";
    faults.DelayMs = 2500;
    Sim->SetFaults(faults);
    Logged();
    const int before = ShotRequests();
    Viewer->RefreshOSDShot();
    EXPECT_EQ(ShotRequests() - before, 1);
    EXPECT_EQ(Picture(), Shot(0)) << "the previous picture stays";
    const std::string log = Logged();
    EXPECT_TRUE(Has(log, "MemSize: ")) << log;
    EXPECT_TRUE(Has(log, "ERROR: the screenshot is no picture (")) << log;
    EXPECT_TRUE(Viewer->IsShown());
  }
  // The box answers again: so does the viewer.
  Sim->SetFaults({});
  Viewer->RefreshOSDShot();
  EXPECT_NE(Picture(), Shot(0));
}

// What the box was asked, in order: each remote key by its name, each
// screenshot download as "shot".
std::vector<std::string> KeysAndShots(const TBoxSimulator& Sim) {
  std::vector<std::string> asked;
  for (const std::string& target : Sim.Requests()) {
    constexpr std::string_view kKey = "/control/rcem?";
    if (target.starts_with(kKey))
      asked.push_back(target.substr(kKey.size()));
    else if (target.starts_with("/tmp/a."))
      asked.push_back("shot");
  }
  return asked;
}

// Each click takes the box seconds (its key's wait, the screenshot command,
// the download). Clicks made meanwhile wait their turn and reach the box in
// order, each with its own screenshot after it, while the title bar says
// that the viewer is busy and how many clicks wait.
TEST_F(KelboOSDTest, ClicksDuringARunningClickAreQueuedAndSentInOrder) {
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::NeutrinoHD, "127.0.0.236"));
  ShowWindow();
  Open();
  ASSERT_EQ(Picture(), Shot(0));
  EXPECT_EQ(Viewer->LblEPGKelboOSDHeader->text(), "Box OSD");
  Sim->ClearRecords();
  std::vector<std::string> headers;
  auto header = [&] { headers.push_back(Viewer->LblEPGKelboOSDHeader->text().toStdString()); };
  During(200, header);
  During(500, [&] { Click(66, 268); });  // KEY_DOWN
  During(1000, [&] { Click(71, 50); });  // between keys: a refresh only
  During(1500, [&] { Click(66, 207); });  // KEY_UP
  During(1700, header);
  Click(66, 268);  // KEY_DOWN
  EXPECT_EQ(headers, (std::vector<std::string>{"Box OSD - busy", "Box OSD - busy, 3 waiting"}));
  EXPECT_EQ(Sim->State().Keys, (std::vector<std::string>{"KEY_DOWN", "KEY_DOWN", "KEY_UP"}));
  EXPECT_EQ(KeysAndShots(*Sim), (std::vector<std::string>{"KEY_DOWN", "shot", "KEY_DOWN", "shot",
                                                          "shot", "KEY_UP", "shot"}));
  EXPECT_EQ(Picture(), Shot(4));
  EXPECT_FALSE(Viewer->Busy());
  EXPECT_EQ(Viewer->QueuedClicks(), 0u);
  EXPECT_EQ(Viewer->LblEPGKelboOSDHeader->text(), "Box OSD");
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the hourglass went";
}

// Clicks also queue while the viewer opens; closing it drops what waits.
TEST_F(KelboOSDTest, ClicksQueueWhileTheViewerOpensAndGoWhenItCloses) {
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::NeutrinoHD, "127.0.0.237"));
  ShowWindow();
  // During the telnet login of the opening.
  During(1000, [&] { Click(66, 268); });  // KEY_DOWN
  Open();
  EXPECT_EQ(Sim->State().Keys, std::vector<std::string>{"KEY_DOWN"});
  EXPECT_EQ(Picture(), Shot(1));

  Sim->ClearRecords();
  During(300, [&] { Click(66, 207); });  // KEY_UP
  During(600, [&] { Click(66, 268); });  // KEY_DOWN
  During(900, [&] {
    EXPECT_EQ(Viewer->QueuedClicks(), 2u);
    Viewer->CloseOSD();
  });
  Click(60, 234);  // KEY_OK
  EXPECT_EQ(Sim->State().Keys, std::vector<std::string>{"KEY_OK"});
  EXPECT_FALSE(Viewer->Busy());
  EXPECT_EQ(Viewer->QueuedClicks(), 0u);
  EXPECT_EQ(Viewer->LblEPGKelboOSDHeader->text(), "Box OSD");
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  // Opened again, a click is just that click.
  Open();
  Sim->ClearRecords();
  Click(66, 207);
  EXPECT_EQ(Sim->State().Keys, std::vector<std::string>{"KEY_UP"});
}

TEST_F(KelboOSDTest, DuringASlowShotClicksWaitWhileRefreshesKeysAndOpeningsAreDropped) {
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::NeutrinoHD, "127.0.0.204"));
  ShowWindow();
  Open();
  TBoxFaults faults;
  faults.Web = TWebFault::SlowAnswer;
  faults.OnlyPath = "/tmp/a.";
  faults.DelayMs = 2500;
  Sim->SetFaults(faults);
  Sim->ClearRecords();
  const int before = ShotRequests();
  // While the click below runs (its key, the 3 s screenshot command, the
  // slow download), more clicks and calls come in.
  std::vector<int> busySeen;
  auto during = [&](int Ms, std::function<void()> Run) {
    During(Ms, [&, Run] {
      busySeen.push_back(Viewer->Busy() ? 1 : 0);
      Run();
    });
  };
  during(100, [&] { Click(59, 126); });
  during(1500, [&] { Click(60, 50); });
  during(3400, [&] { Viewer->RefreshOSDShot(); });
  during(4200, [&] { Click(100, 335); });
  during(4600, [&] { Viewer->SendRCKey("KEY_9"); });
  during(5000, [&] { Viewer->ShowKelboOSD(Box.get(), false, false); });
  Click(60, 234);  // KEY_OK
  EXPECT_EQ(busySeen, std::vector<int>(6, 1)) << "each came while the click ran";
  EXPECT_EQ(Sim->State().Keys,
            (std::vector<std::string>{"KEY_OK", "KEY_0", "KEY_1", "KEY_HELP"}));
  EXPECT_EQ(ShotRequests() - before, 4) << "one per click";
  const std::vector<std::string> commands = Sim->State().TelnetCommands;
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "/bin/kelboshot -o /tmp/a.png"), 4);
  EXPECT_EQ(Picture(), Shot(4));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// --- The telnet session the viewer opened

// The viewer and the telnet console share the box's one telnet session:
// the console opened after the viewer shows that session's text, ending in
// the box's prompt, and logs in no second time.
TEST_F(KelboOSDTest, TheTelnetConsoleOpenedAfterTheViewerShowsThePrompt) {
  TelnetPrompt = "root@kelbo:~# ";
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::NeutrinoHD, "127.0.0.238"));
  ShowWindow();
  Open();
  ASSERT_EQ(Picture(), Shot(0));
  TFrmOSD_Telnet* console = TelnetForm(Window->OSD());
  ASSERT_NE(console, nullptr);
  console->ShowTelnet(Box.get(), false, false, true);
  ASSERT_TRUE(console->IsShown());
  EXPECT_EQ(Sim->State().TelnetLogins, 1);
  // The box echoes nothing, so its prompts follow "login: " on one line.
  EXPECT_TRUE(Wait([&] { return console->View->Text().endsWith("root@kelbo:~# "); }, 5000))
      << console->View->Text().toStdString();
}

// --- The window goes during a wait

TEST_F(KelboOSDTest, WindowClosedDuringAClickEndsItWithoutAPicture) {
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::NeutrinoHD, "127.0.0.205"));
  ShowWindow();
  Open();
  ASSERT_EQ(Picture(), Shot(0));
  Sim->ClearRecords();
  QTimer::singleShot(800, qApp, [&] { Window->close(); });
  Click(60, 234);
  EXPECT_FALSE(Viewer->IsShown());
  EXPECT_FALSE(Viewer->KeypadShown());
  EXPECT_EQ(Picture(), Shot(0)) << "the shot of a closed viewer is not shown";
  EXPECT_FALSE(Viewer->Busy());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(KelboOSDTest, WindowDeletedDuringTheLoginAndDuringAClick) {
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::NeutrinoHD, "127.0.0.208"));
  ShowWindow();
  // During the telnet login of the opening.
  QTimer::singleShot(1000, qApp, [&] { Window.reset(); });
  TFrmOSD_KelboOSD* viewer = Viewer;
  viewer->ShowKelboOSD(Box.get(), false, false);
  ASSERT_EQ(Window, nullptr);

  // During the screenshot command of a click.
  Window = std::make_unique<TBoxWindow>();
  Window->SetWindowBox(Box.get());
  Viewer = KelboOSDForm(Window->OSD());
  Viewer->WaitPercent = 5;
  ShowWindow();
  Open();
  ASSERT_TRUE(Viewer->IsShown());
  QTimer::singleShot(1000, qApp, [&] { Window.reset(); });
  Click(60, 234);
  ASSERT_EQ(Window, nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // The box is fine: it still answers.
  EXPECT_FALSE(Box->BoundInterface->GetOSDShot(Box->Index).empty());
}

// --- The window's keys

class KelboOSDKeys : public KelboOSDTest {
 protected:
  void Press(int Key) {
    Window->KeyBlock.Clear();
    THookEvent event(KeyHookMsg(), Key, 0, QCursor::pos());
    Window->WndProc(event);
  }
};

TEST_F(KelboOSDKeys, ROpensEscAndRCloseAndTheHotkeysRestWhileTheKeypadShows) {
  // No telnet: the viewer opens with its message and no picture, at once.
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::NeutrinoHD, "127.0.0.206", false));
  ShowWindow();
  ASSERT_TRUE(Wait([&] { return QApplication::activeWindow() == Window.get(); }, 5000));
  Press('R');
  ASSERT_TRUE(Viewer->IsShown());
  ASSERT_TRUE(Viewer->KeypadShown());
  EXPECT_EQ(Messages, std::vector<std::string>{"telnet login failed!"});

  // F8 (key_stayontop) and Backspace (key_osd_close) would act while other
  // forms show; with the keypad they rest.
  Press(0x77);
  EXPECT_FALSE(Window->IsAlwaysOnTop());
  Press(8);
  EXPECT_TRUE(Viewer->IsShown());

  Press('R');
  EXPECT_FALSE(Viewer->IsShown());
  EXPECT_FALSE(Viewer->KeypadShown());
  Press(0x77);
  EXPECT_TRUE(Window->IsAlwaysOnTop()) << "the hotkeys work again";

  Press('R');
  ASSERT_TRUE(Viewer->IsShown());
  Press(27);
  EXPECT_FALSE(Viewer->IsShown());
  EXPECT_FALSE(Viewer->KeypadShown());
  EXPECT_FALSE(FullscreenActive) << "the viewer took Esc";

  // A stream has no box screen.
  Opt->mode = pmStream;
  Press('R');
  EXPECT_FALSE(Viewer->IsShown());
}

}  // namespace
}  // namespace kelbo_osd_test
