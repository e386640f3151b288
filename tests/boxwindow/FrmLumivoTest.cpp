// The main form off screen: start-up and orderly shut-down with the real
// plug-ins, in the modes that keep the EPG cache. Settings, data folder and
// lock folder are the test's own; every address is on the loopback.

#include "FrmLumivo.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>
#include <QUdpSocket>

#include "BoxInterface.h"
#include "BoxSimulator.h"
#include "BoxVideo.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "FktDLL.h"
#include "FrmOSD_Info.h"
#include "FrmOptions.h"
#include "FrmSplash.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "IniFile.h"
#include "Kelbo.h"
#include "Log.h"
#include "OSDForms.h"
#include "Options.h"
#include "Paths.h"
#include "../core/RecordingPower.h"
#include "Power.h"
#include "LibVLC.h"
#include "LibVLCFixture.h"
#include "MainFormFixture.h"
#include "NumEdit.h"
#include "QtAppFixture.h"
#include "RememberedPlace.h"
#include "Settings.h"
#include "TempFolder.h"
#include "TestSupport.h"
#include "UDP.h"
#include "WebServer.h"
#include "WindowHandler.h"

namespace {

const std::vector<std::string> kPlugins = {"Lumivo_neutrino.so", "Lumivo_neutrinohd.so"};

class FrmLumivoTest : public MainFormFixture {
 protected:
  FrmLumivoTest() : MainFormFixture("lumivo-main") {}

  void WriteSettings(bool RememberState) {
    std::ofstream ini(Data + "Lumivo.ini");
    ini << "[General]\nip_pc=127.0.0.1\nsave_all_data=1\nrememberstate=" << (RememberState ? 1 : 0)
        << "\nkelbo_index=1\nbroadcastport_udp=" << UdpPort << "\nserver_port=" << ServerPort << "\n" << ExtraGeneral
        << "\n[Counter]\nkelbo_count=2\n\n[Advanced]\nlog_udp=1\n\n" << ExtraSections;
    for (int i = 0; i < 2; ++i)
      ini << "[Box_" << i << "]\nname=Box " << i << "\ninterface=" << kPlugins[i] << "\nip="
          << (i == 1 && !Box1Ip.empty() ? Box1Ip : "127.0.0." + std::to_string(i + 2))
          << "\nport=" << (i == 1 && Box1Port ? Box1Port : 8080) << "\nisonline=0\n\n";
  }

  // The program block's part: settings with the mode of the run, the form,
  // the start-up.
  void Start(TProgramMode Mode, bool RememberState = true) {
    WriteSettings(RememberState);
    Settings = std::make_unique<TSettings>(Data + "Lumivo.ini");
    Settings->LoadSettings(true);
    Settings->Opt().mode = static_cast<uint8_t>(Mode);  // as the command line sets it
    Form = std::make_unique<TFrmLumivo>(*Settings);
    Form->PluginFolder = PluginFolder;
    EXPECT_TRUE(::Starting);
    EXPECT_TRUE(Form->StartUp(false));
    Form->show();
    // The offscreen platform never activates the window: the event loop's
    // first run ends the start.
    QCoreApplication::processEvents();
  }

  // Ends one run of the program so the next can start: the form, the
  // settings and the log go, the flags are cleared, the log file removed.
  void EndRun() {
    Form.reset();
    delete FrmOptions;
    Settings.reset();
    CloseLog();
    std::filesystem::remove(Data + "Lumivo.log");
    Closing = false;
    StopAllThreads = false;
  }

  // A box without streams at Address as the chosen box, with its
  // plug-in's firmware (Neutrino HD); null when it cannot start.
  std::unique_ptr<TBoxSimulator> StartBox1(const std::string& Address) {
    TBoxSimSettings simSettings;
    simSettings.Firmware = TFirmware::NeutrinoHD;
    simSettings.Address = Address;
    simSettings.StreamPort = 0;
    simSettings.AudioPort = -1;
    auto sim = std::make_unique<TBoxSimulator>(simSettings);
    if (!sim->Start()) {
      ADD_FAILURE() << sim->LastError();
      return nullptr;
    }
    Box1Ip = Address;
    Box1Port = sim->WebPort();
    return sim;
  }

