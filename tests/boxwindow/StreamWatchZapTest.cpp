// The stream watch against the user and against a box that shows another
// channel, on a simulated box driven through the real plug-in
// (ZapFixture.h), with the statistics thread watching the stream:
// - a replay of the lost stream is the program's own retry: the user's zap
//   (a key, a box command, an instance's /control request) or stop that
//   comes while it stops or starts the players runs at once;
// - a box that shows another channel than the program's (back from a
//   restart on it, or zapped by its own remote control to another
//   transponder) is zapped back, by both firmwares: a Neutrino box's stream
//   then lacks the PIDs asked for, a Neutrino HD box's carries the other
//   channel, so the first replay of the lost stream asks the box before it
//   plays; a box that shows the program's channel, or does not say, is
//   played again as before.
//
// Each suite streams from the simulator on port 31339 (the plug-in names
// it) on an address of its own: ctest runs the suites side by side.

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <QScrollArea>
#include <QTimer>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "BoxCommands.h"
#include "BoxStatus.h"
#include "HookEvents.h"
#include "HotkeyCodes.h"
#include "HotkeyManager.h"
#include "IniFile.h"
#include "LibVLCApi.h"
#include "VLCThread.h"
#include "WebServer.h"
#include "ZapFixture.h"

namespace zap_test {

namespace {

using namespace std::chrono_literals;

using testsupport::CountOf;

// libvlc's stop taking a while on a dead stream, as it can: the replay's
// stop then waits (and processes messages) for kStuckFor.
struct SlowStop {
  static constexpr auto kStuckFor = 1500ms;
  static inline decltype(&libvlc_media_player_stop) Real = nullptr;
  static void Stop(libvlc_media_player_t* Player) {
    std::this_thread::sleep_for(kStuckFor);
    Real(Player);
  }
};

constexpr int kPgDn = 34;
constexpr int kKeyS = 'S';

}  // namespace

// The window watches its stream as the session leaves it: the statistics
// thread runs; the default hotkeys are loaded, the window is the active main
// window, so keys reach their actions.
class StreamWatchZapTest : public ZapTest {
 protected:
  explicit StreamWatchZapTest(const char* Address) {
    BoxStreamPort = 31339;
    BoxAddress = Address;
  }

