// Zapping off screen (ZapFixture.h sets it up): the zap through the plug-in
// to the new channel playing, the sub-channels a zap brings and takes away,
// the SPTS tick and mode of the window's own box, the status line's stream
// figures, and the bouquet switch.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BoxMenuCommands.h"
#include "BoxStatus.h"
#include "VLCThread.h"
#include "ZapFixture.h"
#include "httplib.h"

namespace zap_test {

class ZapPlayTest : public ZapTest {
 protected:
  ZapPlayTest() { BoxStreamPort = 31339; }
};

TEST_F(ZapPlayTest, ZapsThroughThePluginAndPlaysTheNewChannel) {
  StartEngine();
  // The program has started: the title names the channel.
  ::Starting = false;
  // What each zap leaves behind. Bouquet and position name the channel
  // zapped to as the list stands before the zap; bouquet 0 is "Favoriten"
  // (Lumi Eins, Lumi Zwei HD, Sport Süd, Kid's Corner, Kino Süd), 1
  // "Nachrichten & Info" (Nachrichten 24, Lumi Eins), 2 "Radio" (Radio
  // Eins, Klassik Welle).
  enum TWay { Zap, NoForce, WhileRecording, WhileBusy };
  struct Case {
    const char* Name;
    TWay Way;
    int Bouquet, Position;
    bool Runs;              // the zap sequence ran (its log line)
    bool BoxZapped;         // the box got a zap command for the channel
    const char* Current;    // the box's current channel afterwards
    int CurrentBouquet;     // its current bouquet
    const char* BoxMode;    // the simulated box's mode
    int BouquetSize;        // channels in bouquet 0 afterwards
    bool AskedSubChannels;  // the box was asked for sub-channels
  };
  const Case kCases[] = {
      {"the shown channel, forced: the stream restarts, the box is not zapped", Zap, 0, 0, true,
       false, "Lumi Eins", 0, "tv", 5, true},
      {"the playing channel without Force: nothing", NoForce, 0, 0, false, false, "Lumi Eins", 0,
       "tv", 5, false},
      {"another channel", Zap, 0, 1, true, true, "Lumi Zwei HD", 0, "tv", 5, true},
      {"a channel of another bouquet", Zap, 1, 0, true, true, "Nachrichten 24", 1, "tv", 5, true},
      {"TV to radio", Zap, 2, 0, true, true, "Radio Eins", 2, "radio", 5, false},
      {"radio to a TV channel with sub-channels", Zap, 0, 2, true, true, "Sport Süd", 0, "tv", 8,
       true},
      {"a sub-channel keeps them", Zap, 0, 4, true, false, "Sport Süd Kamera 2", 0, "tv", 8, false},
      {"a channel that is none removes them", Zap, 0, 6, true, true, "Kid's Corner", 0, "tv", 5,
       true},
      {"refused while a recording runs", WhileRecording, 0, 0, false, false, "Kid's Corner", 0,
       "tv", 5, false},
      {"refused while a switch runs", WhileBusy, 0, 0, false, false, "Kid's Corner", 0, "tv", 5,
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::shared_ptr<TChannel> target = ChannelAt(c.Bouquet, c.Position);
    ASSERT_TRUE(target);
    const std::shared_ptr<TChannel> before = Box->CurrentChannel();
    // Both channels have a programme, so that the title names the channel;
    // the guide's thread, which would fill them anew, rests until the zap.
    Box->StopEPGThread();
    for (const auto& [channel, title] : {std::pair{before, "Before"}, std::pair{target, "After"}}) {
      const auto lock = Box->LockModel();
      channel->CurrentProgram.EventID = "4711";
      channel->CurrentProgram.Title = title;
    }
    // The title while the zap goes on, as its last reading of stream
    // information (the new channel's) leaves it.
    std::string titleDuring;
    const QMetaObject::Connection during =
        QObject::connect(Window.get(), &TBoxWindowBase::StreamInfoChanged, [&] {
          if (SwitchBusy) titleDuring = Window->windowTitle().toStdString();
        });
    Sim->ClearRecords();
    Logged();
    QSignalSpy busy(Window.get(), &TBoxWindowBase::BusyChanged);
    QSignalSpy channels(Window.get(), &TBoxWindowBase::ChannelChanged);
    QSignalSpy playState(Window.get(), &TBoxWindowBase::PlayStateChanged);
    switch (c.Way) {
      case Zap:
        Window->ZapTo(target);
        break;
      case NoForce:
        Window->SwitchChannel(Box, target, false);
        break;
      case WhileRecording:
        Opt->Recording.Recording = true;
        Window->ZapTo(target);
        Opt->Recording.Recording = false;
        break;
      case WhileBusy:
        SwitchBusy = true;
        Window->ZapTo(target);
        EXPECT_TRUE(SwitchBusy) << "a refused zap leaves the running switch's flag";
        SwitchBusy = false;
        break;
    }
    QObject::disconnect(during);
    const std::string log = Logged();
    const TBoxState state = Sim->State();
    EXPECT_EQ(Contains(log, "SwitchChannel(" + target->Name + "/" + target->ChannelID + ")"),
              c.Runs)
        << log;
    // The title follows the zap at once, not the guide's next tick.
    if (c.Runs) {
      EXPECT_TRUE(Contains(titleDuring, "| " + target->Name + ", After")) << titleDuring;
    }
    EXPECT_EQ(Count(state.Zaps, target->ChannelID), c.BoxZapped ? 1u : 0u);
    EXPECT_PRED2(NameIs, Box->CurrentChannel()->Name, c.Current);
    EXPECT_EQ(Box->CurrentBouquet()->Data.BouquetIndex, c.CurrentBouquet);
    EXPECT_EQ(Box->GetCurrentBouquetIndex(), c.CurrentBouquet);
    EXPECT_EQ(state.Mode, c.BoxMode);
    EXPECT_EQ(Box->BoxMode, c.BoxMode);
    EXPECT_EQ(ChannelCount(0), c.BouquetSize);
    const std::vector<std::string> requests = Sim->Requests();
    EXPECT_EQ(std::any_of(requests.begin(), requests.end(),
                          [](const std::string& r) { return Contains(r, "getallsubchannels"); }),
              c.AskedSubChannels);
    // SPTS for TV, off for radio, and the window's tick follows.
    const bool tvMode = std::string(c.BoxMode) == "tv";
    EXPECT_EQ(state.Spts, tvMode);
    EXPECT_EQ(Window->BoxMenu->SptsTicked(0), tvMode);
    EXPECT_FALSE(Window->BoxMenu->SptsTicked(1));
    EXPECT_FALSE(SwitchBusy);
    if (c.Way == NoForce) {
      EXPECT_FALSE(Contains(log, "VLC_Stop(vlc_play)")) << "nothing is stopped";
      EXPECT_TRUE(Playing());
      EXPECT_TRUE(Contains(log, "switching time: ")) << "the closing steps run";
    }
    if (!c.Runs) {
      EXPECT_EQ(busy.size(), 0) << "a zap that does not run is no switch for the UI";
      continue;
    }

    // Every zap that ran: timed, the stream restarted on the new channel,
    // the EPG grabber running again; the UI heard the switch begin and end,
    // the new channel and the stream's stop and start.
    ASSERT_EQ(busy.size(), 2);
    EXPECT_TRUE(busy.at(0).at(0).toBool());
    EXPECT_FALSE(busy.at(1).at(0).toBool());
    EXPECT_GE(channels.size(), 1);
    EXPECT_GE(playState.size(), 2);
    EXPECT_TRUE(Contains(log, "switching time: ")) << log;
    EXPECT_TRUE(Contains(log, "VLC_Stop(vlc_play)")) << log;
    EXPECT_EQ(Box->PreviousChannel, before);
    EXPECT_EQ(Box->CurrentChannel(), target);
    EXPECT_EQ(Box->GetCurrentChannelIndex(), target->ChannelIndex);
    EXPECT_TRUE(Box->EPGThreadRunning());
    EXPECT_TRUE(Window->TimerEPG->isActive());
    EXPECT_FALSE(Box->LiveURL.empty());
    EXPECT_EQ(target->StreamInfo.Resolution, "720x576");
    EXPECT_TRUE(WaitDecoding(target->TV())) << "vlc_play does not decode " << target->Name;
    EXPECT_EQ(Box->UseUDP, false);
  }
}

// The box's own remote control zapped it behind the program's back: the
// channel the program shows as current is zapped to again, whether it is
// chosen again (no Force) or restarted (ZapTo).
class ZapBackTest : public ZapTest {
 protected:
  ZapBackTest() {
    BoxStreamPort = 31339;
    BoxAddress = "127.0.0.84";
  }
};

TEST_F(ZapBackTest, ABoxZappedByItsOwnRemoteIsZappedBack) {
  StartEngine();
  const std::shared_ptr<TChannel> shown = ChannelAt(0, 0);
  Window->ZapTo(shown);
  ASSERT_TRUE(WaitDecoding(true));
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "ZapTo" : "chosen again");
    // The box's web interface, as its remote control would.
    httplib::Client web(Sim->Settings().Address, Sim->WebPort());
    web.set_basic_auth(Sim->Settings().User, Sim->Settings().Password);
    const auto zapped = web.Get("/control/zapto?" + Sim->ChannelId(1));
    ASSERT_TRUE(zapped && zapped->status == 200);
    ASSERT_EQ(Sim->State().CurrentChannel, 1);
    Sim->ClearRecords();
    Logged();
    if (force)
      Window->ZapTo(shown);
    else
      Window->SwitchChannel(Box, shown, false);
    EXPECT_EQ(Count(Sim->State().Zaps, shown->ChannelID), 1u);
    EXPECT_EQ(Sim->State().CurrentChannel, 0);
    EXPECT_TRUE(Contains(Logged(), "box shows channel " + Sim->ChannelId(1)));
    EXPECT_EQ(Box->CurrentChannel(), shown);
    EXPECT_TRUE(WaitDecoding(true));
  }
  // Where the box agrees, choosing the playing channel again asks it once
  // and does nothing more.
  Sim->ClearRecords();
  Window->SwitchChannel(Box, shown, false);
  EXPECT_TRUE(Sim->State().Zaps.empty());
  EXPECT_TRUE(Playing());
}