  std::string ExtraGeneral, ExtraSections;  // more settings lines
  std::string ServerPort = "0";             // a free one
  // The chosen box's address and web port; empty and 0: nothing answers.
  std::string Box1Ip;
  int Box1Port = 0;
};

// Each text after the one before it in the log.
void ExpectInOrder(const std::string& Log, const std::vector<std::string>& Texts) {
  size_t at = 0;
  for (const std::string& text : Texts) {
    SCOPED_TRACE(text);
    const size_t found = Log.find(text, at);
    ASSERT_NE(found, std::string::npos) << Log;
    at = found + text.size();
  }
}

TEST_F(FrmLumivoTest, StartsAndShutsDownInOrder) {
  struct Case {
    TProgramMode Mode;
    std::string Word;
  };
  const Case kCases[] = {{pmLive, "live"}, {pmServer, "server"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Word);
    Start(c.Mode);
    ASSERT_TRUE(FktDLL);
    EXPECT_FALSE(::Starting);
    EXPECT_FALSE(FrmSplash->isVisible());
    ASSERT_NE(Form->ChosenBox(), nullptr);
    EXPECT_EQ(Form->ChosenBox()->name, "Box 1");
    ASSERT_TRUE(WindowHandler);
    EXPECT_EQ(WindowHandler->Count(), 1);

    // Both plug-ins loaded once each, in name order.
    ASSERT_EQ(Options->Interfaces->Count(), 2);
    std::vector<std::shared_ptr<TBoxInterface>> plugins;
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(Options->Interfaces->Text(i), kPlugins[i]);
      plugins.push_back(Options->Interfaces->Get(i));
      EXPECT_TRUE(plugins.back()->Loaded()) << plugins.back()->ErrorText();
    }

    // The box session would mark the chosen box started; the cache is only
    // written for a started box.
    Options->CurrentBox()->NotStarted = false;
    std::filesystem::remove(Data + "Lumivo.dat");
    Form->close();

    EXPECT_TRUE(Closing);
    EXPECT_TRUE(std::filesystem::exists(Data + "Lumivo.dat"));
    EXPECT_EQ(Options->Boxes.Count(), 0);
    EXPECT_EQ(WindowHandler, nullptr);
    EXPECT_EQ(UDPSocket, nullptr);
    EXPECT_FALSE(WebServer);
    EXPECT_FALSE(FktDLL);
    for (const auto& plugin : plugins) {
      EXPECT_FALSE(plugin->Loaded());
      // Gone from the process: the cache let go of the library.
      EXPECT_EQ(dlopen(plugin->Path().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << plugin->Path();
    }
    plugins.clear();

    const std::string log = Log();
    ExpectInOrder(log, {"Mode: " + c.Word, "HTTP Server started on port 0",
                        "UDP started on port " + std::to_string(UdpPort),
                        kPlugins[0] + "-> interface loaded succesfully",
                        kPlugins[1] + "-> interface loaded succesfully", "shutting down...",
                        "send: [SHUTDOWN];127.0.0.1", "EPGThread finishing...!", "EPGThread finished...!", "saving data...",
                        "free memory...", "byebye!", std::string(119, '_') + "\r\n"});
    // The second close request runs nothing again: a box added since would
    // be freed by a second shut-down.
    Options->Boxes.Add("late", std::make_shared<TKelbo>());
    Form->close();
    EXPECT_EQ(Options->Boxes.Count(), 1);
    EXPECT_EQ(Log(), log);
    Options->Boxes.Clear();

    TIniFile saved(Data + "Lumivo.ini");
    EXPECT_TRUE(saved.SectionExists("Remember"));
    EXPECT_EQ(saved.ReadInteger("Remember", "width", -1), Form->BoxVideo->width());
    EXPECT_EQ(saved.ReadInteger("General", "kelbo_index", -1), 1);

    Form.reset();
    EXPECT_EQ(FrmLumivo, nullptr);
    EndRun();
  }
}

// A started box is left as the program found it: its remote control
// unlocked, a goodbye on its TV, SPTS off where the program drives the box;
// each only as the settings ask.
TEST_F(FrmLumivoTest, AStartedBoxGetsItsFarewell) {
  std::unique_ptr<TBoxSimulator> box1 = StartBox1("127.0.0.93");
  ASSERT_TRUE(box1);
  TBoxSimulator& sim = *box1;
  struct Case {
    const char* Name;
    TProgramMode Mode;
    bool Asked;  // lock_rc, show_message and autospts set
    bool Unlocked, Message, SptsOff;
  };
  const Case kCases[] = {
      {"live", pmLive, true, true, true, true},
      {"server", pmServer, true, true, true, true},
      {"stream: the box's SPTS is not the program's", pmStream, true, true, true, false},
      {"nothing asked", pmLive, false, false, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    ExtraGeneral = c.Asked ? "lock_rc=1\nshow_message=1\nautospts=1\n" : "";
    Start(c.Mode);
    TKelbo* box = Form->ChosenBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->ip, Box1Ip);
    // Whatever the session start reached: the box counts as started, bound
    // to its plug-in, locked and in SPTS mode.
    if (!box->BoundInterface) {
      ASSERT_TRUE(box->BindInterface(nullptr));
    }
    box->NotStarted = false;
    ASSERT_TRUE(box->BoundInterface->SetRCLock(box->Index));
    ASSERT_TRUE(box->BoundInterface->SetSPTSMode(box->Index, true));
    sim.ClearRecords();

    Form->close();

    const TBoxState state = sim.State();
    EXPECT_EQ(state.RcLocked, !c.Unlocked);
    EXPECT_EQ(std::count(state.Messages.begin(), state.Messages.end(), "Lumivo is closed!"),
              c.Message ? 1 : 0);
    EXPECT_EQ(state.Spts, !c.SptsOff);
    EndRun();
  }
}

// The options dialog's picture sliders and their reset reach the chosen
// box's playing player.
TEST_F(FrmLumivoTest, PictureSlidersReachThePlayingPlayer) {
  Start(pmLive);
  TKelbo* box = Form->ChosenBox();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(Form->VLC_Init(box->VLC->VlcPlay, "vlc_play", nullptr));
  TLibVLC& play = *box->VLC->VlcPlay;
  ASSERT_TRUE(play.PlayMedia("file://" + vlctest::Media().Clip.string(), {}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return play.IsPlaying(); }, 20000));

  FrmOptions->TrbAdjustBrightness->setValue(15);
  FrmOptions->TrbAdjustColor->setValue(5);
  TLibVLC::TAdjust a = play.GetAdjust();
  EXPECT_FLOAT_EQ(a.Brightness, 1.5f);
  EXPECT_FLOAT_EQ(a.Hue, 90.0f);
  EXPECT_FLOAT_EQ(a.Contrast, Options->contrast * 0.1f);

  FrmOptions->BtnReset->click();
  a = play.GetAdjust();
  EXPECT_EQ(Options->brightness, 10);
  EXPECT_FLOAT_EQ(a.Brightness, 1.0f);
  EXPECT_FLOAT_EQ(a.Hue, 0.0f);
  Form->close();
  EndRun();
}

// A player whose stop was given up (libvlc did not return from it in time)
// still runs in libvlc, where it may be opening its video output: the end
// waits for it before the boxes' libvlc instances, the window and the
// plug-ins go, processing messages meanwhile; one that never returns holds
// the end up for a bounded time, and the end says so.
TEST_F(FrmLumivoTest, TheEndWaitsForAPlayerStillStopping) {
  alarm(120);  // the bounded case waits its bound
  struct Case {
    const char* Name;
    bool Returns;  // libvlc returns while the end waits
  };
  for (const Case& c : {Case{"libvlc returns", true}, Case{"libvlc never returns", false}}) {
    SCOPED_TRACE(c.Name);
    Start(pmLive);
    SetMessagePump([] { QCoreApplication::processEvents(); });
    TKelbo* box = Form->ChosenBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(Form->VLC_Init(box->VLC->VlcPlay, "vlc_play", nullptr));
    TLibVLC& play = *box->VLC->VlcPlay;
    TLibVLCApi& api = TLibVLCTestAccess::Api(play);
    vlctest::StuckStop::Real = api.libvlc_media_player_stop;
    vlctest::StuckStop::Released = false;
    api.libvlc_media_player_stop = vlctest::StuckStop::Stop;
    TLibVLCTestAccess::SetStopTimeout(play, std::chrono::milliseconds(300));
    ASSERT_TRUE(play.PlayMedia("file://" + vlctest::Media().Clip.string(), {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return play.IsPlaying(); }, 20000));
    const int pending = TLibVLC::PendingStops();

    // Looks in while the end waits; lets libvlc return then.
    bool waited = false;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
      const std::string log = Log();
      if (log.find("player(s) still stopping...") == std::string::npos) return;
      look.stop();
      waited = log.find("free memory...") == std::string::npos &&
               TLibVLC::PendingStops() == pending + 1;
      if (c.Returns) vlctest::StuckStop::Release();
    });
    look.start();
    Form->close();
    look.stop();
    EXPECT_TRUE(waited) << Log();
    const std::string log = Log();
    if (c.Returns) {
      EXPECT_EQ(TLibVLC::PendingStops(), pending);
      ExpectInOrder(log, {"shutting down...", "did not stop within 300 ms",
                          "waiting for 1 player(s) still stopping...", "players stopped",
                          "free memory...", "byebye!"});
    } else {
      EXPECT_EQ(TLibVLC::PendingStops(), pending + 1);
      ExpectInOrder(log, {"waiting for 1 player(s) still stopping...",
                          "ERROR: 1 player(s) still stopping after 10 s", "free memory...",
                          "byebye!"});
    }
    vlctest::StuckStop::Release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return TLibVLC::PendingStops() == pending; }, 30000));
    SetMessagePump(nullptr);
    EndRun();
  }
}