  void SetUp() override {
    ZapTest::SetUp();
    if (HasFatalFailure()) return;
    // A start long enough to be caught in the middle.
    Opt->delay_after_vlc_base_start = 1000;
    ASSERT_NO_FATAL_FAILURE(StartEngine());
    Handler.RegisterMainWindow(Window.get());
    WindowHandler = &Handler;
    Ini = std::make_unique<TIniFile>((Folder / "Lumivo.ini").string());
    Scroll.setWidget(new QWidget);
    HotkeyManager = new THotkeyManager(*Ini);
    HotkeyManager->LoadFromIni(&Scroll);
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == Window.get(); }, 5000));
    Window->VLCThread = std::make_unique<TVLCThread>(*Window);
    Window->StartVLCThread();
    ASSERT_TRUE(Window->VLCThread->Running());
  }

  void TearDown() override {
    SlowStops(false);
    Server.reset();
    if (Window) Window->StopVLCThread();
    delete HotkeyManager;
    HotkeyManager = nullptr;
    ZapTest::TearDown();
  }

  // The program's channel A (the box's first) plays.
  void PlayFirstChannel() {
    ASSERT_TRUE(Window->ZapTo(ChannelAt(0, 0))) << Logged();
    ASSERT_TRUE(WaitDecoding(true)) << Logged();
    ASSERT_FALSE(Window->StreamLost());
  }

  // The log from here on.
  void FreshLog() {
    Logged();
    Gathered.clear();
  }

  void SlowStops(bool On) {
    if (!Box || !Box->VLC) return;
    for (TLibVLC* player : {Box->VLC->VlcPlay.get(), Box->VLC->VlcBase.get()}) {
      if (!player) continue;
      TLibVLCApi& api = TLibVLCTestAccess::Api(*player);
      if (On) {
        if (api.libvlc_media_player_stop != SlowStop::Stop) {
          SlowStop::Real = api.libvlc_media_player_stop;
          api.libvlc_media_player_stop = SlowStop::Stop;
        }
      } else if (api.libvlc_media_player_stop == SlowStop::Stop) {
        api.libvlc_media_player_stop = SlowStop::Real;
      }
    }
  }

  // A key press as the input hook posts it; the key block of an earlier key
  // is over.
  void Press(int Key, int Modifiers = 0) {
    Window->KeyBlock.Clear();
    THookEvent event(KeyHookMsg(), Key, Modifiers, QCursor::pos());
    Window->WndProc(event);
  }

  // An instance's request to this window's server, sent from another
  // thread: the server runs it on this thread, inside whatever waits here.
  std::future<int> ControlRequest(const std::string& Command, const std::string& Parameter) {
    if (!Server) Server = std::make_unique<TWebServer>(0, false, Window.get(), "127.0.0.1");
    EXPECT_TRUE(Server->Started);
    std::string url;
    TBoxWindow::BuildControlURL("127.0.0.1:" + std::to_string(Server->BoundPort()), Command,
                                Parameter, url);
    const std::string target = url.substr(url.find("/control"));
    const int port = Server->BoundPort();
    return std::async(std::launch::async, [port, target] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(30, 0);
      const auto answer = client.Get(target);
      return answer ? answer->status : -1;
    });
  }

  std::string Status() const { return Window->BoxStatus->LastText; }

  enum class TPhase { Stop, Start };

  // Runs Command once, inside the replay's wait in Phase: the players'
  // stop (they are released, libvlc still stops them) or the start (vlc_base
  // plays again, the start waits for it). True when it ran there.
  bool DuringReplay(TPhase Phase, const std::function<void()>& Command) {
    bool stopped = false, ran = false, inReplay = false;
    QTimer probe;
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (ran || !Window->Replaying()) return;
      const bool basePlays = Box->VLC->VlcBase && Box->VLC->VlcBase->HasPlayer();
      if (!basePlays) stopped = true;
      if (Phase == TPhase::Stop ? basePlays : !(stopped && basePlays)) return;
      ran = true;
      inReplay = Window->Replaying() && SwitchBusy;
      Command();
    });
    probe.start();
    WaitLogged([&] { return ran; }, 30000);
    probe.stop();
    return ran && inReplay;
  }

  TWindowHandler Handler;
  std::unique_ptr<TIniFile> Ini;
  QScrollArea Scroll;
  std::unique_ptr<TWebServer> Server;
};

// --- The user beats the replay

class ReplayGivesWayTest : public StreamWatchZapTest {
 protected:
  ReplayGivesWayTest() : StreamWatchZapTest("127.0.0.85") {}
};

// The stream stalls on channel A; while the watch plays it again the user
// zaps: by key (PgDn, one channel down), by the box command an OSD or menu
// runs, or by another instance's /control request. The zap runs there and
// then: the box is zapped, the new channel plays, the watch is over.
TEST_F(ReplayGivesWayTest, AZapDuringAReplaysStopOrStartRunsAtOnce) {
  enum class TWay { Key, Command, Instance };
  struct Case {
    const char* Name;
    TWay Way;
    TPhase Phase;
  };
  const Case kCases[] = {
      {"a key while the players stop", TWay::Key, TPhase::Stop},
      {"a key while the stream starts", TWay::Key, TPhase::Start},
      {"a box command while the players stop", TWay::Command, TPhase::Stop},
      {"a box command while the stream starts", TWay::Command, TPhase::Start},
      {"an instance's request while the players stop", TWay::Instance, TPhase::Stop},
      {"an instance's request while the stream starts", TWay::Instance, TPhase::Start},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    alarm(120);
    ASSERT_NO_FATAL_FAILURE(PlayFirstChannel());
    Sim->ClearRecords();
    FreshLog();
    SlowStops(true);
    TBoxFaults faults;
    faults.Stream = TStreamFault::Silent;
    Sim->SetFaults(faults);
    ASSERT_TRUE(WaitLogged([&] { return Window->StreamLost(); }, 20000)) << Gathered;

    // PgDn zaps to the next channel of the bouquet; the command and the
    // request name a channel index.
    const int target = c.Way == TWay::Key ? 1 : 2;
    std::future<int> request;
    const bool ran = DuringReplay(c.Phase, [&] {
      // The box sends again: what the zap starts plays.
      Sim->SetFaults({});
      switch (c.Way) {
        case TWay::Key: Press(kPgDn); break;
        case TWay::Command:
          EXPECT_EQ(RunBoxCommand(Window.get(), "switch_channel", std::to_string(target)),
                    TBoxCommandResult::Done);
          break;
        case TWay::Instance: request = ControlRequest("switch_channel", std::to_string(target)); break;
      }
    });
    ASSERT_TRUE(ran) << "the command did not come during a replay\n" << Gathered;
    if (request.valid()) {
      const auto done = [&] { return request.wait_for(0ms) == std::future_status::ready; };
      ASSERT_TRUE(WaitLogged(done, 30000));
      EXPECT_EQ(request.get(), 200);
    }
    ASSERT_TRUE(WaitLogged([&] { return !SwitchBusy && !Window->Replaying(); }, 30000));
    EXPECT_EQ(Count(Sim->State().Zaps, Sim->ChannelId(target)), 1u) << Gathered;
    EXPECT_EQ(Sim->State().CurrentChannel, target);
    EXPECT_EQ(Box->CurrentChannel()->ChannelID, Sim->ChannelId(target));
    EXPECT_TRUE(WaitDecoding(true)) << "the new channel does not play\n" << Gathered;
    EXPECT_FALSE(Window->StreamLost());
    EXPECT_FALSE(Window->TimerWatchTurn->isActive());
    EXPECT_EQ(Status().rfind("playing HTTP stream...(", 0), 0u) << Status();
    SlowStops(false);
    // No replay of the old channel follows.
    const size_t plays = CountOf(Gathered, "Play (vlc_base): ");
    WaitLogged([] { return false; }, TBoxWindow::kReplayMs + 1000);
    EXPECT_EQ(CountOf(Gathered, "Play (vlc_base): "), plays) << Gathered;
    EXPECT_FALSE(Window->StreamLost());
    Window->StopStream();
  }
}

