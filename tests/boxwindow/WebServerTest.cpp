// The instance HTTP server and the box window's client side over loopback:
// two simulated boxes driven through the real plug-ins, the server in this
// process (its commands run on this, the GUI, thread, so every request is
// made while events are pumped), raw cpp-httplib clients and sockets for
// what the program's client cannot send, and the window's own HttpGet.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BinaryStream.h"
#include "BoxCommands.h"
#include "BoxInterface.h"
#include "BoxSimulator.h"
#include "BoxStatus.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "CompPresetStream.h"
#include "Compression.h"
#include "DateTime.h"
#include "FktDLL.h"
#include "InstanceClient.h"
#include "Host.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "Log.h"
#include "LogTail.h"
#include "Options.h"
#include "LibVLCFixture.h"
#include "QtAppFixture.h"
#include "QtWait.h"
#include "SwitchBusy.h"
#include "TestSupport.h"
#include "WaitFor.h"
#include "WebServer.h"

namespace {

using namespace std::chrono_literals;

const char* const kPlugins[] = {"Lumivo_neutrino.so", "Lumivo_neutrinohd.so"};

// Requests run on another thread beside the event loop (Pumped), so that
// the server's commands run.
using testsupport::Inflate;
using testsupport::Pumped;
using testsupport::Record;

std::string HeaderOf(const httplib::Headers& Headers, const std::string& Name) {
  auto it = Headers.find(Name);
  return it == Headers.end() ? std::string() : it->second;
}

struct TRaw {
  int Status = -1;  // -1: no answer
  std::string Body;
  httplib::Headers Headers;
};

TRaw RawGet(int Port, const std::string& Target, const httplib::Headers& Headers = {}) {
  httplib::Client client("127.0.0.1", Port);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(20, 0);
  TRaw raw;
  if (auto res = client.Get(Target.c_str(), Headers)) {
    raw.Status = res->status;
    raw.Body = res->body;
    raw.Headers = res->headers;
  }
  return raw;
}

int Connect(int Port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(Port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends Bytes as they are and reads until the server closes (at most 10 s).
std::string Exchange(int Port, const std::string& Bytes) {
  const int fd = Connect(Port);
  if (fd < 0) return {};
  (void)!send(fd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
  close(fd);
  return answer;
}

std::string BasicHeader(const std::string& User, const std::string& Password) {
  return "Basic " + QByteArray::fromStdString(User + ":" + Password).toBase64().toStdString();
}

class WebServerTest : public QtAppFixture {
 protected:
  void SetUp() override {
    QtAppFixture::SetUp();
    // A box switch starts a session with players; libvlc's plug-ins must
    // stay loaded past their end (see LibVLCFixture.h).
    vlctest::KeepPluginsLoaded();
    ::Starting = false;
    SwitchBusy = false;
    SetMessagePump([] { QCoreApplication::processEvents(); });
    // As the program's own host: jobs handed to the loop run in it.
    SetPostHandler([](std::function<void()> Job) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(Job),
                                Qt::QueuedConnection);
    });
    SetMessageBoxHandler([this](const std::string& Text) { Messages.push_back(Text); });
    Opt = std::make_unique<TOptions>();
    Options = Opt.get();
    ASSERT_TRUE(OpenLog(Folder.string() + "/Lumivo.log"));
    Opt->ip_pc = "127.0.0.1";
    Opt->Interfaces = std::make_shared<TBoxInterfaces>();
    Preset = testsupport::TranscodingPreset();
    Preset->name = "Provide";
    Opt->DefaultCompPreset = Preset;
    FktDLL = std::make_unique<TFktDLL>();

    for (int i = 0; i < 2; ++i) {
      TBoxSimSettings settings;
      settings.Firmware = i == 0 ? TFirmware::Neutrino : TFirmware::NeutrinoHD;
      settings.Address = "127.0.0." + std::to_string(2 + i);
      settings.StreamPort = 0;
      settings.AudioPort = i == 0 ? 0 : -1;
      Sims[i] = std::make_unique<TBoxSimulator>(settings);
      ASSERT_TRUE(Sims[i]->Start()) << Sims[i]->LastError();
      auto box = std::make_shared<TKelbo>();
      box->name = "Box " + std::to_string(i);
      box->ip = settings.Address;
      box->port = std::to_string(Sims[i]->WebPort());
      box->Index = i;
      box->interface = kPlugins[i];
      Opt->Boxes.Add(box->name, box);
      auto plugin =
          TBoxInterface::Create(kPlugins[i], std::string(LUMIVO_APPDIR) + "/" + kPlugins[i]);
      ASSERT_TRUE(plugin->Loaded()) << plugin->ErrorText();
      Opt->Interfaces->Add(kPlugins[i], plugin);
      ASSERT_TRUE(box->BindInterface(nullptr));
      ASSERT_EQ(plugin->GetBouquets(i), 3);
      Boxes[i] = box;
    }
    // The chosen box is the second one; it shows channel 1 of bouquet 0.
    Opt->kelbo_index = 1;
    Boxes[1]->SetCurrentBouquet(Boxes[1]->GetBouquet(0));
    Boxes[1]->SetCurrentChannel(Boxes[1]->GetChannel(1));

    ServerWindow = std::make_unique<TBoxWindow>();
    ServerWindow->SetWindowBox(Boxes[1].get());
    ClientBox = std::make_unique<TKelbo>();
    ClientBox->name = "Peer";
    ClientWindow = std::make_unique<TBoxWindow>();
    ClientWindow->SetWindowBox(ClientBox.get());
    Logged();
  }

  void TearDown() override {
    Server.reset();
    ClientWindow.reset();
    ServerWindow.reset();
    // A box switch starts the box's session, which makes its players.
    for (auto& box : Boxes)
      if (box) TBoxWindow::FreeVLCInstances(*box);
    ClientBox.reset();
    FreeInterfaceCache();
    FktDLL.reset();
    Boxes[0].reset();
    Boxes[1].reset();
    Options = nullptr;
    Opt.reset();
    for (auto& sim : Sims)
      if (sim) sim->Stop();
    CloseLog();
    SetMessagePump(nullptr);
    SetPostHandler(nullptr);
    SetMessageBoxHandler(nullptr);
    ::Starting = false;
    SwitchBusy = false;
    QtAppFixture::TearDown();
  }

  void StartServer(bool UseAuth = false) {
    Server = std::make_unique<TWebServer>(0, UseAuth, ServerWindow.get(), "127.0.0.1");
    ASSERT_TRUE(Server->Started);
    ASSERT_GT(Server->BoundPort(), 0);
  }
  int Port() const { return Server->BoundPort(); }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(Port()); }

  TRaw Raw(const std::string& Target, const httplib::Headers& Headers = {}) {
    const int port = Port();
    return Pumped([=] { return RawGet(port, Target, Headers); });
  }
  std::string Body(const std::string& Target) { return Raw(Target).Body; }

  // Through the client window, as a peer instance asks.
  std::string Get(const std::string& URL) {
    std::string answer;
    ClientWindow->HttpGet(URL, answer);
    return answer;
  }
  std::string Info(const std::string& Command, const std::string& Parameter = {}) {
    std::string url;
    TBoxWindow::BuildInfoURL(HostPort(), Command, Parameter, url);
    return Get(url);
  }
  std::string Control(const std::string& Command, const std::string& Parameter = {}) {
    std::string url;
    TBoxWindow::BuildControlURL(HostPort(), Command, Parameter, url);
    return Get(url);
  }
  std::string Object(const std::string& Command, const std::string& Parameter = {}) {
    std::string url;
    TBoxWindow::BuildObjectURL(HostPort(), Command, Parameter, url);
    return Get(url);
  }

  std::string Logged() { return Tail.Fresh(Folder / "Lumivo.log"); }

  TempFolder Temp{"lumivo-web"};
  std::filesystem::path Folder = Temp.Path;
  std::unique_ptr<TOptions> Opt;
  std::shared_ptr<TCompPreset> Preset;
  std::unique_ptr<TBoxSimulator> Sims[2];
  std::shared_ptr<TKelbo> Boxes[2];
  std::unique_ptr<TBoxWindow> ServerWindow, ClientWindow;
  std::unique_ptr<TKelbo> ClientBox;
  std::unique_ptr<TWebServer> Server;
  std::vector<std::string> Messages;
  TLogTail Tail;
};

TEST_F(WebServerTest, InfoAnswersEveryQuestion) {
  StartServer();
  std::string channels;
  for (const auto& item : Boxes[1]->GetBouquet(0)->Channels) channels += item.Object->Name + "\r\n";
  ASSERT_NE(channels, "");
  struct Case {
    const char* target;
    std::string body;
  };
  const Case kCases[] = {
      {"/info?test", "ok"},
      {"/INFO?test", "ok"},
      {"/info?TEST", "error"},
      {"/info?get_bouquets", "01. Favoriten\r\n02. Nachrichten & Info\r\n03. Radio\r\n"},
      {"/info?get_channels", channels},
      {"/info?mode", "live"},
      {"/info?streamport", "31329"},
      {"/info?kelbo_anz", "2"},
      {"/info?kelbo_index", "1"},
      {"/info?kelbo_index;", "1"},
      {"/info?%20kelbo_index%20;%20", "1"},
      {"/info?streammode", "0"},
      {"/info?kelbo_loaded", "false"},
      {"/info?doswitchchannel", "false"},
      {"/info?kelbo_time;2", "error"},
      {"/info?kelbo_time;-1", "error"},
      {"/info?kelbo_time;1x", "error"},
      {"/info?kelbo_time", "error"},
      {"/info?%74%65st", "ok"},
      {"/info?%zztest", "error"},
      {"/info?test%", "error"},
      {"/info?", "error"},
      {"/info", "error"},
      {"/info?nothing", "error"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.target);
    const TRaw raw = Raw(c.target);
    EXPECT_EQ(raw.Status, 200);
    EXPECT_EQ(raw.Body, c.body);
    EXPECT_EQ(HeaderOf(raw.Headers, "Content-Type"), "text/plain");
    EXPECT_EQ(HeaderOf(raw.Headers, "Pragma"), std::string("no-cache"));
    EXPECT_EQ(HeaderOf(raw.Headers, "Expires"), std::string("-1"));
  }
  EXPECT_NE(Logged().find("recv:  kelbo_index ; \r\n"), std::string::npos)
      << "the query is logged decoded";

  const std::string boxTime = Body("/info?kelbo_time;0");
  EXPECT_FALSE(boxTime.empty());
  EXPECT_EQ(boxTime.find_first_not_of("0123456789"), std::string::npos) << boxTime;
  const long long pcTime = std::stoll(Body("/info?time"));
  EXPECT_NEAR(static_cast<double>(pcTime), static_cast<double>(LocalDateTimeToUnix(NowDateTime())),
              60);

  Boxes[1]->UseUDP = true;
  Boxes[1]->DataLoaded = true;
  SwitchBusy = true;
  EXPECT_EQ(Body("/info?streammode"), "1");
  EXPECT_EQ(Body("/info?kelbo_loaded"), "true");
  EXPECT_EQ(Body("/info?doswitchchannel"), "true");

  for (const char* target : {"/nothing", "/info/test", "/infox?test"}) {
    SCOPED_TRACE(target);
    const TRaw raw = Raw(target);
    EXPECT_EQ(raw.Status, 404);
  }
}

// A peer with the login decides the query's text; line breaks in it stay
// inside its one log entry.
TEST_F(WebServerTest, AQueryWithLineBreaksIsLoggedAsOneLine) {
  Opt->server_user = "viewer";
  Opt->server_pass = "secret";
  StartServer(true);
  Logged();
  const TRaw raw = Raw("/info?test%0d%0a12:00:00:000, FUNC  , X-Injected:%201",
                       {{"Authorization", BasicHeader("viewer", "secret")}});
  EXPECT_EQ(raw.Status, 200);
  EXPECT_EQ(raw.Body, "error");
  const std::string log = Logged();
  ASSERT_GT(log.size(), 12u) << log;
  EXPECT_EQ(log.substr(12), ", TCP   , recv: test\\r\\n12:00:00:000, FUNC  , X-Injected: 1\r\n");
}

TEST_F(WebServerTest, PeerGetsTrimmedAnswersThroughHttpGet) {
  StartServer();
  Opt->log_http_answers = true;
  EXPECT_EQ(Info("test"), "ok");
  EXPECT_EQ(Info("get_bouquets"), "01. Favoriten\r\n02. Nachrichten & Info\r\n03. Radio");
  EXPECT_EQ(Info("kelbo_index"), "1");
  const std::string log = Logged();
  EXPECT_NE(log.find("http://" + HostPort() + "/info?test;\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("HTTP_RESULT:ok, \r\n"), std::string::npos) << log;
}

TEST_F(WebServerTest, ControlCommandsActOnTheMainWindow) {
  StartServer();
  EXPECT_EQ(Control("vlc_stop"), "ok");
  EXPECT_EQ(Control("vlc_play"), "ok");
  EXPECT_EQ(Control("nothing"), "error");

  // Bouquets: by index, range-checked.
  EXPECT_EQ(Control("switch_bouquet", "2"), "ok");
  EXPECT_EQ(ServerWindow->CurrentBouquet(), Boxes[1]->GetBouquet(2));
  for (const char* bad : {"3", "-1", "", "1x"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Control("switch_bouquet", bad), "error");
  }
  EXPECT_EQ(ServerWindow->CurrentBouquet(), Boxes[1]->GetBouquet(2));

  // Channels: the peer sends the channel's ChannelIndex. A sub-channel
  // inserted at position 1 shifts the positions behind it.
  EXPECT_EQ(Control("switch_bouquet", "0"), "ok");
  auto bouquet = Boxes[1]->GetBouquet(0);
  const int count = bouquet->Channels.Count();
  auto sub = std::make_shared<TChannel>();
  sub->Name = "Lumi Eins (sub)";
  sub->ChannelID = "sub-1";
  sub->IsSubChannel = true;
  ASSERT_TRUE(InsertChannelWithTitle(*bouquet, 1, sub));
  // (The zap itself changes the bouquet's sub-channels: what it zaps to is
  // taken before each request.)
  std::shared_ptr<TChannel> expected = bouquet->GetChannel(3);
  ASSERT_EQ(expected->ChannelIndex, 2);
  EXPECT_EQ(Control("switch_channel", "2"), "ok");
  EXPECT_EQ(ServerWindow->CurrentChannel(), expected);
  // No channel has index count: the position counts.
  const int last = bouquet->Channels.Count() - 1;
  ASSERT_GE(last, count - 1);
  const int position = last;
  expected = bouquet->GetChannel(position);
  bool taken = false;
  for (int i = 0; i <= last; ++i)
    if (!bouquet->GetChannel(i)->IsSubChannel && bouquet->GetChannel(i)->ChannelIndex == position)
      taken = true;
  ASSERT_FALSE(taken);
  EXPECT_EQ(Control("switch_channel", std::to_string(position)), "ok");
  EXPECT_EQ(ServerWindow->CurrentChannel(), expected);
  expected = ServerWindow->CurrentChannel();
  for (const char* bad : {"99", "-1", "", "two"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Control("switch_channel", bad), "error");
  }
  EXPECT_EQ(ServerWindow->CurrentChannel(), expected);

  // The transport toggles as the menu item does.
  EXPECT_FALSE(Boxes[1]->UseUDP);
  EXPECT_EQ(Control("switch_streammode"), "ok");
  EXPECT_TRUE(Boxes[1]->UseUDP);
  EXPECT_TRUE(Messages.empty());

  // The box switch answers at once; the timer switches later.
  ServerWindow->TimerSelectBox->setInterval(3600 * 1000);
  EXPECT_EQ(Control("switch_kelbo", "0"), "ok");
  EXPECT_TRUE(ServerWindow->TimerSelectBox->isActive());
  EXPECT_EQ(Opt->kelbo_index, 1);
  EXPECT_EQ(ServerWindow->TimerSelectBoxTag, 0);
  ServerWindow->TimerSelectBox->setInterval(0);
  ServerWindow->TimerSelectBox->start();
  for (int i = 0; i < 1000 && Opt->kelbo_index != 0; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(Opt->kelbo_index, 0);
  EXPECT_EQ(ServerWindow->CurrentBox(), Boxes[0].get());
  EXPECT_EQ(Control("switch_kelbo", "2"), "error");
  EXPECT_FALSE(ServerWindow->TimerSelectBox->isActive());
}

// While a switch runs, the commands that would stop, start or reload what it
// changes are refused with "error" and do nothing; the others still run. A
// bouquet switch answers "ok" and waits for the switch's end; the last one
// asked for runs then.
TEST_F(WebServerTest, ControlCommandsThatDisturbASwitchWaitForItsEnd) {
  StartServer();
  EXPECT_EQ(Control("switch_bouquet", "1"), "ok");
  const auto bouquet = ServerWindow->CurrentBouquet();
  const bool udp = Boxes[1]->UseUDP;
  struct Case {
    const char* command;
    const char* parameter;
    const char* answer;
  };
  const Case kCases[] = {
      {"vlc_stop", "", "error"},      {"vlc_play", "", "error"},
      {"switch_bouquet", "0", "ok"},  {"switch_bouquet", "2", "ok"},
      {"switch_bouquet", "3", "error"}, {"switch_streammode", "", "error"},
      {"switch_channel", "0", "ok"},  {"rclock_kelbo", "1", "ok"},
  };
  {
    TSwitchBusyScope busy(ServerWindow.get());
    busy.Take();
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.command) + " " + c.parameter);
      EXPECT_EQ(Control(c.command, c.parameter), c.answer);
      EXPECT_TRUE(SwitchBusy) << "a command under a switch leaves the switch's flag";
    }
    EXPECT_EQ(ServerWindow->CurrentBouquet(), bouquet);
    EXPECT_EQ(Boxes[1]->UseUDP, udp);
  }
  EXPECT_EQ(ServerWindow->CurrentBouquet(), bouquet) << "not before the switch has returned";
  EXPECT_TRUE(testsupport::WaitFor(
      [&] { return ServerWindow->CurrentBouquet() == Boxes[1]->GetBouquet(2); },
      std::chrono::seconds(10), testsupport::PumpQtEvents));
}

TEST(BoxCommandTable, NamesAreUniqueAndFoundAgain) {
  std::set<std::string_view> names;
  for (const TBoxCommand& c : BoxCommands()) {
    SCOPED_TRACE(std::string(c.Name));
    EXPECT_TRUE(names.insert(c.Name).second) << "named twice";
    EXPECT_EQ(FindBoxCommand(c.Name), &c);
    EXPECT_NE(c.Run, nullptr);
  }
  EXPECT_EQ(FindBoxCommand("VLC_STOP"), nullptr) << "words compare exactly";
  EXPECT_EQ(RunBoxCommand(nullptr, "nothing", ""), TBoxCommandResult::Unknown);
  EXPECT_EQ(RunBoxCommand(nullptr, "vlc_stop", ""), TBoxCommandResult::Failed)
      << "a command without a window does nothing";
}

TEST_F(WebServerTest, BoxCommandsGoThroughTheBoxesPlugins) {
  StartServer();
  struct Case {
    const char* command;
    int box;
    std::function<bool(const TBoxState&)> done;
  };
  const Case kCases[] = {
      {"reboot_kelbo", 0, [](const TBoxState& s) { return s.Reboots == 1; }},
      {"shutdown_kelbo", 1, [](const TBoxState& s) { return s.Shutdowns == 1; }},
      {"standby_kelbo", 0, [](const TBoxState& s) { return s.Standby; }},
      {"wakeup_kelbo", 0, [](const TBoxState& s) { return !s.Standby; }},
      {"sptson_kelbo", 1, [](const TBoxState& s) { return s.Spts; }},
      {"sptsoff_kelbo", 1, [](const TBoxState& s) { return !s.Spts; }},
      {"rclock_kelbo", 0, [](const TBoxState& s) { return s.RcLocked; }},
      {"rcunlock_kelbo", 0, [](const TBoxState& s) { return !s.RcLocked; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(Control(c.command, std::to_string(c.box)), "ok");
    EXPECT_TRUE(c.done(Sims[c.box]->State()));
    EXPECT_EQ(Control(c.command, "2"), "error");
    EXPECT_EQ(Control(c.command, ""), "error");
  }
  // A box that fails the request: the plug-in reports failure.
  TBoxFaults faults;
  faults.Web = TWebFault::ServerError;
  Sims[0]->SetFaults(faults);
  EXPECT_EQ(Control("reboot_kelbo", "0"), "error");
  EXPECT_EQ(Sims[0]->State().Reboots, 1);
}

// Inside the wait of a box request (the plug-in's HTTP request pumps
// messages on the GUI thread) a peer's request that calls the same plug-in
// takes its turn: it runs once that request has returned, its calls reach
// the box, nothing is refused, and the peer's answer is the command's own.
TEST_F(WebServerTest, APeersBoxRequestDuringAnotherTakesItsTurn) {
  StartServer();
  TKelbo& box = *Boxes[1];
  TBoxInterface& plugin = *box.BoundInterface;
  TBoxSimulator& sim = *Sims[1];
  const std::string id2 = box.GetBouquet(0)->GetChannel(2)->ChannelID;
  const std::string id3 = box.GetBouquet(0)->GetChannel(3)->ChannelID;
  ASSERT_NE(sim.State().CurrentChannelId, id2);
  // The window's channel list is filled by a bouquet switch.
  ASSERT_EQ(Control("switch_bouquet", "0"), "ok");
  const auto isTime = [](const std::string& Text) {
    return !Text.empty() && Text.find_first_not_of("0123456789") == std::string::npos;
  };
  struct Case {
    const char* what;
    const char* slowPath;  // the box request in progress answers late
    std::function<std::string()> boxRequest;  // on the GUI thread
    std::function<bool(const std::string&)> boxAnswered;
    std::string peerTarget;
    std::function<bool(const std::string&)> peerAnswered;
    std::string shownAtPeerAnswer;  // the channel the box shows by then
  };
  const Case kCases[] = {
      {"a zap while the box's time is read", "/control/gettime",
       [&] { return plugin.GetTime(box.Index); }, isTime, "/control?switch_channel;2",
       [](const std::string& Body) { return Body == "ok"; }, id2},
      {"the box's time while a zap runs", "/control/zapto?",
       [&] {
         const bool zapped = plugin.SetZapChannel(box.Index, id3, false, false, 0, 0);
         return std::string(zapped ? "ok" : "failed");
       },
       [](const std::string& Text) { return Text == "ok"; }, "/info?kelbo_time;1", isTime, id3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Logged();
    sim.ClearRecords();
    TBoxFaults slow;
    slow.Web = TWebFault::SlowAnswer;
    slow.OnlyPath = c.slowPath;
    slow.DelayMs = 1500;
    sim.SetFaults(slow);
    // The peer asks once the box has the slow request.
    std::string shown;
    auto peer = std::async(std::launch::async, [&, port = Port()] {
      testsupport::WaitFor([&] {
        for (const auto& r : sim.Requests())
          if (r.rfind(c.slowPath, 0) == 0) return true;
        return false;
      });
      TRaw raw = RawGet(port, c.peerTarget);
      shown = sim.State().CurrentChannelId;
      return raw;
    });
    int pumpsWithThePeerWaiting = 0;
    SetMessagePump([&] {
      if (Server->Waiting() > 0) ++pumpsWithThePeerWaiting;
      QCoreApplication::processEvents();
    });
    const std::string boxAnswer = c.boxRequest();
    SetMessagePump([] { QCoreApplication::processEvents(); });
    sim.SetFaults({});
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return peer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
        std::chrono::seconds(30), testsupport::PumpQtEvents));
    const TRaw raw = peer.get();

    EXPECT_GT(pumpsWithThePeerWaiting, 0) << "the peer asked while the box request waited";
    EXPECT_TRUE(c.boxAnswered(boxAnswer)) << boxAnswer;
    EXPECT_EQ(raw.Status, 200);
    EXPECT_TRUE(c.peerAnswered(raw.Body)) << raw.Body;
    EXPECT_EQ(shown, c.shownAtPeerAnswer) << "the peer's answer came after the command's work";
    const std::string log = Logged();
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
    EXPECT_EQ(log.find("zap failed"), std::string::npos) << log;
  }
  EXPECT_EQ(ServerWindow->CurrentChannel()->ChannelID, id2);
}

// A key, a menu item or a timer that zaps inside the wait of a box request:
// the zap queues behind that request, then reaches the box; no failure of
// the box is reported.
TEST_F(WebServerTest, AZapAskedForDuringABoxRequestRunsAfterIt) {
  TKelbo& box = *Boxes[1];
  TBoxSimulator& sim = *Sims[1];
  const std::shared_ptr<TChannel> target = box.GetBouquet(0)->GetChannel(3);
  ASSERT_NE(sim.State().CurrentChannelId, target->ChannelID);
  StartServer();
  // The window's channel list is filled by a bouquet switch.
  ASSERT_EQ(Control("switch_bouquet", "0"), "ok");
  Logged();
  TBoxFaults slow;
  slow.Web = TWebFault::SlowAnswer;
  slow.OnlyPath = "/control/gettime";
  slow.DelayMs = 1000;
  sim.SetFaults(slow);
  bool askedInsideTheWait = false, zapAnswer = false;
  QTimer::singleShot(0, ServerWindow.get(), [&] {
    askedInsideTheWait = PluginCallRunsHere();
    zapAnswer = ServerWindow->ZapTo(target);
  });
  const std::string time = box.BoundInterface->GetTime(box.Index);
  sim.SetFaults({});

  EXPECT_TRUE(askedInsideTheWait);
  EXPECT_FALSE(time.empty()) << "the box request keeps its answer";
  EXPECT_TRUE(zapAnswer);
  EXPECT_TRUE(testsupport::WaitFor(
      [&] {
        return sim.State().CurrentChannelId == target->ChannelID &&
               ServerWindow->CurrentChannel() == target && !SwitchBusy;
      },
      std::chrono::seconds(20), testsupport::PumpQtEvents));
  const std::string log = Logged();
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  EXPECT_EQ(log.find("zap failed"), std::string::npos) << log;
}

TEST_F(WebServerTest, ObjectAnswersAreTheModelCompressed) {
  StartServer();
  // The whole box i, also one that is not chosen.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const TRaw raw = Raw("/object?kelbo;" + std::to_string(i));
    ASSERT_EQ(raw.Status, 200);
    const std::string plain = Inflate(raw.Body);
    EXPECT_EQ(plain, Record(*Boxes[i]));
    TKelbo copy;
    TByteReader reader(plain);
    ASSERT_TRUE(copy.ReadFromStream(reader));
    EXPECT_EQ(copy.BouquetCount(), 3);
    EXPECT_EQ(Record(copy), plain);
  }
  EXPECT_EQ(Inflate(Body("/object?aktkelbo")), Record(*Boxes[1]));

  // The current bouquet remembers the current channel's index.
  Boxes[1]->SetCurrentChannel(Boxes[1]->GetChannel(2));
  Boxes[1]->CurrentBouquet()->LastChannelIndex = 0;
  TBouquet bouquet;
  const std::string bouquetRecord = Inflate(Body("/object?aktbouquet"));
  TByteReader bouquetReader(bouquetRecord);
  ASSERT_TRUE(bouquet.ReadFromStream(bouquetReader));
  EXPECT_EQ(bouquet.Data.Name, "01. Favoriten");
  EXPECT_EQ(bouquet.LastChannelIndex, 2);
  EXPECT_EQ(bouquet.Channels.Count(), Boxes[1]->GetBouquet(0)->Channels.Count());

  EXPECT_EQ(Inflate(Body("/object?aktchannel")), Record(*Boxes[1]->GetChannel(2)));

  TCompPreset preset;
  const std::string presetRecord = Inflate(Body("/object?get_comppreset_provide"));
  TByteReader presetReader(presetRecord);
  ASSERT_TRUE(ReadCompPreset(presetReader, preset));
  EXPECT_EQ(preset.name, "Provide");
  EXPECT_EQ(preset.vcodec, "H-264");
  EXPECT_EQ(preset.vscale, "0,5");
  EXPECT_EQ(preset.achannels, "2");

  for (const char* bad :
       {"/object?kelbo;2", "/object?kelbo;-1", "/object?kelbo", "/object?KELBO;0"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Body(bad), "error");
  }
}

// Server mode: the box request first asks the window's box which channel it
// shows; a mismatch reloads the bouquets through the hook (or is logged).
TEST_F(WebServerTest, BoxRequestInServerModeChecksTheShownChannel) {
  StartServer();
  Opt->mode = pmServer;
  const std::string shown = Sims[1]->State().CurrentChannelId;
  ASSERT_NE(Boxes[1]->CurrentChannel()->ChannelID, shown);
  Logged();
  EXPECT_EQ(Inflate(Body("/object?kelbo;1")), Record(*Boxes[1]));
  EXPECT_NE(Logged().find("kelbo: the box shows channel \"" + shown + "\""), std::string::npos);

  int reloads = 0;
  Server->SetBouquetReload([&](TBoxWindow& Window) {
    EXPECT_EQ(&Window, ServerWindow.get());
    ++reloads;
  });
  EXPECT_FALSE(Body("/object?kelbo;0").empty());
  EXPECT_EQ(reloads, 1);
  SwitchBusy = true;
  EXPECT_FALSE(Body("/object?kelbo;0").empty());
  EXPECT_EQ(reloads, 1) << "no reload under a running switch";
  SwitchBusy = false;
  Boxes[1]->SetCurrentChannel(Boxes[1]->FindChannelById(shown));
  ASSERT_EQ(Boxes[1]->CurrentChannel()->ChannelID, shown);
  EXPECT_FALSE(Body("/object?kelbo;0").empty());
  EXPECT_EQ(reloads, 1) << "the box shows the window's channel";
  Opt->mode = pmLive;
  Boxes[1]->SetCurrentChannel(Boxes[1]->GetChannel(1));
  EXPECT_FALSE(Body("/object?kelbo;0").empty());
  EXPECT_EQ(reloads, 1) << "only in server mode";
}

TEST_F(WebServerTest, CompressionPresetTakesOnlyWellFormedFields) {
  StartServer();
  // Codec names with blanks and brackets arrive exactly (encoded by the
  // builder, decoded by the server).
  EXPECT_EQ(Object("set_comppreset_provide",
                   "MPEG-4;800;0,75;720;576;29.97;MPEG 4 Audio (AAC);128;2;false"),
            "ok");
  EXPECT_EQ(Preset->vcodec, "MPEG-4");
  EXPECT_EQ(Preset->vbitrate, "800");
  EXPECT_EQ(Preset->vscale, "0,75");
  EXPECT_EQ(Preset->vwidth, "720");
  EXPECT_EQ(Preset->vheight, "576");
  EXPECT_EQ(Preset->vfps, "29.97");
  EXPECT_EQ(Preset->acodec, "MPEG 4 Audio (AAC)");
  EXPECT_EQ(Preset->abitrate, "128");
  EXPECT_EQ(Preset->achannels, "2");
  EXPECT_FALSE(Preset->aallchannels);
  // Empty fields keep the source's values; no video codec is a radio preset.
  EXPECT_EQ(Object("set_comppreset_provide", ";;;;;;MP3;;;true"), "ok");
  EXPECT_EQ(Preset->vcodec, "");
  EXPECT_EQ(Preset->acodec, "MP3");
  EXPECT_TRUE(Preset->aallchannels);

  const TCompPreset before = *Preset;
  const char* const kBad[] = {
      "",
      "MPEG-4;800;0,75;720;576;25;MP3;128;2",         // nine fields
      "MPEG-4;800;0,75;720;576;25;MP3;128;2;true;x",  // eleven
      "x264;800;0,75;720;576;25;MP3;128;2;true",      // no such video codec
      "mp4v;800;0,75;720;576;25;MP3;128;2;true",      // an identifier, not a name
      "MPEG-4;800;0,75;720;576;25;mp3;128;2;true",    // names are case-sensitive
      "MPEG-4;8OO;0,75;720;576;25;MP3;128;2;true",    // letter O
      "MPEG-4;-800;0,75;720;576;25;MP3;128;2;true",
      "MPEG-4;800;0,7,5;720;576;25;MP3;128;2;true",
      "MPEG-4;800;0,75;720}:std{;576;25;MP3;128;2;true",  // chain text
      "MPEG-4;800;0,75;720;576;25 ;MP3;128;2;true",       // blank inside a number
      "MPEG-4;800;0,75;720;576;25;MP3;128;2;yes",
      "MPEG-4;1234567890;0,75;720;576;25;MP3;128;2;true",  // ten digits
  };
  for (const char* bad : kBad) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Object("set_comppreset_provide", bad), "error");
    EXPECT_EQ(Preset->vcodec, before.vcodec);
    EXPECT_EQ(Preset->vbitrate, before.vbitrate);
    EXPECT_EQ(Preset->vwidth, before.vwidth);
    EXPECT_EQ(Preset->acodec, before.acodec);
    EXPECT_EQ(Preset->aallchannels, before.aallchannels);
  }
}