// With rememberstate the splash stands over the remembered window, kept
// inside the remembered monitor.
TEST(RememberedSplashPlace, OverTheWindowInsideTheMonitor) {
  const QSize splash(200, 100);
  const QRect first(0, 0, 1280, 720), second(1280, 0, 1920, 1080);
  struct Case {
    const char* Name;
    QRect Window, Monitor;
    QPoint Place;
  } const kCases[] = {
      {"centred on the window", {100, 100, 640, 360}, first, {320, 230}},
      {"past the right edge", {1000, 600, 640, 360}, first, {1080, 620}},
      {"past the left and top edges", {-500, -400, 200, 100}, first, {0, 0}},
      {"on the second monitor", {1300, 10, 100, 50}, second, {1280, 0}},
      {"nothing remembered", {0, 0, 0, 0}, first, {0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RememberedSplashPlace(c.Window, c.Monitor, splash), c.Place);
  }
}

// A settings file without write permission is left alone at close; the
// shut-down goes on.
TEST_F(FrmLumivoTest, ReadOnlySettingsAreOnlyLogged) {
  Start(pmLive);
  const std::string before = ReadFile(Data + "Lumivo.ini");
  ASSERT_EQ(chmod((Data + "Lumivo.ini").c_str(), 0400), 0);
  Form->close();
  EXPECT_EQ(ReadFile(Data + "Lumivo.ini"), before);
  ExpectInOrder(Log(), {"Lumivo.ini is read only, can't save settings!", "shutting down...",
                        "byebye!"});
}

// Without rememberstate nothing is written at close.
TEST_F(FrmLumivoTest, WithoutRememberStateNothingIsSaved) {
  Start(pmLive, false);
  const std::string before = ReadFile(Data + "Lumivo.ini");
  Form->close();
  EXPECT_EQ(ReadFile(Data + "Lumivo.ini"), before);
  const std::string log = Log();
  EXPECT_EQ(log.find("read only"), std::string::npos);
  ExpectInOrder(log, {"shutting down...", "byebye!"});
}

// A cache written by one run is read into the boxes by the next one.
TEST_F(FrmLumivoTest, CacheOfOneRunIsLoadedByTheNext) {
  Start(pmLive);
  Options->CurrentBox()->NotStarted = false;
  Form->close();
  ASSERT_TRUE(std::filesystem::exists(Data + "Lumivo.dat"));
  EndRun();
  Start(pmLive);
  for (int i = 0; i < Options->Boxes.Count(); ++i) EXPECT_TRUE(Options->Boxes.Get(i)->DataLoaded);
}

// Stream and client mode keep no cache and, as clients of a server,
// remember no box index of their own.
TEST_F(FrmLumivoTest, StreamAndClientModesLeaveCacheAndBoxIndexAlone) {
  Start(pmLive);
  Options->CurrentBox()->NotStarted = false;
  Form->close();
  const std::string cache = ReadFile(Data + "Lumivo.dat");
  ASSERT_FALSE(cache.empty());
  for (TProgramMode mode : {pmStream, pmClient}) {
    SCOPED_TRACE(mode);
    EndRun();

    Start(mode);
    EXPECT_FALSE(::Starting);
    for (int i = 0; i < Options->Boxes.Count(); ++i) EXPECT_FALSE(Options->Boxes.Get(i)->DataLoaded);
    Options->kelbo_index = 0;
    if (Options->CurrentBox()) Options->CurrentBox()->NotStarted = false;
    Form->close();
    EXPECT_EQ(ReadFile(Data + "Lumivo.dat"), cache);
    TIniFile saved(Data + "Lumivo.ini");
    EXPECT_TRUE(saved.SectionExists("Remember"));
    EXPECT_EQ(saved.ReadInteger("General", "kelbo_index", -1), mode == pmClient ? 1 : 0);
    ExpectInOrder(Log(), {std::string("Mode: ") + (mode == pmClient ? "client" : "stream"),
                          "shutting down...", "byebye!"});
  }
}

// The first show and activation size and place the window from the
// remembered state.
TEST_F(FrmLumivoTest, FirstShowAndActivationSizeTheWindow) {
  const struct {
    const char* Name;
    bool RememberState;
    std::string Remember;
    QSize Video;
    QPoint Place;  // (-1, -1): centred
  } kCases[] = {
      {"forgetting: the middle 4:3 size, centred", false, "", {384, 288}, {-1, -1}},
      {"remembered size and place", true, "width=500\nheight=300\nleft=100\ntop=50\n",
       {500, 300}, {100, 50}},
      {"the design place is centred", true, "width=400\nheight=225\nleft=424\ntop=207\n",
       {400, 225}, {-1, -1}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    ExtraSections = std::string("[Remember]\n") + c.Remember + "\n";
    Start(pmLive, c.RememberState);
    EXPECT_EQ(Form->BoxVideo->size(), c.Video);
    if (c.Place.x() >= 0) {
      EXPECT_EQ(Form->pos(), c.Place);
    } else {
      EXPECT_NE(Form->pos(), QPoint(424, 207));
      if (c.RememberState) {
        EXPECT_EQ(QPoint(Options->left, Options->top), Form->pos());
      }
    }
    Form->close();
    EndRun();
  }
}


// Remembered sizes and places from a hostile settings file are clamped to
// the screens before the window computes with them (UBSan stops the test
// at an overflow): the video size to the screens' size, the window's
// corner onto them, far enough in for the video to show.
TEST_F(FrmLumivoTest, RememberedStateIsClampedToTheScreens) {
  const QRect area = ScreensArea();
  ASSERT_FALSE(area.isEmpty());
  // The offscreen platform's screen lies at the origin: 0 is on it.
  ASSERT_EQ(area.topLeft(), QPoint(0, 0));
  constexpr int kMax = std::numeric_limits<int32_t>::max();
  constexpr int kMin = std::numeric_limits<int32_t>::min();
  const struct {
    const char* Name;
    std::string Remember;
    int Width, Height, Left, Top;  // the remembered state afterwards
  } kCases[] = {
      {"largest height", "width=500\nheight=2147483647\n", 500, area.height(), 0, 0},
      {"video only, huge width", "videoonly=1\nwidth=2147483640\nheight=300\n", area.width(),
       300, 0, 0},
      {"video only, everything largest",
       "videoonly=1\nwidth=2147483647\nheight=2147483647\nleft=2147483647\ntop=2147483647\n",
       area.width(), area.height(), area.left(), area.top()},
      {"smallest place and negative size",
       "width=-2147483648\nheight=-5\nleft=-2147483648\ntop=-2147483648\n", 0, 0, area.left(),
       area.top()},
      {"far right and below", "width=400\nheight=300\nleft=" + std::to_string(kMax) +
                                  "\ntop=" + std::to_string(kMax - 1) + "\n",
       400, 300, area.left() + area.width() - 400, area.top() + area.height() - 300},
      {"far left and above, largest width", "width=2147483647\nheight=200\nleft=" +
                                                 std::to_string(kMin + 1) + "\ntop=-1\n",
       area.width(), 200, area.left(), area.top()},
      {"inside the screens: kept", "width=320\nheight=180\nleft=10\ntop=20\n", 320, 180, 10,
       20},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    ExtraSections = "[Remember]\n" + c.Remember + "\n";
    Start(pmLive, true);
    EXPECT_EQ(Options->width, c.Width);
    EXPECT_EQ(Options->height, c.Height);
    EXPECT_EQ(Options->left, c.Left);
    EXPECT_EQ(Options->top, c.Top);
    EXPECT_LE(Form->BoxVideo->width(), area.width());
    EXPECT_LE(Form->BoxVideo->height(), area.height());
    Form->close();
    EndRun();
  }
}

// A remembered corner on a screen stays; one on a screen that is gone
// (unplugged since the close) moves onto the nearest screen there is, far
// enough in for a window of the remembered size, whatever the layout.
TEST(PlaceOnScreens, ACornerOffEveryScreenMovesOntoTheNearest) {
  const QRect left(0, 0, 1280, 1024), right(1280, 0, 1920, 1080), above(0, -768, 1024, 768);
  const QSize window(640, 480);
  const struct {
    const char* Name;
    QList<QRect> Screens;
    QPoint Corner, Place;
  } kCases[] = {
      {"on the only screen: kept", {left}, {100, 100}, {100, 100}},
      {"on its last pixel: kept", {left}, {1279, 1023}, {1279, 1023}},
      {"on the second screen: kept", {left, right}, {2000, 500}, {2000, 500}},
      {"the right screen gone", {left}, {2000, 500}, {1280 - 640, 500}},
      {"the right screen gone, low down", {left}, {1500, 1050}, {640, 1024 - 480}},
      {"the left screen gone", {right}, {100, 100}, {1280, 100}},
      {"the screen above gone", {left, right}, {300, -500}, {300, 0}},
      {"in the gap below the smaller screen", {right, above}, {1300, 1090}, {1300, 1080 - 480}},
      {"left of the screen above", {left, above}, {-300, -100}, {0, -768 + 768 - 480}},
      {"no screen: as it is", {}, {-5000, 7}, {-5000, 7}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PlaceOnScreens(c.Corner, window, c.Screens), c.Place);
  }
  // A window larger than the screen starts at its corner.
  EXPECT_EQ(PlaceOnScreens({5000, 5000}, {2000, 2000}, {left}), QPoint(0, 0));
}

// The sleep timer's tick at the end of the countdown: the PC's power or the
// program's own close, once.
TEST_F(FrmLumivoTest, SleepTimerEndActsOnce) {
  const struct {
    const char* Mode;
    std::vector<std::string> Calls;
    bool Closes;
  } kCases[] = {
      {"suspend", {"CanSuspend", "Suspend"}, false},
      {"close", {}, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Mode);
    auto power = std::make_shared<RecordingPower>();
    SetPowerControl(power);
    ExtraGeneral = std::string("sleep_mode=") + c.Mode + "\n";
    Start(pmLive);
    ASSERT_TRUE(Form->SleepTimer->isActive());
    // A second press while it runs (the info OSD hidden) changes nothing.
    for (int press = 0; press < 2; ++press) Form->SleepStep();
    EXPECT_TRUE(Options->SleepActive);
    EXPECT_EQ(Options->SleepMinutes, 15);
    Options->SleepStart = Form->BoxNow() - 16.0 / (24 * 60);  // 16 minutes ago
    Form->SleepTimerTimer();
    Form->SleepTimerTimer();
    EXPECT_FALSE(Options->SleepActive);
    EXPECT_EQ(power->Calls, c.Calls);
    EXPECT_EQ(Closing.load(), c.Closes);
    ExpectInOrder(Log(), {std::string("SleepTimer: ") + c.Mode + " activated!"});
    if (!Closing) Form->close();
    EXPECT_FALSE(Form->SleepTimer->isActive());
    SetPowerControl(nullptr);
    EndRun();
  }
}

// The sleep hotkey shows its minutes on the info bar: presses while the bar
// shows go up by 15, a press while it is hidden only shows it, and the tick
// shows what is left.
TEST_F(FrmLumivoTest, SleepStepsShowTheirMinutesOnTheInfoBar) {
  Start(pmLive);
  TKelbo* box = Form->ChosenBox();
  ASSERT_TRUE(box);
  box->SetCurrentChannel(std::make_shared<TChannel>());
  TFrmOSD_Info* info = InfoForm(Form->OSD());
  ASSERT_TRUE(info);
  struct Step {
    const char* Name;
    bool HideFirst;
    int Minutes;
  };
  const Step kSteps[] = {
      {"the first press", false, 15},
      {"a press on the shown bar", false, 30},
      {"a press on the hidden bar only shows it", true, 30},
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.Name);
    if (s.HideFirst) info->HideOSD();
    Form->SleepStep();
    EXPECT_TRUE(info->IsShown());
    EXPECT_EQ(info->SleepMinutes, s.Minutes);
  }
  Options->SleepStart = Form->BoxNow() - 10.5 / (24 * 60);
  Form->SleepTimerTimer();
  EXPECT_EQ(info->SleepMinutes, 20);
  Form->close();
  EndRun();
}

// Choosing a box again (Ctrl+F1, "switch_kelbo") starts a new session, which
// begins with the sleep timer off: a countdown still running ends there,
// visibly (the log, the info bar), and its action never runs early.
TEST_F(FrmLumivoTest, ABoxSwitchEndsTheSleepTimerWithoutItsAction) {
  auto power = std::make_shared<RecordingPower>();
  SetPowerControl(power);
  struct ResetPower {
    ~ResetPower() { SetPowerControl(nullptr); }
  } resetPower;
  ExtraGeneral = "sleep_mode=suspend\n";
  Start(pmLive);
  TKelbo* box = Form->ChosenBox();
  ASSERT_TRUE(box);
  box->SetCurrentChannel(std::make_shared<TChannel>());
  TFrmOSD_Info* info = InfoForm(Form->OSD());
  ASSERT_TRUE(info);
  Form->SleepStep();
  ASSERT_TRUE(Options->SleepActive);
  ASSERT_EQ(info->SleepMinutes, 15);

  EXPECT_TRUE(Form->SwitchBox(box->Index));
  // The tick that follows the session's start.
  Form->SleepTimerTimer();
  EXPECT_FALSE(Options->SleepActive);
  EXPECT_EQ(Options->SleepRemaining, 0);
  EXPECT_EQ(info->SleepMinutes, 0) << "the info bar still shows the minutes";
  EXPECT_TRUE(power->Calls.empty()) << ::testing::PrintToString(power->Calls);
  const std::string log = Log();
  EXPECT_EQ(log.find("activated!"), std::string::npos) << log;
  ExpectInOrder(log, {"Change Kelbo2 To: ", "SleepTimer: off (new box session)"});
  EXPECT_FALSE(Closing.load());

  // The hotkey starts a new countdown as from off.
  Form->SleepStep();
  EXPECT_TRUE(Options->SleepActive);
  EXPECT_EQ(Options->SleepMinutes, 15);
  Form->close();
  EndRun();
}

// The first run (no settings yet) asks for the boxes in the options dialog,
// on its "Boxes" page, before the start goes on; what the user enters there
// is in the file afterwards. The dialog stays for the run and leaves with
// the form.
TEST_F(FrmLumivoTest, FirstRunOpensTheOptionsOnTheBoxesPage) {
  Settings = std::make_unique<TSettings>(Data + "Lumivo.ini");
  Settings->LoadSettings(true);
  ASSERT_TRUE(Settings->IsFirstRun());
  Settings->Opt().ip_pc = "127.0.0.1";  // nothing leaves the loopback
  Form = std::make_unique<TFrmLumivo>(*Settings);
  Form->PluginFolder = PluginFolder;
  std::string page;
  bool streamsShown = true;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(FrmOptions);
    ASSERT_EQ(QApplication::activeModalWidget(), FrmOptions);
    page = FrmOptions->PgcOptions->currentWidget()->objectName().toStdString();
    streamsShown = FrmOptions->PgcOptions->isTabVisible(
        FrmOptions->PgcOptions->indexOf(FrmOptions->TabStreams));
    FrmOptions->BtnOK->click();
  });
  Form->StartUp(false);
  EXPECT_EQ(page, "TabBoxes");
  EXPECT_FALSE(streamsShown);
  EXPECT_TRUE(TIniFile(Data + "Lumivo.ini").SectionExists("General"));
  Form->close();
  EXPECT_EQ(FrmOptions, nullptr);
}

