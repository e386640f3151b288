// The announcement socket over the loopback. The instance under test has
// ip_pc 127.0.0.1, so it sends to 127.0.0.255. On Linux that address is a
// plain local address of lo, not a broadcast: a datagram to it reaches one
// socket only, and a socket bound to 127.0.0.255 itself wins over the
// instance's 0.0.0.0. The test's Listener is bound there (sharing the port)
// and hears everything the instance sends. Other instances are plain sockets
// on 127.0.0.2 and 127.0.0.3 that send to the instance at 127.0.0.1; the real
// broadcast of lo, 127.255.255.255, reaches every socket on the port.

#include "UDP.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BoxStatus.h"
#include "FreePort.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "LibVLCFixture.h"
#include "Log.h"
#include "Options.h"
#include "SettingsItems.h"
#include "TestSupport.h"
#include "VLC.h"
#include "WindowHandler.h"

namespace {

constexpr auto kShare = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
constexpr int kWaitMs = 10000;  // a bound, not an expectation

class UDPTest : public vlctest::LibVLCFixture, protected testsupport::TSettingsAndLog {
 protected:
  void SetUp() override {
    LibVLCFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(Begin("lumivo-udp"));
    Opt->log_udp = true;
    Opt->ip_pc = "127.0.0.1";
    ASSERT_NO_FATAL_FAILURE(testsupport::ListenForAnnouncements(Listener, Port));
    ASSERT_TRUE(Peer.bind(QHostAddress("127.0.0.2"), 0));
    ASSERT_TRUE(Peer3.bind(QHostAddress("127.0.0.3"), 0));
    ASSERT_TRUE(Self.bind(QHostAddress("127.0.0.1"), 0));

    for (int i = 0; i < 3; ++i) {
      auto box = std::make_shared<TKelbo>();
      box->Index = i;
      box->name = "Box " + std::to_string(i);
      box->ip = "10.0.0." + std::to_string(5 + i);
      Opt->Boxes.Add(box->name, box);
    }
    Box = Opt->Boxes.Get(0).get();
    Handler = std::make_unique<TWindowHandler>();
    WindowHandler = Handler.get();
    Window = std::make_unique<TBoxWindow>();
    Window->SetWindowBox(Box);
    Handler->RegisterMainWindow(Window.get());

    Udp = std::make_unique<TUDP>();
    ASSERT_TRUE(Udp->Init());
    Logged();
  }
  void TearDown() override {
    Udp.reset();
    for (int i = 0; i < Opt->Boxes.Count(); ++i) {
      TVLC& vlc = *Opt->Boxes.Get(i)->VLC;
      for (TPlayerPtr* slot :
           {&vlc.VlcBase, &vlc.VlcPlay, &vlc.VlcProvide, &vlc.VlcRecord, &vlc.VlcCustom})
        slot->reset();  // borrowed: the test's players go below
    }
    Players.clear();
    Window.reset();
    WindowHandler = nullptr;
    Handler.reset();
    End();
    LibVLCFixture::TearDown();
  }

  // Sends Text from From to the instance and waits until it took it.
  void Deliver(const std::string& Text, QUdpSocket& From) {
    const uint64_t before = Udp->Received();
    ASSERT_EQ(From.writeDatagram(Text.data(), static_cast<qint64>(Text.size()),
                                 QHostAddress("127.0.0.1"), Port),
              static_cast<qint64>(Text.size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Udp->Received() > before; }, kWaitMs)) << Text;
  }
  void Deliver(const std::string& Text) { Deliver(Text, Peer); }

  // What the instance sent so far. It writes inside the handler and the
  // loopback delivers at once, so after Deliver nothing is still on its way.
  std::vector<std::string> Heard() { return testsupport::ReadDatagrams(Listener); }
  // The next datagram the instance sends, waiting for it.
  std::string NextHeard() {
    if (!QTest::qWaitFor([&] { return Listener.hasPendingDatagrams(); }, kWaitMs)) return {};
    QByteArray data(static_cast<int>(Listener.pendingDatagramSize()), '\0');
    Listener.readDatagram(data.data(), data.size());
    return data.toStdString();
  }

  // Client mode with Server (at 127.0.0.3) as the current server, and a
  // started box whose players play its stream.
  void ClientOfServer3(std::shared_ptr<TServerItem> Server, TLibVLC*& Base, TLibVLC*& Play) {
    Opt->mode = pmClient;
    Server->ip = "127.0.0.3";
    Opt->Servers.Add("server", Server);
    Opt->server_index = 0;
    Box->NotStarted = false;
    Base = Playing("base");
    Play = Playing("play");
    ASSERT_NE(Base, nullptr);
    ASSERT_NE(Play, nullptr);
    Box->VLC->VlcBase = vlctest::Borrow(Base);
    Box->VLC->VlcPlay = vlctest::Borrow(Play);
  }

