// The libvlc binding against the real libvlc 3.0 with dummy outputs.

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "Channel.h"
#include "FormFS.h"
#include "LibVLC.h"
#include "LibVLCFixture.h"
#include "SettingsItems.h"
#include "TestSupport.h"
#include "VLC.h"

using namespace vlctest;
using namespace std::chrono_literals;
using State = TLibVLC::TState;

namespace {

// Every test here gets the fixture's QApplication, the one libvlc instance kept alive for the
// whole run, and a 90-second alarm that ends a hung test.
class LibVLCTest : public LibVLCFixture {};

bool Playing(TLibVLC& Vlc) { return Vlc.State() == State::Playing; }

// Returns GetStats's result by value; without a player GetStats leaves the struct as it was, so
// the caller gets a default-constructed TVLCStats.
TVLCStats Stats(TLibVLC& Vlc) {
  TVLCStats s;
  Vlc.GetStats(s);
  return s;
}

using testsupport::FreePort;

// Eight chars hold any TCP port (at most five digits), and the string ends at res.ptr, so no
// terminating null is written or needed; 8080 gives "8080".
std::string PortText(int Port) {
  char buf[8];
  auto res = std::to_chars(buf, buf + sizeof buf, Port);
  return std::string(buf, res.ptr);
}

// An HTTP server on the loopback that answers the header of a TS stream and
// then sends nothing: a dead stream.
class DeadStream {
 public:
  // The address keeps port 0, so bind lets the system pick a free loopback port; getsockname then
  // reads the chosen port back into Port.
  DeadStream() {
    FListen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(FListen, 4);
    getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
    Port = ntohs(a.sin_port);
    // Polls with a 50 ms timeout so that FStop is seen soon after the destructor sets it; FClients
    // is touched only by this thread until the join.
    FThread = std::thread([this] {
      pollfd p{FListen, POLLIN, 0};
      while (!FStop && poll(&p, 1, 50) >= 0) {
        if (!(p.revents & POLLIN)) continue;
        const int c = accept(FListen, nullptr, nullptr);
        if (c < 0) continue;
        // Only the HTTP header is sent, leaving out the terminating null; the socket then stays
        // open with no TS data, so a player reading it waits for data.
        static const char kHeader[] = "HTTP/1.0 200 OK\r\nContent-Type: video/mp2t\r\n\r\n";
        send(c, kHeader, sizeof kHeader - 1, MSG_NOSIGNAL);
        FClients.push_back(c);
        // Set after the header went out, so a test waiting on Connected knows the player has a
        // live connection that will never deliver data.
        Connected = true;
      }
    });
  }
  // The order matters: stop the thread and join it before closing anything, so accept and
  // push_back cannot run on sockets being closed.
  ~DeadStream() {
    FStop = true;
    FThread.join();
    for (int c : FClients) close(c);
    close(FListen);
  }
  int Port = 0;
  // Atomic because the server thread writes it and the test thread polls it.
  std::atomic<bool> Connected{false};

 private:
  int FListen = -1;
  std::atomic<bool> FStop{false};
  std::vector<int> FClients;
  std::thread FThread;
};

// With the record preset's filesyntax "%C_%P", the record test expects this channel and programme
// to give the file name Das_Erste_Tagesschau.
std::unique_ptr<TChannel> TvChannel() {
  auto c = std::make_unique<TChannel>();
  c->Name = "01. Das Erste";
  c->IsTV = lumivo_abi::kTrue;
  c->StreamInfo.VideoWidth = "160";
  c->CurrentProgram.Title = "Tagesschau";
  return c;
}

}  // namespace

// The volume is twice the bar value, kept within 0 to 200: 25 gives 50, 150 would give 300 and is
// capped at 200, and -5 gives 0.
TEST(LibVLCVolume, TwiceTheBarCappedAt200) {
  struct Case {
    int bar, expected;
  } const kCases[] = {{-5, 0}, {0, 0}, {25, 50}, {50, 100}, {100, 200}, {150, 200}};
  for (const auto& c : kCases) EXPECT_EQ(VolumeForBar(c.bar), c.expected) << c.bar;
}

