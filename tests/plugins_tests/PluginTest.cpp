// Each plug-in's operations against a simulated box of its firmware,
// through the real loader and bridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "BoxFiles.h"
#include "PluginFixture.h"
#include "TempFolder.h"
#include "TextHelpers.h"

namespace {

// Reads a ShortString field of the stream record as a std::string, so that it can be compared with
// EXPECT_EQ.
std::string Text(const ShortString& S) { return lumivo_abi::ShortStringText(S); }

// Linear search; true if any element equals Item.
bool Contains(const std::vector<std::string>& List, const std::string& Item) {
  return std::find(List.begin(), List.end(), Item) != List.end();
}

// Runs each test once per firmware: SetUp starts the simulator with default settings except for
// the firmware and loads the plug-in of that same firmware, and TearDown releases everything
// through Stop.
class PluginTest : public ::testing::TestWithParam<TFirmware>, protected PluginFixture {
 protected:
  void SetUp() override {
    TBoxSimSettings s;
    s.Firmware = GetParam();
    Start(s);
  }
  void TearDown() override { Stop(); }
  bool HD() const { return GetParam() == TFirmware::NeutrinoHD; }
};

// Names the instances, so that a test shows up as e.g.
// BothFirmwares/PluginTest.SimpleCommandsReachTheBox/NeutrinoHD; the fixture turns the '/' in the
// test name into '_' for its log file name.
std::string FirmwareName(const ::testing::TestParamInfo<TFirmware>& Info) {
  return Info.param == TFirmware::Neutrino ? "Neutrino" : "NeutrinoHD";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(BothFirmwares, PluginTest,
                         ::testing::Values(TFirmware::Neutrino, TFirmware::NeutrinoHD), FirmwareName);

TEST_P(PluginTest, TellsItsOwnFirmwareAndNames) {
  EXPECT_TRUE(Plugin().Check(0));
  EXPECT_EQ(Plugin().GetBoxName(), HD() ? "Coolstream NeutrinoHD" : "Kelbo2 Neutrino");
  EXPECT_EQ(Plugin().GetDLLVersion(), "v2.0");
  EXPECT_FALSE(Plugin().GetDLLAuthor().empty());
  // The plug-in's own log line goes through the bridge into the fixture's per-test log file,
  // prefixed with its file name.
  EXPECT_NE(Logged().find(PluginFile(GetParam()) + ": Checking..."), std::string::npos);
  const std::string time = Plugin().GetTime(0);
  ASSERT_FALSE(time.empty());
  EXPECT_EQ(time.find_first_not_of("0123456789"), std::string::npos) << time;
}

// Each command is checked against the simulator's recorded state. The order matters: the record
// mode is changed on the simulator between the two GetRecordMode calls, and the reboot and
// shutdown counters must each be exactly 1.
TEST_P(PluginTest, SimpleCommandsReachTheBox) {
  EXPECT_EQ(Plugin().GetBoxMode(0), "tv");
  EXPECT_TRUE(Plugin().SetBoxMode(0, "radio"));
  EXPECT_EQ(Sim->State().Mode, "radio");
  EXPECT_FALSE(Plugin().GetRecordMode(0));
  Sim->SetRecordMode(true);
  EXPECT_TRUE(Plugin().GetRecordMode(0));
  EXPECT_TRUE(Plugin().SetSPTSMode(0, true));
  EXPECT_TRUE(Plugin().GetSPTSMode(0));
  EXPECT_TRUE(Plugin().SetSPTSMode(0, false));
  EXPECT_FALSE(Plugin().GetSPTSMode(0));
  EXPECT_TRUE(Plugin().SetRCLock(0));
  EXPECT_TRUE(Sim->State().RcLocked);
  EXPECT_TRUE(Plugin().SetRCUnlock(0));
  EXPECT_FALSE(Sim->State().RcLocked);
  EXPECT_TRUE(Plugin().SetMessageOnTv(0, "Lumivo is active!"));
  EXPECT_TRUE(Contains(Sim->State().Messages, "Lumivo is active!"));
  EXPECT_TRUE(Plugin().SetStandby(0));
  EXPECT_TRUE(Sim->State().Standby);
  EXPECT_TRUE(Plugin().SetWakeUp(0));
  EXPECT_FALSE(Sim->State().Standby);
  EXPECT_TRUE(Plugin().SetReboot(0));
  EXPECT_TRUE(Plugin().SetShutdown(0));
  EXPECT_EQ(Sim->State().Reboots, 1);
  EXPECT_EQ(Sim->State().Shutdowns, 1);
  EXPECT_TRUE(Plugin().SetRCEMKey(0, "KEY_OK"));
  EXPECT_EQ(Plugin().GetCurrentChannelID(0), Sim->State().CurrentChannelId);
  EXPECT_TRUE(Plugin().SetUDPStreamStop(0));
}

// The simulator has three visible bouquets; channel names are numbered across bouquets, and radio
// channels carry a "Radio: " prefix. The same simulator channel can appear in two bouquets with
// the same id (simulator channel 0 is in bouquets 0 and 1), and a bouquet position need not match
// the simulator position (bouquet 0, channel 4 is simulator channel 7).
TEST_P(PluginTest, ReadsTheVisibleBouquetsAndTheirChannels) {
  ASSERT_EQ(Plugin().GetBouquets(0), 3);
  ASSERT_EQ(Box->BouquetCount(), 3);
  struct Expected {
    int bouquet, channel;
    const char* name;
    int simChannel;  // position in the simulator's list
    bool tv;
  } const kChannels[] = {
      {0, 0, "01. Lumi Eins", 0, true},
      {0, 1, "02. Lumi Zwei HD", 1, true},
      {0, 2, "03. Sport Süd", 2, true},
      {0, 4, "05. Kino Süd", 7, true},
      {1, 0, "06. Nachrichten 24", 8, true},
      {1, 1, "07. Lumi Eins", 0, true},
      {2, 0, "08. Radio: Radio Eins", 10, false},
      {2, 1, "09. Radio: Klassik Welle", 11, false},
  };
  EXPECT_EQ(Box->GetBouquet(0)->Data.Name, "01. Favoriten");
  EXPECT_EQ(Box->GetBouquet(1)->Data.Name, "02. Nachrichten & Info");
  EXPECT_EQ(Box->GetBouquet(2)->Data.Name, "03. Radio");
  for (const auto& c : kChannels) {
    SCOPED_TRACE(c.name);
    auto channel = Box->GetBouquet(c.bouquet)->GetChannel(c.channel);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->Name, c.name);
    EXPECT_EQ(channel->ChannelID, Sim->ChannelId(c.simChannel));
    EXPECT_EQ(channel->TV(), c.tv);
    EXPECT_EQ(channel->BouquetIndex, c.bouquet);
    EXPECT_EQ(channel->ChannelIndex, c.channel);
  }
}

// Stream info for the simulator's current channel gives PIDs as four hex digits with a 0x prefix;
// only the bitrate differs: "-" from NeutrinoHD and a kbit value from Neutrino.
TEST_P(PluginTest, StreamInformationAndStreamAddresses) {
  TStreamInfoRec info{};
  ASSERT_TRUE(Plugin().GetStreamInfo(0, info));
  EXPECT_EQ(Text(info.VideoPID), "0x0064");
  EXPECT_EQ(Text(info.AudioPIDs), "0x0065,0x0066");
  EXPECT_EQ(Text(info.AudioNames), "deu,eng");
  EXPECT_EQ(info.AudioPIDCount, 2);
  EXPECT_EQ(Text(info.PMTPID), "0x0068");
  EXPECT_EQ(Text(info.Resolution), "720x576");
  EXPECT_EQ(Text(info.Framerate), "25fps");
  if (HD()) {
    EXPECT_EQ(Text(info.Bitrate), "-");
  } else {
    EXPECT_NE(Text(info.Bitrate).find("kbit"), std::string::npos) << Text(info.Bitrate);
  }

  // Three address forms: with the fourth argument true, a transport stream on port 31339 naming
  // PMT, video and audio PIDs after "0,". With it false, Neutrino gives only the audio PIDs on
  // 31338 while NeutrinoHD keeps the transport stream. With the third argument true, a udp_stream
  // start command on the web port sends to the given host and port.
  const std::string host = "http://" + Box->ip;
  EXPECT_EQ(Plugin().GetStreamURL(0, info, false, true, "", ""),
            host + ":31339/0,0x0068,0x0064,0x0065,0x0066");
  EXPECT_EQ(Plugin().GetStreamURL(0, info, false, false, "", ""),
            HD() ? host + ":31339/0,0x0068,0x0064,0x0065,0x0066" : host + ":31338/0x0065,0x0066");
  EXPECT_EQ(Plugin().GetStreamURL(0, info, true, true, "127.0.0.1", "4000"),
            host + ":" + Box->port +
                "/control/exec?api udp_stream start 127.0.0.1 4000 0 0x0068 0x0064 0x0065 0x0066");
}

// Zapping to simulator channel 8 with the fourth argument false sends no keys. Afterwards the
// recorded keys depend on the last two numbers: (1, 3) gives HELP, YELLOW, 1, and (12, 15) gives
// HELP, three YELLOW, three UP and OK. ClearRecords before each zap keeps only that zap's keys.
TEST_P(PluginTest, ZapsByIdAndChoosesSubChannelsByKeys) {
  const std::string id = Sim->ChannelId(8);
  EXPECT_TRUE(Plugin().SetZapChannel(0, id, false, true, 0, 0));
  EXPECT_EQ(Sim->State().CurrentChannelId, id);
  EXPECT_TRUE(Plugin().SetZapChannel(0, Sim->ChannelId(2), true, false, 0, 0)) << "no keys wanted";
  EXPECT_FALSE(Plugin().GetSubChannels(0, Sim->ChannelId(2)).empty());
  Sim->ClearRecords();
  Plugin().SetZapChannel(0, Sim->ChannelId(3), true, true, 1, 3);
  EXPECT_EQ(Sim->State().Keys, (std::vector<std::string>{"KEY_HELP", "KEY_YELLOW", "KEY_1"}));
  Sim->ClearRecords();
  Plugin().SetZapChannel(0, Sim->ChannelId(3), true, true, 12, 15);
  EXPECT_EQ(Sim->State().Keys,
            (std::vector<std::string>{"KEY_HELP", "KEY_YELLOW", "KEY_YELLOW", "KEY_YELLOW", "KEY_UP",
                                      "KEY_UP", "KEY_UP", "KEY_OK"}));
}

// "services.xml" and "bouquets.xml" in the current folder stand for the
// box's lists, each on its own: a list without a local file still comes
// from the box.
TEST_P(PluginTest, LocalChannelListsStandForTheBoxs) {
  // Builds both lists in the box's own format from the simulator's data and variants, so that
  // local files and box answers describe the same channels.
  const TBoxVariants& variants = Sim->Settings().Variants;
  const std::string services = ServicesXml(Sim->Data(), GetParam(), variants);
  // The local bouquet list names its first bouquet otherwise, so that it
  // shows where the list came from.
  const std::string bouquets =
      ReplaceAll(BouquetsXml(Sim->Data(), GetParam(), variants), "Favoriten", "Lokal");
  struct Case {
    const char* Name;
    bool LocalServices, LocalBouquets;
    const char* FirstBouquet;
  } const kCases[] = {
      {"both lists local", true, true, "01. Lokal"},
      {"only the bouquet list local", false, true, "01. Lokal"},
      {"only the service list local", true, false, "01. Favoriten"},
  };
  // The plug-in looks for the local files in the current folder. The folder is switched back right
  // after GetBouquets and before any ASSERT, so that a failing case does not leave the process
  // inside a temporary folder.
  const std::filesystem::path before = std::filesystem::current_path();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    // A new temporary folder for each case, so files written for one case are never seen by the
    // next.
    TempFolder folder;
    if (c.LocalServices) std::ofstream(folder.File("services.xml"), std::ios::binary) << services;
    if (c.LocalBouquets) std::ofstream(folder.File("bouquets.xml"), std::ios::binary) << bouquets;
    std::filesystem::current_path(folder.Path);
    {
      auto lock = Box->LockModel();
      Box->Bouquets.Clear();
    }
    Sim->ClearRecords();
    const int32_t read = Plugin().GetBouquets(0);
    std::filesystem::current_path(before);
    ASSERT_EQ(read, 3);
    EXPECT_EQ(Box->GetBouquet(0)->Data.Name, c.FirstBouquet);
    const auto sport = Box->GetBouquet(0)->GetChannel(2);
    ASSERT_NE(sport, nullptr);
    EXPECT_EQ(sport->Name, "03. Sport Süd");
    EXPECT_EQ(sport->ChannelID, Sim->ChannelId(2));
    // Requests are cleared before GetBouquets, so this list holds only its requests: each list is
    // fetched from the box exactly when no local file stands for it.
    const std::vector<std::string> asked = Sim->Requests();
    EXPECT_EQ(Contains(asked, "/control/getservicesxml"), !c.LocalServices);
    EXPECT_EQ(Contains(asked, "/control/getbouquetsxml"), !c.LocalBouquets);
  }
}