  // A libvlc instance playing the test clip over and over.
  TLibVLC* Playing(const std::string& Name) {
    Players.push_back(vlctest::MakeVLC(Name));
    TLibVLC* vlc = Players.back().get();
    if (vlc) Play(*vlc);
    return vlc;
  }
  static void Play(TLibVLC& Vlc) {
    EXPECT_TRUE(Vlc.PlayMedia(vlctest::Media().Clip.string(), {":input-repeat=65535"}));
    EXPECT_TRUE(vlctest::WaitFor([&] { return Vlc.IsPlaying(); }));
  }

  std::shared_ptr<TStreamItem> AddStream(const std::string& Ip) {
    auto item = std::make_shared<TStreamItem>();
    item->Index = Opt->Streams.Count();
    item->Ip = Ip;
    item->Port = "31328";
    item->WebPort = "31327";
    item->Caption = Ip + ", Das Erste - Tagesschau";
    Opt->Streams.Add(item->Caption, item);
    return item;
  }

  quint16 Port = 0;
  QUdpSocket Listener, Peer, Peer3, Self;
  TKelbo* Box = nullptr;
  std::unique_ptr<TWindowHandler> Handler;
  std::unique_ptr<TBoxWindow> Window;
  std::unique_ptr<TUDP> Udp;
  std::vector<std::unique_ptr<TLibVLC>> Players;
};

// --- The socket

TEST_F(UDPTest, BroadcastAddressIsTheAddressUpToItsLastDotAndTwoFiftyFive) {
  EXPECT_EQ(TUDP::BroadcastAddress("192.168.1.20"), "192.168.1.255");
  EXPECT_EQ(TUDP::BroadcastAddress("127.0.0.1"), "127.0.0.255");
  EXPECT_EQ(TUDP::BroadcastAddress("10.1.2"), "10.1.255");
  EXPECT_EQ(TUDP::BroadcastAddress("nodots"), ".255");
}

TEST_F(UDPTest, ASecondInstanceOnThisPCSharesThePortAndBothHearABroadcast) {
  // Binding succeeds only because the instance shares the port as well.
  QUdpSocket second;
  ASSERT_TRUE(second.bind(QHostAddress::AnyIPv4, Port, kShare))
      << second.errorString().toStdString();
  const std::string check = "[CHECK];127.0.0.2;10.0.0.5";
  const uint64_t before = Udp->Received();
  Peer.writeDatagram(check.data(), static_cast<qint64>(check.size()),
                     QHostAddress("127.255.255.255"), Port);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Udp->Received() > before; }, kWaitMs));
  EXPECT_EQ(NextHeard(), "[CHECKFAIL];127.0.0.2;10.0.0.5");
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.hasPendingDatagrams(); }, kWaitMs));
  QByteArray data(static_cast<int>(second.pendingDatagramSize()), '\0');
  second.readDatagram(data.data(), data.size());
  EXPECT_EQ(data.toStdString(), check);
}

