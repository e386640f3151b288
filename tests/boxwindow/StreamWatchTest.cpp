// The stream watch and the stops of the stream engine against the box
// simulator (StreamEngineFixture.h): a box that stops sending or goes to
// standby is noticed by the statistics thread, shown and logged once, and
// its stream is played again every few seconds until data flows or the user
// stops; a picture that stands still while the data comes is lost alike,
// but radio, which has no picture, is not; a paused picture is no lost
// stream; a stop of several dead players keeps the window's event loop
// running.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "LibVLC.h"
#include "LibVLCApi.h"
#include "StreamEngineFixture.h"
#include "VLCThread.h"

namespace stream_test {

namespace {

using namespace std::chrono_literals;

using testsupport::CountOf;

bool StartsWith(const std::string& Text, const std::string& Head) {
  return Text.rfind(Head, 0) == 0;
}

// libvlc's stop blocking for a while on a dead stream, as it can: the real
// stop runs after kStuckFor.
struct SlowStop {
  static constexpr auto kStuckFor = 3s;  // within the stop bound the test sets
  static inline decltype(&libvlc_media_player_stop) Real = nullptr;
  static void Stop(libvlc_media_player_t* Player) {
    std::this_thread::sleep_for(kStuckFor);
    Real(Player);
  }
};

}  // namespace

class StreamWatchTest : public StreamEngineTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StreamEngineTest::SetUp());
    ASSERT_TRUE(MakeInstances());
    ReadLiveStream(false);
    Window->VLCThread = std::make_unique<TVLCThread>(*Window);
    Window->StartVLCThread();
    ASSERT_TRUE(Window->VLCThread->Running());
  }

  // The box's stream plays: the status says so and pictures are decoded.
  void PlayLive() {
    Window->PlayStream();
    ASSERT_TRUE(WaitFor(
        [&] {
          TVLCStats s;
          Vlc().VlcPlay->GetStats(s);
          return s.i_decoded_video > 0;
        },
        20000));
    ASSERT_TRUE(StartsWith(Status(), "playing HTTP stream...(")) << Status();
    Gathered += Logged();
  }

  std::string ErrorLine() const {
    return "ERROR: no stream data for 3 s (" + Box->LiveURL + ")";
  }

  int32_t Decoded() {
    TVLCStats s;
    Vlc().VlcPlay->GetStats(s);
    return s.i_decoded_video;
  }

};