// dladdr on qVersion yields the path of the loaded Qt library: a real shared library that has none
// of libvlc's functions. The text file written next to the clip is a file that cannot be loaded at
// all.
TEST_F(LibVLCTest, CreateReportsWhatFailed) {
  Dl_info qt{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&qVersion), &qt), 0);
  const std::string notALibrary = Media().Folder / "not-a-library.so";
  std::ofstream(notALibrary) << "text";

  struct Case {
    const char* name;
    std::string libPath;
    std::vector<std::string> args;
    // Null means Create must succeed; otherwise Create must fail and its error text must begin
    // with this string.
    const char* errorStart;  // null: made
  } const kCases[] = {
      {"the soname", "", kDummyArgs, nullptr},
      {"a setting from Windows falls back to the soname", "libvlc.dll", kDummyArgs, nullptr},
      {"a missing file falls back to the soname", "/nonexistent/libvlc.so.5", kDummyArgs, nullptr},
      {"empty slots are left out", "", {"", "--vout=dummy", "", "--aout=adummy", ""}, nullptr},
      // The argument lists the program gives its instances with and without video.
      {"video instance", "", {"--snapshot-prefix=lumivo_", "--snapshot-sequential", ""}, nullptr},
      {"instance without video", "", {"", "--vout=dummy", "--aout=dummy"}, nullptr},
      {"caching of libvlc 3.0", "", {"--network-caching=1500"}, nullptr},
      {"not a library", notALibrary, kDummyArgs, "load library failed! "},
      {"a library without libvlc: the first missing name", qt.dli_fname, kDummyArgs, "libvlc_new"},
      {"no such option on Linux", "", {"--high-priority"}, "libvlc_new failed"},
      {"unknown option", "", {"--vout=dummy", "--foo-bar"}, "libvlc_new failed"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto vlc = TLibVLC::Create("vlc_test", c.libPath, c.args, 4, nullptr, error);
    if (!c.errorStart) {
      ASSERT_TRUE(vlc) << error;
      EXPECT_EQ(vlc->Name(), "vlc_test");
      // Only the first four characters are compared, so any 3.0.x release passes.
      EXPECT_EQ(vlc->GetVersion().substr(0, 4), "3.0.");
      // A fresh instance has no media player until the first PlayMedia.
      EXPECT_FALSE(vlc->HasPlayer());
      continue;
    }
    EXPECT_FALSE(vlc);
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
  }
  // Beyond the prefix, the error for a rejected option names the option, and for a library without
  // libvlc it is exactly the first missing function name.
  std::string error;
  auto vlc = TLibVLC::Create("vlc_test", "", {"--high-priority"}, 4, nullptr, error);
  EXPECT_NE(error.find("--high-priority"), std::string::npos) << error;
  vlc = TLibVLC::Create("vlc_test", qt.dli_fname, kDummyArgs, 4, nullptr, error);
  EXPECT_EQ(error, "libvlc_new");
}