// GetEPGChannel returns how many events it added: all of the simulator's events the first time and
// 0 the second time. Duration is whole minutes of the seconds (5400 gives 90), titles carry no
// vertical tab, and an empty Info1 reads as "-".
TEST_P(PluginTest, ReadsAChannelsGuideOnce) {
  ASSERT_EQ(Plugin().GetBouquets(0), 3);
  auto channel = Box->GetBouquet(0)->GetChannel(0);
  const auto& events = Sim->Data().Channels[0].Events;
  EXPECT_EQ(Plugin().GetEPGChannel(0, channel->ChannelID, 0, 0), static_cast<int32_t>(events.size()));
  EXPECT_EQ(Plugin().GetEPGChannel(0, channel->ChannelID, 0, 0), 0) << "every event known";
  ASSERT_EQ(channel->Programs.size(), events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& p = *channel->Programs[i];
    EXPECT_EQ(p.EventID, std::to_string(events[i].EventId));
    EXPECT_EQ(p.StartSec, std::to_string(events[i].Start));
    EXPECT_EQ(p.DurationMin, std::to_string(events[i].DurationSec / 60));
    EXPECT_EQ(p.Title.find('\v'), std::string::npos);
    EXPECT_EQ(p.Info1, events[i].Info1.empty() ? "-" : events[i].Info1);
  }
  const std::string current = Plugin().GetEPGCurrentChannels(0);
  EXPECT_NE(current.find(channel->ChannelID), std::string::npos);
}

