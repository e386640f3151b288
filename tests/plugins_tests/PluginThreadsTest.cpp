// A plug-in called from several threads, as the GUI thread and the EPG
// grabbers call it, and reached again on one thread from a message-pumping
// wait inside one of its requests: the work queued there behind the running
// call, and a call that comes nested all the same.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "Host.h"
#include "PluginFixture.h"
#include "WaitFor.h"

namespace {

std::string Text(const ShortString& S) { return lumivo_abi::ShortStringText(S); }

// The names of every channel of the box, bouquet by bouquet.
std::vector<std::string> ChannelNames(TKelbo& Box) {
  std::vector<std::string> names;
  for (int b = 0; b < Box.BouquetCount(); ++b)
    for (const auto& item : Box.GetBouquet(b)->Channels) names.push_back(item.Object->Name);
  return names;
}

// The simulator's guide of the channel with this id.
size_t SimEventCount(const TBoxSimulator& Sim, const std::string& Id) {
  for (size_t i = 0; i < Sim.Data().Channels.size(); ++i)
    if (Sim.ChannelId(static_cast<int32_t>(i)) == Id) return Sim.Data().Channels[i].Events.size();
  return 0;
}

// A Neutrino box; the test's own thread is the GUI thread, whose requests
// wait pumping (OnPump runs in that pump). What is handed to the message
// loop collects in Posted until the test runs it (RunPosted), as the loop
// would.
class PluginThreads : public ::testing::Test, protected PluginFixture {
 protected:
  void SetUp() override {
    TBoxSimSettings s;
    s.Firmware = TFirmware::Neutrino;
    Start(s);
    SetMessagePump([this] {
      if (OnPump) OnPump();
    });
    SetPostHandler([this](std::function<void()> Job) { Posted.push_back(std::move(Job)); });
  }
  void TearDown() override {
    SetPostHandler(nullptr);
    SetMessagePump(nullptr);
    Stop();
  }

  // Runs what was handed to the loop so far; returns how many runs.
  size_t RunPosted() {
    std::vector<std::function<void()>> jobs;
    jobs.swap(Posted);
    for (auto& job : jobs) job();
    return jobs.size();
  }

  // Makes the box answer requests starting with Path after Ms.
  void SlowOn(const std::string& Path, int32_t Ms = 300) {
    TBoxFaults slow;
    slow.Web = TWebFault::SlowAnswer;
    slow.OnlyPath = Path;
    slow.DelayMs = Ms;
    Sim->SetFaults(slow);
  }

  std::function<void()> OnPump;
  std::vector<std::function<void()>> Posted;
};

}  // namespace

TEST_F(PluginThreads, TheGuiThreadDoesNotWaitForAnotherThreadsGuideRequest) {
  ASSERT_EQ(Plugin().GetBouquets(0), 3);
  const std::string id = Box->GetBouquet(0)->GetChannel(0)->ChannelID;
  TBoxFaults slowGuide;
  slowGuide.Web = TWebFault::SlowAnswer;
  slowGuide.OnlyPath = "/control/epg";
  slowGuide.DelayMs = 3000;
  Sim->SetFaults(slowGuide);
  Box->EPGHttpClient->SetTimeoutMs(kDefaultTimeoutHttp);

  std::atomic<bool> guideDone{false};
  int32_t events = -1;
  std::jthread epg([&] {
    events = Plugin().GetEPGChannel(0, id, 0, 0);
    guideDone = true;
  });
  ASSERT_TRUE(testsupport::WaitFor([&] {
    for (const auto& r : Sim->Requests())
      if (r.rfind("/control/epg", 0) == 0) return true;
    return false;
  })) << "the guide request reaches the box";

  // What a zap asks while the guide request waits for the box.
  const auto start = std::chrono::steady_clock::now();
  const std::string current = Plugin().GetCurrentChannelID(0);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  TStreamInfoRec info{};
  const bool infoRead = Plugin().GetStreamInfo(0, info);
  const bool guideWasRunning = !guideDone;
  RecordProperty("current_channel_ms", std::to_string(ms));
  std::printf("current channel read in %lld ms while the guide request waited\n",
              static_cast<long long>(ms));
  epg.join();

  EXPECT_EQ(current, Sim->State().CurrentChannelId);
  EXPECT_LT(ms, 1000);
  EXPECT_TRUE(infoRead);
  EXPECT_EQ(Text(info.VideoPID), "0x0064");
  EXPECT_TRUE(guideWasRunning) << "the box answers the guide after 3 s";
  EXPECT_EQ(events, static_cast<int32_t>(SimEventCount(*Sim, id))) << "the guide arrives whole";
}

