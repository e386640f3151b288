// The EPG grabber through the real plug-ins and the callback bridge: against
// the box simulator, and against a small web server for odd lines of the
// running-events list.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "BoxInterface.h"
#include "BoxSimulator.h"
#include "DateTime.h"
#include "EPGCache.h"
#include "FktDLL.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "TextHelpers.h"
#include "WaitFor.h"

namespace {

const std::string kAppDir = LUMIVO_APPDIR;

std::string PluginName(TFirmware Firmware) {
  return Firmware == TFirmware::Neutrino ? "Lumivo_neutrino.so" : "Lumivo_neutrinohd.so";
}

using testsupport::WaitFor;

size_t Occurrences(const std::string& Text, const std::string& What) {
  size_t n = 0;
  for (size_t pos = Text.find(What); pos != std::string::npos; pos = Text.find(What, pos + 1)) ++n;
  return n;
}

// Settings, log and bridge of one test, and the box it runs.
class GrabberFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Opt = std::make_unique<TOptions>();
    Options = Opt.get();
    ASSERT_TRUE(OpenLog(LogPath()));
    Opt->log_epg = true;
    Opt->delay_between_epgdata = 5;
    Opt->Interfaces = std::make_shared<TBoxInterfaces>();
    FktDLL = std::make_unique<TFktDLL>();
  }
  void TearDown() override {
    // The grabber calls into the plug-in: it ends before the plug-ins go.
    if (Box) {
      EXPECT_TRUE(StopGrabber());
    }
    FreeInterfaceCache();
    FktDLL.reset();
    CloseLog();
    Options = nullptr;
    Opt.reset();
    Box.reset();
  }

  std::string LogPath() const { return Folder.File("Lumivo.log"); }
  std::string Logged() const {
    std::ifstream in(LogPath(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // A box at Address:Port bound to the firmware's plug-in.
  void MakeBox(TFirmware Firmware, const std::string& Address, int Port) {
    Box = std::make_shared<TKelbo>();
    Box->ip = Address;
    Box->port = std::to_string(Port);
    Box->Index = 0;
    Box->interface = PluginName(Firmware);
    Opt->Boxes.Add("", Box);
    auto plugin = TBoxInterface::Create(PluginName(Firmware), kAppDir + "/" + PluginName(Firmware));
    ASSERT_TRUE(plugin->Loaded()) << plugin->ErrorText();
    Opt->Interfaces->Add(PluginName(Firmware), plugin);
    ASSERT_TRUE(Box->BindInterface(nullptr));
  }

  // Stops the grabber; false when it did not end within a generous time
  // (it is then let out of a pause so that the test can end) or left
  // StopEPG set.
  bool StopGrabber() {
    auto stopped = std::async(std::launch::async, [this] { Box->StopEPGThread(); });
    const bool inTime = stopped.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!inTime) Box->PauseEPG = false;
    stopped.get();
    return inTime && !Box->EPGThreadRunning() && !Box->StopEPG;
  }

  std::shared_ptr<TChannel> Channel(int B, int K) const {
    auto lock = Box->LockModel();
    auto bouquet = Box->GetBouquet(B);
    return bouquet ? bouquet->GetChannel(K) : nullptr;
  }

  TempFolder Folder;
  std::unique_ptr<TOptions> Opt;
  std::shared_ptr<TKelbo> Box;
};

// The simulator's programme as the plug-ins read it: bouquets
// 0 "Favoriten" (Lumi Eins, Lumi Zwei HD, Sport Süd, Kid's Corner, Kino Süd),
// 1 "Nachrichten & Info" (Nachrichten 24, Lumi Eins), 2 "Radio" (Radio Eins,
// Klassik Welle); the hidden and the empty bouquet are left out.
class SimFixture : public GrabberFixture {
 protected:
  void TearDown() override {
    GrabberFixture::TearDown();
    if (Sim) Sim->Stop();
  }

  // Starts a simulated box (its guide laid around GuideTime, 0: now), reads
  // its bouquets and makes channel Channel of bouquet Bouquet the current
  // one, as a zap does.
  void StartBox(TFirmware Firmware, int Bouquet, int Channel, int64_t GuideTime = 0) {
    TBoxSimSettings settings;
    settings.Firmware = Firmware;
    settings.Address = "127.0.0.2";
    settings.StreamPort = 0;  // free ports: other tests use the same address
    settings.AudioPort = 0;
    settings.GuideTime = GuideTime;
    Sim = std::make_unique<TBoxSimulator>(settings);
    ASSERT_TRUE(Sim->Start()) << Sim->LastError();
    ASSERT_NO_FATAL_FAILURE(MakeBox(Firmware, settings.Address, Sim->WebPort()));
    ASSERT_EQ(Box->BoundInterface->GetBouquets(0), 3);
    Sim->ClearRecords();
    {
      auto lock = Box->LockModel();
      Box->GetBouquet(Bouquet)->LastChannelIndex = Channel;
    }
    Zap(Bouquet, Channel);
  }

  // What the box window does when the user zaps (the grabber reads only
  // the current bouquet and channel, and the index fields).
  void Zap(int Bouquet, int Channel) {
    {
      auto lock = Box->LockModel();
      auto bouquet = Box->GetBouquet(Bouquet);
      Box->SetCurrentBouquet(bouquet);
      Box->SetCurrentChannel(bouquet->GetChannel(Channel));
    }
    Box->SetCurrentBouquetIndex(Bouquet);
    Box->SetCurrentChannelIndex(Channel);
  }

  // The guide requests so far, in order.
  std::vector<std::string> EPGRequests() const {
    std::vector<std::string> out;
    for (const auto& r : Sim->Requests())
      if (r.rfind("/control/epg?", 0) == 0) out.push_back(r);
    return out;
  }
  static bool AsksFor(const std::string& Request, const std::string& ChannelId) {
    return Request.find("channelid=" + ChannelId + "&") != std::string::npos;
  }
  // How often the guide of the simulator's channel Position was asked for.
  size_t GuideRequests(int Position) const {
    size_t n = 0;
    for (const auto& r : EPGRequests()) n += AsksFor(r, Sim->ChannelId(Position));
    return n;
  }

  // The simulator's channel a model channel stands for.
  const TSimChannel& SimChannel(const TChannel& C, TFirmware Firmware) const {
    const int32_t position = FindChannel(Sim->Data(), Firmware, C.ChannelID);
    EXPECT_GE(position, 0) << C.ChannelID;
    return Sim->Data().Channels.at(static_cast<size_t>(position < 0 ? 0 : position));
  }
  static const TSimEvent* EventById(const TSimChannel& C, const std::string& Id) {
    for (const auto& ev : C.Events)
      if (std::to_string(ev.EventId) == Id) return &ev;
    return nullptr;
  }

  std::unique_ptr<TBoxSimulator> Sim;
};

class GrabberOnFirmware : public SimFixture, public ::testing::WithParamInterface<TFirmware> {};

}  // namespace

