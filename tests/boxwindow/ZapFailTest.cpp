// A zap that cannot reach the box (ZapFixture.h sets it up): the box down,
// refusing the zap or its stream data, or answering junk. The zap says so,
// plays nothing, and the instance command reports the failure; once the box
// answers again the next zap plays.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ZapFixture.h"

namespace zap_test {

namespace {

bool Asked(const std::vector<std::string>& Requests, const std::string& Part) {
  return std::any_of(Requests.begin(), Requests.end(),
                     [&](const std::string& r) { return Contains(r, Part); });
}

}  // namespace

TEST_F(ZapTest, AZapThatCannotReachTheBoxSaysSoAndPlaysNothing) {
  StartEngine();
  enum TWay { ZapTo, Command };
  struct Case {
    const char* Name;
    TWebFault Fault;
    // The fault hits only requests starting with this ("<zap>": the zap
    // command of the channel zapped to); empty: every request.
    std::string OnlyPath;
    bool Down;             // the box is switched off (last row)
    TWay Way;              // ZapTo, or the instance command "switch_channel"
    bool AskedStreamData;  // the box was asked for the channel's PIDs
  };
  const Case kCases[] = {
      {"zap command refused", TWebFault::ServerError, "<zap>", false, ZapTo, false},
      {"stream data refused", TWebFault::ServerError, "/control/zapto?getallpids", false, ZapTo,
       true},
      {"junk answers", TWebFault::Garbage, "", false, Command, false},
      {"refused, asked by a peer", TWebFault::ServerError, "/control/zapto?getallpids", false,
       Command, true},
      {"box down", TWebFault::None, "", true, ZapTo, false},
  };
  int position = 1;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    // Another channel each time, so that the box is asked to zap.
    const std::shared_ptr<TChannel> target = ChannelAt(0, position);
    position = position == 1 ? 3 : 1;
    ASSERT_TRUE(target);
    TBoxFaults faults;
    faults.Web = c.Fault;
    faults.OnlyPath = c.OnlyPath == "<zap>" ? "/control/zapto?" + target->ChannelID : c.OnlyPath;
    Sim->SetFaults(faults);
    if (c.Down) Sim->Stop();
    Sim->ClearRecords();
    Logged();

    bool zapped = true;
    if (c.Way == ZapTo) {
      zapped = Window->ZapTo(target);
    } else {
      EXPECT_EQ(Window->RunCommand("switch_channel", std::to_string(target->ChannelIndex)),
                TBoxCommandResult::Failed)
          << "the peer is answered \"error\"";
      zapped = false;
    }
    EXPECT_FALSE(zapped);
    const std::string log = Logged();
    EXPECT_TRUE(Contains(log, "zap failed: no answer from box!")) << log;
    EXPECT_FALSE(Contains(log, "Play (vlc_base)")) << log;
    EXPECT_FALSE(Contains(log, "Play (vlc_play)")) << log;
    EXPECT_FALSE(Contains(log, "playing HTTP stream")) << log;
    EXPECT_FALSE(Playing());
    EXPECT_TRUE(Box->LiveURL.empty()) << Box->LiveURL;
    EXPECT_EQ(Box->CurrentChannel(), target);
    EXPECT_FALSE(SwitchBusy);
    if (!c.Down) {
      EXPECT_EQ(Asked(Sim->Requests(), "getallpids"), c.AskedStreamData);
    }

    // The box answers again: the next zap to the channel plays it.
    if (c.Down) continue;
    Sim->SetFaults(TBoxFaults{});
    Logged();
    EXPECT_TRUE(Window->ZapTo(target));
    const std::string again = Logged();
    EXPECT_FALSE(Contains(again, "zap failed")) << again;
    EXPECT_TRUE(Contains(again, "Play (vlc_base): " + Box->LiveURL)) << again;
    EXPECT_TRUE(Contains(Box->LiveURL, "/0,0x")) << Box->LiveURL;
  }
}

// The stream engine never starts an address without PIDs, whoever asks:
// a restart or a play command with the box gone plays nothing either.
TEST_F(ZapTest, WithoutStreamDataRestartAndPlayStartNothing) {
  StartEngine();
  ASSERT_TRUE(Window->ZapTo(ChannelAt(0, 1)));
  Sim->Stop();
  for (const bool restart : {true, false}) {
    SCOPED_TRACE(restart ? "restart" : "play");
    Logged();
    if (restart) {
      Window->RestartStream();
    } else {
      Window->StopStream();
      Window->PlayStream();
    }
    const std::string log = Logged();
    EXPECT_FALSE(Contains(log, "Play (vlc_base)")) << log;
    EXPECT_TRUE(Contains(log, "zap failed: no answer from box!")) << log;
    EXPECT_FALSE(Playing());
    EXPECT_FALSE(SwitchBusy);
  }
}

}  // namespace zap_test