// The telnet session is opened first. A size above 8 makes the slices below safe. NeutrinoHD
// returns PNG data (bytes 1 to 3 spell "PNG") and Neutrino returns a bitmap starting with "BM".
TEST_P(PluginTest, TakesTheBoxScreenshotOverTelnet) {
  ASSERT_TRUE(Box->TelnetConnect());
  std::vector<uint8_t> shot = Plugin().GetOSDShot(0);
  ASSERT_GT(shot.size(), 8u);
  if (HD())
    EXPECT_EQ(std::string(shot.begin() + 1, shot.begin() + 4), "PNG");
  else
    EXPECT_EQ(std::string(shot.begin(), shot.begin() + 2), "BM");
  EXPECT_EQ(Sim->State().Screenshots, 1);
}

// Each web fault replaces the previous one. Every reading or commanding call then yields false, 0
// or an empty PID, but SetUDPStreamStop still returns true. Last, the box hangs for 5000 ms while
// the client timeout drops from the fixture's 3000 ms to 300 ms, so Check fails by timing out well
// before the hang ends.
TEST_P(PluginTest, AFailingBoxGivesFalseEmptyOrZero) {
  struct Case {
    const char* name;
    TWebFault fault;
  } const kCases[] = {
      {"garbage", TWebFault::Garbage},
      {"401", TWebFault::Unauthorized},
      {"500", TWebFault::ServerError},
      {"dropped", TWebFault::DropMidAnswer},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TBoxFaults faults;
    faults.Web = c.fault;
    Sim->SetFaults(faults);
    EXPECT_FALSE(Plugin().Check(0));
    EXPECT_FALSE(Plugin().SetRCLock(0));
    EXPECT_EQ(Plugin().GetBouquets(0), 0);
    EXPECT_EQ(Plugin().GetEPGChannel(0, "1", 0, 0), 0);
    TStreamInfoRec info{};
    Plugin().GetStreamInfo(0, info);
    EXPECT_EQ(Text(info.VideoPID), "");
    EXPECT_TRUE(Plugin().SetUDPStreamStop(0));
  }
  TBoxFaults slow;
  slow.Web = TWebFault::NoAnswer;
  slow.HangMs = 5000;
  Sim->SetFaults(slow);
  Box->HttpClient->SetTimeoutMs(300);
  EXPECT_FALSE(Plugin().Check(0)) << "a box that does not answer times out";
}