TEST_P(GrabberOnFirmware, FillsEveryGuideThroughThePlugin) {
  const TFirmware firmware = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartBox(firmware, 0, 0));
  Box->StartEPGThread();
  auto everyGuideFilled = [&] {
    auto lock = Box->LockModel();
    for (const auto& b : Box->Bouquets)
      for (const auto& c : b.Object->Channels)
        if (c.Object->Programs.size() < 7 || c.Object->CurrentProgram.EventID.empty()) return false;
    return true;
  };
  EXPECT_TRUE(WaitFor(everyGuideFilled, std::chrono::seconds(30)));
  EXPECT_TRUE(StopGrabber());

  auto lock = Box->LockModel();
  for (const auto& b : Box->Bouquets)
    for (const auto& item : b.Object->Channels) {
      const TChannel& c = *item.Object;
      SCOPED_TRACE(c.Name);
      const TSimChannel& sim = SimChannel(c, firmware);
      ASSERT_EQ(c.Programs.size(), sim.Events.size());
      for (size_t i = 0; i < c.Programs.size(); ++i) {
        const TChannelProgram& p = *c.Programs[i];
        const TSimEvent& ev = sim.Events[i];
        EXPECT_EQ(p.EventID, std::to_string(ev.EventId));
        EXPECT_EQ(p.Title, ReplaceAll(ev.Title, "\v", ""));
        EXPECT_EQ(p.DurationSec, std::to_string(ev.DurationSec));
        EXPECT_EQ(p.Start, UnixToLocalDateTime(ev.Start));
        EXPECT_EQ(p.Stop, UnixToLocalDateTime(ev.Start + ev.DurationSec));
        EXPECT_EQ(p.Index, static_cast<int32_t>(i));
      }
      // The running programme and the one after it, from the channel's list.
      const int32_t at = c.CurrentProgram.Index;
      ASSERT_TRUE(at >= 0 && at + 1 < static_cast<int32_t>(c.Programs.size()));
      EXPECT_EQ(c.CurrentProgram.EventID, c.Programs[static_cast<size_t>(at)]->EventID);
      EXPECT_EQ(c.NextProgram.EventID, c.Programs[static_cast<size_t>(at) + 1]->EventID);
    }
}