TEST_F(WebServerTest, BasicAuthenticationWhenAUserIsSet) {
  Opt->server_user = "peer";
  Opt->server_pass = "s3cret:x";
  StartServer(true);
  struct Case {
    const char* name;
    std::string header;  // empty: none sent
    int status;
  };
  const Case kCases[] = {
      {"right", BasicHeader("peer", "s3cret:x"), 200},
      {"scheme in capitals", "BASIC " + BasicHeader("peer", "s3cret:x").substr(6), 200},
      {"other user, right password", BasicHeader("intruder", "s3cret:x"), 401},
      {"user in capitals", BasicHeader("Peer", "s3cret:x"), 401},
      {"user prefix", BasicHeader("pee", "s3cret:x"), 401},
      {"wrong password", BasicHeader("peer", "s3cret"), 401},
      {"longer password", BasicHeader("peer", "s3cret:xx"), 401},
      {"none", "", 401},
      {"no colon", "Basic " + QByteArray("peers3cret").toBase64().toStdString(), 401},
      {"broken base64", "Basic !!!!", 401},
      {"other scheme", "Bearer " + BasicHeader("peer", "s3cret:x").substr(6), 401},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    httplib::Headers headers;
    if (!c.header.empty()) headers.emplace("Authorization", c.header);
    for (const char* target : {"/info?test", "/"}) {
      const TRaw raw = Raw(target, headers);
      EXPECT_EQ(raw.Status, c.status) << target;
      if (c.status == 401) {
        EXPECT_EQ(raw.Body, "");
        EXPECT_EQ(HeaderOf(raw.Headers, "WWW-Authenticate"), std::string("Basic realm=\"Lumivo\""));
      }
    }
  }

  // The peer's side: its own credentials in live mode.
  ClientBox->user = "intruder";
  ClientBox->pass = "s3cret:x";
  std::string url;
  TBoxWindow::BuildInfoURL(HostPort(), "test", "", url);
  EXPECT_EQ(Get(url), "");
  EXPECT_EQ(ClientWindow->BoxStatus->LastText, "ERROR, Authorization required (" + url + ")!");
  const std::string log = Logged();
  EXPECT_NE(log.find("STATE , ERROR, Authorization required (" + url + ")!"), std::string::npos)
      << log;
  EXPECT_NE(log.find("HTTP  , ERROR, Authorization required (" + url + ")!"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("s3cret"), std::string::npos) << "no password in the log";
  ClientBox->user = "peer";
  EXPECT_EQ(Get(url), "ok");
}

TEST_F(WebServerTest, HostileRequestsAreRefused) {
  StartServer();
  const int port = Port();
  struct Case {
    const char* name;
    std::string request;
    std::string status;  // the status line's start
  };
  std::string manyHeaders = "GET /info?test HTTP/1.1\r\nHost: x\r\n";
  for (int i = 0; i < 100; ++i)
    manyHeaders += "X-Fill-" + std::to_string(i) + ": " + std::string(700, 'a') + "\r\n";
  manyHeaders += "\r\n";
  const Case kCases[] = {
      {"plain", "GET /info?test HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200"},
      {"announced body over 64 KiB",
       "GET /info?test HTTP/1.1\r\nHost: x\r\nContent-Length: 70000\r\n\r\n", "HTTP/1.1 413"},
      {"headers over 64 KiB", manyHeaders, "HTTP/1.1 413"},
      {"target over 8 KiB", "GET /info?" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 414"},
      {"HEAD runs no command", "HEAD /control?switch_streammode HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 405"},
      {"not HTTP", "hello\r\n\r\n", "HTTP/1.1 400"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string answer = Pumped([&] { return Exchange(port, c.request); });
    EXPECT_EQ(answer.substr(0, c.status.size()), c.status) << answer.substr(0, 200);
  }
  EXPECT_FALSE(Boxes[1]->UseUDP);

  // Sixteen requests waiting for the GUI thread (this thread does not pump)
  // hold the pool; the seventeenth is refused, and once they are answered
  // the server serves again.
  Server->SetWaitMs(60000);
  const std::string request = "GET /info?kelbo_index HTTP/1.1\r\nHost: x\r\n\r\n";
  std::vector<std::future<std::string>> held;
  for (int i = 0; i < 16; ++i)
    held.push_back(std::async(std::launch::async, [&] { return Exchange(port, request); }));
  ASSERT_TRUE(testsupport::WaitFor([&] { return Server->Waiting() == 16; }));
  const std::string refused = Exchange(port, request);
  EXPECT_EQ(refused.substr(0, 12), "HTTP/1.1 503") << refused;
  for (auto& answer : held) {
    const std::string text = Pumped([&] { return answer.get(); });
    EXPECT_EQ(text.substr(0, 12), "HTTP/1.1 200") << text;
  }
  const TRaw again = Raw("/info?test");
  EXPECT_EQ(again.Status, 200);
  EXPECT_EQ(again.Body, "ok");
}

// 81 peers that connect and then send nothing, or their header a byte at a
// time, slower than the server allows, take no place of the pool: another
// peer is answered meanwhile. They are closed unanswered once their time
// is up, and the log sums them up in one line.
TEST_F(WebServerTest, SlowAndIdleConnectionsHoldNoPlace) {
  StartServer();
  const int port = Port();
  constexpr size_t kSlow = 81;
  std::vector<int> slow;
  for (size_t i = 0; i < kSlow; ++i) {
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    slow.push_back(fd);
  }
  // A byte every 100 ms to every other one: the header's 140 bytes would
  // take 14 s.
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    const std::string header =
        "GET /info?test HTTP/1.1\r\nHost: slow\r\nX-Fill: " + std::string(100, 'a') + "\r\n\r\n";
    for (size_t at = 0; at < header.size() && !stop; ++at) {
      for (size_t i = 0; i < slow.size(); i += 2)
        (void)!send(slow[i], &header[at], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      std::this_thread::sleep_for(100ms);
    }
  });
  EXPECT_TRUE(testsupport::WaitFor([&] { return Server->Arriving() == kSlow; }))
      << Server->Arriving();
  Logged();

  // The peer's requests, raw and through the client window.
  for (int i = 0; i < 3; ++i) {
    const TRaw raw = Raw("/info?test");
    EXPECT_EQ(raw.Status, 200);
    EXPECT_EQ(raw.Body, "ok");
  }
  EXPECT_EQ(Info("test"), "ok");
  EXPECT_EQ(Server->Arriving(), kSlow) << "the slow ones were still there";

  // Each slow one ends without an answer (Connect's sockets give up reading
  // after 10 s, long after the server's 5 s).
  for (int fd : slow) {
    char buffer[64];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    EXPECT_TRUE(n == 0 || (n < 0 && errno == ECONNRESET)) << n << " " << errno;
    close(fd);
  }
  stop = true;
  trickle.join();
  EXPECT_EQ(Server->Arriving(), 0u);

  // A connection is served once: the answer says so and the server closes it.
  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  const std::string keepAlive =
      "GET /info?test HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\n\r\n";
  ASSERT_EQ(send(fd, keepAlive.data(), keepAlive.size(), MSG_NOSIGNAL), ssize_t(keepAlive.size()));
  std::string answer;
  ssize_t n = 0;
  char buffer[4096];
  Pumped([&] {
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, size_t(n));
    return 0;
  });
  close(fd);
  EXPECT_EQ(n, 0) << "closed by the server";
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << answer;
  EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;

  Server.reset();
  const std::string log = Logged();
  EXPECT_NE(log.find("refused 81 requests within "), std::string::npos) << log;
  EXPECT_NE(log.find(" s: no complete header in time, closed (last from 127.0.0.1)\r\n"),
            std::string::npos)
      << log;
}

// A flood of refused requests of three kinds: each kind adds a line per
// 10 s with its count, however many requests there were.
TEST_F(WebServerTest, AFloodOfRefusedRequestsAddsAFewLines) {
  Opt->server_user = "peer";
  Opt->server_pass = "pw";
  StartServer(true);
  const int port = Port();
  const std::string auth = "Authorization: " + BasicHeader("peer", "pw") + "\r\n";
  struct Kind {
    const char* text;
    std::string request;
    const char* status;
  } const kKinds[] = {
      {"401 unauthorized", "GET /info?test HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 401"},
      {"404 not found", "GET /nothing HTTP/1.1\r\nHost: x\r\n" + auth + "\r\n", "HTTP/1.1 404"},
      {"400 bad request", "hello\r\n\r\n", "HTTP/1.1 400"},
  };
  constexpr int kEach = 150;
  Logged();
  const auto start = std::chrono::steady_clock::now();
  Pumped([&] {
    for (int i = 0; i < kEach; ++i)
      for (const Kind& k : kKinds) {
        const std::string answer = Exchange(port, k.request);
        EXPECT_EQ(answer.substr(0, 12), k.status) << k.text;
      }
    return 0;
  });
  Server.reset();  // logs what is still open
  const long long periods = 1 + (std::chrono::steady_clock::now() - start) / 10s;
  const std::string log = Logged();
  EXPECT_LE(static_cast<long long>(std::count(log.begin(), log.end(), '\n')),
            static_cast<long long>(std::size(kKinds)) * periods)
      << log;
  const std::regex line(
      R"(refused (\d+) requests? within \d+ s: ([^(\r]+) \(last from 127\.0\.0\.1\)\r\n)");
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.text);
    int counted = 0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it)
      if ((*it)[2] == k.text) counted += std::stoi((*it)[1]);
    EXPECT_EQ(counted, kEach) << log;
  }
}