TEST_F(LibVLCTest, PlaysReportsStatisticsPausesAndStops) {
  auto vlc = MakeVLC("vlc_play");
  ASSERT_TRUE(vlc);
  // Blanks around a file name: still opened as a path.
  ASSERT_TRUE(vlc->PlayMedia(" " + Media().Clip.string() + " ", {"", ":no-video-title-show"}));
  // Playing is awaited before the counters, as the counters only move once the player is running.
  ASSERT_TRUE(WaitFor([&] { return Playing(*vlc); }));
  EXPECT_TRUE(vlc->IsPlaying());
  // All four counters must move: bytes read from the file, bytes demuxed, and both decoders at
  // work.
  ASSERT_TRUE(WaitFor([&] {
    const TVLCStats s = Stats(*vlc);
    return s.i_read_bytes > 0 && s.i_decoded_video > 0 && s.i_decoded_audio > 0 &&
           s.i_demux_read_bytes > 0;
  }));

  // Tracks are listed by id, the PID of the TS.
  EXPECT_EQ(vlc->GetAudioTracks().substr(0, 4), "400 ");
  // The track list is text whose lines end in CRLF; each entry starts with the track id, here the
  // PID 400 that MakeClip's TS mux gave the audio.
  EXPECT_EQ(vlc->GetAudioTracks().substr(vlc->GetAudioTracks().size() - 2), "\r\n");
  vlc->SetAudioTrack(400);
  EXPECT_TRUE(WaitFor([&] { return vlc->GetAudioTrack() == 400; }));
  vlc->SetVolume(50);
  vlc->SetMute(true);
  vlc->SetMute(false);

  // Pause is asynchronous, so the Paused state is awaited; Play then resumes the same player.
  vlc->Pause();
  ASSERT_TRUE(WaitFor([&] { return vlc->State() == State::Paused; }));
  EXPECT_FALSE(vlc->IsPlaying());
  ASSERT_TRUE(vlc->Play());
  ASSERT_TRUE(WaitFor([&] { return Playing(*vlc); }));

  const TVLCStats before = Stats(*vlc);
  // Unlike StopAndRelease, Stop keeps the player, so HasPlayer stays true and a later Play can
  // reuse it.
  vlc->Stop();
  EXPECT_TRUE(vlc->HasPlayer());
  EXPECT_FALSE(vlc->IsPlaying());
  // A stopped player gives the statistics of the last refresh, not zeros.
  const TVLCStats after = Stats(*vlc);
  // GE rather than EQ: the counters are cumulative, and a refresh may have landed between the two
  // reads.
  EXPECT_GE(after.i_decoded_video, before.i_decoded_video);
  EXPECT_GT(after.i_read_bytes, 0);

  ASSERT_TRUE(vlc->Play());  // the kept player starts again
  ASSERT_TRUE(WaitFor([&] { return Playing(*vlc); }));
  // StopAndRelease drops the player, after which State reports None.
  vlc->StopAndRelease();
  EXPECT_FALSE(vlc->HasPlayer());
  EXPECT_EQ(vlc->State(), State::None);

  // Without a player nothing is read and nothing happens.
  TVLCStats untouched;
  // A sentinel of -7 shows whether GetStats writes anything; with no player it must stay -7.
  untouched.i_read_bytes = -7;
  vlc->GetStats(untouched);
  EXPECT_EQ(untouched.i_read_bytes, -7);
  // Play without a player returns false; Pause and SetVolume must simply do nothing.
  EXPECT_FALSE(vlc->Play());
  vlc->Pause();
  vlc->SetVolume(10);
  EXPECT_EQ(vlc->GetAudioTracks(), "");
  EXPECT_EQ(vlc->GetAudioTrack(), -1);
}