INSTANTIATE_TEST_SUITE_P(Firmwares, GrabberOnFirmware,
                         ::testing::Values(TFirmware::Neutrino, TFirmware::NeutrinoHD),
                         [](const auto& Info) {
                           return Info.param == TFirmware::Neutrino ? "Neutrino" : "NeutrinoHD";
                         });

class EPGGrabber : public SimFixture {};

TEST_F(EPGGrabber, FirstReadsTheRunningEventsOfTheCurrentBouquet) {
  Opt->delay_between_epgdata = 2000;  // time to stop it after its first fetch
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::Neutrino, 1, 0));
  Box->StartEPGThread();
  auto guideAsked = [&] {
    for (const auto& r : EPGRequests())
      if (r.find("channelid=") != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(WaitFor(guideAsked, std::chrono::seconds(30)));
  EXPECT_TRUE(StopGrabber());

  const std::vector<std::string> requests = EPGRequests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0], "/control/epg?ext");
  EXPECT_TRUE(AsksFor(requests[1], Sim->ChannelId(8)))
      << requests[1] << ": the walk starts at the current bouquet's remembered channel";
  const std::string log = Logged();
  const size_t change = log.find("Bouquet Change detected! (02. Nachrichten & Info)");
  ASSERT_NE(change, std::string::npos);
  EXPECT_LT(change, log.find("Get EPG for"));

  auto lock = Box->LockModel();
  for (int k = 0; k < 2; ++k) {
    const auto c = Channel(1, k);
    SCOPED_TRACE(c->Name);
    EXPECT_NE(EventById(SimChannel(*c, TFirmware::Neutrino), c->CurrentProgram.EventID), nullptr);
  }
  EXPECT_EQ(Channel(0, 0)->CurrentProgram.EventID, "") << "other bouquets wait for their walk";
}

TEST_F(EPGGrabber, ZapRestartsTheWalkAtTheNewChannelOfTheCurrentBouquet) {
  Opt->delay_between_epgdata = 300;  // the walk stays in one bouquet while the test zaps
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::Neutrino, 1, 0));
  Box->EPGPausePercent = 1;
  Box->StartEPGThread();
  // Lumi Zwei HD (simulator channel 1) is only in bouquet 0: its fetch
  // means the walk has left the current bouquet 1.
  ASSERT_TRUE(WaitFor([&] { return GuideRequests(1) > 0; }));
  const size_t lumiEins = GuideRequests(0);  // its guide is current by now
  Zap(1, 1);
  EXPECT_TRUE(WaitFor([&] { return GuideRequests(0) > lumiEins; }))
      << "the zapped channel is fetched again although it was current";
  EXPECT_TRUE(StopGrabber());

  EXPECT_NE(Logged().find("Channel Change detected! (" + Channel(1, 1)->Name + ")"), std::string::npos);
  auto lock = Box->LockModel();
  EXPECT_EQ(Box->GetBouquet(1)->LastChannelIndex, 1) << "the zapped channel's bouquet remembers it";
  EXPECT_EQ(Box->GetBouquet(0)->LastChannelIndex, 0) << "not the bouquet the walk was in";
}