TEST_F(WebServerTest, WhileStartingOnlyThePageIsServed) {
  StartServer();
  ::Starting = true;
  for (const char* target : {"/info?test", "/control?vlc_stop", "/object?aktkelbo"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(Raw(target).Status, 404);
  }
  EXPECT_EQ(Logged().find("recv:"), std::string::npos);

  // The chosen box's clock: a day behind the PC's.
  Boxes[1]->ClockOffset = 1.0;
  const std::string dayBefore = FormatDateTime("dd.mm.yyyy", NowDateTime() - 1.0);
  const TRaw page = Raw("/index.html");
  const std::string dayAfter = FormatDateTime("dd.mm.yyyy", NowDateTime() - 1.0);
  ASSERT_EQ(page.Status, 200);
  EXPECT_EQ(Raw("/").Body.size(), page.Body.size());
  EXPECT_EQ(HeaderOf(page.Headers, "Content-Type"), "text/html");
  EXPECT_EQ(HeaderOf(page.Headers, "Pragma"), "no-cache");
  const std::string head =
      "<HTML><HEAD><TITLE>Lumivo Webinterface</TITLE></HEAD>\r\n<BODY><H2>DEMO ONLY</H2> "
      "\r\n<P>Time: ";
  const std::string tail =
      "</P>\r\n<br><br>Info<br>"
      "<A HREF=\"/info?get_bouquets\">Get Bouquets</A><br>\r\n"
      "<A HREF=\"/info?get_channels\">Get Channels</A><br>\r\n"
      "<br><br>Control<br>"
      "<A HREF=\"/control?vlc_stop\">Stop VLC</A><br>\r\n"
      "<A HREF=\"/control?vlc_play\">Play VLC</A><br>\r\n"
      "</BODY></HTML>";
  ASSERT_EQ(page.Body.size(), head.size() + 19 + tail.size()) << page.Body;
  EXPECT_EQ(page.Body.substr(0, head.size()), head);
  EXPECT_EQ(page.Body.substr(head.size() + 19), tail);
  const std::string time = page.Body.substr(head.size(), 19);
  EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)"))) << time;
  const std::string day = time.substr(0, 10);
  EXPECT_TRUE(day == dayBefore || day == dayAfter) << day;
}