TEST_F(LibVLCTest, PictureSettingsGoThroughThePlayer) {
  auto vlc = MakeVLC("vlc_play");
  ASSERT_TRUE(vlc);
  ASSERT_TRUE(vlc->PlayMedia("file://" + Media().Clip.string(), {}));  // a location
  ASSERT_TRUE(WaitFor([&] { return Playing(*vlc); }));

  struct Case {
    const char* value;
    const char* readBack;
  } const kRatios[] = {
      {"16:9", "16:9"}, {"221:100", "221:100"}, {"default", ""}, {"4:3", "4:3"}, {"", ""}};
  for (const auto& c : kRatios) {
    SCOPED_TRACE(c.value);
    vlc->SetAspectRatio(c.value);
    EXPECT_EQ(vlc->GetAspectRatio(), c.readBack);
    vlc->SetCropGeometry(c.value);
    EXPECT_EQ(vlc->GetCropGeometry(), c.readBack);
  }

  // The argument order is hue, contrast, brightness, saturation, gamma, as the read-back shows: 90
  // comes back as Hue and 0.5 as Gamma.
  vlc->SetAdjust(90, 1.0, 1.1, 1.2, 0.5);
  const TLibVLC::TAdjust a = vlc->GetAdjust();
  EXPECT_FLOAT_EQ(a.Contrast, 1.0f);
  EXPECT_FLOAT_EQ(a.Brightness, 1.1f);
  EXPECT_FLOAT_EQ(a.Hue, 90.0f);
  EXPECT_FLOAT_EQ(a.Saturation, 1.2f);
  EXPECT_FLOAT_EQ(a.Gamma, 0.5f);
  vlc->ResetAdjust();

  // Without a video parent: no deinterlacing, no snapshot, no window.
  vlc->SetDeinterlace("mean");
  // This instance was made with no video parent, so no snapshot is taken and no X window is bound
  // (BoundWindow is 0).
  EXPECT_FALSE(vlc->TakeSnapshot(Media().Folder.string(), -1, -1));
  EXPECT_EQ(vlc->BoundWindow(), 0u);
  vlc->StopAndRelease();
}

// libvlc answers null for a media or player it cannot make (out of memory,
// a broken installation); the binding reports that instead of using it.
TEST_F(LibVLCTest, NoMediaOrNoPlayerIsAnErrorNotACrash) {
  auto vlc = MakeVLC("vlc_play");
  ASSERT_TRUE(vlc);
  // The binding calls libvlc through this table of function pointers, so a test can replace single
  // entries with stubs.
  TLibVLCApi& api = TLibVLCTestAccess::Api(*vlc);
  // The real entries are kept so they can be put back once the failure has been checked.
  const auto realLocation = api.libvlc_media_new_location;
  const auto realPlayer = api.libvlc_media_player_new_from_media;

  // A capture-less lambda converts to a plain function pointer, so it fits the table's slot.
  api.libvlc_media_new_location = [](libvlc_instance_t*, const char*) -> libvlc_media_t* {
    return nullptr;
  };
  // An http address goes through media_new_location, so the stub makes the media null and
  // PlayMedia must fail without keeping a player.
  EXPECT_FALSE(vlc->PlayMedia("http://127.0.0.1:9/", {":network-caching=300"}));
  EXPECT_FALSE(vlc->HasPlayer());

  api.libvlc_media_new_location = realLocation;
  // Second case: the media is made but the player is not.
  api.libvlc_media_player_new_from_media = [](libvlc_media_t*) -> libvlc_media_player_t* {
    return nullptr;
  };
  EXPECT_FALSE(vlc->PlayMedia("http://127.0.0.1:9/", {}));
  EXPECT_FALSE(vlc->HasPlayer());
  // Stop and StopAndRelease with no player left must be harmless.
  vlc->Stop();
  vlc->StopAndRelease();

  // Working again: the failed calls left nothing behind.
  api.libvlc_media_player_new_from_media = realPlayer;
  // With the real entries back, a play succeeds, so the failed calls left no state that blocks the
  // next one.
  ASSERT_TRUE(vlc->PlayMedia(Media().Clip.string(), {}));
  EXPECT_TRUE(WaitFor([&] { return Playing(*vlc); }));
  vlc->StopAndRelease();
}