TEST_F(EPGGrabber, ZapToAPositionTheListLacksIsNoChange) {
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::Neutrino, 0, 0));
  Box->EPGPausePercent = 1;
  struct Case {
    const char* Name;
    int32_t Bouquet, Channel;
  };
  for (const Case& c : {Case{"bouquet", 99, 0}, Case{"channel", 0, 99}}) {
    SCOPED_TRACE(c.Name);
    const size_t changes = Occurrences(Logged(), "Change detected!");
    Box->StartEPGThread();
    ASSERT_TRUE(WaitFor([&] { return Occurrences(Logged(), "Change detected!") > changes; }));
    Box->SetCurrentBouquetIndex(c.Bouquet);
    Box->SetCurrentChannelIndex(c.Channel);
    // Radio guides are fetched on every walk: the walk going on shows.
    const size_t before = EPGRequests().size();
    EXPECT_TRUE(WaitFor([&] { return EPGRequests().size() >= before + 4; }));
    EXPECT_TRUE(Box->EPGThreadRunning());
    EXPECT_EQ(Occurrences(Logged(), "Change detected!"), changes + 1)
        << "only the start's bouquet change";
    EXPECT_TRUE(StopGrabber());
    Box->SetCurrentBouquetIndex(0);
    Box->SetCurrentChannelIndex(0);
  }
}

TEST_F(EPGGrabber, PauseHoldsTheWalkAndAStopEndsIt) {
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::Neutrino, 0, 0));
  Box->EPGPausePercent = 1;
  const std::string walking = "ReadEPGBouquetIndex=";

  Box->PauseEPG = true;
  Box->StartEPGThread();
  // The walk logs its bouquet just before it waits at the first channel.
  ASSERT_TRUE(WaitFor([&] { return Occurrences(Logged(), walking) == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(EPGRequests().empty()) << "nothing is fetched while paused";
  EXPECT_TRUE(StopGrabber()) << "a stop ends the pause";

  // Started again, still paused, then let go: it goes on from where it
  // waited, with the current bouquet's running events.
  Box->StartEPGThread();
  ASSERT_TRUE(WaitFor([&] { return Occurrences(Logged(), walking) == 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(EPGRequests().empty());
  Box->PauseEPG = false;
  ASSERT_TRUE(WaitFor([&] { return EPGRequests().size() > 1; }))
      << "the stop left neither StopEPG nor the connection's abort behind";
  EXPECT_EQ(EPGRequests()[0], "/control/epg?ext");
}

// The box moved its events to other times under the same event ids (here:
// the same box again with its guide laid 90 minutes later each time, on
// another port): the guide takes the new times, whether its programmes were
// fetched in this run or read from the cache file at a start.
TEST_F(EPGGrabber, GuideTakesTheTimesOfMovedEvents) {
  int64_t guideTime = static_cast<int64_t>(std::time(nullptr));
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::Neutrino, 0, 0, guideTime));
  Box->FetchEPGForChannel(Box->GetBouquet(0), Channel(0, 0), true);
  ASSERT_EQ(Channel(0, 0)->Programs.size(), 7u);
  Opt->save_all_data = true;
  Opt->kelbo_index = 0;
  Box->NotStarted = false;
  const std::string cache = Folder.File("Lumivo.dat");

  for (const bool throughCache : {false, true}) {
    SCOPED_TRACE(throughCache ? "read from the cache file" : "fetched in this run");
    if (throughCache) {
      ASSERT_TRUE(SaveEPG(*Opt, cache));
      ASSERT_EQ(LoadEPG(*Opt, cache), 1);
    }
    guideTime += 90 * 60;
    TBoxSimSettings settings = Sim->Settings();
    settings.GuideTime = guideTime;
    Sim->Stop();
    Sim = std::make_unique<TBoxSimulator>(settings);
    ASSERT_TRUE(Sim->Start()) << Sim->LastError();
    Box->port = std::to_string(Sim->WebPort());
    Box->FetchEPGForChannel(Box->GetBouquet(0), Channel(0, 0), true);

    auto lock = Box->LockModel();
    const TChannel& c = *Channel(0, 0);
    const TSimChannel& sim = SimChannel(c, TFirmware::Neutrino);
    ASSERT_EQ(c.Programs.size(), sim.Events.size()) << "no programme twice";
    for (size_t i = 0; i < c.Programs.size(); ++i) {
      const TChannelProgram& p = *c.Programs[i];
      SCOPED_TRACE(p.EventID);
      const TSimEvent* ev = EventById(sim, p.EventID);
      ASSERT_NE(ev, nullptr);
      EXPECT_EQ(p.Start, UnixToLocalDateTime(ev->Start));
      EXPECT_EQ(p.Stop, UnixToLocalDateTime(ev->Start + ev->DurationSec));
      EXPECT_EQ(p.Index, static_cast<int32_t>(i));
    }
  }
}

// --- Odd lines of the running-events list, from a web server of our own

namespace {

class CurrentEventLines : public GrabberFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GrabberFixture::SetUp());
    Server.Get("/control/epg", [this](const httplib::Request&, httplib::Response& r) {
      r.set_content(Body, "text/plain");
    });
    const int port = Server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    Thread = std::thread([this] { Server.listen_after_bind(); });
    // stop() before the accept loop runs would be lost and the join would hang.
    ASSERT_TRUE(WaitFor([&] { return Server.is_running(); }));
    ASSERT_NO_FATAL_FAILURE(MakeBox(TFirmware::Neutrino, "127.0.0.1", port));
    Bouquet = std::make_shared<TBouquet>();
  }
  void TearDown() override {
    GrabberFixture::TearDown();
    Server.stop();
    if (Thread.joinable()) Thread.join();
  }

  std::shared_ptr<TChannel> AddChannel(const std::string& Id, bool Tv) {
    auto c = std::make_shared<TChannel>();
    c->ChannelID = Id;
    c->Name = "Kanal " + Id;
    c->IsTV = Tv ? 0xFF : 0;
    Bouquet->Channels.Add(c->Name, c);
    return c;
  }

  httplib::Server Server;
  std::thread Thread;
  std::string Body;  // set before each request, read by the server's thread after it
  std::shared_ptr<TBouquet> Bouquet;
};

struct LineCase {
  std::string Name;
  std::string ChannelId;
  bool Tv;
  std::string Line;
  bool Filled;
  std::string Title;
};

const LineCase kLineCases[] = {
    {"a running event", "1100850071", true, "1100850071 1800000000 5400 4711 Tagesschau", true,
     "Tagesschau"},
    {"the channel id contains the line's id", "00000441000100001100850071", true,
     "1100850071 1800000000 5400 4711 Tagesschau", true, "Tagesschau"},
    {"another channel's event", "1100850071", true, "2200850071 1800000000 5400 4711 Tagesschau",
     false, "..."},
    {"an empty first field matches no channel", "1100850071", true,
     " 1800000000 5400 4711 Tagesschau", false, "..."},
    {"a duration that is no number", "1100850071", true,
     "1100850071 1800000000 90min 4711 Tagesschau", false, "..."},
    {"a radio title loses its performer label", "1100850071", false,
     "1100850071 1800000000 5400 4711 Interpret: Band - Interpret: Song", true, "Band - Song"},
    {"a TV title keeps it", "1100850071", true,
     "1100850071 1800000000 5400 4711 Interpret: Band", true, "Interpret: Band"},
    {"vertical tabs are dropped", "1100850071", true,
     "1100850071 1800000000 5400 4711 Der Film:\vTeil 2", true, "Der Film:Teil 2"},
};

}  // namespace