// A GUI thread that does not answer in time gets the request answered 503,
// and the late job does nothing; a server destroyed while a request waits
// ends without waiting for the GUI thread.
TEST_F(WebServerTest, RequestsDoNotOutwaitTheGuiThread) {
  StartServer();
  const int port = Port();
  Server->SetWaitMs(100);
  auto late =
      std::async(std::launch::async, [port] { return RawGet(port, "/control?switch_streammode"); });
  EXPECT_EQ(late.get().Status, 503);  // this thread did not pump meanwhile
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(Boxes[1]->UseUDP) << "the abandoned command did not run";

  Server->SetWaitMs(60000);
  auto waiting =
      std::async(std::launch::async, [port] { return RawGet(port, "/control?switch_streammode"); });
  for (int i = 0; i < 5000 && Server->Waiting() == 0; ++i) std::this_thread::sleep_for(2ms);
  ASSERT_EQ(Server->Waiting(), 1);
  Server.reset();
  EXPECT_EQ(waiting.get().Status, 503);
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(Boxes[1]->UseUDP);
}

// A liveness check and the clock come from the pool thread: a GUI thread
// held by a slow step costs them nothing, while the questions that read
// the model still wait for it. The login is checked there all the same.
TEST_F(WebServerTest, TestAndTimeAnswerWhileTheGuiThreadIsHeld) {
  Opt->server_user = "peer";
  Opt->server_pass = "secret";
  StartServer(true);
  const int port = Port();
  Server->SetWaitMs(500);
  const httplib::Headers login = {{"Authorization", BasicHeader("peer", "secret")}};
  const httplib::Headers wrong = {{"Authorization", BasicHeader("peer", "guess")}};
  struct Case {
    const char* Target;
    const httplib::Headers* Headers;
    int Status;
  };
  const Case kCases[] = {
      {"/info?test", &login, 200},
      {"/info?time;", &login, 200},
      {"/info?test", &wrong, 401},
      {"/info?kelbo_index", &login, 503},
      {"/control?vlc_stop", &login, 503},
  };
  // This thread does not pump while the requests run: the GUI thread is
  // held for their whole time.
  std::vector<std::future<TRaw>> answers;
  for (const Case& c : kCases)
    answers.push_back(std::async(std::launch::async,
                                 [port, &c] { return RawGet(port, c.Target, *c.Headers); }));
  for (size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(kCases[i].Target);
    const TRaw raw = answers[i].get();
    EXPECT_EQ(raw.Status, kCases[i].Status);
    if (raw.Status != 200) continue;
    if (kCases[i].Target == std::string("/info?test")) {
      EXPECT_EQ(raw.Body, "ok");
    } else {
      const int64_t now = LocalDateTimeToUnix(NowDateTime());
      EXPECT_NEAR(std::stoll(raw.Body), now, 5) << raw.Body;
    }
  }
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
  // A new password applied by the options dialog holds from the next
  // request on.
  Server->SetCredentials("peer", "changed");
  EXPECT_EQ(RawGet(port, "/info?test", login).Status, 401);
  EXPECT_EQ(RawGet(port, "/info?test", {{"Authorization", BasicHeader("peer", "changed")}}).Status,
            200);
}