// Whether a TCP connection to Address:Port is taken (a refusal: false).
bool Connects(const char* Address, int Port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(Port));
  inet_pton(AF_INET, Address, &addr.sin_addr);
  const bool taken = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return taken;
}

// The status of GET / on 127.0.0.1:Port with the login given (none when
// User is empty); -1 without an answer. Runs beside the event loop, which
// answers the request.
int PageStatus(int Port, const std::string& User = {}, const std::string& Pass = {}) {
  return testsupport::Pumped([=] {
    httplib::Client client("127.0.0.1", Port);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(20, 0);
    if (!User.empty()) client.set_basic_auth(User, Pass);
    const auto res = client.Get("/");
    return res ? res->status : -1;
  });
}

// The instance server as the settings ask: on 127.0.0.1 only until a login
// with a password is set, on every address then; the options dialog's OK
// moves it to a new port (the old one closed) and asks the new login at
// once. 127.0.0.110 is another address of this PC: a server on 127.0.0.1
// only refuses it. A server_port that is no port starts no server, and the
// user is told so in a message box, at start and at OK.
TEST_F(FrmLumivoTest, ServerListensAsItsLoginAllowsAndMovesOnOK) {
  std::vector<std::string> messages;
  SetMessageBoxHandler([&](const std::string& Text) { messages.push_back(Text); });
  struct ResetMessageBox {
    ~ResetMessageBox() { SetMessageBoxHandler(nullptr); }
  } resetMessageBox;
  const auto notStarted = [&](const std::string& Port) {
    return std::count(messages.begin(), messages.end(),
                      "HTTP Server is not started: \"" + Port +
                          "\" is no port (0 to 65535) in option: General -> Webserver Port!");
  };
  ServerPort = "31327abc";
  Start(pmLive);
  EXPECT_EQ(WebServer, nullptr);
  EXPECT_NE(Log().find("ERROR: server_port \"31327abc\" is no port (0 to 65535), the HTTP Server "
                       "is not started!"),
            std::string::npos)
      << Log();
  EXPECT_EQ(notStarted("31327abc"), 1) << ::testing::PrintToString(messages);

  const int first = testsupport::FreePort(), second = testsupport::FreePort();
  ASSERT_TRUE(first && second);
  const auto pressOK = [&](int Port, const char* User, const char* Pass) {
    QTimer::singleShot(0, [&, Port, User, Pass] {
      FrmOptions->EdtWebserverPort->setText(QString::number(Port));
      FrmOptions->EdtWebserverUser->setText(User);
      FrmOptions->EdtWebserverPass->setText(Pass);
      FrmOptions->BtnOK->click();
    });
    FrmOptions->exec();
  };
  struct Case {
    const char* Name;
    int Port;
    const char* User;
    const char* Pass;
    bool Everywhere;  // 127.0.0.110 taken too
    int Anonymous;    // GET / without a login
  };
  const Case kCases[] = {
      {"no login", first, "", "", false, 200},
      {"a user without a password", first, "viewer", "", false, 401},
      {"new port, user and password", second, "viewer", "secret", true, 401},
      {"password cleared", second, "viewer", "", false, 401},
  };
  int previous = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    pressOK(c.Port, c.User, c.Pass);
    ASSERT_TRUE(WebServer);
    ASSERT_TRUE(WebServer->Started);
    EXPECT_EQ(WebServer->BoundPort(), c.Port);
    if (previous && previous != c.Port) {
      EXPECT_FALSE(Connects("127.0.0.1", previous));
    }
    previous = c.Port;
    EXPECT_TRUE(Connects("127.0.0.1", c.Port));
    EXPECT_EQ(Connects("127.0.0.110", c.Port), c.Everywhere);
    EXPECT_EQ(PageStatus(c.Port), c.Anonymous);
    if (*c.User) {
      EXPECT_EQ(PageStatus(c.Port, c.User, c.Pass), 200);
      EXPECT_EQ(PageStatus(c.Port, c.User, "wrong"), 401);
    }
  }
  const std::string log = Log();
  EXPECT_NE(log.find("HTTP Server started on port " + std::to_string(second)), std::string::npos);
  EXPECT_NE(log.find("HTTP Server answers this PC only (127.0.0.1)"), std::string::npos);
  EXPECT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);

  pressOK(70000, "", "");
  EXPECT_EQ(WebServer, nullptr);
  EXPECT_FALSE(Connects("127.0.0.1", second));
  EXPECT_EQ(notStarted("70000"), 1) << ::testing::PrintToString(messages);
  Form->close();
}

