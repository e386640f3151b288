// The box session start's chain off screen in live, server and stream mode
// (SessionStartFixture.h sets it up): every step in order to the playing
// channel, each failing step ending the start with its text, the steps that
// only report, an exception in the chain, and another instance on the box;
// stream mode without a stream and with another instance's stream.

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QUdpSocket>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bouquet.h"
#include "BoxMenu.h"
#include "ChannelLogo.h"
#include "Compression.h"
#include "FrmOSD_Telnet.h"
#include "FrmOptions.h"
#include "OSDForms.h"
#include "Paths.h"
#include "SessionStartFixture.h"
#include "Settings.h"
#include "SettingsItems.h"
#include "TelnetView.h"

namespace session_test {

// --- Live and server mode

// Every step of live mode, in order, to the box's current channel playing:
// the other instances asked, the box pinged, the telnet login, the plug-in
// bound, the box clock read (90 seconds ahead of the PC), the bouquets and
// logos loaded, the libvlc instances made, the zap, the EPG grabber.
TEST_F(SessionStartTest, LiveStartRunsEveryStepToThePlayingChannel) {
  TBoxSimulator& sim = StartSim(TFirmware::Neutrino, "127.0.0.42", true, 90);
  ASSERT_TRUE(sim.SetCurrentChannel(1));  // "Lumi Zwei HD", bouquet 0 position 1
  auto box = AddBox(sim, "");             // the plug-in is found by asking
  Opt->telnet_autologin = true;
  Opt->show_message = true;
  ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(
      QString::fromStdString((Folder / "logos" / (sim.ChannelId(1) + ".bmp")).string())));
  Splash->show();

  ASSERT_TRUE(Window->InitKelbo(true));

  EXPECT_FALSE(SessionStarting);
  EXPECT_TRUE(::Starting) << "the first activation ends the start";
  EXPECT_FALSE(Splash->isVisible());
  EXPECT_EQ(Splash->LblStatus->text().toStdString(),
            "VLC " + Window->VLCVersion + "\n" + kNeutrino + " " +
                box->BoundInterface->GetDLLVersion() + ", by " +
                box->BoundInterface->GetDLLAuthor());
  EXPECT_EQ(Ping->Asked(), std::vector<std::string>{"127.0.0.42"});
  ASSERT_TRUE(box->BoundInterface);
  EXPECT_EQ(box->interface, kNeutrino);
  EXPECT_NEAR(box->ClockOffset * 86400, -90, 3);
  EXPECT_EQ(box->BoxMode, "tv");
  EXPECT_FALSE(box->UseUDP);
  EXPECT_TRUE(box->TelnetLoggedIn);
  EXPECT_FALSE(box->NotStarted);
  EXPECT_TRUE(box->DataLoaded);
  // The channel menus show the started box: its bouquets with the running
  // channel ticked, and the channel's audio tracks.
  const TBoxMenu& menu = *Window->BoxMenu;
  ASSERT_EQ(menu.Bouquets1->actions().size(), 3);
  const QMenu* first = menu.Bouquets1->actions()[0]->menu();
  ASSERT_TRUE(first && first->actions().size() > 1);
  EXPECT_TRUE(first->actions()[1]->isChecked());
  EXPECT_FALSE(menu.Audio1->actions().isEmpty());

  ASSERT_EQ(box->BouquetCount(), 3);
  EXPECT_EQ(box->CurrentBouquet(), box->GetBouquet(0));
  EXPECT_EQ(box->CurrentChannel()->ChannelID, sim.ChannelId(1));
  EXPECT_EQ(box->CurrentBouquet()->LastChannelIndex, 1);
  {
    auto lock = box->LockModel();
    for (const auto& bouquet : box->Bouquets)
      for (const auto& channel : bouquet.Object->Channels) {
        SCOPED_TRACE(channel.Object->Name);
        ASSERT_TRUE(channel.Object->Logo);
        if (channel.Object->ChannelID == sim.ChannelId(1)) {
          EXPECT_EQ(channel.Object->Logo->Kind, TLogo::lkFile);
          EXPECT_EQ(channel.Object->Logo->ChannelID, sim.ChannelId(1));
        } else {
          EXPECT_EQ(channel.Object->Logo,
                    channel.Object->TV() ? TLogo::TVPicture() : TLogo::RadioPicture());
        }
      }
  }