TEST_F(WebServerTest, APortInUseLeavesTheServerNotStarted) {
  StartServer();
  Logged();
  TWebServer second(Port(), false, ServerWindow.get(), "127.0.0.1");
  EXPECT_FALSE(second.Started);
  EXPECT_EQ(second.BoundPort(), 0);
  const std::string log = Logged();
  EXPECT_NE(log.find("HTTP  , **** ESocketError: cannot listen on 127.0.0.1:" +
                     std::to_string(Port()) + ": "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" ****\r\n"), std::string::npos) << log;
  TWebServer invalid(70000, false, ServerWindow.get(), "127.0.0.1");
  EXPECT_FALSE(invalid.Started);
  EXPECT_EQ(Body("/info?test"), "ok") << "the first one runs on";
}

// The client side against a small server that records the credentials it
// gets: the mode decides them, and only the transport's result counts as an
// error.
class HttpGetTest : public WebServerTest {
 protected:
  void SetUp() override {
    WebServerTest::SetUp();
    Peer.Get("/who", [this](const httplib::Request& Req, httplib::Response& Res) {
      std::lock_guard<std::mutex> lock(FLock);
      FWho = Req.get_header_value("Authorization");
      Res.set_content("  answer\r\n", "text/plain");
    });
    Peer.Get("/deny", [](const httplib::Request&, httplib::Response& Res) { Res.status = 401; });
    Peer.Get("/slow", [](const httplib::Request&, httplib::Response& Res) {
      std::this_thread::sleep_for(1500ms);
      Res.set_content("late", "text/plain");
    });
    Peer.Get("/gone-late", [](const httplib::Request&, httplib::Response& Res) {
      std::this_thread::sleep_for(300ms);
      Res.status = 404;
    });
    Peer.Get("/words", [](const httplib::Request&, httplib::Response& Res) {
      Res.set_content("401 Unauthorized, timeout", "text/plain");
    });
    PeerPort = Peer.bind_to_any_port("127.0.0.1");
    ASSERT_GT(PeerPort, 0);
    PeerThread = std::thread([this] { Peer.listen_after_bind(); });
    for (int i = 0; i < 5000 && !Peer.is_running(); ++i) std::this_thread::sleep_for(1ms);
    ClientBox->user = "boxuser";
    ClientBox->pass = "boxpass";
  }
  void TearDown() override {
    Peer.stop();
    if (PeerThread.joinable()) PeerThread.join();
    WebServerTest::TearDown();
  }
  std::string URL(const std::string& Path) const {
    return "http://127.0.0.1:" + std::to_string(PeerPort) + Path;
  }
  std::string Who() {
    std::lock_guard<std::mutex> lock(FLock);
    return FWho;
  }

