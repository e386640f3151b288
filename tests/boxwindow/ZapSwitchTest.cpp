// The rest of zapping off screen (ZapFixture.h sets it up): the stream
// information of a box used over the internet and of a UDP box, the
// refused box switches, the stream switch that takes only an address and
// ports from another instance's item, and the EPG grabber's start, stop and
// timer.

#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SettingsItems.h"
#include "WindowHandler.h"
#include "ZapFixture.h"

namespace zap_test {

TEST_F(ZapTest, ReadStreamInfoOfAnOnlineAndAUDPBox) {
  auto preset = std::make_shared<TCompPreset>();
  preset->vcodec = "H-264";
  preset->vbitrate = "900";
  preset->acodec = "MP3";
  preset->abitrate = "128";
  Opt->CompPresets.Add("online", preset);
  // Index 0 of the compression presets; the online cases expect this preset's codec and bitrate
  // ("H-264 900kbit") in the stream information.
  Box->VLC->comppreset_online = 0;
  // In the last case a UDP box used online streams to this address instead of 127.0.0.1.
  Box->VLC->vlcip = "127.0.0.90";
  const std::shared_ptr<TChannel> channel = ChannelAt(0, 0);
  struct Case {
    const char* Name;
    uint8_t Mode;
    bool Online, UDP;
    const char *VScale, *VWidth, *VHeight;
    const char* Resolution;
    const char* Bitrate;  // nullptr: the box's own
    std::string URLPart;
  };
  // A free port set in SetUp; the UDP cases expect it as the target port, followed by the box
  // index 0.
  const std::string internal = Opt->internal_port;
  const Case kCases[] = {
      {"online, no scale and no size: the box's own", pmLive, true, false, "0,00", "0", "0",
       "720x576", "H-264 900kbit", "http://127.0.0.81:31339/0,"},
      {"online, half the picture", pmLive, true, false, "0,5", "0", "0", "360x288", "H-264 900kbit",
       ""},
      {"online, the preset's size", pmLive, true, false, "0,00", "640", "360", "640x360",
       "H-264 900kbit", ""},
      {"online, a scale that is no number", pmLive, true, false, "half", "0", "0", "720x576",
       nullptr, ""},
      {"online in server mode: the box's bitrate", pmServer, true, false, "0,5", "0", "0",
       "360x288", nullptr, ""},
      {"not online: the box's own", pmLive, false, false, "0,5", "0", "0", "720x576", nullptr, ""},
      {"UDP: the target is this PC at internal_port + index", pmLive, false, true, "0,00", "0", "0",
       "720x576", nullptr, "udp_stream start 127.0.0.1 " + internal + " 0 "},
      {"UDP online: the target is the remote VLC", pmLive, true, true, "0,00", "0", "0", "720x576",
       "H-264 900kbit", "udp_stream start 127.0.0.90 " + internal + " 0 "},
  };
  // Only Resolution follows the preset: scale "0,5" halves 720x576 to 360x288, a size of 640 by
  // 360 replaces it, and "0,00" or a non-number keeps the box's own; VideoWidth and VideoHeight
  // always stay the box's 720 and 576.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Opt->mode = c.Mode;
    Box->isonline = c.Online;
    // Only the online cases get an internet address, so the others cannot reach the preset through
    // it.
    Box->ip_inet = c.Online ? Box->ip : "";
    Box->UseUDP = c.UDP;
    preset->vscale = c.VScale;
    preset->vwidth = c.VWidth;
    preset->vheight = c.VHeight;
    const TStreamInfo info = Window->ReadStreamInfo(nullptr, channel);
    EXPECT_EQ(info.Resolution, c.Resolution);
    EXPECT_EQ(info.VideoWidth, "720");
    EXPECT_EQ(info.VideoHeight, "576");
    if (c.Bitrate) {
      EXPECT_EQ(info.Bitrate, c.Bitrate);
    } else {
      EXPECT_FALSE(Contains(info.Bitrate, "H-264"));
    }
    // An empty URLPart matches any address, so only the first and the UDP cases check LiveURL.
    EXPECT_TRUE(Contains(Box->LiveURL, c.URLPart)) << Box->LiveURL;
    EXPECT_EQ(info.VideoPID, "0x0064");
  }
  // The UDP address uses the default port 31339 for box 0.
  Opt->mode = pmLive;
  // With internal_port at 31339, box 0 gets target port 31339 + 0.
  Opt->internal_port = "31339";
  Box->isonline = false;
  Box->UseUDP = true;
  Window->ReadStreamInfo(nullptr, channel);
  EXPECT_TRUE(Contains(Box->LiveURL, "udp_stream start 127.0.0.1 31339 0 ")) << Box->LiveURL;
}