TEST_F(LibVLCTest, AStopThatHangsIsGivenUpWithinTheBound) {
  // The same hung stop is checked through both entry points; Stop must give up its player just as
  // StopAndRelease does.
  for (const bool release : {true, false}) {
    SCOPED_TRACE(release ? "StopAndRelease" : "Stop");
    auto vlc = MakeVLC("vlc_play");
    ASSERT_TRUE(vlc);
    TLibVLCApi& api = TLibVLCTestAccess::Api(*vlc);
    StuckStop::Real = api.libvlc_media_player_stop;
    // StuckStop's members are static, so Released is reset to false before each use.
    StuckStop::Released = false;
    api.libvlc_media_player_stop = StuckStop::Stop;
    // The bound is cut to 300 ms; StuckStop waits up to 30 s, so returning within 10 s shows the
    // stop was given up rather than awaited.
    TLibVLCTestAccess::SetStopTimeout(*vlc, 300ms);
    ASSERT_TRUE(vlc->PlayMedia(Media().Clip.string(), {}));
    ASSERT_TRUE(WaitFor([&] { return Playing(*vlc); }));

    const int pending = TLibVLC::PendingStops();
    const auto start = std::chrono::steady_clock::now();
    release ? vlc->StopAndRelease() : vlc->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_FALSE(vlc->HasPlayer());  // given up either way
    // PendingStops counts stops still running on a worker after being given up; this one adds
    // exactly one.
    EXPECT_EQ(TLibVLC::PendingStops(), pending + 1);

    // When libvlc returns at last, the worker releases what it was given.
    StuckStop::Release();
    // Once StuckStop is released, the real stop runs and the count falls back, so the binding is
    // not destroyed while its worker is still busy.
    EXPECT_TRUE(WaitFor([&] { return TLibVLC::PendingStops() == pending; }));
    vlc.reset();
  }
}

// Several stops that hang share one bound, and the GUI thread's events run
// while it waits; every player is free for a new play at once.
TEST_F(LibVLCTest, StuckStopsTogetherCostOneBoundWhileEventsRun) {
  testsupport::BeginProgramState();  // this thread pumps Qt's events in waits
  // One second, so the timing checks below can tell a single shared wait from three waits in a
  // row.
  constexpr auto kBound = 1s;
  std::vector<std::unique_ptr<TLibVLC>> players;
  std::vector<TLibVLC*> raw;
  StuckStop::Released = false;
  for (const char* name : {"vlc_play", "vlc_base", "vlc_provide"}) {
    players.push_back(MakeVLC(name));
    TLibVLC& vlc = *players.back();
    ASSERT_TRUE(vlc.PlayMedia(Media().Clip.string(), {}));
    ASSERT_TRUE(WaitFor([&] { return Playing(vlc); }));
    TLibVLCApi& api = TLibVLCTestAccess::Api(vlc);
    StuckStop::Real = api.libvlc_media_player_stop;
    api.libvlc_media_player_stop = StuckStop::Stop;
    TLibVLCTestAccess::SetStopTimeout(vlc, kBound);
    raw.push_back(&vlc);
  }
  raw.push_back(nullptr);  // skipped

  // The 20 ms timer counts only while the Qt event loop runs; more than 10 ticks in a wait of at
  // least one second shows events were processed.
  int ticks = 0;
  QTimer clock;
  clock.setInterval(20);
  QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
  clock.start();
  const int pending = TLibVLC::PendingStops();
  const auto start = std::chrono::steady_clock::now();
  TLibVLC::StopAndReleaseAll(raw);
  const auto took = std::chrono::steady_clock::now() - start;
  clock.stop();
  // At least one bound passes, but less than 2 × 1 s + 0.5 s; three waits in a row would take at
  // least 3 s.
  EXPECT_GE(took, kBound);
  EXPECT_LT(took, 2 * kBound + 500ms) << "one bound for all, not one each";
  EXPECT_GT(ticks, 10) << "events ran during the wait";
  // Three given-up stops; the null entry adds none.
  EXPECT_EQ(TLibVLC::PendingStops(), pending + 3);

  for (const auto& vlc : players) {
    SCOPED_TRACE(vlc->Name());
    EXPECT_FALSE(vlc->HasPlayer());
    // The real stop goes back into the table before the new play, so the stops further down do not
    // hang.
    TLibVLCTestAccess::Api(*vlc).libvlc_media_player_stop = StuckStop::Real;
    ASSERT_TRUE(vlc->PlayMedia(Media().Clip.string(), {}));
    EXPECT_TRUE(WaitFor([&] { return Playing(*vlc); }));
  }
  // Three real stops of playing players, and their releases: under a loaded
  // machine's sanitizers they take seconds each.
  StuckStop::Release();
  // Thirty seconds, since the three released stops and their releases are slow under sanitizers.
  EXPECT_TRUE(WaitFor([&] { return TLibVLC::PendingStops() == pending; }, 30000));
  // The list still holds the null entry; this pass uses real stops.
  TLibVLC::StopAndReleaseAll(raw);
  for (const auto& vlc : players) EXPECT_FALSE(vlc->HasPlayer());
  testsupport::EndProgramState();
}