  httplib::Server Peer;
  std::thread PeerThread;
  int PeerPort = 0;

 private:
  std::mutex FLock;
  std::string FWho;
};

TEST_F(HttpGetTest, CredentialsFollowTheMode) {
  auto server = std::make_shared<TServerItem>();
  server->user = "srvuser";
  server->pass = "srvpass";
  Opt->Servers.Add("server", server);
  Opt->server_user = "streamuser";
  Opt->server_pass = "streampass";
  ClientBox->isonline = true;
  ClientBox->ip_inet = "127.0.0.1";
  ClientBox->VLC->vlcport = std::to_string(PeerPort);

  struct Case {
    const char* name;
    int mode;
    const char* vlcUser;
    std::string user, pass;
  };
  const Case kCases[] = {
      {"live: the box's own", pmLive, "", "boxuser", "boxpass"},
      {"live, online box: the remote VLC's", pmLive, "vlcuser", "vlcuser", "vlcpass"},
      {"server: the box's own", pmServer, "vlcuser", "boxuser", "boxpass"},
      {"stream: the server settings", pmStream, "", "streamuser", "streampass"},
      {"client: the server item's", pmClient, "", "srvuser", "srvpass"},  // last: sets 30 s
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Opt->mode = static_cast<uint8_t>(c.mode);
    ClientBox->VLC->vlcuser = c.vlcUser;
    ClientBox->VLC->vlcpass = "vlcpass";
    EXPECT_EQ(Get(URL("/who")), "answer");
    EXPECT_EQ(Who(), BasicHeader(c.user, c.pass));
    // Client mode's timeout_http 30 means seconds; other modes keep the
    // connection's own (callers shorten it around some requests).
    EXPECT_EQ(ClientBox->HttpClient->TimeoutMs(), c.mode == pmClient ? 30000 : 12000);
    // The remote VLC's credentials are put back afterwards.
    ClientBox->HttpClient->Get(URL("/who"));
    if (c.mode == pmLive) {
      EXPECT_EQ(Who(), BasicHeader("boxuser", "boxpass"));
    }
  }
  EXPECT_TRUE(ClientWindow->BoxStatus->LastText.empty());
}

