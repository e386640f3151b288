// The VLC statistics thread of a box window against real libvlc players with
// dummy outputs: the copy of the playing instance's figures (the demux
// bitrate scaled once), the idle flags, the lost-count lines, the stop and
// the window's end while it runs, and the full-screen changes it hands to
// the GUI thread. The last test runs it in a session playing the box
// simulator's stream.

#include <gtest/gtest.h>

#include <QCursor>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "FrmBlackScreen.h"
#include "GlobalFlags.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "LibVLCFixture.h"
#include "Options.h"
#include "StreamEngineFixture.h"
#include "TestSupport.h"
#include "VLC.h"
#include "VLCThread.h"
#include "WordTables.h"

namespace {

using namespace std::chrono_literals;
using vlctest::WaitFor;

bool Contains(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

using testsupport::CountOf;

// The numbers of the log's "vlc_status, demux_bitrate=" lines.
std::vector<long> LoggedBitrates(const std::string& Log) {
  std::vector<long> all;
  const std::regex line("vlc_status, demux_bitrate=(-?[0-9]+)");
  for (auto it = std::sregex_iterator(Log.begin(), Log.end(), line); it != std::sregex_iterator();
       ++it)
    all.push_back(std::stol((*it)[1]));
  return all;
}

bool SameStats(const TVLCStats& A, const TVLCStats& B) {
  return std::memcmp(&A, &B, sizeof A) == 0;
}

// A window on a box without a session; the test puts players of its own
// (playing the shared clip, looped) into the box's holder.
class VLCThreadTest : public vlctest::LibVLCFixture, protected testsupport::TSettingsAndLog {
 protected:
  void SetUp() override {
    LibVLCFixture::SetUp();
    testsupport::BeginProgramState();
    RecordTimerBusy = false;
    ASSERT_NO_FATAL_FAILURE(Begin("lumivo-vlcthread"));
    Opt->log_vlc = true;  // the VLCTRD lines
    Opt->mode = pmLive;
    Box = std::make_shared<TKelbo>();
    Box->name = "Thread Box";
    Box->Index = 0;
    Opt->Boxes.Add(Box->name, Box);
    Window = std::make_unique<TBoxWindow>();
    Window->SetWindowBox(Box.get());
    Window->VLCThread = std::make_unique<TVLCThread>(*Window);
    Logged();
  }

  void TearDown() override {
    Window.reset();  // ends and joins the thread
    if (Box && Box->VLC) {
      std::lock_guard<std::recursive_mutex> lock(WindowLock);
      Box->VLC->VlcPlay.reset();
      Box->VLC->VlcProvide.reset();
    }
    Players.clear();
    Box.reset();
    FrmBlackScreen = nullptr;
    RecordTimerBusy = false;
    End();
    testsupport::EndProgramState();
    LibVLCFixture::TearDown();
  }

  // A player of this test; with Start it plays the clip over and over.
  TLibVLC* Player(const std::string& Name, bool Start) {
    Players.push_back(vlctest::MakeVLC(Name));
    TLibVLC* made = Players.back().get();
    if (made && Start) {
      EXPECT_TRUE(made->PlayMedia(vlctest::Media().Clip.string(), {":input-repeat=1000"}));
      EXPECT_TRUE(WaitFor([&] {
        TVLCStats s;
        made->GetStats(s);
        return made->IsPlaying() && s.i_decoded_video > 0 && s.f_demux_bitrate > 0;
      }, 20000)) << Name << " does not play";
    }
    return made;
  }
  // The holder's slots change only under the lock, as the stream engine's.
  void SetPlayers(TLibVLC* Play, TLibVLC* Provide = nullptr) {
    std::lock_guard<std::recursive_mutex> lock(WindowLock);
    Box->VLC->VlcPlay = vlctest::Borrow(Play);
    Box->VLC->VlcProvide = vlctest::Borrow(Provide);
  }

  TVLCThread& Thread() { return *Window->VLCThread; }
  TVLCStats Stored() {
    TVLCStats s;
    EXPECT_TRUE(Window->ReadStats(s));
    return s;
  }
  void Store(const TVLCStats& S) {
    std::lock_guard<std::recursive_mutex> lock(WindowLock);
    Box->VLC->Stats = S;
  }

  // Waits (pumping Qt's events) until the counter grew by N.
  void WaitGrown(const std::function<uint64_t()>& Counter, uint64_t N) {
    const uint64_t from = Counter();
    ASSERT_TRUE(WaitFor([&] { return Counter() >= from + N; }, 20000));
  }
  void WaitRounds(uint64_t N) { WaitGrown([this] { return Thread().Rounds(); }, N); }
  void WaitReads(uint64_t N) { WaitGrown([this] { return Thread().ReadRounds(); }, N); }
  void WaitIdle(uint64_t N) { WaitGrown([this] { return Thread().IdleSteps(); }, N); }

  // A stop that did not give up on the thread, and what it leaves behind.
  void ExpectStopped() {
    EXPECT_FALSE(Thread().Running());
    EXPECT_TRUE(Thread().Join());
    EXPECT_FALSE(StopVLCThreadFlag);
    EXPECT_FALSE(Contains(Logged(), "did not stop"));
  }

  std::shared_ptr<TKelbo> Box;
  std::unique_ptr<TBoxWindow> Window;
  std::vector<std::unique_ptr<TLibVLC>> Players;
};

// The idle flags in the order the thread tests them, and whether each
// makes the lost counts be logged again afterwards.
struct IdleCase {
  const char* Name;
  std::function<void(TKelbo&, bool)> Set;
  bool ResetsLostCounts;
};
const IdleCase kIdleCases[] = {
    {"the options dialog holds the box", [](TKelbo& B, bool On) { B.PauseEPG = On; }, false},
    {"a session start", [](TKelbo&, bool On) { SessionStarting = On; }, true},
    {"a zap or box switch", [](TKelbo&, bool On) { SwitchBusy = On; }, true},
    {"the scheduler switches", [](TKelbo&, bool On) { RecordTimerBusy = On; }, false},
    {"the program starts", [](TKelbo&, bool On) { ::Starting = On; }, false},
};

TEST_F(VLCThreadTest, CopiesThePlayingInstancesFiguresWithTheBitrateScaledOnce) {
  TLibVLC* play = Player("vlc_play", true);
  ASSERT_TRUE(play);
  SetPlayers(play);
  Window->StartVLCThread();
  ASSERT_TRUE(Thread().Running());
  ASSERT_TRUE(WaitFor([&] { return Stored().i_decoded_video > 0; }, 20000));

  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(WaitReads(1));
    TVLCStats fresh;
    play->GetStats(fresh);
    const TVLCStats stored = Stored();
    EXPECT_GT(stored.i_decoded_video, 0);
    EXPECT_EQ(stored.f_demux_bitrate, std::nearbyint(stored.f_demux_bitrate)) << "a whole number";
    // The figure moves between two reads; scaled twice it would be a
    // thousand times off.
    const double expected = double(fresh.f_demux_bitrate) * 1000;
    if (expected > 0) {
      EXPECT_GT(stored.f_demux_bitrate, expected / 5);
      EXPECT_LT(stored.f_demux_bitrate, expected * 5);
    }
  }
  const std::vector<long> logged = LoggedBitrates(Logged());
  ASSERT_FALSE(logged.empty());
  // The clip runs at about 120 kB/s.
  for (long b : logged) EXPECT_LT(b, 20000);
  EXPECT_GT(*std::max_element(logged.begin(), logged.end()), 0);
}

TEST_F(VLCThreadTest, WithoutAFreshCopyTheStoredFiguresStayAsTheyAre) {
  enum TPlay { None, NeverPlayed, Released, StoppedKept };
  struct Case {
    const char* Name;
    TPlay Play;
  };
  const Case kCases[] = {
      {"no vlc_play", None},
      {"vlc_play without a player", NeverPlayed},
      {"vlc_play released after playing", Released},
      {"vlc_play stopped, its player kept: its last figures, scaled once", StoppedKept},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    TLibVLC* play = nullptr;
    if (c.Play != None) play = Player("vlc_play", c.Play != NeverPlayed);
    if (c.Play == Released) play->StopAndRelease();
    if (c.Play == StoppedKept) play->Stop();
    SetPlayers(play);
    TVLCStats before;
    before.f_demux_bitrate = 125;
    before.i_decoded_video = 7;
    Store(before);
    Logged();

    Window->StartVLCThread();
    ASSERT_NO_FATAL_FAILURE(WaitRounds(3));
    const TVLCStats first = Stored();
    ASSERT_NO_FATAL_FAILURE(WaitRounds(3));
    const TVLCStats later = Stored();
    if (c.Play == StoppedKept) {
      TVLCStats last;
      play->GetStats(last);
      EXPECT_GT(later.i_decoded_video, 0);
      EXPECT_NEAR(later.f_demux_bitrate, std::nearbyint(double(last.f_demux_bitrate) * 1000), 1);
      EXPECT_TRUE(SameStats(first, later)) << "the same figures every round";
      EXPECT_TRUE(Contains(Logged(), "vlc_status, demux_bitrate="));
    } else {
      EXPECT_TRUE(SameStats(later, before)) << "bitrate now " << later.f_demux_bitrate;
      EXPECT_EQ(Thread().ReadRounds(), 0u);
      EXPECT_FALSE(Contains(Logged(), "vlc_status"));
    }
    Window->StopVLCThread();
    ExpectStopped();
    SetPlayers(nullptr);
  }
}

TEST_F(VLCThreadTest, IdlesWhileAnIdleFlagIsSet) {
  TLibVLC* play = Player("vlc_play", true);
  ASSERT_TRUE(play);
  SetPlayers(play);
  Window->StartVLCThread();
  ASSERT_NO_FATAL_FAILURE(WaitReads(1));
  for (const IdleCase& c : kIdleCases) {
    SCOPED_TRACE(c.Name);
    c.Set(*Box, true);
    // A round under way when the flag came may still end; the next idles.
    ASSERT_NO_FATAL_FAILURE(WaitIdle(2));
    const uint64_t reads = Thread().ReadRounds();
    const TVLCStats held = Stored();
    Logged();
    // Longer than a round's period.
    ASSERT_NO_FATAL_FAILURE(WaitIdle(3 * TVLCThread::kPeriodMs / TVLCThread::kIdleStepMs));
    EXPECT_EQ(Thread().ReadRounds(), reads);
    EXPECT_TRUE(SameStats(Stored(), held));
    EXPECT_FALSE(Contains(Logged(), "vlc_status"));
    c.Set(*Box, false);
    ASSERT_NO_FATAL_FAILURE(WaitReads(1)) << "reads again once the flag is gone";
  }
}

TEST_F(VLCThreadTest, LostCountsAreLoggedWhenTheyChange) {
  // Without a player the stored counts are the ones logged.
  TVLCStats lost;
  lost.i_lost_abuffers = 3;
  lost.i_lost_pictures = 2;
  Thread().SetLostLineInterval(3s);
  Window->StartVLCThread();
  ASSERT_NO_FATAL_FAILURE(WaitRounds(1));
  Store(lost);
  ASSERT_NO_FATAL_FAILURE(WaitRounds(2));
  std::string log = Logged();
  EXPECT_EQ(CountOf(log, "lostbuffers: 3\r\n"), 1u) << log;
  EXPECT_EQ(CountOf(log, "lostpictures: 2\r\n"), 1u) << log;
  EXPECT_TRUE(Contains(log, std::string(LogTag(lcVLC)))) << "under VLC";
  ASSERT_NO_FATAL_FAILURE(WaitRounds(2));
  EXPECT_FALSE(Contains(Logged(), "lost")) << "unchanged counts are not logged again";

  for (const IdleCase& c : kIdleCases) {
    SCOPED_TRACE(c.Name);
    c.Set(*Box, true);
    ASSERT_NO_FATAL_FAILURE(WaitIdle(2));
    c.Set(*Box, false);
    ASSERT_NO_FATAL_FAILURE(WaitRounds(2));
    log = Logged();
    EXPECT_EQ(CountOf(log, "lostbuffers: 3\r\n"), c.ResetsLostCounts ? 1u : 0u) << log;
    EXPECT_EQ(CountOf(log, "lostpictures: 2\r\n"), c.ResetsLostCounts ? 1u : 0u) << log;
  }

  // A change soon after the last line waits for the interval's end, and is
  // then logged with the count of that moment. A zap's reset logged both
  // counts just now.
  SwitchBusy = true;
  ASSERT_NO_FATAL_FAILURE(WaitIdle(2));
  SwitchBusy = false;
  ASSERT_NO_FATAL_FAILURE(WaitRounds(1));
  ASSERT_TRUE(Contains(Logged(), "lostbuffers: 3\r\n"));
  lost.i_lost_abuffers = 4;
  Store(lost);
  ASSERT_NO_FATAL_FAILURE(WaitRounds(2));
  EXPECT_FALSE(Contains(Logged(), "lost")) << "held back";
  lost.i_lost_abuffers = 5;
  Store(lost);
  log.clear();
  EXPECT_TRUE(WaitFor([&] { return Contains(log += Logged(), "lostbuffers: 5\r\n"); }, 20000))
      << log;
  EXPECT_FALSE(Contains(log, "lostbuffers: 4")) << log;
  EXPECT_FALSE(Contains(log, "lostpictures")) << log;

  // The stop zeroes both counts.
  Window->StopVLCThread();
  EXPECT_EQ(Stored().i_lost_abuffers, 0);
  EXPECT_EQ(Stored().i_lost_pictures, 0);
}

// Without a sound device the lost buffers grow every round: the log gets
// one line per interval, and the last one carries the final count.
TEST_F(VLCThreadTest, ACountThatGrowsEveryRoundIsLoggedOncePerInterval) {
  constexpr auto kInterval = 1s;
  Thread().SetLostLineInterval(kInterval);
  Window->StartVLCThread();
  ASSERT_NO_FATAL_FAILURE(WaitRounds(1));
  TVLCStats lost;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 3 * kInterval) {
    ++lost.i_lost_abuffers;
    Store(lost);
    ASSERT_NO_FATAL_FAILURE(WaitRounds(1));
  }
  const std::string last = "lostbuffers: " + std::to_string(lost.i_lost_abuffers) + "\r\n";
  std::string log;
  ASSERT_TRUE(WaitFor([&] { return Contains(log += Logged(), last); }, 20000)) << log;
  const auto took = std::chrono::steady_clock::now() - start;
  const size_t lines = CountOf(log, "lostbuffers: ");
  EXPECT_GE(lost.i_lost_abuffers, 10) << "the count grew every round";
  EXPECT_GE(lines, 2u) << log;
  // One at the first change, then one per interval at most.
  EXPECT_LE(lines, 1 + static_cast<size_t>(took / kInterval)) << log;
  EXPECT_LT(lines, static_cast<size_t>(lost.i_lost_abuffers)) << log;
}

