// A zap that cannot reach the box (ZapFixture.h sets it up): the box down,
// refusing the zap or its stream data, or answering junk. The zap says so,
// plays nothing, and the instance command reports the failure; once the box
// answers again the next zap plays. A zap refused by a recording says why
// and fails the instance command as well; so does a zap that a close ends.

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BoxStatus.h"
#include "GlobalFlags.h"
#include "ZapFixture.h"

namespace zap_test {

namespace {

bool Asked(const std::vector<std::string>& Requests, const std::string& Part) {
  return std::any_of(Requests.begin(), Requests.end(),
                     [&](const std::string& r) { return Contains(r, Part); });
}

// The zap to Target: the window's own (whether it zapped), or a peer's
// "switch_channel", which is expected to fail (the peer is answered
// "error"): false then.
bool ZapOrAsk(TBoxWindow& Window, const std::shared_ptr<TChannel>& Target, bool ByPeer) {
  if (!ByPeer) return Window.ZapTo(Target);
  EXPECT_EQ(Window.RunCommand("switch_channel", std::to_string(Target->ChannelIndex)),
            TBoxCommandResult::Failed)
      << "the peer is answered \"error\"";
  return false;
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

    const bool zapped = ZapOrAsk(*Window, target, c.Way == Command);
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

// A zap would end the recording's stream, so it is refused while a
// recording or a time-shift (which records) runs, however it is asked for:
// the status line says why, the caller hears false and a peer's
// "switch_channel" is answered "error"; the box is not zapped and the
// stream plays on.
TEST_F(ZapTest, AZapRefusedByARecordingSaysWhyAndFails) {
  StartEngine();
  enum TWay { ZapTo, Command, List };
  const struct {
    const char* Name;
    TWay Way;
    bool Timeshift;
    std::string Status;
  } kCases[] = {
      {"zap while recording", ZapTo, false, "no channel switch while recording!"},
      {"a peer's switch_channel while recording", Command, false,
       "no channel switch while recording!"},
      {"a list's choice while recording", List, false, "no channel switch while recording!"},
      {"zap in a time-shift", ZapTo, true, "no channel switch during time-shift!"},
      {"a peer's switch_channel in a time-shift", Command, true,
       "no channel switch during time-shift!"},
  };
  const std::shared_ptr<TChannel> before = ChannelAt(0, 0), target = ChannelAt(0, 3);
  ASSERT_TRUE(before && target);
  ASSERT_TRUE(Window->ZapTo(before));
  ASSERT_TRUE(Box->VLC->VlcPlay->HasPlayer()) << Logged();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    Sim->ClearRecords();
    Window->SetStatus("playing", false);
    Logged();
    Opt->Recording.Recording = true;
    Box->VLC->Paused = c.Timeshift;
    bool zapped = true;
    switch (c.Way) {
      case ZapTo:
        zapped = Window->ZapTo(target);
        break;
      case Command:
        EXPECT_EQ(Window->RunCommand("switch_channel", std::to_string(target->ChannelIndex)),
                  TBoxCommandResult::Failed)
            << "the peer is answered \"error\"";
        zapped = false;
        break;
      case List:
        zapped = Window->SwitchChannel(Box, target, false);
        break;
    }
    Opt->Recording.Recording = false;
    Box->VLC->Paused = false;
    EXPECT_FALSE(zapped);
    EXPECT_EQ(Window->BoxStatus->LastText, c.Status);
    const std::string log = Logged();
    EXPECT_TRUE(Contains(log, "STATE , " + c.Status)) << log;
    EXPECT_FALSE(Contains(log, "VLC_Stop(vlc_play)")) << log;
    EXPECT_EQ(Count(Sim->State().Zaps, target->ChannelID), 0u);
    EXPECT_EQ(Box->CurrentChannel(), before);
    EXPECT_TRUE(Box->VLC->VlcPlay->HasPlayer()) << "the stream goes on";
    EXPECT_FALSE(SwitchBusy);
  }
}

// A close asked for while the zap waits for the box (which is slow to
// answer the zap command): the zap ends where it is and plays nothing. It
// did not happen, so it fails: the caller hears false and a peer's
// "switch_channel" is answered "error", never "ok".
TEST_F(ZapTest, AZapThatACloseEndsFails) {
  StartEngine();
  enum TWay { ZapTo, Command };
  const struct {
    const char* Name;
    TWay Way;
  } kCases[] = {{"a zap", ZapTo}, {"a peer's switch_channel", Command}};
  int position = 1;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::shared_ptr<TChannel> target = ChannelAt(0, position);
    position = 3;
    ASSERT_TRUE(target);
    const std::string zapCommand = "/control/zapto?" + target->ChannelID;
    TBoxFaults faults;
    faults.Web = TWebFault::SlowAnswer;
    faults.DelayMs = 10000;
    faults.OnlyPath = zapCommand;
    Sim->SetFaults(faults);
    Sim->ClearRecords();
    Logged();
    // The close is asked for once the box has the zap command.
    QTimer closer;
    closer.setInterval(2);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (!Asked(Sim->Requests(), zapCommand)) return;
      StopAllThreads = true;
      closer.stop();
    });
    closer.start();
    const bool zapped = ZapOrAsk(*Window, target, c.Way == Command);
    closer.stop();
    const bool closeAsked = StopAllThreads;
    StopAllThreads = false;
    Sim->SetFaults(TBoxFaults{});
    EXPECT_TRUE(closeAsked) << "the close came inside the zap";
    EXPECT_FALSE(zapped);
    const std::string log = Logged();
    EXPECT_TRUE(Contains(log, "SwitchChannel: the program closes, the zap ends")) << log;
    EXPECT_FALSE(Contains(log, "Play (vlc_base)")) << log;
    EXPECT_FALSE(SwitchBusy);
  }
}

}  // namespace zap_test