TEST_F(LibVLCTest, StoppingADeadStreamReturns) {
  DeadStream server;
  auto vlc = MakeVLC("vlc_base");
  ASSERT_TRUE(vlc);
  ASSERT_TRUE(
      vlc->PlayMedia("http://127.0.0.1:" + PortText(server.Port) + "/", {":network-caching=300"}));
  // The stop is only tried once the player has connected and is waiting on a stream that never
  // sends data.
  ASSERT_TRUE(WaitFor([&] { return server.Connected.load(); }));
  const auto start = std::chrono::steady_clock::now();
  vlc->StopAndRelease();
  // Two seconds of slack over the binding's own stop bound.
  EXPECT_LT(std::chrono::steady_clock::now() - start, TLibVLC::kStopTimeout + 2s);
  EXPECT_FALSE(vlc->HasPlayer());
}

// Only VlcBase and VlcRecord are set; StopPlayers must stop both and must not create the missing
// VlcPlay.
TEST_F(LibVLCTest, StopPlayersStopsEveryPlayerThatExists) {
  TVLC holder;
  holder.VlcBase = AdoptPlayer(MakeVLC("vlc_base"));
  holder.VlcRecord = AdoptPlayer(MakeVLC("vlc_record"));
  TLibVLC* const base = holder.VlcBase.get();
  TLibVLC* const record = holder.VlcRecord.get();
  ASSERT_TRUE(base && record);
  ASSERT_TRUE(base->PlayMedia(Media().Clip.string(), {}));
  ASSERT_TRUE(record->PlayMedia(Media().Clip.string(), {}));
  holder.StopPlayers();
  EXPECT_FALSE(base->HasPlayer());
  EXPECT_FALSE(record->HasPlayer());
  EXPECT_FALSE(holder.VlcPlay) << "the others stay absent";
}