TEST_F(VLCThreadTest, StopEndsTheThreadAndItStartsAgain) {
  TLibVLC* play = Player("vlc_play", true);
  ASSERT_TRUE(play);
  SetPlayers(play);
  enum TWhen { AtOnce, Reading, Idling, LockHeld, FullScreen };
  struct Case {
    const char* Name;
    TWhen When;
  };
  const Case kCases[] = {
      {"right after the start", AtOnce},
      {"while it reads", Reading},
      {"while it idles", Idling},
      {"while the GUI thread holds the window lock", LockHeld},
      {"in full screen with calls for the GUI thread under way", FullScreen},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Window->StartVLCThread();
    ASSERT_TRUE(Thread().Running());
    EXPECT_FALSE(Thread().Start(false)) << "runs already";
    if (c.When == Idling) SwitchBusy = true;
    if (c.When == FullScreen) FullscreenActive = true;
    if (c.When == Idling) {
      ASSERT_NO_FATAL_FAILURE(WaitIdle(2));
    } else if (c.When != AtOnce) {
      ASSERT_NO_FATAL_FAILURE(WaitRounds(2));
    }
    if (c.When == LockHeld) {
      std::lock_guard<std::recursive_mutex> lock(WindowLock);
      // Longer than a round: by now the thread wants the lock.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      Window->StopVLCThread();
    } else {
      Window->StopVLCThread();
    }
    ExpectStopped();
    SwitchBusy = false;
    FullscreenActive = false;
  }

  // Again after a stop; not while the program closes.
  const uint64_t reads = Thread().ReadRounds();
  Window->StartVLCThread();
  ASSERT_NO_FATAL_FAILURE(WaitReads(1));
  EXPECT_GT(Thread().ReadRounds(), reads);
  Window->StopVLCThread();
  Closing = true;
  Window->StartVLCThread();
  EXPECT_FALSE(Thread().Running());
  Closing = false;

  // The program's end stops it without a stop request.
  Window->StartVLCThread();
  ASSERT_TRUE(Thread().Running());
  StopAllThreads = true;
  EXPECT_TRUE(WaitFor([&] { return !Thread().Running(); }));
  StopAllThreads = false;
  EXPECT_TRUE(Thread().Join());
}