TEST_F(HttpGetTest, ErrorsComeFromTheTransportNotFromTheText) {
  EXPECT_EQ(Get(URL("/words")), "401 Unauthorized, timeout");
  EXPECT_TRUE(ClientWindow->BoxStatus->LastText.empty());

  EXPECT_EQ(Get(URL("/deny")), "");
  EXPECT_EQ(ClientWindow->BoxStatus->LastText,
            "ERROR, Authorization required (" + URL("/deny") + ")!");

  ClientBox->HttpClient->SetTimeoutMs(300);
  EXPECT_EQ(Get(URL("/slow")), "");
  EXPECT_EQ(ClientWindow->BoxStatus->LastText, "ERROR, http timeout (" + URL("/slow") + ")!");
  const std::string log = Logged();
  EXPECT_NE(log.find("HTTP  , ERROR, http timeout (" + URL("/slow") + ")!"), std::string::npos)
      << log;

  // The quick GET: one second, no error texts, the time-out set back.
  ClientWindow->SetStatus("before", false);
  Opt->timeout_http = 5500;
  std::string answer = "old";
  ClientWindow->HttpGetQuick(URL("/slow"), answer);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(ClientWindow->BoxStatus->LastText, "before");
  EXPECT_EQ(ClientBox->HttpClient->TimeoutMs(), 5000);
  EXPECT_NE(Logged().find(URL("/slow") + ", "), std::string::npos);
  ClientWindow->HttpGetQuick(URL("/who"), answer);
  EXPECT_EQ(answer, "answer");
  Opt->mode = pmClient;
  Opt->timeout_http = 30;
  ClientWindow->HttpGetQuick(URL("/who"), answer);
  EXPECT_EQ(ClientBox->HttpClient->TimeoutMs(), 30000) << "client mode: 30 s, not 30 ms";
}