// The status line after a zap names what plays. A Neutrino box, simulated
// as real ones are, reports its video decoder's figures in radio mode too:
// the bitrate of the last TV channel must not become the radio's.
class ZapStatusTest : public ZapTest {
 protected:
  ZapStatusTest() {
    BoxStreamPort = 31339;
    BoxAddress = "127.0.0.94";
    BoxFirmware = TFirmware::Neutrino;
  }
};

TEST_F(ZapStatusTest, TheBoxsBitrateIsShownForTVOnly) {
  StartEngine();
  struct Case {
    const char* Name;
    int Bouquet, Position;
    const char* Bitrate;  // the channel's stream information afterwards
    const char* Status;
  };
  const Case kCases[] = {
      {"a TV channel", 0, 0, "4500kbit", "playing HTTP stream...(720x576/4500kbit/stereo)"},
      {"TV to radio", 2, 0, "-", "playing HTTP stream...(-/stereo)"},
      {"radio to radio", 2, 1, "-", "playing HTTP stream...(-/stereo)"},
      {"radio to TV", 0, 1, "4500kbit", "playing HTTP stream...(720x576/4500kbit/stereo)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::shared_ptr<TChannel> target = ChannelAt(c.Bouquet, c.Position);
    ASSERT_TRUE(target);
    ASSERT_TRUE(Window->ZapTo(target)) << Logged();
    EXPECT_EQ(Box->CurrentChannel(), target);
    {
      auto lock = Box->LockModel();
      EXPECT_EQ(target->StreamInfo.Bitrate, c.Bitrate);
    }
    EXPECT_EQ(Window->BoxStatus->LastText, c.Status);
  }
}

TEST_F(ZapTest, SubChannelsComeFromTheBoxsListAndGoWithTheNextZap) {
  const std::shared_ptr<TChannel> sport = ChannelAt(0, 2);
  Window->ZapTo(sport);
  ASSERT_EQ(ChannelCount(0), 8);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::shared_ptr<TChannel> sub = ChannelAt(0, 3 + i);
    EXPECT_TRUE(sub->IsSubChannel);
    EXPECT_EQ(sub->ChannelIndex, 3 + i);
    EXPECT_EQ(sub->SubChannelIndex, i);
    EXPECT_EQ(sub->ChannelID, Sim->ChannelId(3 + i));
    EXPECT_EQ(sub->Name, "Sport Süd Kamera " + std::to_string(i + 1));
    EXPECT_EQ(sub->Logo, sport->Logo);
    EXPECT_TRUE(sub->TV());
    EXPECT_EQ(sub->BouquetIndex, 0);
  }
  EXPECT_EQ(sport->SubChannelList, Sim->ChannelId(3) + " Sport Süd Kamera 1\r\n" +
                                       Sim->ChannelId(4) + " Sport Süd Kamera 2\r\n" +
                                       Sim->ChannelId(5) + " Sport Süd Kamera 3\r\n");
  // The box menu's keys choose a sub-channel (use_recm_on_subchannel).
  Sim->ClearRecords();
  Window->ZapTo(ChannelAt(0, 5));
  EXPECT_EQ(Sim->State().Keys, (std::vector<std::string>{"KEY_HELP", "KEY_YELLOW", "KEY_2"}));
  EXPECT_EQ(Sim->State().CurrentChannel, 5);
  EXPECT_EQ(ChannelCount(0), 8);

  // A radio channel is not asked for sub-channels and keeps its old list.
  const std::shared_ptr<TChannel> radio = [&] {
    auto lock = Box->LockModel();
    return Box->GetBouquet(2)->GetChannel(0);
  }();
  radio->SubChannelList = "kept\r\n";
  Window->ZapTo(radio);
  EXPECT_EQ(radio->SubChannelList, "kept\r\n");
  EXPECT_EQ(ChannelCount(0), 8) << "the sub-channels leave with a zap inside their bouquet";
  Window->ZapTo(ChannelAt(0, 0));
  EXPECT_EQ(ChannelCount(0), 5);
}