TEST_F(UDPTest, InitFailsOnAPortItCannotBindAndASendOpensTheSocketLater) {
  QUdpSocket taken;  // bound without sharing: nobody else gets this port
  ASSERT_TRUE(taken.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
  const struct {
    const char* name;
    std::string port;
  } kCases[] = {{"not a number", "udp"}, {"zero", "0"},
                {"too big", "65536"},    {"negative", "-5"},
                {"trailing", "80x"},     {"taken", std::to_string(taken.localPort())}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Opt->broadcastport_udp = c.port;
    TUDP udp;
    EXPECT_FALSE(udp.Init());
    EXPECT_FALSE(udp.IsOpen());
    const std::string log = Logged();
    EXPECT_NE(log.find(", FUNC  , ERROR: udp init failed!"), std::string::npos) << log;
  }
  // Once the setting is right again, the next send opens the socket.
  Opt->broadcastport_udp = std::to_string(Port);
  TUDP late;
  EXPECT_FALSE(late.IsOpen());
  late.SendText("[STREAM];127.0.0.1", true);
  EXPECT_TRUE(late.IsOpen());
  EXPECT_EQ(NextHeard(), "[STREAM];127.0.0.1");
}

TEST_F(UDPTest, SendTextSendsOneDatagramToTheBroadcastAddressAndLogsOnRequest) {
  const struct {
    const char* name;
    std::string ipPc, text;
    bool logIt;
    bool sent;
  } kCases[] = {
      {"logged", "127.0.0.1", "[STREAM];127.0.0.1", true, true},
      {"not logged", "127.0.0.1", "[STOP];127.0.0.1", false, true},
      {"one blank", "127.0.0.1", " ", true, false},
      {"no ip_pc", "", "[SHUTDOWN];", true, false},
      {"no address", "nodots", "[STOP];nodots", true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Opt->ip_pc = c.ipPc;
    Udp->SendText(c.text, c.logIt);
    const std::vector<std::string> heard = Heard();
    EXPECT_EQ(heard, c.sent ? std::vector<std::string>{c.text} : std::vector<std::string>{});
    const std::string log = Logged();
    const bool logged = log.find(", UDP   , send: " + c.text + "\r\n") != std::string::npos;
    EXPECT_EQ(logged, c.sent && c.logIt) << log;
  }
}

// --- Checking whether a box is shown elsewhere

TEST_F(UDPTest, CheckIsAnsweredOnlyForTheShownBoxInLiveAndServerMode) {
  const struct {
    const char* name;
    TProgramMode mode;
    std::string datagram;
    QUdpSocket* from;  // null: Peer
    bool answered;
  } kCases[] = {
      {"live, shown box", pmLive, "[CHECK];127.0.0.2;10.0.0.5", nullptr, true},
      {"server, shown box", pmServer, "[CHECK];127.0.0.2;10.0.0.5", nullptr, true},
      {"another box", pmLive, "[CHECK];127.0.0.2;10.0.0.6", nullptr, false},
      {"address only begins alike", pmLive, "[CHECK];127.0.0.2;10.0.0.50", nullptr, false},
      {"address inside a longer one", pmLive, "[CHECK];127.0.0.2;110.0.0.5", nullptr, false},
      {"client mode", pmClient, "[CHECK];127.0.0.2;10.0.0.5", nullptr, false},
      {"stream mode", pmStream, "[CHECK];127.0.0.2;10.0.0.5", nullptr, false},
      {"own question", pmLive, "[CHECK];127.0.0.1;10.0.0.5", &Self, false},
      {"forged sender", pmLive, "[CHECK];127.0.0.3;10.0.0.5", nullptr, false},
      {"missing box", pmLive, "[CHECK];127.0.0.2", nullptr, false},
      {"empty box", pmLive, "[CHECK];127.0.0.2;", nullptr, false},
      {"extra field", pmLive, "[CHECK];127.0.0.2;10.0.0.5;x", nullptr, false},
      {"kind inside field 1", pmLive, "x[CHECK];127.0.0.2;10.0.0.5", nullptr, false},
      {"kind in lower case", pmLive, "[check];127.0.0.2;10.0.0.5", nullptr, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Opt->mode = c.mode;
    Deliver(c.datagram, c.from ? *c.from : Peer);
    const std::vector<std::string> heard = Heard();
    EXPECT_EQ(heard, c.answered ? std::vector<std::string>{"[CHECKFAIL];127.0.0.2;10.0.0.5"}
                                : std::vector<std::string>{});
  }
  // The answer follows the active box.
  Opt->mode = pmLive;
  Window->SetWindowBox(Opt->Boxes.Get(1).get());
  Handler->SetActiveBox(*Opt->Boxes.Get(1));
  Deliver("[CHECK];127.0.0.2;10.0.0.6");
  EXPECT_EQ(Heard(), std::vector<std::string>{"[CHECKFAIL];127.0.0.2;10.0.0.6"});
}

TEST_F(UDPTest, CheckFailForThisPCMarksTheBoxInUseUntilTheNextInit) {
  const struct {
    const char* name;
    TProgramMode mode;
    std::string datagram;
    bool inUse;
  } kCases[] = {
      // Field 2 names the asker, so the answer comes from another address.
      {"for this PC", pmLive, "[CHECKFAIL];127.0.0.1;10.0.0.5", true},
      {"server mode", pmServer, "[CHECKFAIL];127.0.0.1;10.0.0.5", true},
      {"for another PC", pmLive, "[CHECKFAIL];127.0.0.4;10.0.0.5", false},
      {"address only begins alike", pmLive, "[CHECKFAIL];127.0.0.11;10.0.0.5", false},
      {"client mode", pmClient, "[CHECKFAIL];127.0.0.1;10.0.0.5", false},
      {"stream mode", pmStream, "[CHECKFAIL];127.0.0.1;10.0.0.5", false},
      {"missing box", pmLive, "[CHECKFAIL];127.0.0.1", false},
      {"kind inside field 1", pmLive, " [CHECKFAIL];127.0.0.1;10.0.0.5", false},
      {"too long", pmLive, "[CHECKFAIL];127.0.0.1;" + std::string(5000, '1'), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Opt->mode = c.mode;
    ASSERT_TRUE(Udp->Init());
    Deliver(c.datagram);
    EXPECT_EQ(Udp->BoxInUse, c.inUse);
    EXPECT_EQ(Udp->LastCheckFail, c.inUse ? c.datagram : std::string());
    Udp->LastCheckFail.clear();
  }
  Opt->mode = pmLive;
  Deliver("[CHECKFAIL];127.0.0.1;10.0.0.5");
  ASSERT_TRUE(Udp->BoxInUse);
  EXPECT_TRUE(Udp->Init());
  EXPECT_FALSE(Udp->BoxInUse);
}

// --- Streams offered by other instances

TEST_F(UDPTest, StreamIsAnsweredWithOneInfoPerBoxWhoseProvidingInstancePlays) {
  // Box 0 has no providing instance, box 1's plays, box 2's exists idle.
  Players.push_back(vlctest::MakeVLC("idle"));
  Opt->Boxes.Get(2)->VLC->VlcProvide = vlctest::Borrow(Players.back().get());
  TKelbo& provider = *Opt->Boxes.Get(1);
  provider.VLC->VlcProvide = vlctest::Borrow(Playing("provide"));
  ASSERT_NE(provider.VLC->VlcProvide, nullptr);
  auto channel = std::make_shared<TChannel>();
  channel->Name = "News;24";
  channel->IsTV = lumivo_abi::kTrue;
  channel->CurrentProgram.EventID = "1";
  channel->CurrentProgram.Title = "Headlines; Weather";
  provider.SetCurrentChannel(channel);
  Opt->streamport_prov = "40000";
  Opt->server_port = "40100";
  const std::string info = "[INFO];127.0.0.1;40001;40100;News,24;Headlines, Weather;;tv;";

  for (TProgramMode mode : {pmLive, pmStream, pmClient, pmServer}) {
    SCOPED_TRACE(mode);
    Opt->mode = mode;
    Deliver("[STREAM];127.0.0.2");
    EXPECT_EQ(Heard(), std::vector<std::string>{info});
  }
  const std::string log = Logged();
  EXPECT_NE(log.find(", UDP   , recvd: [STREAM];127.0.0.2\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(", UDP   , send: " + info + "\r\n"), std::string::npos) << log;

  // A radio channel with both programmes; the next one is TV again.
  channel->IsTV = lumivo_abi::kFalse;
  channel->NextProgram.EventID = "2";
  channel->NextProgram.Title = "Music";
  Deliver("[STREAM];127.0.0.3", Peer3);
  EXPECT_EQ(Heard(), std::vector<std::string>{
                         "[INFO];127.0.0.1;40001;40100;News,24;Headlines, Weather;Music;radio;"});

  const struct {
    const char* name;
    std::string datagram;
    QUdpSocket* from;
    bool provide;
  } kSilent[] = {
      {"own question", "[STREAM];127.0.0.1", &Self, true},
      {"not providing", "[STREAM];127.0.0.2", &Peer, false},
      {"forged sender", "[STREAM];127.0.0.3", &Peer, true},
      {"extra field", "[STREAM];127.0.0.2;", &Peer, true},
      {"kind inside field 1", "[STREAM]x;127.0.0.2", &Peer, true},
  };
  for (const auto& c : kSilent) {
    SCOPED_TRACE(c.name);
    Opt->provide_active = c.provide;
    Deliver(c.datagram, *c.from);
    EXPECT_TRUE(Heard().empty());
  }
}

TEST_F(UDPTest, InfoBuildsOneStreamItemPerProviderInStreamMode) {
  Opt->mode = pmStream;
  Deliver("[INFO];127.0.0.2;31328;31327;Das Erste;Tagesschau;Wetter;tv;");
  Deliver("[INFO];127.0.0.3;31329;31327;Radio Eins;Morning;;radio;", Peer3);
  ASSERT_EQ(Opt->Streams.Count(), 2);
  const auto first = Opt->Streams.Get(0), second = Opt->Streams.Get(1);
  EXPECT_EQ(Opt->Streams.Text(0), "127.0.0.2, Das Erste - Tagesschau");
  EXPECT_EQ(first->Caption, "127.0.0.2, Das Erste - Tagesschau");
  EXPECT_EQ(first->Ip, "127.0.0.2");
  EXPECT_EQ(first->Port, "31328");
  EXPECT_EQ(first->WebPort, "31327");
  EXPECT_TRUE(first->IsTV);
  EXPECT_EQ(first->Index, 0);
  EXPECT_EQ(Opt->Streams.Text(1), "127.0.0.3, Radio Eins - Morning");
  EXPECT_FALSE(second->IsTV);
  EXPECT_EQ(second->Index, 1);
  const std::string log = Logged();
  EXPECT_NE(
      log.find(", UDP   , recvd: [INFO];127.0.0.3;31329;31327;Radio Eins;Morning;;radio;\r\n"),
      std::string::npos)
      << log;

  // The first provider's next announcement takes its place.
  Deliver("[INFO];127.0.0.2;31330;8080;Bayern 3;News;;radio;");
  ASSERT_EQ(Opt->Streams.Count(), 2);
  const auto replaced = Opt->Streams.Get(0);
  EXPECT_NE(replaced, first);
  EXPECT_EQ(Opt->Streams.Text(0), "127.0.0.2, Bayern 3 - News");
  EXPECT_EQ(replaced->Port, "31330");
  EXPECT_EQ(replaced->WebPort, "8080");
  EXPECT_FALSE(replaced->IsTV);
  EXPECT_EQ(replaced->Index, 0);
  EXPECT_EQ(Opt->Streams.Get(1), second);
}

// Anyone on the network may send an announcement; line breaks in its
// fields stay inside its one log entry.
TEST_F(UDPTest, AnInfoWithLineBreaksIsLoggedAsOneLine) {
  Opt->mode = pmStream;
  Deliver("[INFO];127.0.0.2;31328;31327;Das Erste\r\n12:00:00:000, FUNC  , forged;News;;tv;");
  ASSERT_EQ(Opt->Streams.Count(), 1);
  const std::string log = Logged();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find(", UDP   , recvd: [INFO];127.0.0.2;31328;31327;Das Erste\\r\\n"
                     "12:00:00:000, FUNC  , forged;News;;tv;\r\n"),
            std::string::npos)
      << log;
}

TEST_F(UDPTest, InfoThatIsOwnForgedMalformedOrOutOfModeIsIgnored) {
  const std::string good = "[INFO];127.0.0.2;31328;31327;Das Erste;Tagesschau;;tv;";
  const struct {
    const char* name;
    std::string datagram;
    QUdpSocket* from;
    TProgramMode mode;
    std::string ipPc;
  } kCases[] = {
      {"own announcement", "[INFO];127.0.0.1;31328;31327;Das Erste;Tagesschau;;tv;", &Self,
       pmStream, "127.0.0.1"},
      {"live mode", good, &Peer, pmLive, "127.0.0.1"},
      {"client mode", good, &Peer, pmClient, "127.0.0.1"},
      {"no ip_pc", good, &Peer, pmStream, ""},
      {"forged sender", "[INFO];127.0.0.3;31328;31327;Das Erste;Tagesschau;;tv;", &Peer, pmStream,
       "127.0.0.1"},
      {"no channel name", "[INFO];127.0.0.2;31328;31327;;Tagesschau;;tv;", &Peer, pmStream,
       "127.0.0.1"},
      {"stream port 0", "[INFO];127.0.0.2;0;31327;Das Erste;Tagesschau;;tv;", &Peer, pmStream,
       "127.0.0.1"},
      {"stream port too big", "[INFO];127.0.0.2;65536;31327;Das Erste;Tagesschau;;tv;", &Peer,
       pmStream, "127.0.0.1"},
      {"stream port with a path", "[INFO];127.0.0.2;80/x;31327;Das Erste;Tagesschau;;tv;", &Peer,
       pmStream, "127.0.0.1"},
      {"web port empty", "[INFO];127.0.0.2;31328;;Das Erste;Tagesschau;;tv;", &Peer, pmStream,
       "127.0.0.1"},
      {"a field too many (a ; in a name)", "[INFO];127.0.0.2;31328;31327;Das;Erste;Tagesschau;;tv;",
       &Peer, pmStream, "127.0.0.1"},
      {"no closing ;", "[INFO];127.0.0.2;31328;31327;Das Erste;Tagesschau;;tv", &Peer, pmStream,
       "127.0.0.1"},
      {"kind inside field 1", "x[INFO];127.0.0.2;31328;31327;Das Erste;Tagesschau;;tv;", &Peer,
       pmStream, "127.0.0.1"},
      {"too long", "[INFO];127.0.0.2;31328;31327;" + std::string(5000, 'x') + ";Tagesschau;;tv;",
       &Peer, pmStream, "127.0.0.1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Opt->mode = c.mode;
    Opt->ip_pc = c.ipPc;
    Deliver(c.datagram, *c.from);
    EXPECT_EQ(Opt->Streams.Count(), 0);
  }
  // The same socket still takes a good one.
  Opt->mode = pmStream;
  Opt->ip_pc = "127.0.0.1";
  Deliver(good);
  EXPECT_EQ(Opt->Streams.Count(), 1);
}

// --- A provider or server stops, starts or goes away

// In client mode the current server's [STOP] (a zap on it, its user's stop)
// and [SHUTDOWN] end the stream the window plays: the players stop (from
// the event loop, after the handler), the watch holds the stream as lost
// and the status line says so, naming the server, until the server's
// stream runs again. Datagrams of others, and a window that plays nothing
// or whose switch plays anew, are left alone (a shut-down server is shown
// all the same).
TEST_F(UDPTest, TheServersStopOrShutdownLosesTheClientsStream) {
  TLibVLC* base = nullptr;
  TLibVLC* play = nullptr;
  ASSERT_NO_FATAL_FAILURE(ClientOfServer3(std::make_shared<TServerItem>(), base, play));
  QUdpSocket peer33;  // its address begins like the server's
  ASSERT_TRUE(peer33.bind(QHostAddress("127.0.0.33"), 0));

  const std::string playing = "playing HTTP stream...";
  const std::string gone = "connection to server 127.0.0.3 lost!";
  using E = TStreamWatch::TEvent;
  const struct {
    const char* name;
    std::string datagram;
    QUdpSocket* from;
    bool plays;     // the window plays the server's stream before
    bool switches;  // a switch runs meanwhile
    bool lost;
    std::string status;  // afterwards
    std::string logged;  // with the loss
  } kCases[] = {
      {"another PC's stop", "[STOP];127.0.0.2", &Peer, true, false, false, playing, ""},
      {"an address that begins alike", "[STOP];127.0.0.33", &peer33, true, false, false, playing,
       ""},
      {"forged: the server's address from this PC", "[STOP];127.0.0.3", &Self, true, false,
       false, playing, ""},
      {"kind inside field 1", "x[STOP];127.0.0.3", &Peer3, true, false, false, playing, ""},
      {"a field too many", "[STOP];127.0.0.3;", &Peer3, true, false, false, playing, ""},
      {"the server's stop", "[STOP];127.0.0.3", &Peer3, true, false, true,
       "no stream from server!", "the server stopped its stream ("},
      {"the server's shutdown", "[SHUTDOWN];127.0.0.3", &Peer3, true, false, true, gone,
       "the server shut down ("},
      {"the server's stop while a switch plays anew", "[STOP];127.0.0.3", &Peer3, true, true,
       false, playing, ""},
      {"the server's stop while nothing plays", "[STOP];127.0.0.3", &Peer3, false, false, false,
       playing, ""},
      {"the server's shutdown while nothing plays", "[SHUTDOWN];127.0.0.3", &Peer3, false, false,
       false, gone, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (TLibVLC* player : {base, play}) {
      if (c.plays && !player->HasPlayer()) Play(*player);
      if (!c.plays) TLibVLC::StopAndReleaseAll({player});
    }
    // The stream engine tells the watch of its start and the data; a
    // switch has stopped the stream before it starts it anew.
    Window->WatchEvent(E::Stop);
    if (c.plays && !c.switches) {
      Window->WatchEvent(E::Start);
      Window->WatchEvent(E::DataCame);
    }
    Window->BoxStatus->SetStatus(Window.get(), playing);
    SwitchBusy = c.switches;
    Logged();
    Deliver(c.datagram, *c.from);
    QCoreApplication::processEvents();
    // The switch's own start follows.
    if (c.switches) Window->WatchEvent(E::Start);
    SwitchBusy = false;
    EXPECT_EQ(Window->StreamLost(), c.lost);
    EXPECT_EQ(Window->BoxStatus->LastText, c.status);
    EXPECT_EQ(base->HasPlayer(), c.plays && !c.lost);
    EXPECT_EQ(play->HasPlayer(), c.plays && !c.lost);
    const std::string log = Logged();
    if (c.lost) {
      EXPECT_NE(log.find(", UDP   , recvd: " + c.datagram + "\r\n"), std::string::npos) << log;
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
      EXPECT_NE(log.find("STATE , " + c.status), std::string::npos) << log;
      EXPECT_TRUE(Window->TimerWatchTurn->isActive()) << "the watch's turns go on";
      // The user stops: the watch ends.
      Window->WatchEvent(E::Stop);
      EXPECT_FALSE(Window->StreamLost());
    } else {
      EXPECT_EQ(log.find("the server s"), std::string::npos) << log;
    }
  }

  // Lost by the server's stop, then told of its shutdown: the status line
  // names the server as gone.
  for (TLibVLC* player : {base, play}) Play(*player);
  Window->WatchEvent(E::Start);
  Window->WatchEvent(E::DataCame);
  Deliver("[STOP];127.0.0.3", Peer3);
  QCoreApplication::processEvents();
  ASSERT_TRUE(Window->StreamLost());
  Deliver("[SHUTDOWN];127.0.0.3", Peer3);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Window->StreamLost());
  EXPECT_EQ(Window->BoxStatus->LastText, gone);
  Window->WatchEvent(E::Stop);
}

// A client's server that went away without a word ([SHUTDOWN] never came):
// the data watch finds the stream lost, the server is asked, and the
// status line says that it does not answer, by its name, rather than that
// its stream is missing.
TEST_F(UDPTest, AServerThatNoLongerAnswersIsNamedInTheStatus) {
  auto server = std::make_shared<TServerItem>();
  server->name = "Wohnzimmer";
  server->port = std::to_string(testsupport::FreePort());  // held, not listened on
  TLibVLC* base = nullptr;
  TLibVLC* play = nullptr;
  ASSERT_NO_FATAL_FAILURE(ClientOfServer3(server, base, play));
  using E = TStreamWatch::TEvent;
  Window->WatchEvent(E::Start);
  Window->WatchEvent(E::DataCame);
  Logged();
  Window->WatchEvent(E::DataStopped);
  EXPECT_EQ(Window->Watch().State(), TStreamWatch::TState::ServerGone);
  EXPECT_EQ(Window->BoxStatus->LastText, "server Wohnzimmer does not answer!");
  EXPECT_TRUE(Window->TimerWatchTurn->isActive()) << "each turn asks it again";
  Window->WatchEvent(E::Stop);
}

TEST_F(UDPTest, StopInStreamModeStopsTheStreamOfThatProviderOnly) {
  Opt->mode = pmStream;
  Box->CurrentStream = AddStream("127.0.0.3");
  TLibVLC* play = Playing("play");
  ASSERT_NE(play, nullptr);
  Box->VLC->VlcPlay = vlctest::Borrow(play);
  // A started box with its re-stream: the stream engine stops nothing
  // before.
  Box->NotStarted = false;
  Players.push_back(vlctest::MakeVLC("base"));
  Box->VLC->VlcBase = vlctest::Borrow(Players.back().get());

  Opt->ip_pc = "";  // without an own address nothing is taken
  Deliver("[STOP];127.0.0.3", Peer3);
  EXPECT_TRUE(play->HasPlayer());
  Opt->ip_pc = "127.0.0.1";
  Deliver("[STOP];127.0.0.2");
  EXPECT_TRUE(play->HasPlayer());
  EXPECT_EQ(Logged().find("recvd:"), std::string::npos);
  Deliver("[STOP];127.0.0.3", Peer3);
  EXPECT_FALSE(play->HasPlayer());
  const std::string log = Logged();
  EXPECT_NE(log.find(", UDP   , recvd: [STOP];127.0.0.3\r\n"), std::string::npos) << log;
}

// (A client's server that shuts down: TheServersStopOrShutdownLosesTheClientsStream.)
TEST_F(UDPTest, ShutdownOfTheSelectedStreamShowsConnectionLost) {
  auto server = std::make_shared<TServerItem>();
  server->ip = "127.0.0.3";
  Opt->Servers.Add("server", server);
  AddStream("127.0.0.2");
  AddStream("127.0.0.3");
  TLibVLC* play = Playing("play");
  ASSERT_NE(play, nullptr);
  Box->VLC->VlcPlay = vlctest::Borrow(play);
  const struct {
    const char* name;
    TProgramMode mode;
    int streamIndex;
    std::string datagram;
    QUdpSocket* from;
    std::string ipPc;
    bool lost;
  } kCases[] = {
      {"client: another PC", pmClient, 0, "[SHUTDOWN];127.0.0.2", &Peer, "127.0.0.1", false},
      {"stream: the selected one", pmStream, 1, "[SHUTDOWN];127.0.0.3", &Peer3, "127.0.0.1", true},
      {"stream: another provider", pmStream, 0, "[SHUTDOWN];127.0.0.3", &Peer3, "127.0.0.1", false},
      {"stream: none selected", pmStream, 5, "[SHUTDOWN];127.0.0.3", &Peer3, "127.0.0.1", false},
      {"live mode", pmLive, 1, "[SHUTDOWN];127.0.0.3", &Peer3, "127.0.0.1", false},
      {"no ip_pc", pmClient, 0, "[SHUTDOWN];127.0.0.3", &Peer3, "", false},
      {"forged sender", pmClient, 0, "[SHUTDOWN];127.0.0.3", &Peer, "127.0.0.1", false},
      {"kind in field 2", pmClient, 0, "[STOP];[SHUTDOWN];127.0.0.3", &Peer3, "127.0.0.1", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Opt->mode = c.mode;
    Opt->StreamIndex = c.streamIndex;
    Opt->ip_pc = c.ipPc;
    Window->BoxStatus->SetStatus(Window.get(), "playing");
    if (!play->HasPlayer()) Play(*play);
    Deliver(c.datagram, *c.from);
    EXPECT_EQ(Window->BoxStatus->LastText, c.lost ? "connection lost!" : "playing");
    EXPECT_EQ(Window->BoxStatus->PanelText(0).toStdString(),
              c.lost ? " connection lost!" : " playing");
    EXPECT_EQ(play->HasPlayer(), !c.lost);
  }
  // Shown directly, not as a logged status.
  EXPECT_EQ(Logged().find("connection lost!"), std::string::npos);
}

// Occurrences of Text in Log.
size_t Count(const std::string& Log, const std::string& Text) {
  size_t n = 0;
  for (size_t at = Log.find(Text); at != std::string::npos; at = Log.find(Text, at + 1)) ++n;
  return n;
}

TEST_F(UDPTest, StartIsFollowedUpFromTheEventLoopAfterTheHandlerReturned) {
  Opt->mode = pmStream;
  Box->CurrentStream = AddStream("127.0.0.2");
  Deliver("[START];127.0.0.3", Peer3);  // another provider than the box's
  Deliver("[START];127.0.0.1", Self);   // this PC's own
  Deliver("[START];127.0.0.2");
  // Handled while the first waits, not inside it; the repeated [START]
  // joins the follow-up under way.
  Deliver("[START];127.0.0.2");
  Deliver("[STREAM];127.0.0.2");
  std::string log = Logged();
  EXPECT_EQ(Count(log, ", FUNC  , Delay 2000ms\r\n"), 2u) << log;
  EXPECT_NE(log.find(", UDP   , recvd: [STREAM];127.0.0.2\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("recvd: [START]"), std::string::npos) << log;
  EXPECT_TRUE(Heard().empty());

  // Later the providers are asked again, once.
  EXPECT_EQ(NextHeard(), "[STREAM];127.0.0.1");
  QTest::qWait(TUDP::kStreamWaitMs + 1000);  // the switch, and room for a second follow-up
  EXPECT_TRUE(Heard().empty());
  log = Logged();
  EXPECT_EQ(Count(log, ", UDP   , recvd: [START];127.0.0.2\r\n"), 1u) << log;
  EXPECT_EQ(Count(log, ", UDP   , send: [STREAM];127.0.0.1\r\n"), 1u) << log;
  EXPECT_EQ(Count(log, ", FUNC  , Delay 1000ms\r\n"), 1u) << log;
  EXPECT_LT(log.find("recvd: [START];127.0.0.2"), log.find("Delay 1000ms"));
  EXPECT_EQ(log.find("recvd: [START];127.0.0.3"), std::string::npos) << log;

  // Once done, the next [START] is followed up again.
  Deliver("[START];127.0.0.2");
  EXPECT_EQ(NextHeard(), "[STREAM];127.0.0.1");
}

TEST_F(UDPTest, AFollowUpPendingWhenTheSocketGoesIsDropped) {
  Opt->mode = pmStream;
  Box->CurrentStream = AddStream("127.0.0.2");
  Deliver("[START];127.0.0.2");
  Udp.reset();
  QTest::qWait(TUDP::kStartWaitMs + 500);
  EXPECT_TRUE(Heard().empty());
}

}  // namespace