// The user's stop during a replay (the stop key, another instance's
// vlc_stop) stops: nothing plays, nothing is played again.
class ReplayStopTest : public StreamWatchZapTest {
 protected:
  ReplayStopTest() : StreamWatchZapTest("127.0.0.86") {}
};

TEST_F(ReplayStopTest, AStopDuringAReplayStops) {
  struct Case {
    const char* Name;
    TPhase Phase;
    bool ByKey;  // else an instance's request
  };
  const Case kCases[] = {
      {"the stop key while the players stop", TPhase::Stop, true},
      {"an instance's vlc_stop while the stream starts", TPhase::Start, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    alarm(120);
    ASSERT_NO_FATAL_FAILURE(PlayFirstChannel());
    FreshLog();
    SlowStops(true);
    TBoxFaults faults;
    faults.Stream = TStreamFault::Silent;
    Sim->SetFaults(faults);
    ASSERT_TRUE(WaitLogged([&] { return Window->StreamLost(); }, 20000)) << Gathered;
    std::future<int> request;
    const bool ran = DuringReplay(c.Phase, [&] {
      if (c.ByKey)
        Press(kKeyS, kHotkeyCtrl);
      else
        request = ControlRequest("vlc_stop", "");
    });
    ASSERT_TRUE(ran) << Gathered;
    if (request.valid()) {
      const auto done = [&] { return request.wait_for(0ms) == std::future_status::ready; };
      ASSERT_TRUE(WaitLogged(done, 30000));
      EXPECT_EQ(request.get(), 200);
    }
    ASSERT_TRUE(WaitLogged([&] { return !SwitchBusy && !Window->Replaying(); }, 30000));
    SlowStops(false);
    EXPECT_FALSE(Window->StreamLost());
    EXPECT_FALSE(Window->TimerWatchTurn->isActive());
    EXPECT_FALSE(Box->VLC->VlcPlay->HasPlayer());
    EXPECT_FALSE(Box->VLC->VlcBase->HasPlayer());
    EXPECT_EQ(Status(), "stream stopped!");
    const size_t plays = CountOf(Gathered, "Play (vlc_base): ");
    WaitLogged([] { return false; }, TBoxWindow::kReplayMs + 1000);
    EXPECT_EQ(CountOf(Gathered, "Play (vlc_base): "), plays) << "played again after the stop";
    Sim->SetFaults({});
  }
}

// --- A box that shows another channel

// The box's stream as its firmware serves it (Streamed): a Neutrino box's
// carries the PIDs asked for, which the transponder the box is tuned to must
// hold (TBoxFaults::TunedStream); a Neutrino HD box's carries the channel
// the box shows, whatever PIDs are asked for (ShownChannelStream), and a
// connection goes silent when the box leaves its transponder. The program's
// channel A plays; channel B lies on another transponder.
class ReplayZapBackTest : public StreamWatchZapTest {
 protected:
  explicit ReplayZapBackTest(const char* Address = "127.0.0.89",
                             TFirmware Firmware = TFirmware::NeutrinoHD)
      : StreamWatchZapTest(Address) {
    BoxFirmware = Firmware;
  }

  void SetUp() override {
    StreamWatchZapTest::SetUp();
    if (HasFatalFailure()) return;
    Sim->SetFaults(Streamed());
    ASSERT_NE(Sim->Data().Channels[0].TransportStreamId,
              Sim->Data().Channels[kOther].TransportStreamId);
  }

  static TBoxFaults Tuned() {
    TBoxFaults faults;
    faults.TunedStream = true;
    return faults;
  }

  TBoxFaults Streamed() const {
    if (BoxFirmware == TFirmware::Neutrino) return Tuned();
    TBoxFaults faults;
    faults.ShownChannelStream = true;
    return faults;
  }

  // The box goes down (standby) and comes back on B; it is killed and boots
  // on B, its broadcast from zero (the new stream's time stamps start again
  // where the fixture's own do); or its own remote control zaps it to B
  // while the program plays A. Once the stream is lost, the box is asked,
  // the status line says what happens, and the zap brings the box back to
  // A, whose picture moves again: pictures are shown, not decoded and lost.
  // A remote zap is seen by the first replay, before it plays: a Neutrino
  // HD box would stream B under A's name from then on.
  void ZapsBackToTheProgramsChannel() {
    enum class TFault { Standby, Boot, Remote };
    struct Case {
      const char* Name;
      TFault Fault;
    };
    const Case kCases[] = {
        {"the box comes back from a standby on another channel", TFault::Standby},
        {"the box boots on another channel, its broadcast from zero", TFault::Boot},
        {"the box's own remote control zaps it to another transponder", TFault::Remote},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.Name);
      alarm(120);
      ASSERT_NO_FATAL_FAILURE(PlayFirstChannel());
      Sim->ClearRecords();
      FreshLog();
      if (c.Fault == TFault::Standby) {
        TBoxFaults down = Streamed();
        down.Stream = TStreamFault::Standby;
        Sim->SetFaults(down);
        ASSERT_TRUE(WaitLogged([&] { return Window->StreamLost(); }, 20000)) << Gathered;
        ASSERT_TRUE(Sim->SetCurrentChannel(kOther));
        Sim->SetFaults(Streamed());
      } else if (c.Fault == TFault::Boot) {
        ASSERT_TRUE(Sim->Restart(kOther));
      } else {
        // The loss and the first replay's zap back come in one go.
        ASSERT_TRUE(Sim->SetCurrentChannel(kOther));
      }

      ASSERT_TRUE(WaitLogged([&] { return !Sim->State().Zaps.empty(); }, 30000)) << Gathered;
      ASSERT_TRUE(WaitLogged([&] { return !SwitchBusy && !Window->Replaying(); }, 30000));
      EXPECT_EQ(Sim->State().Zaps, std::vector<std::string>{Sim->ChannelId(0)});
      EXPECT_EQ(Sim->State().CurrentChannel, 0);
      EXPECT_EQ(Box->CurrentChannel()->ChannelID, Sim->ChannelId(0));
      const std::string asked =
          "box shows channel " + Sim->ChannelId(kOther) + ", not " + Sim->ChannelId(0);
      testsupport::ExpectInOrder(Gathered, {"no stream from box!", asked,
                                            "box showed another channel, zapping back...",
                                            "SwitchChannel(", "Play (vlc_base): "});
      if (c.Fault == TFault::Remote) {
        // Only the zap played: no replay of B's stream before it.
        const std::string beforeZap = Gathered.substr(0, Gathered.find("SwitchChannel("));
        EXPECT_EQ(CountOf(beforeZap, "Play (vlc_base): "), 0u) << Gathered;
      }
      // The picture moves again, and stays: pictures are shown, and more of
      // them than are lost (a picture that stands at the new stream's first
      // frames is decoded and lost over and over).
      ASSERT_TRUE(WaitDecoding(true)) << Gathered;
      const auto stats = [&] {
        TVLCStats s;
        Box->VLC->VlcPlay->GetStats(s);
        return s;
      };
      ASSERT_TRUE(WaitLogged(
          [&] {
            const TVLCStats s = stats();
            return s.i_displayed_pictures > 25 && s.i_displayed_pictures > s.i_lost_pictures;
          },
          30000))
          << Gathered;
      const TVLCStats moving = stats();
      EXPECT_TRUE(WaitLogged(
          [&] {
            const TVLCStats s = stats();
            return s.i_displayed_pictures > moving.i_displayed_pictures + 25;
          },
          20000))
          << Gathered;
      const TVLCStats after = stats();
      EXPECT_LT(after.i_lost_pictures - moving.i_lost_pictures,
                after.i_displayed_pictures - moving.i_displayed_pictures)
          << Gathered;
      WaitLogged([] { return false; }, TBoxWindow::kNoStreamDataMs + 1000);
      EXPECT_FALSE(Window->StreamLost()) << Gathered;
      EXPECT_EQ(Status().rfind("playing HTTP stream...(", 0), 0u) << Status();
      EXPECT_EQ(CountOf(Gathered, "zapping back..."), 1u) << Gathered;
      Window->StopStream();
    }
  }

  static constexpr int kOther = 2;  // "Sport Süd"
};