TEST_F(ZapTest, SubChannelListLines) {
  TChannel parent;
  parent.ChannelIndex = 4;
  parent.BouquetIndex = 2;
  struct Case {
    const char* Name;
    std::string List;
    std::vector<std::pair<std::string, std::string>> Subs;  // id, name
  };
  const std::string longName(300, 'n');
  const Case kCases[] = {
      {"CR LF lines",
       "a1 One\r\nb2 Two Words\r\nc3 Three\r\n",
       {{"a1", "One"}, {"b2", "Two Words"}, {"c3", "Three"}}},
      {"LF and CR lines, no last break",
       "a1 One\nb2 Two\rc3 Three",
       {{"a1", "One"}, {"b2", "Two"}, {"c3", "Three"}}},
      {"a line without a blank", "justone\r\n", {{"justone", "justone"}}},
      {"a name cut to 255 bytes", "id " + longName, {{"id", longName.substr(0, 255)}}},
      {"nothing", "", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const auto subs = TBoxWindow::SubChannelsFromList(parent, c.List);
    ASSERT_EQ(subs.size(), c.Subs.size());
    for (size_t i = 0; i < subs.size(); ++i) {
      EXPECT_EQ(subs[i]->ChannelID, c.Subs[i].first);
      EXPECT_EQ(subs[i]->Name, c.Subs[i].second);
      EXPECT_EQ(subs[i]->ChannelIndex, 5 + static_cast<int>(i));
      EXPECT_EQ(subs[i]->SubChannelIndex, static_cast<int>(i));
      EXPECT_TRUE(subs[i]->IsSubChannel);
      EXPECT_EQ(subs[i]->BouquetIndex, 2);
    }
  }
}

TEST_F(ZapTest, SptsTickAndModeOfTheWindowsOwnBox) {
  // The window shows the second box while the first is the chosen one.
  Opt->kelbo_index = 0;
  TKelbo* second = Boxes[1].Box.get();
  Window->SetWindowBox(second);
  second->BoxMode = "radio";
  Boxes[0].Sim->ClearRecords();
  Boxes[1].Sim->ClearRecords();
  Window->ZapTo([&] {
    auto lock = second->LockModel();
    return second->GetChannel(1);
  }());
  EXPECT_TRUE(Boxes[1].Sim->State().Spts);
  EXPECT_FALSE(Boxes[0].Sim->State().Spts);
  EXPECT_TRUE(Window->BoxMenu->SptsTicked(1));
  EXPECT_FALSE(Window->BoxMenu->SptsTicked(0));
  EXPECT_EQ(second->BoxMode, "tv");
  const std::vector<std::string> requests = Boxes[1].Sim->Requests();
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                          [](const std::string& r) { return Contains(r, "setmode?tv"); }));
  EXPECT_TRUE(Boxes[0].Sim->Requests().empty()) << "the chosen box was not touched";
}