  ASSERT_TRUE(box->VLC->VlcBase);
  ASSERT_TRUE(box->VLC->VlcPlay);
  EXPECT_TRUE(box->VLC->VlcRecord);
  EXPECT_FALSE(box->VLC->VlcProvide);
  EXPECT_TRUE(WaitFor([&] { return box->VLC->VlcPlay->IsPlaying(); }, 20000))
      << "the current channel plays";
  EXPECT_TRUE(box->EPGThreadRunning());

  const TBoxState state = sim.State();
  EXPECT_EQ(state.TelnetLogins, 1);
  EXPECT_EQ(state.Messages, std::vector<std::string>{"Lumivo is active!"});
  EXPECT_FALSE(state.Standby);
  ExpectInOrder(Logged(), {"send: [CHECK];127.0.0.1;127.0.0.42", "Lumivo v", "Ping: 127.0.0.42",
                           "Ping Status: Success(0)", "telnet login...",
                           "getting box time...",
                           box->name + ": Interface loaded from " + kNeutrino,
                           "loading bouquets...", "initializing vlc..."});

  // The telnet console opened now shows the session the start logged in,
  // up to the box's prompt.
  TFrmOSD_Telnet* console = TelnetForm(Window->OSD());
  ASSERT_NE(console, nullptr);
  console->ShowTelnet(box.get(), false, false, true);
  // The box echoes nothing: the prompt follows "login: " on its line.
  EXPECT_EQ(console->View->Text().toStdString(), "login: # ");
  EXPECT_EQ(sim.State().TelnetLogins, 1);
}

// A window opened hidden for a box is started through the registry: shown,
// and its box's session runs to the playing channel.
TEST_F(SessionStartTest, AHiddenWindowStartedThroughTheRegistryStartsItsSession) {
  // Its own address: the live start's test streams from 127.0.0.42 too.
  TBoxSimulator& sim = StartSim(TFirmware::Neutrino, "127.0.0.45", true);
  auto box = AddBox(sim, kNeutrino);
  WindowHandler->RegisterMainWindow(Window.get());
  ASSERT_FALSE(Window->isVisible());

  WindowHandler->StartBoxWindows(*box, 40);

  EXPECT_TRUE(Window->isVisible());
  EXPECT_FALSE(box->NotStarted);
  ASSERT_TRUE(box->VLC->VlcPlay);
  EXPECT_TRUE(WaitFor([&] { return box->VLC->VlcPlay->IsPlaying(); }, 20000));
}