// A recording chain built from a preset writes a file that plays, and a TS
// keeps the source's PIDs so the audio track can still be chosen by PID.
TEST_F(LibVLCTest, RecordChainFromAPresetMakesAPlayableFile) {
  struct Case {
    const char* vcodec;
    const char* acodec;
    const char* container;
    const char* ext;
    bool pidsKept;
  } const kCases[] = {
      {"MPEG-2", "MPEG Audio", "MPEG-TS", ".ts", true},
      {"H-264", "MPEG 4 Audio (AAC)", "MKV", ".mkv", false},
      {"MPEG-4", "MPEG Audio", "AVI", ".avi", false},
      {"MPEG-1", "MPEG Audio", "MPEG-PS", ".ps", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.container);
    TCompPreset preset;
    preset.name = "test";
    preset.vcodec = c.vcodec;
    preset.vbitrate = "400";
    preset.vscale = "0,5";
    preset.vfps = "25";
    preset.acodec = c.acodec;
    preset.abitrate = "96";
    preset.achannels = "2";
    preset.mux_tv = c.container;
    TRecPreset rec;
    rec.path = Media().Folder.string();
    // The file looked for below is Das_Erste_Tagesschau plus the container's extension.
    rec.filesyntax = "%C_%P";
    auto channel = TvChannel();
    TVLC holder;
    std::string chain;
    ASSERT_TRUE(holder.BuildRecordChain(*channel, &preset, rec, nullptr, chain));
    const std::filesystem::path file =
        Media().Folder / (std::string("Das_Erste_Tagesschau") + c.ext);
    // A file left by an earlier case or run is removed, so the exists check below proves this
    // recording made it.
    std::filesystem::remove(file);

    auto recorder = MakeVLC("vlc_record");
    ASSERT_TRUE(recorder);
    // Sixty seconds are allowed because the whole 8-second clip is transcoded; Ended rather than
    // Error means the chain was accepted.
    ASSERT_TRUE(recorder->PlayMedia(Media().Clip.string(), {chain, ":sout-all"}));
    ASSERT_TRUE(WaitFor(
        [&] {
          const auto s = recorder->State();
          return s == State::Ended || s == State::Error;
        },
        60000));
    ASSERT_EQ(recorder->State(), State::Ended) << chain;
    recorder->StopAndRelease();
    ASSERT_TRUE(std::filesystem::exists(file)) << chain;

    auto player = MakeVLC("vlc_play");
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->PlayMedia(file.string(), {}));
    EXPECT_TRUE(WaitFor([&] {
      const TVLCStats s = Stats(*player);
      return s.i_decoded_video > 0 && s.i_decoded_audio > 0;
    })) << chain;
    // Only the TS case checks for PID 400 as the first audio track; the other containers are
    // checked only for decoding.
    if (c.pidsKept) {
      EXPECT_EQ(player->GetAudioTracks().substr(0, 4), "400 ");
    }
    player->StopAndRelease();
  }
}

// The base chain re-streams over HTTP; a second player picks the audio track
// by the PID the box announced.
TEST_F(LibVLCTest, BaseChainReStreamKeepsThePids) {
  TVLC holder;
  std::string chain;
  // FreePort supplies a loopback port for the re-stream that the second player then reads.
  const int port = FreePort();
  ASSERT_TRUE(holder.BuildBaseChain(0, "127.0.0.1", PortText(port), true, chain));
  auto base = MakeVLC("vlc_base"), play = MakeVLC("vlc_play");
  ASSERT_TRUE(base && play);
  ASSERT_TRUE(base->PlayMedia(Media().Clip.string(), {chain, ":sout-all", ":sout-keep"}));
  ASSERT_TRUE(WaitFor([&] { return Playing(*base); }));
  // :audio-track-id=400 selects the track by the PID the base chain must have kept.
  ASSERT_TRUE(play->PlayMedia("http://127.0.0.1:" + PortText(port),
                              {":audio-track-id=400", ":network-caching=300"}));
  EXPECT_TRUE(WaitFor([&] { return Stats(*play).i_decoded_audio > 0; }));
  EXPECT_EQ(play->GetAudioTracks().substr(0, 4), "400 ");
  EXPECT_EQ(play->GetAudioTrack(), 400);
  play->StopAndRelease();
  base->StopAndRelease();
}