TEST_F(ZapTest, SwitchBouquet) {
  struct Case {
    const char* Name;
    uint8_t Mode;
    int Index;
    int ChannelBouquet, ChannelPosition;  // -1: no channel given
    int CurrentBouquet;                   // afterwards (-1: unchanged, 0 still)
    int LastChannel;                      // the bouquet's LastChannelIndex afterwards
    int LastBouquet;                      // last_bouquet afterwards
  };
  const Case kCases[] = {
      {"outside the list", pmLive, 3, -1, -1, 0, -1, 7},
      {"below the list", pmLive, -1, -1, -1, 0, -1, 7},
      {"stream mode", pmStream, 1, -1, -1, 0, -1, 7},
      {"without a channel, the current one not in the bouquet", pmLive, 2, -1, -1, 2, 0, 2},
      {"without a channel, the current one in the bouquet", pmLive, 1, -1, -1, 1, 1, 1},
      {"with a channel of the bouquet", pmLive, 1, 1, 0, 1, 0, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Opt->mode = c.Mode;
    Opt->last_bouquet = 7;
    Box->SetCurrentBouquet(Box->GetBouquet(0));
    Box->SetCurrentChannel(ChannelAt(0, 0));  // Lumi Eins, also in bouquet 1 at 1
    for (int i = 0; i < 3; ++i) Box->GetBouquet(i)->LastChannelIndex = -1;
    const std::shared_ptr<TChannel> channel =
        c.ChannelBouquet < 0 ? nullptr : ChannelAt(c.ChannelBouquet, c.ChannelPosition);
    QSignalSpy bouquets(Window.get(), &TBoxWindowBase::BouquetChanged);
    Window->SwitchBouquet(c.Index, channel);
    EXPECT_EQ(bouquets.size(), c.LastChannel >= 0 ? 1 : 0) << "the UI hears of a switched bouquet";
    EXPECT_EQ(Box->CurrentBouquet(), Box->GetBouquet(c.CurrentBouquet));
    EXPECT_EQ(Opt->last_bouquet, c.LastBouquet);
    if (c.LastChannel >= 0) {
      EXPECT_EQ(Box->CurrentBouquet()->LastChannelIndex, c.LastChannel);
      EXPECT_EQ(Box->SelectedBouquetIndex, c.Index);
      EXPECT_EQ(Box->GetCurrentBouquetIndex(), c.Index);
      EXPECT_TRUE(Window->TimerEPG->isActive());
    } else {
      EXPECT_EQ(Box->GetBouquet(0)->LastChannelIndex, -1) << "nothing changes";
    }
    EXPECT_EQ(Box->CurrentChannel(), ChannelAt(0, 0)) << "a bouquet switch zaps nowhere";
  }
}

// The user's transport for TV outlives radio channels: with UDP chosen,
// radio goes by HTTP and the next TV channel by UDP again; the menu's tick
// (and the box's stream mode that other instances ask for) follows the
// transport in use, and the toggle flips the choice, not the tick.
class ZapUdpChoiceTest : public ZapTest {
 protected:
  ZapUdpChoiceTest() {
    BoxStreamPort = 31339;
    BoxAddress = "127.0.0.96";
  }
};

TEST_F(ZapUdpChoiceTest, UdpChosenForTVStaysAcrossRadioChannels) {
  StartEngine();
  ASSERT_TRUE(Window->ZapTo(ChannelAt(0, 0)));
  ASSERT_FALSE(Box->UseUDP);
  // The user's "UDP Stream" on a TV channel.
  Window->MenuCommands->UDPStream1Click();
  ASSERT_TRUE(Box->UseUDP);
  ASSERT_TRUE(Window->BoxMenu->UDPStream1->isChecked());
  ASSERT_TRUE(Sim->State().UdpStreaming);
  struct Case {
    const char* Name;
    int Bouquet, Position;
    bool UDP;
  };
  const Case kCases[] = {
      {"TV to radio: HTTP", 2, 0, false},
      {"radio to TV: UDP again", 0, 1, true},
      {"TV to radio", 2, 1, false},
      {"radio to radio", 2, 0, false},
      {"radio to TV", 0, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::shared_ptr<TChannel> target = ChannelAt(c.Bouquet, c.Position);
    ASSERT_TRUE(target);
    ASSERT_TRUE(Window->ZapTo(target)) << Logged();
    EXPECT_EQ(Box->CurrentChannel(), target);
    EXPECT_EQ(Box->UseUDP, c.UDP);
    EXPECT_EQ(Window->BoxMenu->UDPStream1->isChecked(), c.UDP);
    EXPECT_EQ(Contains(Box->LiveURL, "udp_stream start"), c.UDP) << Box->LiveURL;
    EXPECT_EQ(Sim->State().UdpStreaming, c.UDP);
  }
  // The toggle flips the user's choice, whatever the tick shows: a tick
  // that shows HTTP (as radio leaves it) does not switch UDP on again.
  ASSERT_TRUE(Box->UDPChosen);
  Window->BoxMenu->UDPStream1->setChecked(false);
  Window->MenuCommands->UDPStream1Click();
  EXPECT_FALSE(Box->UDPChosen);
  EXPECT_FALSE(Box->UseUDP);
  EXPECT_FALSE(Window->BoxMenu->UDPStream1->isChecked());
}

// A box whose web server has no UDP stream answers the UDP start with 404.
// The window says that the box refused, with its answer, and asks no more:
// the stream watch would take the missing data as a lost stream and ask
// again every few seconds, each time with a new 404, under "playing UDP
// stream...". The user's way back to HTTP plays at once.
class ZapUdpRefusedTest : public ZapTest {
 protected:
  ZapUdpRefusedTest() {
    BoxStreamPort = 31339;
    BoxAddress = "127.0.0.97";
    BoxVariants.NoUdpStream = true;
  }
};

TEST_F(ZapUdpRefusedTest, ARefusedUdpStartIsShownAndNotAskedAgain) {
  StartEngine();
  Window->VLCThread = std::make_unique<TVLCThread>(*Window);
  Window->StartVLCThread();
  ASSERT_TRUE(Window->ZapTo(ChannelAt(0, 0)));
  ASSERT_TRUE(WaitDecoding(true));
  const auto starts = [&] {
    const std::vector<std::string> requests = Sim->Requests();
    return std::count_if(requests.begin(), requests.end(),
                         [](const std::string& r) { return Contains(r, "udp_stream start"); });
  };
  const std::string refused = "box refused UDP (HTTP 404)!";
  // The HTTP stream's bit rate is shown while it plays.
  ASSERT_TRUE(WaitFor([&] {
    Window->SetStatus(Window->BoxStatus->LastText, false);  // the panel anew
    return Window->BoxStatus->PanelText(1).endsWith("kb/s");
  }, 10000)) << Window->BoxStatus->PanelText(1).toStdString();
  Sim->ClearRecords();
  // The user's "UDP Stream" (Ctrl+U).
  Window->MenuCommands->UDPStream1Click();
  EXPECT_EQ(starts(), 1);
  EXPECT_EQ(Window->BoxStatus->LastText, refused);
  Window->SetVideoSize(TBoxWindow::kVideoWidth, TBoxWindow::kVideoHeight);
  EXPECT_TRUE(testsupport::StatusShownWhole(*Window->BoxStatus))
      << "cut at the window's first size: " << refused;
  EXPECT_FALSE(Window->BoxStatus->PanelText(1).endsWith("kb/s"))
      << "a bit rate beside a stream that does not play: "
      << Window->BoxStatus->PanelText(1).toStdString();
  EXPECT_TRUE(Contains(Logged(), "ERROR: " + refused));
  EXPECT_FALSE(Box->VLC->VlcBase->HasPlayer()) << "nothing waits for data that cannot come";
  EXPECT_FALSE(Window->BoxVideo->NoPicture->isHidden()) << "no picture of the stream before";
  EXPECT_TRUE(Window->BoxMenu->UDPStream1->isChecked()) << "the user's choice stays";
  // Longer than the stream watch takes to call a stream lost and play it
  // again.
  WaitFor([&] { return starts() > 1 || Window->StreamLost(); },
          TBoxWindow::kNoStreamDataMs + TBoxWindow::kReplayMs + 2000);
  EXPECT_EQ(starts(), 1) << "asked again";
  EXPECT_FALSE(Window->StreamLost());
  EXPECT_EQ(Window->BoxStatus->LastText, refused);

  // Back to HTTP: the stream plays.
  Window->MenuCommands->UDPStream1Click();
  EXPECT_FALSE(Box->UseUDP);
  EXPECT_TRUE(WaitDecoding(true));
  EXPECT_TRUE(Window->BoxStatus->LastText.starts_with("playing HTTP stream...("))
      << Window->BoxStatus->LastText;
  EXPECT_TRUE(Window->BoxVideo->NoPicture->isHidden());
  EXPECT_EQ(starts(), 1);
}

}  // namespace zap_test