TEST_F(ZapTest, SwitchBoxRefusals) {
  // A handler of the test's own, so WindowHandler is reset at the end before it goes out of scope.
  TWindowHandler handler;
  WindowHandler = &handler;
  handler.RegisterMainWindow(Window.get());
  struct Case {
    const char* Name;
    int Index;
    std::function<void()> Before, After;
  };
  // Made outside the table so the lambdas can capture it and it lives through every case.
  auto other = std::make_unique<TBoxWindow>();
  const Case kCases[] = {
      {"below the list", -1, {}, {}},
      {"past the list", 2, {}, {}},
      {"while a recording runs", 1, [&] { Opt->Recording.Recording = true; },
       [&] { Opt->Recording.Recording = false; }},
      {"while another window shows this window's box", 1,
       [&] {
         other->SetWindowBox(Box);
         handler.RegisterMainWindow(other.get());
       },
       [&] { handler.RemoveBox(*Box); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    // Reset before each case: a refused switch must leave these and the window's box exactly as
    // they were.
    Opt->kelbo_index = 0;
    Opt->last_bouquet = 2;
    if (c.Before) c.Before();
    EXPECT_FALSE(Window->SwitchBox(c.Index));
    if (c.After) c.After();
    EXPECT_EQ(Window->CurrentBox(), Box);
    EXPECT_EQ(Opt->kelbo_index, 0);
    EXPECT_EQ(Opt->last_bouquet, 2);
  }
  WindowHandler = nullptr;
}

TEST_F(ZapTest, SwitchStreamTakesOnlyAnAddressAndPortsFromTheItem) {
  Opt->mode = pmStream;
  Opt->StreamSource = "unchanged";
  Opt->StreamServer = "unchanged";
  Opt->StreamIndex = 5;
  struct Case {
    const char* Name;
    const char *Ip, *Port, *WebPort;
  };
  // Each bad item differs from a valid one (a dotted four-part address, numeric ports from 1 to
  // 65535) in one field only.
  const Case kBad[] = {
      {"a host name", "box.example", "31328", "31327"},
      {"a URL", "http://127.0.0.1", "31328", "31327"},
      {"an address and port as address", "127.0.0.1:80", "31328", "31327"},
      {"three parts", "127.0.0", "31328", "31327"},
      {"a part above 255", "127.0.0.256", "31328", "31327"},
      {"blanks", " 127.0.0.1", "31328", "31327"},
      {"a path behind the port", "127.0.0.1", "31328/x", "31327"},
      {"port 0", "127.0.0.1", "0", "31327"},
      {"a port above 65535", "127.0.0.1", "65536", "31327"},
      {"a web port with text", "127.0.0.1", "31328", "31327;x"},
      {"an empty port", "127.0.0.1", "", "31327"},
  };
  for (const Case& c : kBad) {
    SCOPED_TRACE(c.Name);
    auto item = std::make_shared<TStreamItem>();
    item->Index = 1;
    item->Ip = c.Ip;
    item->Port = c.Port;
    item->WebPort = c.WebPort;
    // A refused item must touch neither the options nor the current stream, must leave SwitchBusy
    // clear and must log the refusal.
    Window->SwitchStream(1, item);
    EXPECT_EQ(Opt->StreamSource, "unchanged");
    EXPECT_EQ(Opt->StreamServer, "unchanged");
    EXPECT_EQ(Opt->StreamIndex, 5);
    EXPECT_EQ(Box->CurrentStream, nullptr);
    EXPECT_FALSE(SwitchBusy);
    EXPECT_TRUE(Contains(Logged(), "invalid stream source!"));
  }
  // A null item is refused with its own message and also leaves the options alone.
  Window->SwitchStream(0, nullptr);
  EXPECT_TRUE(Contains(Logged(), "no stream available"));
  EXPECT_EQ(Opt->StreamSource, "unchanged");

  // A good item: its own address and ports, nothing else. Nobody provides
  // the stream here, so the switch ends without a picture.
  const int closed = FreePort();
  auto item = std::make_shared<TStreamItem>();
  item->Index = 0;
  // The caption names another address; the expected values show that the source and server come
  // only from Ip and Port.
  item->Caption = "127.0.0.9:1, spoofed - caption";
  item->Ip = "127.0.0.1";
  item->Port = std::to_string(closed);
  item->WebPort = std::to_string(closed);
  Window->SwitchStream(0, item);
  EXPECT_EQ(Opt->StreamSource, "127.0.0.1:" + std::to_string(closed));
  EXPECT_EQ(Opt->StreamServer, "127.0.0.1:" + std::to_string(closed));
  EXPECT_EQ(Opt->StreamIndex, 0);
  EXPECT_EQ(Box->CurrentStream, item);
  EXPECT_EQ(Box->LiveURL, "http://127.0.0.1:" + std::to_string(closed));
  EXPECT_FALSE(SwitchBusy);
}

TEST_F(ZapTest, EPGGrabberStartStopAndTimer) {
  // Client and stream mode leave the grabber alone.
  for (uint8_t mode : {pmClient, pmStream}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Opt->mode = mode;
    // Set beforehand so that the check below shows StartEPG did not clear it.
    EPGStopped = true;
    Window->StartEPG();
    EXPECT_FALSE(Box->EPGThreadRunning());
    EXPECT_TRUE(EPGStopped);
    EXPECT_FALSE(Window->TimerEPG->isActive());
  }
  Opt->mode = pmLive;
  Window->StartEPG();
  EXPECT_TRUE(Box->EPGThreadRunning());
  EXPECT_FALSE(EPGStopped);
  ASSERT_TRUE(Window->TimerEPG->isActive());
  // The first tick comes at once; the tick itself then sets the two-second interval.
  EXPECT_EQ(Window->TimerEPG->interval(), 1);
  EXPECT_TRUE(WaitFor([&] { return Window->TimerEPG->interval() == 2000; }, 5000))
      << "the first tick sets the two-second interval";

  // Stopping ends the thread and sets EPGStopped, but leaves the timer active for later ticks.
  Window->StopEPG(true);
  EXPECT_FALSE(Box->EPGThreadRunning());
  EXPECT_TRUE(EPGStopped);
  EXPECT_TRUE(Window->TimerEPG->isActive()) << "the EPG timer keeps running";

  // The tick has a radio programme fetched again, but not during a switch.
  const std::shared_ptr<TChannel> radio = [&] {
    auto lock = Box->LockModel();
    return Box->GetBouquet(2)->GetChannel(0);
  }();
  Box->SetCurrentChannel(radio);
  radio->EPGCurrent = true;
  // While a switch is busy the tick leaves the radio channel's EPGCurrent flag alone; once it is
  // not, the tick clears the flag so the programme is fetched again.
  SwitchBusy = true;
  Window->TimerEPGTimer();
  EXPECT_TRUE(radio->EPGCurrent);
  SwitchBusy = false;
  Window->TimerEPGTimer();
  EXPECT_FALSE(radio->EPGCurrent);

  // A zap starts the stopped grabber again.
  Window->ZapTo(ChannelAt(0, 1));
  EXPECT_TRUE(Box->EPGThreadRunning());
  EXPECT_FALSE(EPGStopped);
}

}  // namespace zap_test