TEST_F(CurrentEventLines, EachLineFillsTheChannelsItNames) {
  const TDateTime start = UnixToLocalDateTime(1800000000);
  for (const auto& c : kLineCases) {
    SCOPED_TRACE(c.Name);
    Bouquet->Channels.Clear();
    auto channel = AddChannel(c.ChannelId, c.Tv);
    // A line for no channel first: the answer's first line is trimmed.
    Body = "ffff 1800000000 60 1 Filler\n" + c.Line + "\n";
    Box->ReadCurrentEPG(Bouquet);
    const TChannelProgram& p = channel->CurrentProgram;
    EXPECT_EQ(p.Title, c.Title);
    if (!c.Filled) {
      EXPECT_EQ(p.EventID, "");
      EXPECT_EQ(p.Start, 0);
      continue;
    }
    EXPECT_EQ(p.EventID, "4711");
    EXPECT_EQ(p.DurationMin, "90");
    EXPECT_EQ(p.DurationSec, "5400");
    EXPECT_EQ(p.Start, start);
    EXPECT_EQ(p.Stop, UnixToLocalDateTime(1800000000 + 5400));
    EXPECT_EQ(p.StartText, FormatDateTime("dd.mm.yyyy", start));
    EXPECT_EQ(p.StartTime, FormatDateTime("hh:nn", start));
  }
}

