// The stream engine's instances: the argument vectors they are made with,
// their making and freeing, and the option lists of vlc_base and vlc_play
// in every mode and transport (StreamEngineFixture.h sets them up).

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LibVLC.h"
#include "SettingsItems.h"
#include "StreamEngineFixture.h"

namespace stream_test {

// --- Making the instances

// The instance kind follows the video parent and the platform (the
// vectors of each kind are pinned with TVLCArgs): off screen the picture
// instance plays sound only.
TEST_F(StreamEngineTest, InstanceKindFollowsTheVideoParentAndThePlatform) {
  ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
  EXPECT_EQ(TBoxWindow::InstanceKind(nullptr), TVLCInstanceKind::Restream);
  EXPECT_EQ(TBoxWindow::InstanceKind(Window->BoxVideo->Video), TVLCInstanceKind::SoundOnly);
}

TEST_F(StreamEngineTest, InitVLCMakesTheSwitchedOnInstancesAndStopsAtTheFirstFailure) {
  Opt->record_active = true;
  Opt->custom_active = true;
  // A library that cannot be loaded: the first instance fails and nothing
  // after it is made.
  const std::string notALibrary = (Folder / "libvlc.so.5").string();
  std::ofstream(notALibrary) << "not a library";
  Opt->libvlcdll = notALibrary;
  EXPECT_FALSE(Window->InitVLC());
  for (TLibVLC* made : Vlc().Players()) EXPECT_EQ(made, nullptr);
  EXPECT_NE(Logged().find("ERROR: VLC_Init(load library failed! "), std::string::npos);

  Opt->libvlcdll = "";
  ::Starting = true;
  ASSERT_TRUE(Window->InitVLC());
  EXPECT_NE(Vlc().VlcBase, nullptr);
  EXPECT_NE(Vlc().VlcRecord, nullptr);
  EXPECT_EQ(Vlc().VlcProvide, nullptr);
  EXPECT_NE(Vlc().VlcCustom, nullptr);
  ASSERT_NE(Vlc().VlcPlay, nullptr);
  EXPECT_EQ(Vlc().VlcPlay->Name(), "vlc_play");
  EXPECT_EQ(Vlc().VlcPlay->VideoParent(), Window->BoxVideo->Video);
  EXPECT_EQ(Vlc().VlcBase->VideoParent(), nullptr);
  EXPECT_EQ(Window->VLCVersion.rfind("3.0", 0), 0u) << Window->VLCVersion;
  EXPECT_NE(Logged().find("initializing vlc..."), std::string::npos);

  // A failure keeps the instances there are.
  Opt->libvlcdll = notALibrary;
  TLibVLC* base = Vlc().VlcBase.get();
  TLibVLC* play = Vlc().VlcPlay.get();
  EXPECT_FALSE(Window->InitVLC());
  EXPECT_EQ(Vlc().VlcBase.get(), base);
  EXPECT_EQ(Vlc().VlcPlay.get(), play);
  EXPECT_NE(Logged().find("ERROR: VLC_Init(load library failed! "), std::string::npos);

  // Made again (a new session): the old instances go (the leak checker
  // would see them otherwise).
  Opt->libvlcdll = "";
  Opt->custom_active = false;
  ASSERT_TRUE(Window->InitVLC());
  EXPECT_NE(Vlc().VlcPlay, nullptr);
  TBoxWindow::FreeVLCInstances(*Box);
  EXPECT_EQ(Vlc().VlcBase, nullptr);

  // With recording off no recording instance is made.
  Opt->record_active = false;
  ASSERT_TRUE(Window->InitVLC());
  EXPECT_EQ(Vlc().VlcRecord, nullptr);
  EXPECT_NE(Vlc().VlcBase, nullptr);
  TBoxWindow::FreeVLCInstances(*Box);
  EXPECT_EQ(Vlc().VlcBase, nullptr);
  EXPECT_EQ(Vlc().VlcPlay, nullptr);
  EXPECT_EQ(Vlc().VlcRecord, nullptr);
  EXPECT_EQ(Vlc().VlcCustom, nullptr);
}

// --- Option lists

// vlc_base and vlc_play for every mode and transport, without playing: the
// sources are addresses where nothing answers.
TEST_F(StreamEngineTest, OptionListsOfBaseAndPlay) {
  ASSERT_TRUE(MakeInstances());
  ReadLiveStream(true);
  const std::string udpURL = Box->LiveURL;
  ReadLiveStream(false);
  const std::string httpURL = Box->LiveURL;
  Opt->cacheonline = "31";
  Opt->cachelivehttp = "41";
  Opt->cacheliveudp = "21";
  const std::string base =
      ":sout=#http{mux=ts{es-id-pid},dst=127.0.0.1:" + Opt->internal_port + "}";
  // Radio may arrive as plain PES: the TS muxer numbers its stream.
  const std::string radioChain = ":sout=#http{mux=ts,dst=127.0.0.1:" + Opt->internal_port + "}";
  auto server = std::make_shared<TServerItem>();
  server->name = "server";
  server->ip = "127.0.0.88";
  server->port = "9";
  server->StreamPort = "31329";
  Opt->Servers.Add(server->name, server);
  auto transcoding = std::make_shared<TCompPreset>();
  transcoding->name = "h264";
  transcoding->vcodec = "H-264";
  auto record = std::make_shared<TRecPreset>();
  record->path = (Folder / "rec").string();
  Opt->delay_after_vlc_base_start = 0;
  Opt->delay_after_udp_base_start = 0;

  struct Case {
    const char* name;
    TProgramMode mode;
    bool udp, tv, recordPreset;
    std::shared_ptr<TCompPreset> serverPreset;
    std::string trackChoice;  // the window's AudioTrackId
    std::string source;
    std::map<size_t, std::string> baseSlots, playSlots;
  };
  const std::string streamSource = "127.0.0.88:31328";
  const std::string recordPath = ":input-record-path=" + record->path;
  const std::map<size_t, std::string> tvBase = {{5, ":sout-ts-es-id-pid"}, {6, ":ts-es-id-pid"}};
  const std::map<size_t, std::string> radioBase = {{5, ":no-sout-ts-es-id-pid"}};
  auto with = [](std::map<size_t, std::string> Slots, size_t Slot, const std::string& Text) {
    Slots[Slot] = Text;
    return Slots;
  };
  const std::map<size_t, std::string> tvPlay = {
      {10, recordPath}, {12, ":network-caching=250"}, {24, ":audio-track-id=0x0065"}};
  // clang-format off
  const Case kCases[] = {
      {"live, HTTP box, TV", pmLive, false, true, true, nullptr, "", httpURL,
       with(tvBase, 3, ":network-caching=41"), tvPlay},
      {"live, HTTP box, TV, audio track chosen, no record preset", pmLive, false, true, false,
       nullptr, "0x0066", httpURL,
       with(tvBase, 3, ":network-caching=41"),
       {{12, ":network-caching=250"}, {24, ":audio-track-id=0x0066"}}},
      {"live, UDP box, TV", pmLive, true, true, true, nullptr, "",
       "udp://@127.0.0.1:" + Opt->internal_port,
       with(tvBase, 3, ":network-caching=21"), tvPlay},
      {"live, radio", pmLive, false, false, true, nullptr, "0x0066", httpURL,
       with(radioBase, 3, ":network-caching=41"), {{18, recordPath}}},
      {"live, radio, no record preset", pmLive, false, false, false, nullptr, "", httpURL,
       with(radioBase, 3, ":network-caching=41"), {}},
      {"stream", pmStream, false, true, true, nullptr, "", "http://" + streamSource,
       with(tvBase, 3, ":network-caching=41"), tvPlay},
      {"client, the server transcodes the picture", pmClient, false, true, true, transcoding, "",
       "http://127.0.0.88:31329",
       with(tvBase, 3, ":network-caching=31"), tvPlay},
      {"client, the server passes the picture on", pmClient, true, true, true, nullptr, "",
       "http://127.0.0.88:31329",
       with(tvBase, 3, ":network-caching=41"), tvPlay},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Opt->mode = c.mode;
    Box->UseUDP = c.udp;
    Box->LiveURL = c.udp ? udpURL : httpURL;
    Box->CurrentChannel()->IsTV = c.tv ? lumivo_abi::kTrue : lumivo_abi::kFalse;
    Opt->StreamSource = streamSource;
    Opt->DefaultRecPreset = c.recordPreset ? record : nullptr;
    server->comppreset = c.serverPreset;
    Window->AudioTrackId = c.trackChoice;

    Window->PlayBase();
    std::map<size_t, std::string> baseSlots = c.baseSlots;
    baseSlots[0] = c.tv ? base : radioChain;
    baseSlots[1] = ":sout-all";
    EXPECT_EQ(Vlc().VlcBase->Options(), Slots(baseSlots));
    EXPECT_EQ(Vlc().VlcBase->MRL(), c.source);

    Window->PlayVideo(nullptr);
    // Slot 13 holds what vlc_base has found of the stream by now, if
    // anything (StreamEngineLiveTest follows it).
    std::vector<std::string> playOptions = Vlc().VlcPlay->Options();
    if (playOptions.size() > 13) playOptions[13].clear();
    EXPECT_EQ(playOptions, Slots(c.playSlots));
    EXPECT_EQ(Vlc().VlcPlay->MRL(), LocalStream());
    Vlc().VlcPlay->StopAndRelease();
    Vlc().VlcBase->StopAndRelease();
  }
  const std::string log = Logged();
  EXPECT_NE(log.find("vlc_base args[]: " + base + ",:sout-all,:network-caching=41,"),
            std::string::npos);
  EXPECT_NE(log.find("Play (vlc_play): " + LocalStream()), std::string::npos);

  // A stream source that is no address and port starts nothing.
  Opt->mode = pmStream;
  Opt->StreamSource = "127.0.0.88:31328/../x";
  Window->StartStream(Window->BoxVideo->Panel1);
  EXPECT_FALSE(Vlc().VlcBase->HasPlayer());
  EXPECT_NE(Logged().find("Error: stream source \"127.0.0.88:31328/../x\" is no IPv4:port"),
            std::string::npos);
}

}  // namespace stream_test

