// The options dialog's connection tests: the box test against the box
// simulator with the real plug-ins (a box on the LAN and one used over the
// internet with its remote VLC), and the server test against a server on
// the loopback.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "BoxInterface.h"
#include "BoxSimulator.h"
#include "FktDLL.h"
#include "FreePort.h"
#include "FrmOptionsFixture.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "NumEdit.h"
#include "Options.h"

namespace {

// Starts a box simulator, loads both real plug-ins and points box 0 at the simulator, so the
// dialog's check button talks to a box on the loopback.
class FrmOptionsBoxTest : public FrmOptionsTest {
 protected:
  void SetUp() override {
    FrmOptionsTest::SetUp();
    TBoxSimSettings sim;
    // The simulator gets a loopback address of its own, which the box and the failure cases refer
    // to.
    sim.Address = "127.0.0.7";
    sim.StreamPort = 0;
    sim.AudioPort = 0;
    sim.User = "root";
    sim.Password = "dbox2";
    Sim = std::make_unique<TBoxSimulator>(sim);
    ASSERT_TRUE(Sim->Start()) << Sim->LastError();
    // The settings are written before Open so that the dialog reads them when it opens.
    WriteSettings();
    Open();
    FktDLL = std::make_unique<TFktDLL>();
    Options->Interfaces = std::make_shared<TBoxInterfaces>();
    for (const char* name : {"Lumivo_neutrino.so", "Lumivo_neutrinohd.so"}) {
      auto plugin = TBoxInterface::Create(name, std::string(LUMIVO_APPDIR) + "/" + name);
      // A plug-in that fails to load stops the test and reports the plug-in's own error text.
      ASSERT_TRUE(plugin->Loaded()) << plugin->ErrorText();
      Options->Interfaces->Add(name, plugin);
    }
    Box = Options->Boxes.Get(0);
    Box->ip = "127.0.0.7";
    Box->port = std::to_string(Sim->WebPort());
    Box->user = "root";
    Box->pass = "dbox2";
    // Starting with the other plug-in and a stale box name lets the tests see a detection replace
    // both.
    Box->interface = "Lumivo_neutrinohd.so";
    Box->interface_box_name = "stale";
    // An odd timeout acts as a marker: every test checks that the check leaves the client's
    // timeout as it found it.
    Box->HttpClient->SetTimeoutMs(7777);
  }
  // Releases in reverse order of SetUp: the box before the dialog closes, the interface cache
  // before FktDLL, and the simulator last.
  void TearDown() override {
    Box.reset();
    Close();
    FreeInterfaceCache();
    FktDLL.reset();
    if (Sim) Sim->Stop();
    FrmOptionsTest::TearDown();
  }

  // Runs the test; the buttons' state is taken while it runs.
  void RunBoxTest() {
    Show();
    Dialog->LblKelboTyp->setText("Typ: before");
    // The zero-delay timer only fires once events are processed, which happens while the check is
    // running; the defaults make the expectations fail if it never fires then.
    QTimer::singleShot(0, [this] {
      EnabledWhileRunning = Dialog->BtnCheck->isEnabled() || Dialog->BtnCheckServer->isEnabled();
      SawChecking = Dialog->LblCheckStatus->text() == "checking...";
    });
    Dialog->BtnCheck->click();
    // Runs whatever is still queued once the click has returned.
    QCoreApplication::processEvents();
  }