TEST_F(CurrentEventLines, OnlyChannelsWithoutAnEventIdAreFilled) {
  auto first = AddChannel("aaa", true);
  auto known = AddChannel("bbb", true);
  auto third = AddChannel("ccc", true);
  known->CurrentProgram.EventID = "1";
  known->CurrentProgram.Title = "Known";
  Body = "aaa 1800000000 600 10 Eins\nbbb 1800000000 600 20 Zwei\nccc 1800000000 600 30 Drei\n"
         "aaa 1800000000 600 40 Noch einmal\n";
  Box->ReadCurrentEPG(Bouquet);
  EXPECT_EQ(first->CurrentProgram.EventID, "10") << "the first line for it wins";
  EXPECT_EQ(first->CurrentProgram.Title, "Eins");
  EXPECT_EQ(known->CurrentProgram.EventID, "1");
  EXPECT_EQ(known->CurrentProgram.Title, "Known");
  EXPECT_EQ(third->CurrentProgram.EventID, "30");
}

// A walk that begins in the middle of a bouquet leaves the channels before
// its start without a guide: the bouquet is incomplete and is walked again
// from its first channel, once, before the walk moves on.
TEST_F(EPGGrabber, AnIncompleteBouquetIsWalkedAgainFromItsFirstChannel) {
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::Neutrino, 0, 3));
  Box->EPGPausePercent = 1;
  const auto id = [&](int K) { return Channel(0, K)->ChannelID; };
  const std::string nextBouquet = Channel(1, 0)->ChannelID;
  Box->StartEPGThread();
  // Bouquet 1's first channel is in no other bouquet: its guide means the
  // walk has left bouquet 0.
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& r : EPGRequests())
      if (AsksFor(r, nextBouquet)) return true;
    return false;
  }, std::chrono::seconds(30)));
  EXPECT_TRUE(StopGrabber());

  std::vector<std::string> asked;
  for (const auto& r : EPGRequests())
    for (int k = 0; k < 5; ++k)
      if (AsksFor(r, id(k))) asked.push_back(id(k));
  const std::vector<std::string> once = {id(3), id(4), id(0), id(1), id(2)};
  ASSERT_GE(asked.size(), once.size());
  EXPECT_EQ(std::vector<std::string>(asked.begin(), asked.begin() + 5), once)
      << "from the remembered channel to the end, then the rest from the first";
  const std::string log = Logged();
  EXPECT_EQ(Occurrences(log, "EPG Infos noch unvollst\xC3\xA4ndig!!!"), 1u) << log;
  const size_t incomplete = log.find("EPG Infos noch unvollst");
  EXPECT_LT(log.find("Get EPG for " + Channel(0, 4)->Name), incomplete);
  EXPECT_GT(log.find("Get EPG for " + Channel(0, 0)->Name), incomplete);
}

// While a radio channel plays at a position divisible by four, every fetch
// is followed by one of the channel at that position in the walked bouquet
// (the radio's titles change with every song).
TEST_F(EPGGrabber, RadioRefreshFetchesTheListenedPositionAfterEachChannel) {
  ASSERT_NO_FATAL_FAILURE(StartBox(TFirmware::Neutrino, 2, 0));
  Box->EPGPausePercent = 1;
  Opt->delay_between_epgdata = 5;
  const std::string radio = Channel(2, 0)->Name;
  const std::string tvAtZero = Channel(0, 0)->Name;
  Box->StartEPGThread();
  // After the radio bouquet the walk reaches bouquet 0, where the refresh
  // fetches its channel 0 after each of the walk's own fetches.
  const std::string walk = "Get EPG for " + Channel(0, 1)->Name + "(";
  const std::string refresh = "Get EPG for " + tvAtZero + "...";
  const auto refreshedAfterWalk = [&] {
    const std::string log = Logged();
    const size_t walked = log.find(walk);
    return walked != std::string::npos && log.find(refresh, walked) != std::string::npos;
  };
  EXPECT_TRUE(WaitFor(refreshedAfterWalk, std::chrono::seconds(40))) << Logged();
  EXPECT_TRUE(StopGrabber());
  EXPECT_NE(Logged().find("Kelbo: 0, Get EPG for " + radio + "..."), std::string::npos);
}