TEST_F(LibVLCTest, ToggleFullScreenRestoresBoundsAndParents) {
  QWidget window;
  window.resize(400, 300);
  auto* background = new QWidget(&window);
  background->setGeometry(0, 0, 400, 300);
  auto* frame = new QWidget(&window);
  frame->setGeometry(10, 20, 320, 180);
  auto* video = new QWidget(frame);
  video->setGeometry(0, 0, 320, 180);
  window.show();

  // Without a video parent the toggle does nothing.
  auto plain = MakeVLC("vlc_base");
  // This instance has no video parent, so the toggle below must leave the frame in the window and
  // report no full screen.
  ASSERT_TRUE(plain);
  plain->ToggleFullScreen(frame, background);
  EXPECT_EQ(frame->parentWidget(), &window);
  EXPECT_FALSE(plain->FullScreen());

  auto vlc = MakeVLC("vlc_play", kDummyArgs, video);
  ASSERT_TRUE(vlc);
  ASSERT_TRUE(vlc->FullScreenForm());
  // Giving a video parent makes the video widget native, so it has an X window id for libvlc to
  // draw into.
  EXPECT_TRUE(video->testAttribute(Qt::WA_NativeWindow));
  // The id is kept to show that each toggle re-parents the widget instead of re-creating its
  // window.
  const WId id = video->winId();

  vlc->ToggleFullScreen(frame, background);
  EXPECT_TRUE(vlc->FullScreen());
  EXPECT_EQ(frame->parentWidget(), vlc->FullScreenForm());
  EXPECT_EQ(background->parentWidget(), vlc->FullScreenForm());
  EXPECT_TRUE(vlc->FullScreenForm()->isVisible());
  const QRect screen = window.screen()->geometry();
  // The form covers the whole screen, and the frame fills it from the origin.
  EXPECT_EQ(vlc->FullScreenForm()->geometry(), screen);
  EXPECT_EQ(frame->geometry(), QRect(0, 0, screen.width(), screen.height()));
  EXPECT_EQ(video->winId(), id);

  vlc->ToggleFullScreen(frame, background);
  EXPECT_FALSE(vlc->FullScreen());
  EXPECT_EQ(frame->parentWidget(), &window);
  EXPECT_EQ(background->parentWidget(), &window);
  // Leaving full screen restores the frame's old place and size of 10,20 320×180 in the window.
  EXPECT_EQ(frame->geometry(), QRect(10, 20, 320, 180));
  EXPECT_FALSE(vlc->FullScreenForm()->isVisible());
  EXPECT_EQ(video->winId(), id);

  // Freed while in full screen: the frame goes home first, not down with the form.
  vlc->ToggleFullScreen(frame, background);
  // Destroyed while in full screen: the frame and background, owned by the window, must be
  // returned first, or they would be deleted along with the form they sit in.
  vlc.reset();
  EXPECT_EQ(frame->parentWidget(), &window);
  EXPECT_EQ(background->parentWidget(), &window);
}

// A companion inside the frame (the radio picture over the video) goes
// along with the frame: it keeps its parent and stays above the video, both
// in full screen and back.
TEST_F(LibVLCTest, ToggleFullScreenLeavesACompanionInsideTheFrameInItsPlace) {
  QWidget window;
  window.resize(400, 300);
  auto* frame = new QWidget(&window);
  frame->setGeometry(10, 20, 320, 180);
  auto* video = new QWidget(frame);
  video->setGeometry(0, 0, 320, 180);
  auto* picture = new QWidget(frame);
  picture->setGeometry(0, 0, 320, 180);
  window.show();
  auto vlc = MakeVLC("vlc_play", kDummyArgs, video);
  ASSERT_TRUE(vlc);
  // A later sibling in a widget's child list is stacked above the earlier ones, so the index order
  // tells whether the picture lies over the video.
  const auto onTop = [&] {
    return frame->children().indexOf(picture) > frame->children().indexOf(video);
  };
  ASSERT_TRUE(onTop());

  // The picture is passed as the second widget, but since it lies inside the frame it must move
  // along with the frame and keep its parent and stacking.
  vlc->ToggleFullScreen(frame, picture);
  ASSERT_EQ(frame->parentWidget(), vlc->FullScreenForm());
  EXPECT_EQ(picture->parentWidget(), frame);
  EXPECT_TRUE(onTop());
  EXPECT_TRUE(picture->isVisible());

  vlc->ToggleFullScreen(frame, picture);
  ASSERT_EQ(frame->parentWidget(), &window);
  EXPECT_EQ(picture->parentWidget(), frame);
  EXPECT_TRUE(onTop());
}