// The first failing step ends the chain with its text: on the status line
// and the splash, in the log, and the box not started. The steps after it
// do not run.
TEST_F(SessionStartTest, EachFailingStepEndsTheStartWithItsText) {
  TBoxSimulator& sim = StartSim(TFirmware::Neutrino, "127.0.0.42", false);
  struct Case {
    const char* Name;
    std::function<void(TKelbo&)> Arrange;
    std::string Text;
    bool Pinged;
  };
  TPlayback oddBox("", "");
  oddBox.Set("/control/gettime?rawtime", "abc");
  const auto fault = [&sim](TWebFault Fault, const char* Path) {
    TBoxFaults faults;
    faults.Web = Fault;
    faults.OnlyPath = Path;
    sim.SetFaults(faults);
  };
  const Case kCases[] = {
      {"the box does not answer the ping", [&](TKelbo&) { Ping->Answer = false; },
       "no connection to kelbo!", true},
      {"an unknown mode", [&](TKelbo&) { Opt->mode = 7; }, "mode does not exist !?", false},
      {"the configured plug-in is not there",
       [](TKelbo& Box) { Box.interface = "Lumivo_other.so"; },
       "plug-in Lumivo_other.so not found in " + AppDir() + "!", true},
      {"no plug-in accepts the box",
       [&](TKelbo& Box) {
         Box.interface.clear();
         fault(TWebFault::ServerError, "/control/gettime");
       },
       "no connection to box!", true},
      {"wrong credentials",
       [&](TKelbo& Box) {
         Box.user = "root";
         Box.pass = "wrong";
         fault(TWebFault::Unauthorized, "");
       },
       "box refused user or password!", true},
      {"wrong credentials while the plug-in is detected",
       [&](TKelbo& Box) {
         Box.interface.clear();
         Box.pass = "wrong";
         fault(TWebFault::Unauthorized, "");
       },
       "box refused user or password!", true},
      {"the box time is no number",
       [&](TKelbo& Box) {
         // The simulator's clock always is a number.
         Box.ip = "127.0.0.1";
         Box.port = std::to_string(oddBox.Port());
       },
       "no correct time!", true},
      {"the box records",
       [&](TKelbo&) {
         Opt->check_record = true;
         sim.SetRecordMode(true);
       },
       "box is recording, sorry!", true},
      {"the remote VLC of a box on the internet does not answer",
       [&](TKelbo& Box) {
         Box.isonline = true;
         Box.ip_inet = "127.0.0.42";
         Box.VLC->vlcport = std::to_string(FreePort());
       },
       "no connection to vlc remote!", false},
      {"the box has no bouquets",
       [&](TKelbo&) { fault(TWebFault::ServerError, "/control/getbouquetsxml"); },
       "no bouquets found!", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Ping = std::make_shared<TFakePing>();
    SetPing(Ping);
    Opt->mode = pmLive;
    Opt->check_record = false;
    sim.SetRecordMode(false);
    sim.SetFaults({});
    ClearBoxes();
    auto box = AddBox(sim, kNeutrino);
    c.Arrange(*box);
    Splash->show();
    Logged();

    EXPECT_FALSE(Window->InitKelbo(true));

    const std::string log = Logged();
    ExpectFailedWith(c.Text, log);
    const std::vector<std::string> pinged = {box->ip};
    EXPECT_EQ(Ping->Asked(), c.Pinged ? pinged : std::vector<std::string>{});
    EXPECT_FALSE(box->VLC->VlcPlay) << "no libvlc instance made";
    EXPECT_FALSE(box->EPGThreadRunning());
    if (c.Text == "no bouquets found!")
      ExpectInOrder(log, {"no bouquets available", "ERROR: no bouquets found!"});
  }
}

// The settings count a box whose section is not there, so the list holds
// no box: the start says what is missing, on the status line and the
// splash, instead of leaving a blank window.
TEST_F(SessionStartTest, ABoxCountedButNotStoredIsNamedAsMissing) {
  ClearBoxes();
  Opt->mode = pmLive;
  Opt->kelbo_index = 0;
  Splash->show();
  Logged();

  EXPECT_FALSE(Window->InitKelbo(true));

  const std::string text = "no box in the settings: [Box_0] is missing!";
  EXPECT_EQ(Window->BoxStatus->LastText, text);
  EXPECT_EQ(Window->BoxStatus->PanelText(0).trimmed().toStdString(), text) << "it is shown";
  EXPECT_EQ(Splash->LblStatus->text().toStdString(), text);
  EXPECT_NE(Logged().find("ERROR: " + text), std::string::npos);
  EXPECT_FALSE(SessionStarting);
}

// A box that does not wake up is reported, and the start goes on; a telnet
// login that fails is only shown and logged.
TEST_F(SessionStartTest, FailedWakeUpAndTelnetLoginDoNotEndTheStart) {
  TBoxSimulator& sim = StartSim(TFirmware::NeutrinoHD, "127.0.0.42", false);
  TBoxFaults faults;
  faults.Web = TWebFault::ServerError;
  faults.OnlyPath = "/control/standby";
  sim.SetFaults(faults);
  auto box = AddBox(sim, kNeutrinoHD);
  Opt->telnet_autologin = true;
  box->telnet_port = std::to_string(FreePort());  // nobody listens

  EXPECT_TRUE(Window->InitKelbo(false));

  EXPECT_FALSE(::Starting) << "a start without splash ends the start-up phase";
  EXPECT_FALSE(box->TelnetLoggedIn);
  EXPECT_FALSE(box->NotStarted) << "the zap started the box again";
  EXPECT_TRUE(box->DataLoaded);
  ExpectInOrder(Logged(), {"telnet login...", "telnet login failed!", "getting box time...",
                           "ERROR: box wake up failed!", "loading bouquets..."});
}

// The server: the current channel's stream information instead of a
// picture. An exception anywhere in the chain ends it with its message, and
// nothing is left in the starting state.
TEST_F(SessionStartTest, ServerModeAndAnExceptionInTheChain) {
  TBoxSimulator& sim = StartSim(TFirmware::Neutrino, "127.0.0.42", false);
  auto box = AddBox(sim, kNeutrino);
  Opt->mode = pmServer;
  int reads = 0;
  Window->OnReadStreamInfo = [&] { ++reads; };
  const testsupport::TRunningWebServer server;

  ASSERT_TRUE(Window->InitKelbo(false));
  EXPECT_EQ(Window->BoxStatus->LastText, "server is running...");
  EXPECT_GE(reads, 1);
  EXPECT_FALSE(box->NotStarted);
  EXPECT_EQ(Window->BoxMenu->Bouquets1->actions().size(), 3) << "the started box's bouquets";
  EXPECT_TRUE(box->DataLoaded);
  EXPECT_TRUE(box->EPGThreadRunning());
  box->StopEPGThread();

  ::Starting = true;
  box->DataLoaded = false;
  Window->OnReadStreamInfo = [] { throw std::runtime_error("stream info broke"); };
  Logged();
  EXPECT_FALSE(Window->InitKelbo(true));
  EXPECT_FALSE(SessionStarting);
  EXPECT_FALSE(::Starting);
  EXPECT_EQ(Window->BoxStatus->LastText, "stream info broke");
  EXPECT_NE(Logged().find("ERROR: InitKelbo(stream info broke)"), std::string::npos);
  EXPECT_FALSE(box->DataLoaded);
}

// Another instance that shows the box answers the [CHECK]: the user is
// asked. Yes goes on; no ends the start, keeps the settings from being
// saved and closes the window.
TEST_F(SessionStartTest, AnotherInstanceOnTheBoxAsksTheUser) {
  TBoxSimulator& sim = StartSim(TFirmware::Neutrino, "127.0.0.42", false);
  // 127.0.0.255 is a plain address of lo: the [CHECK] reaches one socket,
  // and one bound to that address wins over the instance's. The other
  // instance answers from an address of its own.
  const auto port = static_cast<quint16>(std::stoi(Opt->broadcastport_udp));
  QUdpSocket listener, other;
  ASSERT_TRUE(listener.bind(QHostAddress("127.0.0.255"), port,
                            QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
  ASSERT_TRUE(other.bind(QHostAddress("127.0.0.2"), 0));
  QObject::connect(&listener, &QUdpSocket::readyRead, [&] {
    while (listener.hasPendingDatagrams()) {
      QByteArray data(static_cast<int>(listener.pendingDatagramSize()), 0);
      listener.readDatagram(data.data(), data.size());
      if (data == "[CHECK];127.0.0.1;127.0.0.42")
        other.writeDatagram("[CHECKFAIL];127.0.0.1;127.0.0.42", QHostAddress("127.0.0.1"), port);
    }
  });
  const std::string question =
      "Lumivo from 127.0.0.1 is already connected to 127.0.0.42, continue?";

  for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
    ClearBoxes();
    auto box = AddBox(sim, kNeutrino);
    ASSERT_TRUE(UDPSocket->Init());  // forgets the last answer
    Questions.clear();
    YesNoAnswer = answer;
    Opt->rememberstate = true;
    Window->show();
    Splash->show();

    const bool started = Window->InitKelbo(true);

    EXPECT_EQ(Questions, std::vector<std::string>{question});
    EXPECT_FALSE(SessionStarting);
    if (answer == QMessageBox::No) {
      EXPECT_FALSE(started);
      EXPECT_FALSE(Opt->rememberstate);
      EXPECT_TRUE(Ping->Asked().empty());
      EXPECT_TRUE(WaitFor([&] { return !Window->isVisible(); }, 5000)) << "the window closes";
    } else {
      EXPECT_TRUE(started);
      EXPECT_TRUE(Opt->rememberstate);
      EXPECT_FALSE(Ping->Asked().empty());
    }
    ::Starting = true;
  }
}

// Stream mode asks the providers and, without a stream to play, says so;
// the instances are made and wait for a stream announced later.
TEST_F(SessionStartTest, StreamModeWithoutStreamSaysSo) {
  Opt->mode = pmStream;
  auto box = std::make_shared<TKelbo>();
  box->name = "Stream";
  Opt->Boxes.Add(box->name, box);
  Window->SetWindowBox(box.get());
  Splash->show();
  Logged();

  EXPECT_FALSE(Window->InitKelbo(true));

  const std::string log = Logged();
  ExpectFailedWith("no stream available", log);
  EXPECT_TRUE(Ping->Asked().empty());
  EXPECT_TRUE(box->VLC->VlcPlay);
  ExpectInOrder(log, {"send: [STREAM];127.0.0.1", "initializing vlc...",
                      "ERROR: no stream available"});
}

// Stream mode with a stream to play: the providing instance's current
// bouquet (a box's channel with its two audio tracks). The session starts
// that stream and counts as started: the audio menu lists the channel's
// tracks, and a stop stops the players.
TEST_F(SessionStartTest, StreamModeStartsWithTheProvidersStream) {
  // What the provider serves: read from a simulated box as an instance in
  // server mode reads it.
  TBoxSimulator& sim = StartSim(TFirmware::Neutrino, "127.0.0.46", false);
  std::string bouquetRecord;
  {
    auto served = AddBox(sim, kNeutrino);
    ASSERT_TRUE(served->BindInterface(nullptr));
    ASSERT_GT(served->BoundInterface->GetBouquets(served->Index), 0);
    const std::shared_ptr<TBouquet> bouquet = served->GetBouquet(0);
    const std::shared_ptr<TChannel> channel = bouquet->GetChannel(0);  // "Lumi Eins"
    TStreamInfoRec rec{};
    ASSERT_TRUE(served->BoundInterface->GetStreamInfo(served->Index, rec));
    channel->StreamInfo.AssignRec(rec);
    ASSERT_EQ(channel->StreamInfo.AudioNames, "deu,eng");
    bouquet->LastChannelIndex = 0;
    bouquetRecord = testsupport::Record(*bouquet);
    ClearBoxes();
  }
  TPlayback provider("", "");
  provider.Set("/info?time;", "20:15:00");
  provider.Set("/object?aktbouquet;", CompressStream(bouquetRecord));

  Opt->mode = pmStream;
  auto item = std::make_shared<TStreamItem>();
  item->Index = 0;
  item->Ip = "127.0.0.1";
  item->Port = std::to_string(FreePort());  // nobody sends: the players wait
  item->WebPort = std::to_string(provider.Port());
  item->Caption = "127.0.0.1, Lumi Eins";
  Opt->Streams.Add(item->Caption, item);
  Opt->StreamIndex = 0;
  auto box = std::make_shared<TKelbo>();
  box->name = "Stream";
  Opt->Boxes.Add(box->name, box);
  Window->SetWindowBox(box.get());

  ASSERT_TRUE(Window->InitKelbo(true));

  EXPECT_FALSE(box->NotStarted);
  EXPECT_EQ(box->CurrentStream, item);
  EXPECT_TRUE(box->CurrentChannel()->Name.ends_with("Lumi Eins")) << box->CurrentChannel()->Name;
  const QList<QAction*> tracks = Window->BoxMenu->Audio1->actions();
  ASSERT_EQ(tracks.size(), 2);
  EXPECT_EQ(tracks[0]->text(), "deu");
  EXPECT_EQ(tracks[1]->text(), "eng");
  EXPECT_TRUE(tracks[0]->isChecked());
  TLibVLC& base = *box->VLC->VlcBase;
  TLibVLC& play = *box->VLC->VlcPlay;
  EXPECT_EQ(base.MRL(), "http://127.0.0.1:" + item->Port);
  EXPECT_TRUE(base.HasPlayer());
  EXPECT_TRUE(play.HasPlayer());

  Window->StopStream();
  EXPECT_FALSE(play.HasPlayer());
  EXPECT_FALSE(base.HasPlayer());
  EXPECT_EQ(Window->BoxStatus->LastText, "stream stopped!");
}

}  // namespace session_test


namespace session_test {

// The modes that drive a box of their own show the options dialog's "Boxes"
// page, the others hide it; the UI hears of each mode.
TEST_F(SessionStartTest, ModeSetUpsShowTheBoxesPageWhereABoxIsDriven) {
  TSettings settings((Folder / "Lumivo.ini").string());
  new TFrmOptions(settings, std::string(LUMIVO_APPDIR) + "/");
  ASSERT_TRUE(FrmOptions);
  QSignalSpy modes(Window.get(), &TBoxWindowBase::ModeChanged);
  const auto boxesShown = [] {
    return FrmOptions->PgcOptions->isTabVisible(
        FrmOptions->PgcOptions->indexOf(FrmOptions->TabBoxes));
  };
  struct Case {
    const char* name;
    bool (TBoxWindow::*SetUp)();
    int mode;
    bool shown;
  };
  const Case kCases[] = {
      {"stream", &TBoxWindow::SetUpStreamMode, pmStream, false},
      {"live", &TBoxWindow::SetUpLiveMode, pmLive, true},
      {"server", &TBoxWindow::SetUpServerMode, pmServer, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    modes.clear();
    EXPECT_TRUE((Window.get()->*c.SetUp)());
    EXPECT_EQ(boxesShown(), c.shown);
    ASSERT_EQ(modes.size(), 1);
    EXPECT_EQ(modes.at(0).at(0).toInt(), c.mode);
  }
  delete FrmOptions;
}

}  // namespace session_test