TEST_F(VLCThreadTest, TheWindowsEndStopsARunningThread) {
  TLibVLC* play = Player("vlc_play", true);
  ASSERT_TRUE(play);
  SetPlayers(play);
  enum TEnd { Destroyed, Closed };
  for (TEnd end : {Destroyed, Closed}) {
    SCOPED_TRACE(end == Destroyed ? "destroyed" : "closed");
    if (!Window) {
      Window = std::make_unique<TBoxWindow>();
      Window->SetWindowBox(Box.get());
      Window->VLCThread = std::make_unique<TVLCThread>(*Window);
    }
    // Full screen makes the thread post calls to the window.
    FullscreenActive = true;
    Window->StartVLCThread();
    ASSERT_NO_FATAL_FAILURE(WaitReads(2));
    FullscreenActive = false;
    if (end == Destroyed) {
      // With calls for the window possibly still queued.
      Window.reset();
      QCoreApplication::processEvents();
    } else {
      Window->close();
      EXPECT_FALSE(Thread().Running());
      EXPECT_TRUE(Thread().Join());
    }
  }
  EXPECT_FALSE(Contains(Logged(), "ERROR"));
}

TEST_F(VLCThreadTest, InFullScreenTheGuiThreadHidesTheBlackCoverAndTheCursor) {
  TFrmBlackScreen black;
  black.TimerShow.stop();  // its first tick would hide the cover by itself
  FrmBlackScreen = &black;
  FullscreenActive = true;
  Window->BoxVideo->setCursor(Qt::ArrowCursor);
  black.ShowFor(nullptr);
  ASSERT_TRUE(black.isVisible());
  TLibVLC* play = Player("vlc_play", true);
  ASSERT_TRUE(play);
  SetPlayers(play);

  Window->StartVLCThread();
  // Rounds go on while this thread pumps nothing: the thread waits for no
  // GUI work, and the cover stays until the GUI thread runs the call.
  for (int i = 0; i < 2000 && Thread().ReadRounds() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(Thread().ReadRounds(), 3u);
  EXPECT_TRUE(black.isVisible());
  EXPECT_EQ(Window->BoxVideo->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(WaitFor([&] { return !black.isVisible(); }));
  EXPECT_EQ(Window->BoxVideo->cursor().shape(), Qt::BlankCursor);

  // Nothing changed for the thread: it does not hide the cover every round.
  black.ShowFor(nullptr);
  ASSERT_NO_FATAL_FAILURE(WaitReads(3));
  EXPECT_TRUE(black.isVisible());
  // After a zap (the thread idles meanwhile) vlc_play plays again: hidden.
  SwitchBusy = true;
  ASSERT_NO_FATAL_FAILURE(WaitIdle(2));
  SwitchBusy = false;
  EXPECT_TRUE(WaitFor([&] { return !black.isVisible(); }));

  // Out of full screen the cursor comes back; the cover is left alone.
  FullscreenActive = false;
  black.ShowFor(nullptr);
  EXPECT_TRUE(WaitFor([&] { return Window->BoxVideo->cursor().shape() == Qt::ArrowCursor; }));
  ASSERT_NO_FATAL_FAILURE(WaitReads(2));
  EXPECT_TRUE(black.isVisible());
  Window->StopVLCThread();
  black.hide();
}

TEST_F(VLCThreadTest, ServerModeKeepsTheProvidingInstancesFigures) {
  struct Case {
    const char* Name;
    uint8_t Mode;
    bool PlayPlays, ProvidePlays;
    bool Copied;
  };
  const Case kCases[] = {
      {"live mode reads vlc_play only", pmLive, false, true, false},
      {"server mode reads vlc_provide after vlc_play", pmServer, false, true, true},
      {"server mode with an idle vlc_provide keeps vlc_play's", pmServer, true, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Opt->mode = c.Mode;
    SetPlayers(Player("vlc_play", c.PlayPlays), Player("vlc_provide", c.ProvidePlays));
    Store(TVLCStats{});
    Window->StartVLCThread();
    ASSERT_NO_FATAL_FAILURE(WaitRounds(3));
    EXPECT_EQ(Stored().i_decoded_video > 0, c.Copied);
    Window->StopVLCThread();
    ExpectStopped();
    SetPlayers(nullptr);
  }
}

}  // namespace

// --- In a session: the box simulator's stream through the stream engine

namespace stream_test {

TEST_F(StreamEngineTest, StatisticsThreadFollowsTheSessionsStream) {
  ASSERT_TRUE(MakeInstances());
  ReadLiveStream(false);
  Opt->log_vlc = true;
  // The session start makes the thread once and starts it (and the EPG
  // grabber).
  ASSERT_TRUE(Window->InitVLCThread());
  TVLCThread* made = Window->VLCThread.get();
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->Running());

  // Streams start and stop under it: it never reads a player being freed.
  for (int turn = 0; turn < 3; ++turn) {
    SCOPED_TRACE(turn);
    Window->PlayStream();
    Window->WaitPlaying(20000);
    EXPECT_TRUE(WaitFor(
        [&] {
          TVLCStats s;
          Window->ReadStats(s);
          return s.i_decoded_video > 0;
        },
        20000));
    Window->StopStream();
    // The next turn's figures must be a fresh copy.
    std::lock_guard<std::recursive_mutex> lock(WindowLock);
    Vlc().Stats = TVLCStats{};
  }
  EXPECT_FALSE(LoggedBitrates(Logged()).empty());

  // A second session start keeps the thread it has; the box switch's stop
  // ends it and the next start runs it again.
  Window->StopVLCThread();
  EXPECT_FALSE(made->Running());
  ASSERT_TRUE(Window->InitVLCThread());
  EXPECT_EQ(Window->VLCThread.get(), made);
  EXPECT_TRUE(made->Running());

  // The window's close stops it.
  Window->close();
  EXPECT_FALSE(made->Running());
  Box->StopEPGThread();
}

}  // namespace stream_test