TEST_F(PluginThreads, CallsOnSeveralThreadsAtOnceEachGetTheirOwnAnswers) {
  // A second box on the same simulator: each box has its own EPG thread.
  auto second = std::make_shared<TKelbo>();
  second->ip = Box->ip;
  second->port = Box->port;
  second->Index = 1;
  Opt->Boxes.Add("", second);
  const std::vector<TKelbo*> boxes = {Box.get(), second.get()};
  struct Wanted {
    int bouquet, channel;
    std::string id;
    size_t events;
  };
  std::vector<Wanted> channels;
  for (TKelbo* box : boxes) {
    box->EPGHttpClient->SetTimeoutMs(kDefaultTimeoutHttp);
    ASSERT_EQ(Plugin().GetBouquets(box->Index), 3);
  }
  for (int b = 0; b < Box->BouquetCount(); ++b)
    for (const auto& item : Box->GetBouquet(b)->Channels)
      channels.push_back({b, item.Object->ChannelIndex, item.Object->ChannelID,
                          SimEventCount(*Sim, item.Object->ChannelID)});

  // Each box's guides are walked a few times on a thread of their own while
  // the GUI thread reads the stream information over and over: all three
  // parse with regular expressions at the same time. The first walk adds
  // every event; later ones find them all known.
  constexpr int kWalks = 4;
  std::atomic<int> walking{static_cast<int>(boxes.size())};
  std::vector<std::vector<int32_t>> added(boxes.size());
  std::vector<std::jthread> epg;
  for (size_t n = 0; n < boxes.size(); ++n)
    epg.emplace_back([&, n] {
      for (int walk = 0; walk < kWalks; ++walk)
        for (const auto& c : channels)
          added[n].push_back(Plugin().GetEPGChannel(boxes[n]->Index, c.id, c.bouquet, c.channel));
      --walking;
    });
  int reads = 0, wrong = 0;
  while (walking > 0) {
    TStreamInfoRec info{};
    Plugin().GetStreamInfo(0, info);
    if (Text(info.VideoPID) != "0x0064" || Text(info.AudioPIDs) != "0x0065,0x0066" ||
        Text(info.PMTPID) != "0x0068")
      ++wrong;
    ++reads;
  }
  for (auto& t : epg) t.join();

  EXPECT_GT(reads, 0);
  EXPECT_EQ(wrong, 0) << "of " << reads;
  for (size_t n = 0; n < boxes.size(); ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(added[n].size(), channels.size() * kWalks);
    for (size_t i = 0; i < added[n].size(); ++i) {
      const Wanted& c = channels[i % channels.size()];
      EXPECT_EQ(added[n][i], i < channels.size() ? static_cast<int32_t>(c.events) : 0) << c.id;
    }
    for (const auto& c : channels)
      EXPECT_EQ(boxes[n]->GetBouquet(c.bouquet)->GetChannel(c.channel)->Programs.size(), c.events)
          << c.id;
  }
  EXPECT_EQ(Logged().find("ERROR"), std::string::npos) << Logged();
}

// What a peer's request or a key does inside the wait of a box request:
// queued there, it runs once that request has returned, in the order it was
// queued, and its calls reach the box.
TEST_F(PluginThreads, WorkQueuedInsideAWaitRunsInTurnOnceTheCallHasReturned) {
  ASSERT_EQ(Plugin().GetBouquets(0), 3);
  const std::string id = Box->GetBouquet(1)->GetChannel(0)->ChannelID;
  ASSERT_NE(id, Sim->State().CurrentChannelId);
  std::vector<std::string> ran;
  QueueBehindPluginCalls([&] { ran.push_back("no call runs"); });
  EXPECT_EQ(ran, std::vector<std::string>{"no call runs"}) << "at once";
  EXPECT_TRUE(Posted.empty());
  ran.clear();

  SlowOn("/control/gettime");
  bool zapped = false, ranInsideTheWait = false;
  std::string shown;
  int pumps = 0;
  OnPump = [&] {
    if (++pumps == 1) {
      EXPECT_TRUE(PluginCallRunsHere());
      QueueBehindPluginCalls([&] {
        EXPECT_FALSE(PluginCallRunsHere());
        zapped = Plugin().SetZapChannel(0, id, false, false, 0, 0);
        ran.push_back("zap");
      });
      QueueBehindPluginCalls([&] {
        shown = Plugin().GetCurrentChannelID(0);
        ran.push_back("current channel");
      });
    }
    ranInsideTheWait = ranInsideTheWait || !ran.empty();
    // The loop runs what is handed to it in the wait as well.
    RunPosted();
  };
  const std::string time = Plugin().GetTime(0);
  OnPump = nullptr;

  ASSERT_GT(pumps, 1);
  EXPECT_FALSE(ranInsideTheWait);
  EXPECT_FALSE(time.empty()) << "the running call keeps its answer";
  EXPECT_EQ(time.find_first_not_of("0123456789"), std::string::npos) << time;
  EXPECT_TRUE(ran.empty()) << "the caller of the returned call goes on first";
  EXPECT_EQ(RunPosted(), 1u) << "one run handed to the loop";
  EXPECT_EQ(ran, (std::vector<std::string>{"zap", "current channel"}));
  EXPECT_TRUE(zapped);
  EXPECT_EQ(Sim->State().CurrentChannelId, id);
  EXPECT_EQ(shown, id);
  EXPECT_EQ(Logged().find("refused"), std::string::npos) << Logged();
}