// A UDP box's stream start sends the box's LiveURL; a zap run by the wait
// clears or replaces it. The request and its log lines keep what was sent.
TEST_F(HttpGetTest, AGetKeepsItsURLWhenTheWaitChangesTheCallersText) {
  const std::string sent = URL("/gone-late");
  const struct {
    const char* Name;
    std::string During;  // LiveURL as the nested zap leaves it
    bool Quick;
  } kCases[] = {
      {"quick, cleared", "", true},
      {"quick, a longer address", sent + "/" + std::string(200, 'x'), true},
      {"with error texts, a longer address", sent + "/" + std::string(200, 'y'), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    Logged();
    ClientBox->LiveURL = sent;
    bool changed = false;
    QTimer::singleShot(50, [&] {
      ClientBox->LiveURL = c.During;
      changed = true;
    });
    std::string answer = "old";
    if (c.Quick)
      ClientWindow->HttpGetQuick(ClientBox->LiveURL, answer);
    else
      ClientWindow->HttpGet(ClientBox->LiveURL, answer);
    EXPECT_TRUE(changed) << "the change came after the request";
    EXPECT_EQ(answer, "");
    const std::string logged = Logged();
    EXPECT_NE(logged.find("ERROR: HTTP 404 (" + sent + ")"), std::string::npos) << logged;
    if (c.Quick) {
      EXPECT_NE(logged.find(sent + ", HTTP 404"), std::string::npos) << logged;
    }
    if (!c.During.empty()) {
      EXPECT_EQ(logged.find(c.During), std::string::npos) << logged;
    }
  }
}

// The component itself, without a window: it asks its context for the box
// at every request and hands its error texts to the context's status line.
TEST_F(HttpGetTest, TheClientNeedsOnlyABoxAndAStatusLine) {
  TKelbo* box = nullptr;
  std::vector<std::string> status;
  const TInstanceClient client({[&box] { return box; },
                                [&status](std::string_view Text, bool LogIt) {
                                  EXPECT_TRUE(LogIt);
                                  status.emplace_back(Text);
                                }});
  std::string answer = "old";
  client.HttpGet(URL("/who"), answer);
  EXPECT_EQ(answer, "") << "no box, no request";
  box = ClientBox.get();
  client.HttpGet(URL("/who"), answer);
  EXPECT_EQ(answer, "answer");
  EXPECT_EQ(Who(), BasicHeader("boxuser", "boxpass"));
  client.HttpGet(URL("/deny"), answer);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(status,
            std::vector<std::string>{"ERROR, Authorization required (" + URL("/deny") + ")!"});
  EXPECT_TRUE(ClientWindow->BoxStatus->LastText.empty())
      << "the window's line is not the context's";
}

TEST(BoxWindowUrls, ParametersAreEncodedAsValuesAndSeparatorsStay) {
  struct Case {
    const char* command;
    const char* parameter;
    const char* query;  // after "http://127.0.0.1:31327/info?"
  };
  const Case kCases[] = {
      {"kelbo_index", "", "kelbo_index;"},
      {"kelbo_time", "1", "kelbo_time;1"},
      {"set_comppreset_provide", "MPEG-4;800;0,75;;;25;MPEG Audio;128;2;true",
       "set_comppreset_provide;MPEG-4;800;0%2C75;;;25;MPEG%20Audio;128;2;true"},
      {"x", "a&b=c?d#e/f%g+h", "x;a%26b%3Dc%3Fd%23e%2Ff%25g%2Bh"},
      {"x",
       "Sport S\xC3\xBC"
       "d",
       "x;Sport%20S%C3%BCd"},
      {"x", ";", "x;;"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.parameter);
    std::string url = "unchanged";
    TBoxWindow::BuildInfoURL("127.0.0.1:31327", c.command, c.parameter, url);
    EXPECT_EQ(url, std::string("http://127.0.0.1:31327/info?") + c.query);
    // What the URL goes to curl as is what was built.
    EXPECT_EQ(EncodeURL(url), url);
  }
  std::string url;
  TBoxWindow::BuildControlURL("h:1", "vlc_stop", "", url);
  EXPECT_EQ(url, "http://h:1/control?vlc_stop;");
  TBoxWindow::BuildObjectURL("h:1", "kelbo", "0", url);
  EXPECT_EQ(url, "http://h:1/object?kelbo;0");
  TBoxWindow::BuildObjectURL("h:1", "", "0", url);
  EXPECT_EQ(url, "http://h:1/object?kelbo;0") << "no command: left as it was";
}

TEST(BoxWindowUrls, FillIpPortFillsTheRemoteVlcsAddress) {
  TKelbo box;
  box.ip_inet = "203.0.113.7";
  box.VLC->vlcport = "8081";
  struct Case {
    const char* name;
    std::string templ, search, replacement, url;
  };
  const Case kCases[] = {
      {"address only", "http://<ip:port>", "", "", "http://203.0.113.7:8081"},
      {"search first", "http://<ip:port>/?control=<cmd>&val=<cmd>", "<cmd>", "stop",
       "http://203.0.113.7:8081/?control=stop&val=stop"},
      {"replacement makes the placeholder", "http://<x>/", "<x>", "<ip:port>",
       "http://203.0.113.7:8081/"},
      {"nothing to fill", "http://a/b", "", "", "http://a/b"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string url;
    TBoxWindow::FillIpPort(&box, c.templ, c.search, c.replacement, url);
    EXPECT_EQ(url, c.url);
  }
}

}  // namespace