// A server_port another program listens on: the user is told so with the
// reason, and server mode's status line does not say that the server runs.
// Once the port is free, the options dialog's OK starts the server, and the
// status line says that it runs.
TEST_F(FrmLumivoTest, AServerPortHeldByAnotherProgramIsShownAndServerModeSaysSo) {
  std::vector<std::string> messages;
  SetMessageBoxHandler([&](const std::string& Text) { messages.push_back(Text); });
  struct ResetMessageBox {
    ~ResetMessageBox() { SetMessageBoxHandler(nullptr); }
  } resetMessageBox;
  std::unique_ptr<TBoxSimulator> box1 = StartBox1("127.0.0.94");
  ASSERT_TRUE(box1);
  const int port = testsupport::FreePort();
  ASSERT_GT(port, 0);
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::AnyIPv4, static_cast<quint16>(port)))
      << holder.errorString().toStdString();
  ServerPort = std::to_string(port);

  Start(pmServer);
  ASSERT_TRUE(WebServer);
  EXPECT_FALSE(WebServer->Started);
  EXPECT_EQ(messages, std::vector<std::string>{"HTTP Server is not started: cannot listen on "
                                               "127.0.0.1:" + ServerPort +
                                               ": Address already in use (option: General -> "
                                               "Webserver Port)!"});
  const std::string log = Log();
  // The status line's texts are logged (STATE).
  ExpectInOrder(log, {"ESocketError: cannot listen on 127.0.0.1:" + ServerPort,
                      "STATE , HTTP Server is not running!"});
  EXPECT_EQ(log.find("server is running..."), std::string::npos) << log;
  // At the window's first size.
  EXPECT_TRUE(testsupport::StatusShownWhole(*Form->BoxStatus)) << Form->BoxStatus->LastText;

  holder.close();
  Form->ApplyServerSettings();
  ASSERT_TRUE(WebServer);
  EXPECT_TRUE(WebServer->Started);
  EXPECT_EQ(Form->BoxStatus->LastText, "server is running...");
  Form->close();
  EndRun();
}

}  // namespace