  std::unique_ptr<TBoxSimulator> Sim;
  std::shared_ptr<TKelbo> Box;
  bool EnabledWhileRunning = true;
  bool SawChecking = false;
};

// Masks off the alpha byte to leave 0xRRGGBB, e.g. 0x008000 for the green of a success.
QRgb TextColour(const QLabel* Label) {
  return Label->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF;
}

TEST_F(FrmOptionsBoxTest, DetectsTheBoxAndBindsItsPlugin) {
  RunBoxTest();
  EXPECT_EQ(Dialog->LblCheckStatus->text(), "successful!");
  EXPECT_EQ(Dialog->LblCheckStatus->toolTip(), "successful!");
  EXPECT_EQ(TextColour(Dialog->LblCheckStatus), 0x008000u);
  // Detection picked the other plug-in for the simulated box, replacing the one set in SetUp.
  EXPECT_EQ(Box->interface, "Lumivo_neutrino.so");
  EXPECT_FALSE(Box->interface_box_name.empty());
  EXPECT_EQ(Dialog->LblKelboTyp->text().toStdString(), "Typ: " + Box->interface_box_name);
  EXPECT_NE(Box->BoundInterface, nullptr);
  EXPECT_EQ(Box->HttpClient->TimeoutMs(), 7777);
  EXPECT_TRUE(SawChecking);
  EXPECT_FALSE(EnabledWhileRunning);
  EXPECT_TRUE(Dialog->BtnCheck->isEnabled());
  EXPECT_TRUE(Dialog->BtnCheckServer->isEnabled());
  // The detection is in the settings store for the next save.
  EXPECT_EQ(Settings->IniFile().ReadString("Box_0", "interface", ""), "Lumivo_neutrino.so");
}

// In every mode the test pings the box it tests: after a live-mode test
// that pinged an answering address, a box without an address still fails
// its ping in the other modes.
TEST_F(FrmOptionsBoxTest, PingsTheTestedBoxInEveryMode) {
  // Only live mode gets an address, so every other mode must report a failed ping even after live
  // mode's successful one.
  for (TProgramMode mode : {pmLive, pmStream, pmClient, pmServer}) {
    SCOPED_TRACE(mode);
    Options->mode = static_cast<uint8_t>(mode);
    Box->ip = mode == pmLive ? "127.0.0.7" : "";
    RunBoxTest();
    EXPECT_EQ(Dialog->LblCheckStatus->text(), mode == pmLive ? "successful!" : "ping error!");
    // Closes the dialog so the next round's Show starts it again.
    Dialog->reject();
  }
  // The log must show a ping to the live address, proving the check pinged the tested box.
  EXPECT_NE(Logged().find("Ping 127.0.0.7: "), std::string::npos);
}

TEST_F(FrmOptionsBoxTest, FailuresEndWithTheirText) {
  const struct {
    const char* Name;
    std::function<void(TKelbo&)> Setup;
    const char* Expected;
  } kCases[] = {
      {"wrong password", [](TKelbo& b) { b.pass = "wrong"; }, "box not detected!"},
      {"no address", [](TKelbo& b) { b.ip.clear(); }, "ping error!"},
      // The host answers, but no box listens there.
      {"offline box", [](TKelbo& b) { b.ip = "127.0.0.8"; }, "box not detected!"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    // Resets the fields each case may change, so one case's change does not leak into the next.
    Box->ip = "127.0.0.7";
    Box->pass = "dbox2";
    Box->interface = "Lumivo_neutrinohd.so";
    c.Setup(*Box);
    RunBoxTest();
    EXPECT_EQ(Dialog->LblCheckStatus->text(), c.Expected);
    EXPECT_EQ(Dialog->LblCheckStatus->toolTip(), c.Expected);
    EXPECT_EQ(TextColour(Dialog->LblCheckStatus), 0xFF0000u);
    EXPECT_EQ(Dialog->LblKelboTyp->text(), "Typ: before");
    EXPECT_EQ(Box->HttpClient->TimeoutMs(), 7777);
    EXPECT_FALSE(EnabledWhileRunning);
    EXPECT_TRUE(Dialog->BtnCheck->isEnabled());
    // Only a failed detection clears the plug-in and the box name; a failed ping leaves them.
    if (std::string(c.Expected) == "box not detected!") {
      EXPECT_EQ(Box->interface, "");
      EXPECT_EQ(Box->interface_box_name, "");
    }
    Dialog->reject();
  }
}

// A box used over the internet: reached without a ping, then its remote
// VLC's web interface is asked.
TEST_F(FrmOptionsBoxTest, OnlineBoxChecksTheRemoteVlc) {
  // The page title the check looks for; a page without it counts as some other page.
  const std::string title = "<html><head><title>VLC media player - Web Interface</title>";
  const struct {
    const char* Name;
    int Status;  // 0: nothing listens
    std::string Body;
    const char* Expected;
    QRgb Colour;
  } kCases[] = {
      {"the web interface", 200, title + "</head></html>", "successful!", 0x008000},
      {"forbidden", 403, "403 Forbidden", "vlc access forbidden!", 0xFF0000},
      {"unauthorized", 401, "401 Unauthorized", "vlc unauthorized access!", 0xFF0000},
      {"another page", 200, "<html>router</html>", "vlc webinterface not found!", 0xFF0000},
      {"an empty page", 200, " \r\n", "vlc webinterface not found!!", 0xFF0000},
      {"nothing there", 0, "", "vlc webinterface not found!!", 0xFF0000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    httplib::Server vlc;
    std::string authorization;
    vlc.Get("/", [&](const httplib::Request& Request, httplib::Response& Response) {
      authorization = Request.get_header_value("Authorization");
      Response.status = c.Status;
      Response.set_content(c.Body, "text/html");
    });
    // With status 0 no server is bound, and FreePort gives a port where nothing listens, so the
    // connection is refused.
    const int port = c.Status != 0 ? vlc.bind_to_any_port("127.0.0.7") : testsupport::FreePort();
    ASSERT_GT(port, 0);  // FreePort's port is held for the test: nothing listens there
    std::thread serving;
    // listen_after_bind blocks until stop, so it runs on its own thread while the check runs here.
    if (c.Status != 0) serving = std::thread([&] { vlc.listen_after_bind(); });
    // The box's LAN address is out of reach: the box is found at its
    // internet address.
    Box->ip = "127.0.0.9";
    Box->ip_inet = "127.0.0.7";
    Box->isonline = true;
    Box->VLC->vlcport = std::to_string(port);
    Box->VLC->vlcuser = "vlc";
    Box->VLC->vlcpass = "secret";
    RunBoxTest();
    // stop makes listen_after_bind return, which the join then waits for.
    vlc.stop();
    if (serving.joinable()) serving.join();
    EXPECT_EQ(Dialog->LblCheckStatus->text(), c.Expected);
    EXPECT_EQ(TextColour(Dialog->LblCheckStatus), c.Colour);
    EXPECT_EQ(Box->HttpClient->TimeoutMs(), 7777);
    if (c.Status != 0) {
      // The check must send the box's VLC user and password as basic authentication.
      EXPECT_EQ(authorization, httplib::make_basic_authentication_header("vlc", "secret").second);
    }
    Dialog->reject();
  }
  // Reached without a ping.
  EXPECT_EQ(Logged().find("Ping 127.0.0.9"), std::string::npos);
}

// --- The server test against a server on the loopback

TEST_F(FrmOptionsTest, ServerTestAsksTheServersTime) {
  httplib::Server server;
  std::string answer;
  std::vector<std::string> targets;
  server.Get("/info", [&](const httplib::Request& Request, httplib::Response& Response) {
    // Records each request's target so the query the check sends can be checked at the end.
    targets.push_back(Request.target);
    if (Request.get_header_value("Authorization") !=
        httplib::make_basic_authentication_header("user", "pass").second) {
      Response.status = 401;
      Response.set_content("401 Unauthorized", "text/plain");
      return;
    }
    Response.set_content(answer, "text/plain");
  });
  // Binds a free port on the loopback; a port of 0 or less means the bind failed.
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.listen_after_bind(); });

  WriteSettings();
  Open();
  Show();
  const struct {
    const char* Name;
    const char* Ip;
    std::string Port;
    const char* Password;
    std::string Answer;
    std::string Expected;
    QRgb Colour;
  } kCases[] = {
      {"the time", "127.0.0.1", std::to_string(port), "pass", " 1735000000\r\n", "successful!",
       0x008000},
      {"not a number", "127.0.0.1", std::to_string(port), "pass", "12:00",
       "wrong time data (12:00)!", 0xFF0000},
      {"wrong login", "127.0.0.1", std::to_string(port), "nope", "1", "wrong login!", 0xFF0000},
      {"nothing answers", "127.0.0.1", "1", "pass", "1", "wrong ip/port!", 0xFF0000},
      {"no address", "", std::to_string(port), "pass", "1", "ping error!", 0xFF0000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    // The handler reads answer on the server thread; it is set before the click so that request
    // sees this case's reply.
    answer = c.Answer;
    Dialog->EdtServerIp->setText(c.Ip);
    Dialog->EdtServerPort->setText(QString::fromStdString(c.Port));
    Dialog->EdtServerUser->setText("user");
    Dialog->EdtServerPassword->setText(c.Password);
    bool enabledWhileRunning = true;
    QTimer::singleShot(0, [&] {
      enabledWhileRunning = Dialog->BtnCheck->isEnabled() || Dialog->BtnCheckServer->isEnabled();
    });
    Dialog->BtnCheckServer->click();
    QCoreApplication::processEvents();
    // The surrounding blanks and line break of the first case's answer are accepted, and a reply
    // that is no number is quoted in the message.
    EXPECT_EQ(Dialog->LblCheckServerStatus->text().toStdString(), c.Expected);
    EXPECT_EQ(Dialog->LblCheckServerStatus->toolTip().toStdString(), c.Expected);
    EXPECT_EQ(TextColour(Dialog->LblCheckServerStatus), c.Colour);
    EXPECT_FALSE(enabledWhileRunning);
    EXPECT_TRUE(Dialog->BtnCheckServer->isEnabled());
  }
  server.stop();
  serving.join();
  ASSERT_FALSE(targets.empty());
  // The first request asks /info with the query "time;".
  EXPECT_EQ(targets.front(), "/info?time;");
}

}  // namespace
