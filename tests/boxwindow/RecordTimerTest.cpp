// The record-timer scheduler off screen (RecordTimerFixture.h sets it up):
// the states in which a tick does nothing, the timers it refuses or marks,
// the repetitions on a clock of the test's own, two timers at once, the
// info file while a recording runs, the ping, and with the real stream the
// switch to a timer's bouquet, channel and box, a recording by timer on two
// days and the recording timer deleted from the timer list.

#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BoxVideo.h"
#include "FrmOSD_Timerlist.h"
#include "FrmOptions.h"
#include "IniFile.h"
#include "NoVScrolllistbox.h"
#include "RecordTimerFixture.h"
#include "SettingsLists.h"
#include "Recorder.h"
#include "TempFolder.h"

namespace rectimer_test {

namespace {

std::string StartLine(const std::string& Name) {
  return "RecordTimer: start timer! (" + Name + ")";
}

}  // namespace

TEST_F(RecordTimerTest, TickDoesNothingWhileTheProgramIsBusyOrRecordingIsOff) {
  struct Case {
    const char* Name;
    std::function<void(bool On)> State;
  };
  const Case kCases[] = {
      {"record_active off", [&](bool On) { Opt->record_active = !On; }},
      {"a zap or box switch runs", [](bool On) { SwitchBusy = On; }},
      {"the program starts", [](bool On) { ::Starting = On; }},
      {"the program closes", [](bool On) { Closing = On; }},
      {"a tick runs already", [&](bool On) { Form->RecordTimerTicking = On; }},
      {"the options dialog is open",
       [&](bool On) {
         if (!FrmOptions) new TFrmOptions(*Settings, std::string(LUMIVO_APPDIR) + "/");
         FrmOptions->setVisible(On);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Opt->Recording.Timers.Clear();
    const auto timer = AddTimer("Idle", 1, At(3, 4, 19, 0), At(3, 4, 20, 0));
    c.State(true);
    TickAt(At(3, 4, 19, 30));
    c.State(false);
    EXPECT_EQ(Logged().find("RecordTimer"), std::string::npos);
    EXPECT_FALSE(timer->Done);
    EXPECT_EQ(Opt->Recording.CurrentTimer, nullptr);

    // The same timer starts once the state is gone (the dialog may have
    // read the list again from the settings).
    Opt->Recording.Timers.Clear();
    const auto again = AddTimer("Idle", 1, At(3, 4, 19, 0), At(3, 4, 20, 0));
    TickAt(At(3, 4, 19, 30));
    EXPECT_NE(Logged().find(StartLine("Idle")), std::string::npos);
    EXPECT_TRUE(again->Done);
  }
  EXPECT_EQ(Ping->Asked().size(), std::size(kCases));
}

TEST_F(RecordTimerTest, RefusedFailedAndUnansweredTimers) {
  // A record timer of box 0's current channel, due at 19:30; each case
  // spoils one thing. Logged: the line of the first tick; Again: whether a
  // second tick logs it again (a marked timer is not tried again).
  struct Case {
    const char* Name;
    std::function<void(TRecTimer&)> Spoil;
    std::string Logged;
    bool Again, Pinged, Done, Error;
    std::string ErrorText;
  };
  const std::string kRefused = "RecordTimer: failed (no channel or wrong event_type)! (T)";
  const std::string kNoPath = "ERROR: RecordTimer: wrong, or missing, record path!";
  const auto noPath = [&](TRecTimer&) { RecPreset->path.clear(); };
  const Case kCases[] = {
      {"event type 2", [](TRecTimer& t) { t.event_typ = 2; }, kRefused, false, false, false, true,
       "wrong event type"},
      {"event type -1", [](TRecTimer& t) { t.event_typ = -1; }, kRefused, false, false, false,
       true, "wrong event type"},
      {"no channel name", [](TRecTimer& t) { t.channel_name.clear(); }, kRefused, false, false,
       false, true, "no channel"},
      {"box index past the list", [](TRecTimer& t) { t.kelbo = 2; },
       "RecordTimer: failed (no such kelbo)! (T)", false, false, false, true, "no such kelbo"},
      {"negative box index", [](TRecTimer& t) { t.kelbo = -1; },
       "RecordTimer: failed (no such kelbo)! (T)", false, false, false, true, "no such kelbo"},
      {"empty record path", noPath, kNoPath, false, false, true, true,
       "wrong, or missing, record path"},
      {"record path that does not exist",
       [&](TRecTimer&) { RecPreset->path = (Folder / "gone").string(); }, kNoPath, false, false,
       true, true, "wrong, or missing, record path"},
      {"no record preset at all", [&](TRecTimer&) { Opt->Recording.RecPresets.Clear(); }, kNoPath,
       false, false, true, true, "wrong, or missing, record path"},
      {"the timer's own preset has no path",
       [&](TRecTimer& t) {
         t.recpreset = std::make_shared<TRecPreset>();
         t.recpreset->comp_preset_tv = RawPreset;
       },
       kNoPath, false, false, true, true, "wrong, or missing, record path"},
      {"the box does not answer", [&](TRecTimer&) { Ping->Answer = false; },
       "RecordTimer: Ping Kelbo (" + Address0 + ") failed! (T)", true, true, false, false, ""},
      {"the box has no address", [&](TRecTimer&) { Box->ip.clear(); },
       "RecordTimer: Ping Kelbo () failed! (T)", true, false, false, false, ""},
      {"channel not in the box's bouquet", [](TRecTimer& t) { t.channel_id = "ffffffff"; },
       "RecordTimer: channel not found! (T)", false, true, false, true, "channel not found"},
      {"channel not in the timer's bouquet (Kino Sued is in Favoriten only)",
       [&](TRecTimer& t) {
         t.bouquet_index = 1;
         t.channel_id = ChannelAt(*Box, 0, 4)->ChannelID;
       },
       "RecordTimer: channel not found! (T)", false, true, false, true, "channel not found"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Opt->Recording.Timers.Clear();
    const size_t pings = Ping->Asked().size();
    const auto timer = AddTimer("T", 0, At(3, 4, 19, 0), At(3, 4, 20, 0));
    c.Spoil(*timer);
    TickAt(At(3, 4, 19, 30));
    const std::string first = Logged();
    EXPECT_NE(first.find(c.Logged), std::string::npos) << first;
    TickAt(At(3, 4, 19, 31));
    const std::string second = Logged();
    EXPECT_EQ(second.find(c.Logged) != std::string::npos, c.Again) << second;
    EXPECT_EQ(first.find(StartLine("T")) != std::string::npos,
              c.Logged.find("channel not found") != std::string::npos);
    EXPECT_EQ(Ping->Asked().size() > pings, c.Pinged);
    EXPECT_EQ(timer->Done, c.Done);
    EXPECT_EQ(timer->Error, c.Error);
    EXPECT_EQ(timer->ErrorText, c.ErrorText);
    EXPECT_FALSE(timer->Active);
    EXPECT_FALSE(Opt->Recording.Recording);
    EXPECT_EQ(Opt->Recording.CurrentTimer, nullptr);
    EXPECT_FALSE(RecordTimerBusy);
    EXPECT_EQ(Box->CurrentChannel()->ChannelID, ChannelAt(*Box, 0, 0)->ChannelID);

    // What the case spoiled, back.
    Ping->Answer = true;
    Box->ip = Address0;
    RecPreset->path = RecordFolder.string();
    if (Opt->Recording.RecPresets.Empty()) Opt->Recording.RecPresets.Add("default", RecPreset);
    Box->SetCurrentBouquet(Box->GetBouquet(0));
  }
}

TEST_F(RecordTimerTest, PingThroughTheOptionsDialogCountsOnlyItsOwnReply) {
  new TFrmOptions(*Settings, std::string(LUMIVO_APPDIR) + "/");
  const auto timer = AddTimer("Ping", 1, At(3, 4, 19, 0), At(3, 4, 20, 0));
  // A reply to an earlier ping of the dialog does not count.
  FrmOptions->PingReplied = true;
  Ping->Answer = false;
  TickAt(At(3, 4, 19, 30));
  EXPECT_NE(Logged().find("RecordTimer: Ping Kelbo (" + Address0 + ") failed! (Ping)"),
            std::string::npos);
  EXPECT_FALSE(timer->Done);
  EXPECT_FALSE(FrmOptions->PingReplied);

  Ping->Answer = true;
  TickAt(At(3, 4, 19, 31));
  EXPECT_NE(Logged().find(StartLine("Ping")), std::string::npos);
  EXPECT_TRUE(timer->Done);
  EXPECT_EQ(Ping->Asked(), std::vector<std::string>(2, Address0));
}

TEST_F(RecordTimerTest, TickDoesNotRunInsideItsOwnWaits) {
  // The ping takes a while and TimerRecord fires all the time meanwhile:
  // the timer still starts once, after one ping.
  Ping->Ms = 200;
  Form->TimerRecord->setInterval(1);
  Form->TimerRecord->start();
  AddTimer("Once", 1, At(3, 4, 19, 0), At(3, 4, 20, 0));
  TickAt(At(3, 4, 19, 30));
  Form->TimerRecord->stop();
  EXPECT_EQ(Occurrences(Logged(), StartLine("Once")), 1u);
  EXPECT_EQ(Ping->Asked().size(), 1u);
}

TEST_F(RecordTimerTest, RepeatingTimersRunOnEachOfTheirDays) {
  // Switch-only timers of the current channel, 20:00 to 21:00 with 5
  // minutes' offset; each step is one tick and whether the timer starts in
  // it. 4 March 2024 is a Monday.
  struct Step {
    TDateTime Now;
    bool Starts;
  };
  struct Case {
    const char* Name;
    int32_t Repeat;
    std::string Weekdays;
    int Month, Day;  // of the first start
    std::vector<Step> Steps;
  };
  const Case kCases[] = {
      {"once: due from start minus offset", trOnce, "", 3, 4,
       {{At(3, 4, 19, 54, 59), false},
        {At(3, 4, 19, 55), true},
        {At(3, 4, 20, 30), false},
        {At(3, 5, 20, 0), false}}},
      {"once: due up to its stop, inclusive", trOnce, "", 3, 4, {{At(3, 4, 21, 0), true}}},
      {"once: not after its stop", trOnce, "", 3, 4, {{At(3, 4, 21, 0, 1), false}}},
      {"daily after three missed days", trDaily, "", 3, 1,
       {{At(3, 4, 19, 0), false},
        {At(3, 4, 19, 55), true},
        {At(3, 4, 20, 30), false},
        {At(3, 5, 19, 56), true},
        {At(3, 6, 20, 59), true},
        {At(3, 7, 21, 1), false}}},
      {"weekly", trWeekly, "", 3, 4,
       {{At(3, 4, 20, 0), true}, {At(3, 5, 20, 0), false}, {At(3, 11, 20, 0), true}}},
      {"Mondays and Wednesdays", trWeekdays, std::to_string(256 + 1024), 3, 4,
       {{At(3, 4, 20, 0), true},
        {At(3, 5, 20, 0), false},
        {At(3, 6, 20, 0), true},
        {At(3, 7, 20, 0), false},
        {At(3, 8, 20, 0), false},
        {At(3, 11, 20, 0), true}}},
      {"monthly", trMonthly, "", 1, 15,
       {{At(1, 15, 20, 0), true}, {At(1, 16, 20, 0), false}, {At(2, 15, 19, 59), true}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Opt->Recording.Timers.Clear();
    const auto timer =
        AddTimer("Rep", 1, At(c.Month, c.Day, 20, 0), At(c.Month, c.Day, 21, 0));
    timer->repeat = c.Repeat;
    timer->repeat_weekdays = c.Weekdays;
    for (const Step& step : c.Steps) {
      SCOPED_TRACE(FormatDateTime("dd.mm. hh:nn:ss", step.Now));
      TickAt(step.Now);
      const std::string log = Logged();
      EXPECT_EQ(log.find(StartLine("Rep")) != std::string::npos, step.Starts) << log;
      if (step.Starts) {
        EXPECT_TRUE(timer->Done);
      }
      EXPECT_EQ(Opt->Recording.CurrentTimer, nullptr);
    }
  }
}

TEST_F(RecordTimerTest, OneTimerAtATime) {
  // A recording of A runs (its state set as the recording leaves it); B
  // begins when A ends, C and D are due together afterwards.
  TRecording& rec = Opt->Recording;
  const auto a = AddTimer("A", 0, At(3, 4, 20, 0), At(3, 4, 20, 10));
  const auto b = AddTimer("B", 1, At(3, 4, 20, 10), At(3, 4, 20, 20));
  const auto c = AddTimer("C", 1, At(3, 4, 20, 30), At(3, 4, 20, 40));
  const auto d = AddTimer("D", 1, At(3, 4, 20, 30), At(3, 4, 20, 40));
  rec.Recording = true;
  rec.CurrentTimer = a;
  a->Active = true;
  rec.RecordStart = rec.ProgramStart = At(3, 4, 19, 55);
  rec.FirstBlock = true;

  // B is due by its offset, but nothing starts while A records; A keeps its
  // offset until B's own span holds the time.
  TickAt(At(3, 4, 20, 6));
  EXPECT_EQ(Logged().find("RecordTimer:"), std::string::npos);
  EXPECT_FALSE(b->Done);
  EXPECT_EQ(a->offset, 5);
  EXPECT_EQ(rec.Elapsed, At(3, 4, 20, 6) - At(3, 4, 19, 55));
  TickAt(At(3, 4, 20, 10));
  EXPECT_EQ(a->offset, 0);
  EXPECT_TRUE(rec.Recording);

  // A ends right after its own stop; B starts in the next tick.
  TickAt(At(3, 4, 20, 10, 1));
  std::string log = Logged();
  EXPECT_NE(log.find("RecordTimer: stop current timer! (A)"), std::string::npos) << log;
  EXPECT_EQ(log.find(StartLine("B")), std::string::npos);
  EXPECT_FALSE(rec.Recording);
  EXPECT_FALSE(a->Active);
  EXPECT_EQ(rec.CurrentTimer, nullptr);
  TickAt(At(3, 4, 20, 10, 2));
  EXPECT_NE(Logged().find(StartLine("B")), std::string::npos);
  EXPECT_TRUE(b->Done);

  // Two due at once: one per tick, in list order.
  TickAt(At(3, 4, 20, 30));
  log = Logged();
  EXPECT_NE(log.find(StartLine("C")), std::string::npos);
  EXPECT_EQ(log.find(StartLine("D")), std::string::npos);
  TickAt(At(3, 4, 20, 30, 1));
  EXPECT_NE(Logged().find(StartLine("D")), std::string::npos);
  EXPECT_TRUE(c->Done && d->Done);
}

TEST_F(RecordTimerTest, InfoFileFollowsTheRecordedProgrammes) {
  // The current channel's guide: three programmes around 20:00.
  const std::shared_ptr<TChannel> channel = Box->CurrentChannel();
  std::vector<std::shared_ptr<TChannelProgram>> programs;
  {
    auto lock = Box->LockModel();
    channel->Programs.clear();
    const struct {
      const char* Id;
      const char* Title;
      TDateTime Start, Stop;
    } kGuide[] = {{"e0", "Vorher", At(3, 4, 18, 0), At(3, 4, 19, 58)},
                  {"e1", "Krimi", At(3, 4, 19, 58), At(3, 4, 20, 30)},
                  {"e2", "Nachher", At(3, 4, 20, 30), At(3, 4, 21, 30)}};
    for (const auto& g : kGuide) {
      auto p = std::make_shared<TChannelProgram>();
      p->EventID = g.Id;
      p->Title = g.Title;
      p->Info1 = std::string(g.Title) + " kurz";
      p->Info2 = std::string(g.Title) + " lang";
      p->Start = g.Start;
      p->Stop = g.Stop;
      p->Index = static_cast<int32_t>(channel->Programs.size());
      channel->Programs.push_back(p);
      programs.push_back(p);
    }
  }
  const auto setCurrent = [&](int I) {
    auto lock = Box->LockModel();
    TChannel::CopyProgram(*programs[static_cast<size_t>(I)], channel->CurrentProgram);
  };
  const std::vector<std::string> kRaw = {"[Compression]", "No Compression (Raw Format)", ""};
  // A programme block of Program (0 to 2) under Title.
  const auto block = [&](int Program, const std::string& Title, const std::string& Start) {
    const TChannelProgram& p = *programs[static_cast<size_t>(Program)];
    return std::vector<std::string>{"[Title]", Title, " ", "[Info]", p.Info1, " ", p.Info2, " ",
                                    "[Start] ", Start, " "};
  };
  const auto join = [](std::vector<std::vector<std::string>> Parts) {
    std::vector<std::string> all;
    for (auto& p : Parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };

  // Ticks at 20:00 (Krimi runs), 20:10 and 20:31 (Nachher runs); the
  // recording started at 19:55.
  struct Case {
    const char* Name;
    std::string EventId, TimerName;
    std::vector<std::string> After2000, After2031;
  };
  const std::vector<std::string> kStopp = {"[Stopp] ", "00:36:00", " ", "[Duration] ",
                                           "00:31:00", " ",        " "};
  const Case kCases[] = {
      {"a timer with its EPG event: one block", "e1", "",
       join({kRaw, block(1, "Krimi", "00:05:00")}), join({kRaw, block(1, "Krimi", "00:05:00")})},
      {"a timer without one: a block per programme, the timer's name as title", "", "Abend",
       join({kRaw, block(1, "Abend", "00:05:00")}),
       join({kRaw, block(1, "Abend", "00:05:00"), kStopp, block(2, "Abend", "00:36:00")})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    TRecording& rec = Opt->Recording;
    Opt->Recording.Timers.Clear();
    const auto timer = AddTimer(c.TimerName, 0, At(3, 4, 20, 0), At(3, 4, 21, 0));
    timer->event_id = c.EventId;
    rec.Playlist.clear();
    rec.Recording = true;
    rec.CurrentTimer = timer;
    timer->Active = true;
    rec.RecordStart = rec.ProgramStart = At(3, 4, 19, 55);
    rec.FirstBlock = true;
    rec.LastProgramWritten = -1;
    Form->Recorder().Settle(RecordFolder.string() + "/", "info", ".ts");

    setCurrent(1);
    TickAt(At(3, 4, 20, 0));
    EXPECT_EQ(rec.Playlist, c.After2000);
    TickAt(At(3, 4, 20, 10));
    EXPECT_EQ(rec.Playlist, c.After2000);
    setCurrent(2);
    TickAt(At(3, 4, 20, 31));
    EXPECT_EQ(rec.Playlist, c.After2031);
    // The file is the list, each line ended by CR LF.
    std::string expected;
    for (const std::string& line : c.After2031) expected += line + "\r\n";
    EXPECT_EQ(ReadFile(RecordFolder / "info.nfo"), expected);
  }

  // The compression block follows the timer's own record preset when it
  // has one.
  TRecording& rec = Opt->Recording;
  rec.Playlist.clear();
  rec.CurrentTimer->recpreset = std::make_shared<TRecPreset>();
  rec.CurrentTimer->recpreset->comp_preset_tv = Transcoding;
  TickAt(At(3, 4, 20, 32));
  ASSERT_GE(rec.Playlist.size(), 3u);
  EXPECT_EQ(rec.Playlist[0], "[Compression]");
  EXPECT_EQ(rec.Playlist[1], "Mux: ts");
  EXPECT_EQ(rec.Playlist[2], "VCodec: H-264");

  rec.Recording = false;
  rec.CurrentTimer = nullptr;
  Form->Recorder().Forget();
}

TEST_F(RecordTimerTest, SwitchOnlyTimerZapsToItsBouquetAndChannel) {
  StartEngine();
  Opt->no_epgdata = true;
  // Nachrichten 24, the first channel of "Nachrichten & Info".
  const auto timer = AddTimer("Switch", 1, At(3, 4, 20, 0), At(3, 4, 21, 0), 1, 0);
  // The statistics thread idles while the scheduler zaps: RecordTimerBusy
  // is set when the zap reads the stream information.
  std::vector<bool> busyInZap;
  Form->OnReadStreamInfo = [&] { busyInZap.push_back(RecordTimerBusy); };
  Boxes[0].Sim->ClearRecords();
  ASSERT_NE(Box->CurrentChannel()->ChannelID, timer->channel_id);
  TickAt(At(3, 4, 19, 55));
  Form->OnReadStreamInfo = nullptr;
  EXPECT_EQ(busyInZap, std::vector<bool>{true});
  bool zapped = false;
  for (const std::string& r : Boxes[0].Sim->Requests())
    zapped = zapped || r.find(timer->channel_id) != std::string::npos;
  EXPECT_TRUE(zapped);
  EXPECT_NE(Logged().find(StartLine("Switch")), std::string::npos);
  EXPECT_EQ(Box->CurrentChannel()->ChannelID, timer->channel_id);
  EXPECT_EQ(Box->CurrentBouquet()->Data.BouquetIndex, 1);
  EXPECT_TRUE(timer->Done);
  EXPECT_FALSE(Opt->Recording.Recording);
  EXPECT_EQ(Opt->Recording.CurrentTimer, nullptr);
  EXPECT_FALSE(RecordTimerBusy);
  EXPECT_TRUE(Box->VLC->VlcRecord == nullptr || !Box->VLC->VlcRecord->IsPlaying());
  EXPECT_TRUE(WaitFor([&] { return Box->VLC->VlcPlay && Box->VLC->VlcPlay->IsPlaying(); }, 20000));
  EXPECT_TRUE(std::filesystem::is_empty(RecordFolder));
}

TEST_F(RecordTimerTest, DailyRecordTimerRecordsOnTwoDaysWithItsInfoFile) {
  StartEngine();
  Opt->no_epgdata = true;
  // "Lumi Zwei HD" from 20:00 to 20:30 every day, its EPG event in the guide.
  const auto timer = AddTimer("Daily", 0, At(3, 4, 20, 0), At(3, 4, 20, 30), 0, 1);
  timer->repeat = trDaily;
  timer->event_id = "ev-daily";
  const std::shared_ptr<TChannel> channel = ChannelAt(*Box, 0, 1);
  {
    auto lock = Box->LockModel();
    auto p = std::make_shared<TChannelProgram>();
    p->EventID = "ev-daily";
    p->Title = "Serie";
    p->Start = At(3, 4, 20, 0);
    p->Stop = At(3, 4, 20, 30);
    p->Index = static_cast<int32_t>(channel->Programs.size());
    channel->Programs.push_back(p);
  }

  std::vector<std::string> files;
  for (int day : {4, 5}) {
    SCOPED_TRACE("day " + std::to_string(day));
    TRecording& rec = Opt->Recording;
    TickAt(At(3, day, 19, 55));
    EXPECT_NE(Logged().find(StartLine("Daily")), std::string::npos);
    ASSERT_TRUE(rec.Recording);
    EXPECT_TRUE(timer->Active);
    EXPECT_EQ(rec.CurrentTimer, timer);
    EXPECT_EQ(Box->CurrentChannel()->ChannelID, channel->ChannelID);
    ASSERT_NE(Box->VLC->VlcRecord, nullptr);
    // The recording is a file in the preset's folder that grows.
    ASSERT_FALSE(timer->RecordFile.empty());
    const std::filesystem::path file = timer->RecordFile + ".ts";
    EXPECT_EQ(file.parent_path(), RecordFolder);
    EXPECT_TRUE(WaitFor(
        [&] {
          std::error_code ec;
          return std::filesystem::file_size(file, ec) > 100000 && !ec;
        },
        20000));
    files.push_back(timer->RecordFile);

    // The info file gets its compression and programme blocks.
    TickAt(At(3, day, 20, 1));
    const std::filesystem::path nfo = timer->RecordFile + ".nfo";
    std::string text = ReadFile(nfo);
    testsupport::ExpectInOrder(text, {"[Compression]\r\n", "No Compression (Raw Format)\r\n",
                                      "[Title]\r\nDaily\r\n", "[Start] \r\n00:06:00\r\n"});

    // Stop plus offset passed: the recording ends and the info file closes.
    TickAt(At(3, day, 20, 35));
    EXPECT_TRUE(rec.Recording);
    TickAt(At(3, day, 20, 35, 1));
    EXPECT_NE(Logged().find("RecordTimer: stop current timer! (Daily)"), std::string::npos);
    EXPECT_FALSE(rec.Recording);
    EXPECT_FALSE(timer->Active);
    EXPECT_EQ(rec.CurrentTimer, nullptr);
    EXPECT_TRUE(Box->VLC->VlcRecord == nullptr || !Box->VLC->VlcRecord->IsPlaying());
    text = ReadFile(nfo);
    testsupport::ExpectInOrder(text, {"[Title]\r\n", "[Duration] \r\n00:34:01\r\n \r\n \r\n"});
    // On to the next day, waiting again.
    EXPECT_EQ(timer->start_datetime, At(3, day + 1, 20, 0));
    EXPECT_FALSE(timer->Done);
    EXPECT_FALSE(timer->Error);
  }
  ASSERT_EQ(files.size(), 2u);
  EXPECT_NE(files[0], files[1]);
}

// The user stops a timer's recording with the stop button: that occurrence
// is over, also for the next start of the program, which reads the timers
// from the settings file; a repeating timer records at its next date.
TEST_F(RecordTimerTest, RecordingStoppedByTheUserStaysStoppedAfterARestart) {
  StartEngine();
  Opt->no_epgdata = true;
  new TFrmOptions(*Settings, std::string(LUMIVO_APPDIR) + "/");
  struct Case {
    const char* Name;
    int32_t Repeat;
    int32_t RepeatCount;
    TDateTime Stop;              // the user's stop
    TDateTime NextStart;         // the timer's start afterwards
    TDateTime StoredStop;        // its stop afterwards
    int32_t RepeatCountAfter;
    TDateTime Restart;           // the program starts again
    bool StartsAtRestart;
  };
  const Case kCases[] = {
      {"once, stopped in its time", trOnce, 0, At(3, 4, 20, 10), At(3, 4, 20, 0),
       At(3, 4, 20, 10), 0, At(3, 4, 20, 11), false},
      {"once, stopped before its start", trOnce, 0, At(3, 4, 19, 58), At(3, 4, 19, 55),
       At(3, 4, 19, 58), 0, At(3, 4, 19, 59), false},
      {"daily: on to the next day", trDaily, 0, At(3, 4, 20, 10), At(3, 5, 20, 0),
       At(3, 5, 20, 30), 0, At(3, 4, 20, 11), false},
      {"daily with two more: one used", trDaily, 2, At(3, 4, 20, 10), At(3, 5, 20, 0),
       At(3, 5, 20, 30), 1, At(3, 4, 20, 11), false},
      {"daily, the next day comes", trDaily, 0, At(3, 4, 20, 10), At(3, 5, 20, 0),
       At(3, 5, 20, 30), 0, At(3, 5, 19, 55), true},
  };
  TRecording& rec = Opt->Recording;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    rec.Timers.Clear();
    rec.CurrentTimer = nullptr;
    const auto timer = AddTimer("Stopped", 0, At(3, 4, 20, 0), At(3, 4, 20, 30), 0, 1);
    timer->repeat = c.Repeat;
    timer->repeat_count = c.RepeatCount;
    FrmOptions->WriteTimers();
    TickAt(At(3, 4, 19, 55));
    ASSERT_NE(Logged().find(StartLine("Stopped")), std::string::npos);
    ASSERT_TRUE(rec.Recording);
    ASSERT_EQ(rec.CurrentTimer, timer);

    ClockNow = c.Stop;
    Form->BoxControl->BtnRecordONClick();
    EXPECT_FALSE(rec.Recording);
    EXPECT_NE(Logged().find("RecordTimer: stopped by the user! (Stopped)"), std::string::npos);
    // Not again in this run.
    TickAt(c.Stop + 1.0 / 86400);
    EXPECT_EQ(Logged().find(StartLine("Stopped")), std::string::npos);

    // The next start of the program reads the timers from the file.
    rec.CurrentTimer = nullptr;
    ReadRecTimers(TIniFile((Folder / "Lumivo.ini").string()), *Opt);
    ASSERT_EQ(rec.Timers.Count(), 1);
    const std::shared_ptr<TRecTimer> stored = rec.GetTimer(0);
    EXPECT_EQ(FormatDateTime("dd.mm. hh:nn:ss", stored->start_datetime),
              FormatDateTime("dd.mm. hh:nn:ss", c.NextStart));
    EXPECT_EQ(FormatDateTime("dd.mm. hh:nn:ss", stored->stopp_datetime),
              FormatDateTime("dd.mm. hh:nn:ss", c.StoredStop));
    EXPECT_EQ(stored->repeat_count, c.RepeatCountAfter);
    TickAt(c.Restart);
    const std::string log = Logged();
    EXPECT_EQ(log.find(StartLine("Stopped")) != std::string::npos, c.StartsAtRestart) << log;
    if (rec.Recording) {
      ClockNow = c.Restart + 1.0 / 1440;
      Form->BtnRecordONClick(false);
    }
    Logged();
  }
}

// The timer list's delete key on the timer that records: the timer leaves
// the list and the settings file at once, and the recording goes on to its
// stop through the current timer, then closes its info file.
TEST_F(RecordTimerTest, DeletingTheRecordingTimerFromTheTimerListRecordsToItsStop) {
  StartEngine();
  Opt->no_epgdata = true;
  new TFrmOptions(*Settings, std::string(LUMIVO_APPDIR) + "/");
  const auto timer = AddTimer("Film", 0, At(3, 4, 20, 0), At(3, 4, 20, 30), 0, 1);
  const auto later = AddTimer("Later", 0, At(3, 4, 22, 0), At(3, 4, 22, 30), 0, 1);
  timer->event_id = "ev-film";
  {
    const std::shared_ptr<TChannel> channel = ChannelAt(*Box, 0, 1);
    auto lock = Box->LockModel();
    auto p = std::make_shared<TChannelProgram>();
    p->EventID = "ev-film";
    p->Title = "Film";
    p->Start = At(3, 4, 20, 0);
    p->Stop = At(3, 4, 20, 30);
    p->Index = static_cast<int32_t>(channel->Programs.size());
    channel->Programs.push_back(p);
  }
  TRecording& rec = Opt->Recording;
  TickAt(At(3, 4, 19, 55));
  ASSERT_TRUE(rec.Recording);
  ASSERT_EQ(rec.CurrentTimer, timer);
  const std::filesystem::path file = timer->RecordFile + ".ts";
  EXPECT_TRUE(WaitFor(
      [&] {
        std::error_code ec;
        return std::filesystem::file_size(file, ec) > 100000 && !ec;
      },
      20000));

  {
    TFrmOSD_Timerlist list(Form->BoxVideo->Panel1, Form.get());
    list.ShowTimerlist(Box, false, false);
    ASSERT_TRUE(list.IsShown());
    EXPECT_EQ(list.List->currentRow(), 0) << "the recording timer";
    EXPECT_TRUE(list.HandleKey(TKeyPress{46, 0}));  // key_delete
    EXPECT_EQ(list.List->count(), 1);
    list.CloseOSD();
  }
  ASSERT_EQ(rec.Timers.Count(), 1);
  EXPECT_EQ(rec.GetTimer(0), later);
  const TIniFile stored((Folder / "Lumivo.ini").string());
  EXPECT_EQ(stored.ReadString("Counter", "rectimer_count", ""), "1");
  EXPECT_EQ(stored.ReadString("RecordTimer_0", "name", ""), "Later");

  // The recording goes on, its info file too.
  TickAt(At(3, 4, 20, 1));
  EXPECT_TRUE(rec.Recording);
  EXPECT_EQ(rec.CurrentTimer, timer);
  const std::filesystem::path nfo = timer->RecordFile + ".nfo";
  testsupport::ExpectInOrder(ReadFile(nfo), {"[Title]\r\nFilm\r\n"});
  TickAt(At(3, 4, 20, 35));
  EXPECT_TRUE(rec.Recording);
  // Its stop plus offset passed: it ends, and nothing else starts.
  TickAt(At(3, 4, 20, 35, 1));
  EXPECT_NE(Logged().find("RecordTimer: stop current timer! (Film)"), std::string::npos);
  EXPECT_FALSE(rec.Recording);
  EXPECT_EQ(rec.CurrentTimer, nullptr);
  EXPECT_FALSE(timer->Active);
  EXPECT_TRUE(Box->VLC->VlcRecord == nullptr || !Box->VLC->VlcRecord->IsPlaying());
  testsupport::ExpectInOrder(ReadFile(nfo), {"[Title]\r\n", "[Duration] \r\n00:34:01\r\n"});
  EXPECT_FALSE(later->Done);
  EXPECT_FALSE(later->Active);
}

TEST_F(RecordTimerTest, TimerOfAnotherBoxSwitchesTheBoxFirst) {
  StartEngine();
  Form->StartEPG();
  ASSERT_TRUE(Box->EPGThreadRunning());
  TKelbo* other = Boxes[1].Box.get();
  // Box 1's "Lumi Zwei HD".
  auto timer = AddTimer("Other box", 1, At(3, 4, 20, 0), At(3, 4, 21, 0), 0, 1);
  timer->kelbo = 1;
  timer->channel_id = ChannelAt(*other, 0, 1)->ChannelID;
  TickAt(At(3, 4, 20, 0));
  const std::string log = Logged();
  EXPECT_NE(log.find(StartLine("Other box")), std::string::npos) << log;
  EXPECT_EQ(Form->Box, other);
  EXPECT_EQ(Opt->kelbo_index, 1);
  // The old box's grabber ended with the switch; its picture stopped.
  EXPECT_FALSE(Box->EPGThreadRunning());
  EXPECT_TRUE(Box->VLC->VlcPlay == nullptr || !Box->VLC->VlcPlay->IsPlaying());
  EXPECT_EQ(other->CurrentChannel()->ChannelID, timer->channel_id);
  EXPECT_TRUE(timer->Done);
  EXPECT_FALSE(timer->Error) << timer->ErrorText;
}

}  // namespace rectimer_test

namespace rectimer_test {

TEST_F(RecordTimerTest, RecordingThatCannotBeWrittenFailsTheTimerVisibly) {
  // The recording's file name is taken by a folder: libvlc could not write
  // it. (No stream is needed: the start fails before anything plays.)
  ASSERT_TRUE(Form->InitVLC());
  Box->NotStarted = false;
  const auto timer = AddTimer("Blocked", 0, At(3, 4, 20, 0), At(3, 4, 21, 0));
  {
    auto lock = Box->LockModel();
    const std::string name =
        TVLC::BuildRecordName(*Box->CurrentChannel(), RecPreset->filesyntax, timer.get(),
                              At(3, 4, 19, 55));
    std::filesystem::create_directories(RecordFolder / (name + ".ts"));
  }
  TickAt(At(3, 4, 19, 55));
  const std::string log = Logged();
  EXPECT_NE(log.find(StartLine("Blocked")), std::string::npos);
  EXPECT_NE(log.find("RecordTimer: recording failed! (Blocked)"), std::string::npos) << log;
  EXPECT_FALSE(Opt->Recording.Recording);
  EXPECT_FALSE(timer->Active);
  EXPECT_TRUE(timer->Done);
  EXPECT_TRUE(timer->Error);
  EXPECT_NE(timer->ErrorText.find("recording failed"), std::string::npos) << timer->ErrorText;
  EXPECT_EQ(Opt->Recording.CurrentTimer, nullptr);
  EXPECT_NE(Form->BoxStatus->LastText.find("recording failed!"), std::string::npos);
  // It is not tried again, and no end of a recording is ever logged.
  TickAt(At(3, 4, 19, 56));
  TickAt(At(3, 4, 21, 6));
  const std::string later = Logged();
  EXPECT_EQ(later.find("RecordTimer:"), std::string::npos) << later;
}

}  // namespace rectimer_test