// The loop may run the queued work inside the wait of a later call: it then
// waits for that call's return too, and is handed on again.
TEST_F(PluginThreads, QueuedWorkThatMeetsALaterCallWaitsForItsReturnToo) {
  SlowOn("/control/gettime");
  int ran = 0;
  bool queued = false;
  OnPump = [&] {
    if (!std::exchange(queued, true)) QueueBehindPluginCalls([&] { ++ran; });
  };
  EXPECT_FALSE(Plugin().GetTime(0).empty());
  ASSERT_TRUE(queued);
  ASSERT_EQ(Posted.size(), 1u);

  // Another call starts before the loop gets to the run; its pump runs it.
  size_t runsInSecondWait = 0;
  OnPump = [&] { runsInSecondWait += RunPosted(); };
  EXPECT_FALSE(Plugin().GetTime(0).empty());
  OnPump = nullptr;
  EXPECT_EQ(runsInSecondWait, 1u);
  EXPECT_EQ(ran, 0) << "not inside the second call";
  EXPECT_EQ(RunPosted(), 1u) << "handed on again at its return";
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(RunPosted(), 0u);

  // Queued behind work that waits, new work keeps its place.
  std::vector<int> order;
  OnPump = [&] {
    if (order.empty()) {
      order.push_back(0);
      QueueBehindPluginCalls([&] { order.push_back(1); });
    }
  };
  EXPECT_FALSE(Plugin().GetTime(0).empty());
  OnPump = nullptr;
  QueueBehindPluginCalls([&] { order.push_back(2); });
  EXPECT_EQ(order, std::vector<int>{0}) << "no call runs, but older work waits";
  RunPosted();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

// A call that comes nested all the same (a handler that did not queue) is a
// fault of the program: refused at once, and the outer call stays whole.
TEST_F(PluginThreads, ACallNestedInAPumpingWaitIsRefusedAndTheOuterCallIsWhole) {
  ASSERT_EQ(Plugin().GetBouquets(0), 3);
  const std::vector<std::string> whole = ChannelNames(*Box);
  Box->TakeRecord(TBouquets(), Box->name);
  Sim->ClearRecords();
  // Another plug-in may be called from the same wait: only its own calls
  // are in the way of a plug-in.
  auto other = TBoxInterface::Create("Lumivo_neutrinohd.so",
                                     std::string(LUMIVO_APPDIR) + "/Lumivo_neutrinohd.so");
  ASSERT_TRUE(other->Loaded());

  // The bouquet list comes slowly, so the wait pumps while it is read.
  SlowOn("/control/getbouquetsxml");
  bool nestedRan = false;
  std::string nestedChannel = "unset", otherName;
  int32_t nestedBouquets = -1;
  OnPump = [&] {
    if (nestedRan) return;
    nestedRan = true;
    const auto start = std::chrono::steady_clock::now();
    nestedChannel = Plugin().GetCurrentChannelID(0);
    nestedBouquets = Plugin().GetBouquets(0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200))
        << "refused at once";
    otherName = other->GetBoxName();
  };
  const int32_t bouquets = Plugin().GetBouquets(0);
  OnPump = nullptr;

  ASSERT_TRUE(nestedRan);
  EXPECT_EQ(nestedChannel, "");
  EXPECT_EQ(nestedBouquets, 0);
  EXPECT_EQ(otherName, "Coolstream NeutrinoHD");
  EXPECT_EQ(bouquets, 3);
  EXPECT_EQ(ChannelNames(*Box), whole) << "every bouquet and channel, once";
  for (const auto& r : Sim->Requests()) EXPECT_NE(r, "/control/zapto") << "the refused call asked nothing";
  const std::string log = Logged();
  for (const char* operation : {"GetCurrentChannelID", "GetBouquets"})
    EXPECT_NE(log.find(std::string("FUNC  , ERROR: plug-in call refused, another call of "
                                   "Lumivo_neutrino.so runs (") +
                       operation + ")"),
              std::string::npos)
        << operation;
  EXPECT_EQ(log.find("connection busy"), std::string::npos);

  Sim->SetFaults({});
  EXPECT_EQ(Plugin().GetCurrentChannelID(0), Sim->State().CurrentChannelId)
      << "once the outer call has returned, calls go in again";
}

TEST_F(PluginThreads, ThreadsThatComeAndGoReuseTheObjectsOfThoseThatEnded) {
  TStreamInfoRec info{};
  ASSERT_TRUE(Plugin().GetStreamInfo(0, info));
  const int32_t handles = FktDLL->RegExPool().Count();
  EXPECT_EQ(handles, 3) << "three expressions for the GUI thread";
  // As the EPG grabber's thread is made anew after each zap.
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    std::string pid;
    std::jthread([&] {
      TStreamInfoRec r{};
      Plugin().GetStreamInfo(0, r);
      pid = Text(r.VideoPID);
    }).join();
    EXPECT_EQ(pid, "0x0064");
  }
  EXPECT_EQ(FktDLL->RegExPool().Count(), handles + 3);
}