TEST_F(ReplayZapBackTest, ANeutrinoHDBoxOnAnotherChannelIsZappedBackAndPlaysAgain) {
  ZapsBackToTheProgramsChannel();
}

class ReplayZapBackNeutrinoTest : public ReplayZapBackTest {
 protected:
  ReplayZapBackNeutrinoTest() : ReplayZapBackTest("127.0.0.98", TFirmware::Neutrino) {}
};

TEST_F(ReplayZapBackNeutrinoTest, ANeutrinoBoxOnAnotherChannelIsZappedBackAndPlaysAgain) {
  ZapsBackToTheProgramsChannel();
}

// A box that shows the program's channel but sends nothing, and a box that
// does not say which channel it shows: nobody is zapped, the stream is
// played again as before.
class ReplayNoZapBackTest : public ReplayZapBackTest {
 protected:
  ReplayNoZapBackTest() : ReplayZapBackTest("127.0.0.91") {}
};

TEST_F(ReplayNoZapBackTest, ABoxOnTheProgramsChannelOrSilentIsPlayedAgain) {
  struct Case {
    const char* Name;
    bool OnOther;  // the box shows B; else it shows A and sends nothing
  };
  const Case kCases[] = {
      {"the box shows the program's channel", false},
      {"the box does not answer which channel it shows", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    alarm(120);
    ASSERT_NO_FATAL_FAILURE(PlayFirstChannel());
    Sim->ClearRecords();
    FreshLog();
    TBoxFaults faults = Tuned();
    if (c.OnOther) {
      ASSERT_TRUE(Sim->SetCurrentChannel(kOther));
      faults.Web = TWebFault::NoAnswer;
      faults.OnlyPath = "/control/zapto";
      faults.HangMs = 1000;
    } else {
      faults.Stream = TStreamFault::Silent;
    }
    Sim->SetFaults(faults);
    ASSERT_TRUE(WaitLogged([&] { return Window->StreamLost(); }, 20000)) << Gathered;
    // Three replays: two of them after one that brought no data.
    ASSERT_TRUE(WaitLogged([&] { return CountOf(Gathered, "Play (vlc_base): ") >= 3; }, 40000))
        << Gathered;
    ASSERT_TRUE(WaitLogged([&] { return !SwitchBusy; }, 20000));
    EXPECT_GE(Count(Sim->Requests(), "/control/zapto"), 2u) << "the box is asked";
    EXPECT_TRUE(Sim->State().Zaps.empty());
    EXPECT_TRUE(Window->StreamLost());
    EXPECT_EQ(Status(), "no stream from box!");
    EXPECT_EQ(CountOf(Gathered, "zapping back"), 0u) << Gathered;
    Window->StopStream();
    Sim->SetFaults(Tuned());
    ASSERT_TRUE(Sim->SetCurrentChannel(0));
  }
}

}  // namespace zap_test