// A box that hangs (its stream stays open without data) and a box in
// standby (it answers the stream request and closes) look alike: the
// status says so, the loss is logged once, and the stream is played again
// every 5 s. Data flowing again (the box sends once more) brings the
// playing status back and ends the replays; so does the user's stop.
TEST_F(StreamWatchTest, ALostStreamIsShownLoggedOnceAndPlayedAgainUntilItFlowsOrStops) {
  struct Case {
    const char* Name;
    TStreamFault Fault;
    bool UserStops;  // else the box sends again
  };
  const Case kCases[] = {
      {"a silent box sends again", TStreamFault::Silent, false},
      {"a box in standby, the user stops", TStreamFault::Standby, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    alarm(90);  // each case waits for several replays
    ASSERT_NO_FATAL_FAILURE(PlayLive());
    Gathered.clear();
    TBoxFaults faults;
    faults.Stream = c.Fault;
    Sim->SetFaults(faults);

    ASSERT_TRUE(WaitLogged([&] { return Window->StreamLost(); }, 20000));
    EXPECT_EQ(Status(), "no stream from box!");
    // Played again at once, and again 5 s later; the status keeps saying
    // what is wrong meanwhile.
    ASSERT_TRUE(WaitLogged([&] { return CountOf(Gathered, "Play (vlc_base): ") >= 2; }, 20000)) << Gathered;
    ASSERT_TRUE(WaitLogged([&] { return !SwitchBusy; }, 20000));
    EXPECT_TRUE(Window->StreamLost());
    EXPECT_EQ(Status(), "no stream from box!");
    EXPECT_EQ(CountOf(Gathered, ErrorLine()), 1u) << Gathered;
    EXPECT_EQ(CountOf(Gathered, "playing HTTP stream..."), 0u) << "no replay claims to play";
    testsupport::ExpectInOrder(Gathered, {ErrorLine(), "no stream from box!", "VLC_Stop(vlc_base)",
                                     "Play (vlc_base): " + Box->LiveURL,
                                     "Play (vlc_play): " + LocalStream(), "VLC_Stop(vlc_base)",
                                     "Play (vlc_base): " + Box->LiveURL});
    EXPECT_GE(Sim->StreamRequests().size(), 3u) << "the box is asked again each time";

    if (c.UserStops) {
      Window->StopStream();
      EXPECT_FALSE(Window->StreamLost());
      EXPECT_FALSE(Window->TimerWatchTurn->isActive());
      EXPECT_EQ(Status(), "stream stopped!");
      Sim->SetFaults({});
    } else {
      Sim->SetFaults({});
      ASSERT_TRUE(WaitLogged([&] { return !Window->StreamLost(); }, 20000));
      EXPECT_TRUE(StartsWith(Status(), "playing HTTP stream...(")) << Status();
      EXPECT_FALSE(Window->TimerWatchTurn->isActive());
      // The picture moves again.
      const auto decoded = [&] {
        TVLCStats s;
        Vlc().VlcPlay->GetStats(s);
        return s.i_decoded_video;
      };
      const int32_t before = decoded();
      EXPECT_TRUE(WaitFor([&] { return decoded() > before + 10; }, 20000));
      Window->StopStream();
    }
    // Nothing is played again after the end.
    const size_t plays = CountOf(Gathered + Logged(), "Play (vlc_base): ");
    WaitLogged([] { return false; }, TBoxWindow::kReplayMs + 1000);
    EXPECT_EQ(CountOf(Gathered, "Play (vlc_base): "), plays);
    EXPECT_EQ(CountOf(Gathered, ErrorLine()), 1u);
  }
}

// The user stops, or stops and plays again, while a replay waits for
// libvlc's caching: what the user did decides the status line. The
// replay's countdown, which the stop ended, writes nothing over it, and no
// line claims a caching that is long over.
TEST_F(StreamWatchTest, AStopDuringAReplaysCachingWaitKeepsItsStatus) {
  struct Case {
    const char* Name;
    bool PlayAgain;
    const char* StatusHead;
  };
  const Case kCases[] = {
      {"the user stops", false, "stream stopped!"},
      {"the user stops and plays again", true, "playing HTTP stream...("},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    alarm(90);
    ASSERT_NO_FATAL_FAILURE(PlayLive());
    bool acted = false;
    const QMetaObject::Connection watch = QObject::connect(
        Window.get(), &TBoxWindow::StatusTextChanged, Window.get(), [&](const QString& Text) {
          // The first countdown after the loss is the replay's.
          if (acted || !Window->StreamLost() || !Text.startsWith("caching...(")) return;
          acted = true;
          // As a click does: from the event loop, inside the replay's wait.
          QTimer::singleShot(0, Window.get(), [&] {
            Sim->SetFaults({});
            Window->StopStream();
            if (c.PlayAgain) Window->PlayStream();
          });
        });
    TBoxFaults faults;
    faults.Stream = TStreamFault::Silent;
    Sim->SetFaults(faults);
    ASSERT_TRUE(WaitLogged([&] { return acted && !SwitchBusy; }, 30000)) << Gathered;
    QObject::disconnect(watch);
    EXPECT_FALSE(Window->StreamLost());
    EXPECT_TRUE(StartsWith(Status(), c.StatusHead)) << Status();
    Window->StopStream();
  }
}

// Paused live TV: what the time-shift records comes from the live stream,
// which is never played anew (that would cut it). Its loss is shown and
// logged once, and the open stream is waited for; once the box sends
// again it flows on, without a replay.
TEST_F(StreamWatchTest, APausedPicturesLostStreamIsShownAndWaitedFor) {
  alarm(90);
  ASSERT_NO_FATAL_FAILURE(PlayLive());
  Gathered.clear();
  Vlc().Paused = true;
  TBoxFaults faults;
  faults.Stream = TStreamFault::Silent;
  Sim->SetFaults(faults);
  ASSERT_TRUE(WaitLogged([&] { return Window->StreamLost(); }, 20000)) << Gathered;
  EXPECT_EQ(Status(), "no stream from box!");
  // Two turns of the watch: the box is asked, nothing plays anew.
  WaitLogged([] { return false; }, 2 * TBoxWindow::kReplayMs + 1000);
  EXPECT_TRUE(Window->StreamLost());
  EXPECT_EQ(CountOf(Gathered, ErrorLine()), 1u) << Gathered;
  EXPECT_EQ(CountOf(Gathered, "Play (vlc_"), 0u) << Gathered;

  Sim->SetFaults({});
  ASSERT_TRUE(WaitLogged([&] { return !Window->StreamLost(); }, 20000)) << Gathered;
  EXPECT_EQ(CountOf(Gathered, "Play (vlc_"), 0u) << Gathered;
  Vlc().Paused = false;
  Window->StopStream();
}

// Every player's stop blocks on its dead stream, as libvlc's can: the
// stream's stop waits for them together, and the window's event loop runs
// meanwhile. Afterwards the players are free for the next stream.
TEST_F(StreamWatchTest, StoppingDeadStreamsKeepsTheEventLoopRunning) {
  Window->StopVLCThread();
  Opt->provide_active = true;
  ASSERT_TRUE(Window->VLC_Init(Vlc().VlcProvide, "vlc_provide", nullptr));
  Window->IsMainWindow = true;
  ASSERT_NO_FATAL_FAILURE(PlayLive());
  ASSERT_TRUE(WaitFor([&] { return Vlc().VlcProvide->IsPlaying(); }, 20000));
  TBoxFaults faults;
  faults.Stream = TStreamFault::Silent;
  Sim->SetFaults(faults);
  TLibVLC* const players[] = {Vlc().VlcPlay.get(), Vlc().VlcProvide.get(), Vlc().VlcBase.get()};
  for (TLibVLC* player : players) {
    TLibVLCApi& api = TLibVLCTestAccess::Api(*player);
    SlowStop::Real = api.libvlc_media_player_stop;
    api.libvlc_media_player_stop = SlowStop::Stop;
    TLibVLCTestAccess::SetStopTimeout(*player, 3 * SlowStop::kStuckFor);
  }

  int ticks = 0;
  QTimer clock;
  clock.setInterval(20);
  QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
  clock.start();
  const auto start = std::chrono::steady_clock::now();
  Window->StopStream();
  const auto took = std::chrono::steady_clock::now() - start;
  clock.stop();

  EXPECT_GT(ticks, 20) << "the event loop ran during the stop";
  // One after the other they would take three times as long.
  EXPECT_LT(took, 2 * SlowStop::kStuckFor + 1s);
  EXPECT_EQ(Status(), "stream stopped!");
  for (TLibVLC* player : players) {
    EXPECT_FALSE(player->HasPlayer()) << player->Name();
    TLibVLCTestAccess::Api(*player).libvlc_media_player_stop = SlowStop::Real;
    TLibVLCTestAccess::SetStopTimeout(*player, TLibVLC::kStopTimeout);
  }
  EXPECT_EQ(Logged().find("did not stop"), std::string::npos);

  Sim->SetFaults({});
  ASSERT_NO_FATAL_FAILURE(PlayLive());
  Window->StopStream();
}

// The statistics thread reads the window's box under WindowLock: the
// window's box changes only under it, also from the client set-up.
TEST_F(StreamWatchTest, TheWindowsBoxChangesOnlyUnderTheWindowLock) {
  std::atomic<bool> held{false}, released{false};
  std::thread holder([&] {
    std::lock_guard<std::recursive_mutex> lock(WindowLock);
    held = true;
    std::this_thread::sleep_for(300ms);
    released = true;
  });
  while (!held) std::this_thread::sleep_for(1ms);
  Window->SetWindowBox(nullptr);
  EXPECT_TRUE(released) << "the box changed while another thread held the lock";
  holder.join();
  EXPECT_EQ(Window->WindowBox(), nullptr);
  Window->SetWindowBox(Box.get());
}

// No data while a stream is meant to play, by either transport: a box
// switched to UDP that sends nothing (the user's "UDP Stream" with a box
// whose datagrams never arrive) and an HTTP stream that stalls. The watch
// takes both as lost and plays them again; meanwhile the figures the status
// bar shows carry no bitrate: the one libvlc last computed stays in its
// statistics while nothing is read, and the status bar would go on showing
// it. Once data flows, the bitrate comes back. The UDP start says from the
// first that it waits for the box's data, with no bitrate (not the HTTP
// stream's before it) and over a black video area (not the HTTP stream's
// last picture), until the data and the first picture come.
TEST_F(StreamWatchTest, NoDataByUdpOrHttpIsALostStreamWithoutABitrate) {
  struct Case {
    const char* Name;
    bool SwitchToUdp;  // else the HTTP stream stalls
    const char* PlayingHead;
  };
  const Case kCases[] = {
      {"switched to UDP, no datagram comes", true, "playing UDP stream...("},
      {"the HTTP stream stalls", false, "playing HTTP stream...("},
  };
  const auto bitrates = [&] {
    TVLCStats s;
    EXPECT_TRUE(Window->ReadStats(s));
    return std::pair<float, float>(s.f_demux_bitrate, s.f_input_bitrate);
  };
  const auto flowing = [&] {
    const auto [demux, input] = bitrates();
    return demux > 0 && input > 0;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    alarm(120);
    ReadLiveStream(false);
    ASSERT_NO_FATAL_FAILURE(PlayLive());
    ASSERT_TRUE(WaitLogged(flowing, 20000)) << "the playing stream has a bitrate";
    Gathered.clear();
    TBoxFaults faults;
    faults.Stream = TStreamFault::Silent;
    if (c.SwitchToUdp) {
      Window->StopStream();
      Sim->SetFaults(faults);
      ReadLiveStream(true);
      Window->PlayStream();
      ASSERT_TRUE(Sim->State().UdpStreaming) << "the box was told to send";
      EXPECT_EQ(Status(), "waiting for UDP stream...");
      EXPECT_EQ(Window->BoxStatus->PanelText(1), "live") << "no bitrate of the stream before";
      EXPECT_FALSE(Window->BoxVideo->NoPicture->isHidden()) << "no picture of the stream before";
    } else {
      Sim->SetFaults(faults);
    }

    // Lost: what the status bar would show is read whenever the window
    // holds the stream as lost, across the replays.
    int looks = 0;
    std::string withBitrate;
    const auto lookWhileLost = [&] {
      if (!Window->StreamLost()) return;
      ++looks;
      const auto [demux, input] = bitrates();
      if ((demux != 0 || input != 0) && withBitrate.empty())
        withBitrate = "demux " + std::to_string(demux) + ", input " + std::to_string(input) +
                      " (status \"" + Status() + "\")";
    };
    ASSERT_TRUE(WaitLogged([&] { return Window->StreamLost(); }, 20000)) << Status() << "\n"
                                                                        << Gathered;
    lookWhileLost();
    EXPECT_EQ(Status(), "no stream from box!");
    EXPECT_EQ(Window->BoxStatus->PanelText(1), "live") << "no bitrate beside the loss";
    ASSERT_TRUE(WaitLogged(
        [&] {
          lookWhileLost();
          return CountOf(Gathered, "Play (vlc_base): ") >= 2 && !SwitchBusy;
        },
        30000))
        << Gathered;
    // A while after the replay: the players it started run (without data).
    WaitLogged(
        [&] {
          lookWhileLost();
          return false;
        },
        1500);
    EXPECT_TRUE(Window->StreamLost());
    EXPECT_EQ(Status(), "no stream from box!");
    EXPECT_GT(looks, 0);
    EXPECT_EQ(withBitrate, "") << "a bitrate while nothing comes";
    const std::string lost =
        "ERROR: no stream data for 3 s (" + Vlc().VlcBase->MRL() + ")";
    EXPECT_EQ(CountOf(Gathered, lost), 1u) << Gathered;
    if (c.SwitchToUdp) {
      EXPECT_GE(CountOf(Gathered, "/control/exec?api udp_stream start"), 2u)
          << "each replay tells the box to send again\n"
          << Gathered;
    }

    // Data again: the stream plays on, with its bitrate.
    Sim->SetFaults({});
    ASSERT_TRUE(WaitLogged([&] { return !Window->StreamLost(); }, 20000)) << Gathered;
    EXPECT_TRUE(StartsWith(Status(), c.PlayingHead)) << Status();
    EXPECT_TRUE(WaitLogged(flowing, 20000)) << "the bitrate is back";
    EXPECT_TRUE(WaitLogged([&] { return Window->BoxVideo->NoPicture->isHidden(); }, 20000))
        << "the picture is shown again";
    Window->StopStream();
  }
}

// The box sends its stream without the video (sound and tables flow, no
// new picture is decoded): the picture stands still while the data comes,
// and the status line said "playing" for as long as it lasted. A stream
// that showed pictures and shows no new one for the watch's time is lost
// as one without data: logged once, shown, played again while it lasts (its
// data coming after each replay does not end the loss), and playing again
// once pictures come.
TEST_F(StreamWatchTest, AStillPictureWhileDataComesIsALostStream) {
  alarm(120);
  ASSERT_NO_FATAL_FAILURE(PlayLive());
  const int32_t first = Decoded();
  ASSERT_TRUE(WaitLogged([&] { return Decoded() > first + 25; }, 20000)) << "the picture moves";
  Gathered.clear();
  TBoxFaults faults;
  faults.Stream = TStreamFault::NoPicture;
  Sim->SetFaults(faults);

  ASSERT_TRUE(WaitLogged([&] { return Window->StreamLost(); }, 20000)) << Status() << "\n"
                                                                      << Gathered;
  EXPECT_EQ(Status(), "no stream from box!");
  // The picture player plays anew first, then the whole stream.
  ASSERT_TRUE(WaitLogged(
      [&] { return CountOf(Gathered, "Play (vlc_base): ") >= 1 && !SwitchBusy; }, 30000))
      << Gathered;
  testsupport::ExpectInOrder(Gathered, {"no stream from box!", "VLC_Stop(vlc_play)",
                                        "Play (vlc_play): ", "VLC_Stop(vlc_base)",
                                        "Play (vlc_base): "});
  const std::string still =
      "ERROR: no new picture for 3 s while stream data comes (" + Box->LiveURL + ")";
  EXPECT_EQ(CountOf(Gathered, still), 1u) << Gathered;
  EXPECT_EQ(CountOf(Gathered, "no stream data"), 0u) << "its data comes";

  Sim->SetFaults({});
  ASSERT_TRUE(WaitLogged([&] { return !Window->StreamLost(); }, 20000)) << Gathered;
  EXPECT_TRUE(StartsWith(Status(), "playing HTTP stream...(")) << Status();
  const int32_t before = Decoded();
  EXPECT_TRUE(WaitFor([&] { return Decoded() > before + 10; }, 20000));
  Window->StopStream();
}

// A live stream of few pictures (about one a second, as a still camera's
// H.264 channel sends), from its start or from a while on: its data comes
// and its pictures come now and then, none of them lost. It plays on: no
// loss, no replay, and its pictures are shown.
TEST_F(StreamWatchTest, AStreamOfFewPicturesPlaysOn) {
  const struct {
    const char* Name;
    bool FromStart;
  } kCases[] = {{"few pictures from the start", true}, {"few pictures from a while on", false}};
  TBoxFaults few;
  few.Stream = TStreamFault::FewPictures;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    alarm(120);
    Sim->SetFaults(c.FromStart ? few : TBoxFaults{});
    ASSERT_NO_FATAL_FAILURE(PlayLive());
    if (!c.FromStart) Sim->SetFaults(few);
    Gathered.clear();
    const auto displayed = [&] {
      TVLCStats s;
      Vlc().VlcPlay->GetStats(s);
      return s.i_displayed_pictures;
    };
    const int32_t before = displayed();
    // Past the wait for a first picture, and a loss's quiet time twice.
    WaitLogged([] { return false; }, TVLCThread::kFirstPictureMs + 2 * TBoxWindow::kNoStreamDataMs);
    EXPECT_FALSE(Window->StreamLost()) << Gathered;
    EXPECT_EQ(CountOf(Gathered, "ERROR: no "), 0u) << Gathered;
    EXPECT_EQ(CountOf(Gathered, "Play (vlc_"), 0u) << Gathered;
    EXPECT_GT(displayed(), before + 5) << "its pictures are shown";
    EXPECT_TRUE(StartsWith(Status(), "playing HTTP stream...(")) << Status();
    Window->StopStream();
  }
  Sim->SetFaults({});
}

// Radio has no picture to stand still: its stream, whose data comes, plays
// on.
TEST_F(StreamWatchTest, RadioWithoutAPictureIsNoLostStream) {
  ASSERT_NO_FATAL_FAILURE(TuneRadio());
  Window->PlayStream();
  ASSERT_TRUE(WaitFor(
      [&] {
        TVLCStats s;
        Vlc().VlcPlay->GetStats(s);
        return s.i_decoded_audio > 0;
      },
      20000));
  Gathered.clear();
  WaitLogged([] { return false; }, TBoxWindow::kNoStreamDataMs * 2 + 1000);
  EXPECT_FALSE(Window->StreamLost());
  EXPECT_EQ(CountOf(Gathered, "ERROR: no "), 0u) << Gathered;
  EXPECT_TRUE(StartsWith(Status(), "playing HTTP stream...(")) << Status();
  Window->StopStream();
}

}  // namespace stream_test
