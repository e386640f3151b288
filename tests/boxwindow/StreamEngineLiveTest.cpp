// The stream engine's live start and stop: the picture instance plays the
// local re-stream of the box's stream, a UDP box is told to send once
// vlc_base listens, a channel without a stream starts nothing; the caching
// wait and the restart (StreamEngineFixture.h sets them up).

#include <gtest/gtest.h>

#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "LibVLC.h"
#include "StreamEngineFixture.h"
#include "SwitchBusy.h"

namespace stream_test {

// --- Live

TEST_F(StreamEngineTest, LiveStartPlaysTheLocalReStreamAndStopStopsEverything) {
  ASSERT_TRUE(MakeInstances());
  ReadLiveStream(false);
  ::Starting = true;  // the first stream of the run
  Opt->volume = 0;
  Window->AspectRatioIndex = 4;  // 16:9
  Opt->contrast = 12;
  SwitchBusy = true;
  Window->PlayStream();
  ::Starting = false;

  EXPECT_TRUE(SwitchBusy) << "the zap clears it, not the start";
  EXPECT_EQ(Opt->volume, 50);
  EXPECT_EQ(Vlc().VlcBase->MRL(), Box->LiveURL);
  EXPECT_EQ(Vlc().VlcPlay->MRL(), LocalStream());
  Window->WaitPlaying(20000);
  EXPECT_TRUE(Vlc().VlcPlay->IsPlaying());
  // The picture instance decodes what the box sends, through vlc_base, on
  // the audio track of the box's first audio PID.
  EXPECT_TRUE(WaitFor(
      [&] {
        TVLCStats s;
        Vlc().VlcPlay->GetStats(s);
        return s.i_decoded_video > 0 && Vlc().VlcPlay->GetAudioTrack() == 0x65;
      },
      20000));
  // vlc_play is told the re-stream's programme beforehand, from the video
  // stream vlc_base found; the tables that follow still add the audio.
  EXPECT_EQ(Vlc().VlcPlay->Options()[13], ":ts-extra-pmt=32:1=100:video=mpgv");
  const std::string tracks = "\r\n" + Vlc().VlcPlay->GetAudioTracks();
  EXPECT_NE(tracks.find("\r\n101 "), std::string::npos) << tracks;
  EXPECT_NE(tracks.find("\r\n102 "), std::string::npos) << tracks;
  EXPECT_EQ(Vlc().VlcPlay->GetAspectRatio(), "16:9");
  EXPECT_FLOAT_EQ(Vlc().VlcPlay->GetAdjust().Contrast, 1.2f);
  EXPECT_EQ(Sim->StreamRequests(), std::vector<std::string>{"/0,0x0068,0x0064,0x0065,0x0066"});
  const TStreamInfo& info = Box->CurrentChannel()->StreamInfo;
  EXPECT_EQ(Status(), "playing HTTP stream...(" + info.Resolution + "/" + info.Bitrate + "/" +
                          info.AudioMode + ")");
  ExpectInOrder(Logged(),
                {"VLC_MRL_base: ", "vlc_base args[]: ", "Play (vlc_base): " + Box->LiveURL,
                 "caching...(401ms)", "playing HTTP stream...", "Delay 200ms",
                 "vlc_play args[]: ", "Play (vlc_play): " + LocalStream()});

  Window->StopStream();
  EXPECT_FALSE(Vlc().VlcPlay->HasPlayer());
  EXPECT_FALSE(Vlc().VlcBase->HasPlayer());
  EXPECT_EQ(Status(), "stream stopped!");
  const std::string log = Logged();
  ExpectInOrder(log, {"VLC_Stop(vlc_play)", "VLC_Stop(vlc_base)", "stream stopped!"});
  EXPECT_EQ(log.find("vlc_provide"), std::string::npos);
  EXPECT_EQ(log.find("[STOP]"), std::string::npos);
  EXPECT_TRUE(Heard().empty()) << "no provided stream, no announcement";

  // A window whose box was never started stops nothing.
  Box->NotStarted = true;
  Window->StopStream();
  EXPECT_EQ(Logged(), "");
}

TEST_F(StreamEngineTest, UdpBoxIsToldToSendOnceVlcBaseListensAndToStopAfterwards) {
  ASSERT_TRUE(MakeInstances());
  ReadLiveStream(true);
  Window->PlayStream();

  EXPECT_EQ(Vlc().VlcBase->MRL(), "udp://@127.0.0.1:" + Opt->internal_port);
  EXPECT_TRUE(Sim->State().UdpStreaming);
  EXPECT_EQ(Sim->State().UdpTarget, "127.0.0.1:" + Opt->internal_port);
  EXPECT_TRUE(WaitFor(
      [&] {
        TVLCStats s;
        Vlc().VlcPlay->GetStats(s);
        return s.i_decoded_video > 0;
      },
      20000));
  const TStreamInfo& info = Box->CurrentChannel()->StreamInfo;
  EXPECT_EQ(Status(), "playing UDP stream...(" + info.Resolution + "/" + info.Bitrate + "/" +
                          info.AudioMode + ")");
  // vlc_base listens first; the wait is the HTTP one, the box only starts
  // sending then.
  ExpectInOrder(Logged(), {"Play (vlc_base): udp://@", "Delay 100ms",
                           "/control/exec?api udp_stream start", "caching...(401ms)"});

  Window->StopStream();
  EXPECT_FALSE(Sim->State().UdpStreaming);
  EXPECT_FALSE(Vlc().VlcBase->HasPlayer());
}

TEST_F(StreamEngineTest, AChannelWithoutStreamStartsNothing) {
  ASSERT_TRUE(MakeInstances());
  ReadLiveStream(false);
  const std::string kURLs[] = {
      "http://127.0.0.87:31339/0,0x0000,0x0000,0x0065",
      "http://127.0.0.87:80/control/exec?api udp_stream start 127.0.0.1 4000 0 0x0000 0x0000 "
      "0x0065",
  };
  // The window's EPG timer (a stand-in while the window has none).
  std::unique_ptr<QTimer> own;
  if (!Window->TimerEPG) {
    own = std::make_unique<QTimer>();
    own->setInterval(60000);
    Window->TimerEPG = own.get();
  }
  QTimer* timer = Window->TimerEPG;
  for (const std::string& url : kURLs) {
    SCOPED_TRACE(url);
    timer->stop();
    Box->LiveURL = url;
    SwitchBusy = true;
    Window->PlayStream();
    EXPECT_FALSE(SwitchBusy);
    EXPECT_EQ(SwitchBusyReleaseName(LastSwitchBusyRelease()),
              SwitchBusyReleaseName(TSwitchBusyRelease::NoStreamStatus))
        << "the start refuses it, then the playing status finds no stream";
    EXPECT_FALSE(Vlc().VlcBase->HasPlayer());
    EXPECT_FALSE(Vlc().VlcPlay->HasPlayer());
    EXPECT_EQ(Status(), "no stream available!");
    EXPECT_TRUE(timer->isActive());
  }
  EXPECT_TRUE(Sim->StreamRequests().empty());
  timer->stop();
  if (own) Window->TimerEPG = nullptr;
}

// --- Waits

TEST_F(StreamEngineTest, CachingCountdownReachesZeroAndEndsEarlyOnClose) {
  Opt->cachelivehttp = "60";
  Window->WaitCaching(true);
  EXPECT_EQ(Status(), "caching...(0ms)");
  std::string log = Logged();
  EXPECT_NE(log.find("caching...(60ms)"), std::string::npos);
  EXPECT_EQ(log.find("caching...(0ms)"), std::string::npos) << "the countdown is not logged";

  // Closing ends a long wait long before its end.
  Opt->cachelivehttp = "600000";
  QTimer::singleShot(50, [] { Closing = true; });
  Window->WaitCaching(true);
  EXPECT_TRUE(Closing);
  EXPECT_NE(Status(), "caching...(0ms)");
  EXPECT_EQ(Status().rfind("caching...(", 0), 0u);

  // Without the countdown the line keeps the first text.
  Closing = false;
  Opt->cachelivehttp = "30";
  Window->WaitCaching(false);
  EXPECT_EQ(Status(), "caching...(30ms)");

  // Waiting for a picture that never comes ends at its bound.
  ASSERT_TRUE(MakeInstances());
  Window->WaitPlaying(20);
  EXPECT_FALSE(Vlc().VlcPlay->IsPlaying());
}

TEST_F(StreamEngineTest, RestartStopsAndStartsAgainUnlessARecordingRuns) {
  ASSERT_TRUE(MakeInstances());
  Logged();
  Opt->mode = pmStream;  // keeps the channel's stream information
  Opt->StreamSource = "127.0.0.88:9";
  Opt->Recording.Recording = true;
  Window->RestartStream();
  EXPECT_EQ(Logged(), "");

  Opt->Recording.Recording = false;
  Window->RestartStream();
  EXPECT_FALSE(SwitchBusy);
  ExpectInOrder(Logged(), {"restarting stream...", "VLC_Stop(vlc_base)", "stream stopped!",
                           "Play (vlc_base): http://127.0.0.88:9", "Play (vlc_play): "});
  EXPECT_TRUE(Vlc().VlcBase->HasPlayer());
}

}  // namespace stream_test