// All four pairings of box and plug-in; Check succeeds only when the firmware matches.
// PluginFixture declares no destructor, so each pass calls Stop itself to release the globals and
// the simulator before the next one starts.
TEST(PluginFirmware, EachPlugInRefusesTheOtherFirmware) {
  for (TFirmware box : {TFirmware::Neutrino, TFirmware::NeutrinoHD}) {
    for (TFirmware plugin : {TFirmware::Neutrino, TFirmware::NeutrinoHD}) {
      SCOPED_TRACE(PluginFile(plugin) + " on " + PluginFile(box));
      PluginFixture f;
      TBoxSimSettings s;
      s.Firmware = box;
      f.Start(s, PluginFile(plugin));
      EXPECT_EQ(f.Plugin().Check(0), box == plugin);
      f.Stop();
    }
  }
}

// Each case sets one variant flag, and the same results must come out: three bouquets, the name
// "Sport Süd" (also when the box answers in Latin-1), a radio channel that is not TV, all guide
// events with a title and info, and two audio tracks.
TEST(PluginFirmware, ReadsTheVariantsOfRealBoxes) {
  struct Case {
    const char* name;
    TFirmware firmware;
    TBoxVariants variants;
  };
  TBoxVariants nameLast, infoFirst, pcr, newKeys, latin1;
  nameLast.BouquetsNameLast = true;
  infoFirst.EpgInfoBeforeDescription = true;
  pcr.PidsWithPcr = true;
  newKeys.NewKeyNames = true;
  latin1.Latin1Texts = true;
  const Case kCases[] = {
      {"HD bouquet list with the name last", TFirmware::NeutrinoHD, nameLast},
      {"HD guide with info before the description", TFirmware::NeutrinoHD, infoFirst},
      {"HD PID list ending with pcr", TFirmware::NeutrinoHD, pcr},
      {"HD new key names", TFirmware::NeutrinoHD, newKeys},
      {"Neutrino old key names", TFirmware::Neutrino, TBoxVariants{}},
      {"Neutrino answering in Latin-1", TFirmware::Neutrino, latin1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PluginFixture f;
    TBoxSimSettings s;
    s.Firmware = c.firmware;
    s.Variants = c.variants;
    f.Start(s);
    ASSERT_EQ(f.Plugin().GetBouquets(0), 3);
    auto sport = f.Box->GetBouquet(0)->GetChannel(2);
    EXPECT_EQ(sport->Name, "03. Sport Süd");
    EXPECT_EQ(sport->ChannelID, f.Sim->ChannelId(2));
    auto radio = f.Box->GetBouquet(2)->GetChannel(0);
    EXPECT_FALSE(radio->TV());
    auto first = f.Box->GetBouquet(0)->GetChannel(0);
    EXPECT_EQ(f.Plugin().GetEPGChannel(0, first->ChannelID, 0, 0),
              static_cast<int32_t>(f.Sim->Data().Channels[0].Events.size()));
    for (const auto& p : first->Programs) {
      EXPECT_NE(p->Title, "");
      EXPECT_NE(p->Info1, "");
    }
    TStreamInfoRec info{};
    f.Plugin().GetStreamInfo(0, info);
    EXPECT_EQ(info.AudioPIDCount, 2);
    EXPECT_EQ(Text(info.AudioNames), "deu,eng");
    // Both key names reach a box of either age.
    EXPECT_TRUE(f.Plugin().SetRCEMKey(0, "KEY_HOME"));
    EXPECT_TRUE(f.Plugin().SetRCEMKey(0, "KEY_MENU"));
    f.Stop();
  }
}
