// Recording and time-shift on the main form: a simulated box's live stream
// played through the real plug-in and libvlc (dummy outputs), recorded by
// vlc_record into a folder of the test's own, as a plain dump and
// transcoded; the refusals and failures a user or the scheduler sees; the
// time-shift's pause, playback and return to live TV.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Bouquet.h"
#include "BoxControl.h"
#include "BoxInterface.h"
#include "BoxSimulator.h"
#include "BoxStatus.h"
#include "BoxVideo.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "FktDLL.h"
#include "FrmLumivo.h"
#include "FrmOptions.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "LibVLCFixture.h"
#include "Log.h"
#include "LogTail.h"
#include "Options.h"
#include "Recorder.h"
#include "Settings.h"
#include "SettingsItems.h"
#include "TestSupport.h"
#include "TextHelpers.h"
#include "VLC.h"
#include "VLCThread.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FreePort;
using vlctest::WaitFor;

constexpr const char* kPlugin = "Lumivo_neutrino.so";
constexpr const char* kBoxAddress = "127.0.0.93";

std::string ReadFile(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

uintmax_t SizeOf(const fs::path& Path) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(Path, ec);
  return ec ? 0 : size;
}

// A transport stream: packets of 188 bytes, each starting with 0x47, from
// the first packet on (a dump may begin inside one).
bool IsTransportStream(const std::string& Data, size_t& Packets) {
  size_t start = 0;
  while (start < 188 && start + 3 * 188 < Data.size() &&
         !(Data[start] == 0x47 && Data[start + 188] == 0x47 && Data[start + 376] == 0x47))
    ++start;
  if (start == 188 || start + 3 * 188 >= Data.size()) return false;
  Packets = 0;
  for (size_t at = start; at + 188 <= Data.size(); at += 188, ++Packets)
    if (Data[at] != 0x47) return false;
  return true;
}

// 30 option slots with the given ones filled.
std::vector<std::string> Slots(const std::vector<std::pair<size_t, std::string>>& Filled) {
  std::vector<std::string> list(30);
  for (const auto& [slot, text] : Filled) list[slot] = text;
  return list;
}

// "hh:nn:ss"
bool IsSpanText(const std::string& Text) {
  return Text.size() == 8 && Text[2] == ':' && Text[5] == ':' && IsDigits(Text.substr(0, 2)) &&
         IsDigits(Text.substr(3, 2)) && IsDigits(Text.substr(6, 2));
}

// libvlc decodes the file's picture.
bool DecodesVideo(const fs::path& File) {
  auto check = vlctest::MakeVLC("check");
  if (!check || !check->PlayMedia(File.string(), {})) return false;
  const bool decoded = WaitFor(
      [&] {
        TVLCStats s;
        check->GetStats(s);
        return s.i_decoded_video > 0;
      },
      20000);
  check->StopAndRelease();
  return decoded;
}

class RecordingTest : public vlctest::LibVLCFixture {
 protected:
  void SetUp() override {
    LibVLCFixture::SetUp();
    testsupport::BeginProgramState();
    SetMessageBoxHandler([this](const std::string& Text) { Messages.push_back(Text); });
    Folder = Temp.Path;
    ASSERT_FALSE(Folder.empty());
    RecordFolder = Folder / "rec";
    fs::create_directories(RecordFolder);
    // The shut-down reaches the data folder: the test's own.
    if (const char* old = getenv("XDG_CONFIG_HOME")) OldConfigHome = old;
    setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);

    // A first run: the built-in presets, box and server, then ours.
    Settings = std::make_unique<TSettings>((Folder / "Lumivo.ini").string());
    ASSERT_TRUE(OpenLog((Folder / "Lumivo.log").string()));
    TOptions& o = Settings->Opt();
    o.mode = pmLive;
    o.ip_pc = "127.0.0.1";
    InternalPort = FreePort();
    ASSERT_GT(InternalPort, 0);
    o.internal_port = std::to_string(InternalPort);
    o.delay_after_vlc_base_start = 0;
    o.delay_after_vlc_play_start = 0;
    o.delay_after_vlc_play_stop = 0;
    o.cachelivehttp = "300";
    o.cache_http_stream = 300;
    o.provide_active = false;
    o.custom_active = false;
    o.record_active = true;
    o.log_timer = true;
    o.default_recordtime = "90";
    o.Boxes.Clear();
    o.Interfaces = std::make_shared<TBoxInterfaces>();
    Preset = o.Recording.GetDefaultRecPreset();
    ASSERT_TRUE(Preset);
    Preset->path = RecordFolder.string();
    Preset->filesyntax = "%C_%T";
    // Without compression: a plain dump.
    Preset->comp_preset_tv = Preset->comp_preset_radio = nullptr;

    FktDLL = std::make_unique<TFktDLL>();
    TBoxSimSettings sim;
    sim.Address = kBoxAddress;
    sim.StreamPort = 0;
    sim.AudioPort = -1;
    Sim = std::make_unique<TBoxSimulator>(sim);
    ASSERT_TRUE(Sim->Start()) << Sim->LastError();
    Box = std::make_shared<TKelbo>();
    Box->name = "Record Box";
    Box->ip = kBoxAddress;
    Box->port = std::to_string(Sim->WebPort());
    Box->interface = kPlugin;
    Box->Index = 0;
    o.Boxes.Add(Box->name, Box);
    Plugin = TBoxInterface::Create(kPlugin, std::string(LUMIVO_APPDIR) + "/" + kPlugin);
    ASSERT_TRUE(Plugin->Loaded()) << Plugin->ErrorText();
    o.Interfaces->Add(kPlugin, Plugin);
    ASSERT_TRUE(Box->BindInterface(nullptr));
    ASSERT_GT(Plugin->GetBouquets(0), 0);
    Box->SetCurrentBouquet(Box->GetBouquet(0));
    Box->SetCurrentChannel(Box->GetChannel(0));  // "Lumi Eins", TV
    ASSERT_TRUE(Box->CurrentChannel()->TV());

    Form = std::make_unique<TFrmLumivo>(*Settings);
    Form->SetWindowBox(Box.get());
    // As the session start leaves it: the combo lists the current bouquet.
    Form->BoxControl->FillChannels();
    Logged();
  }

  void TearDown() override {
    if (Form) {
      if (Form->TimerRecord) Form->TimerRecord->stop();
      Form->Recorder().StopWatch();
    }
    if (Box) TBoxWindow::FreeVLCInstances(*Box);
    Form.reset();
    delete FrmOptions;
    Box.reset();
    Plugin.reset();
    Preset.reset();
    // The box's connections close before the simulator stops.
    Settings.reset();
    CloseLog();
    FreeInterfaceCache();
    FktDLL.reset();
    if (Sim) Sim->Stop();
    SetMessageBoxHandler(nullptr);
    testsupport::EndProgramState();
    if (OldConfigHome)
      setenv("XDG_CONFIG_HOME", OldConfigHome->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    if (!Folder.empty()) {
      fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add, ec);
    }
    LibVLCFixture::TearDown();
  }

  TOptions& Opt() { return Settings->Opt(); }
  TRecording& Rec() { return Opt().Recording; }
  TVLC& Vlc() { return *Box->VLC; }
  std::string Status() const { return Form->BoxStatus->LastText; }
  std::string LocalStream() const { return "http://127.0.0.1:" + std::to_string(InternalPort); }
  std::string Logged() { return FTail.Fresh(Folder / "Lumivo.log"); }

  // The box's instances made and its live stream playing, as a session
  // leaves them; vlc_play without a window (off screen there is no X
  // window for libvlc to draw into).
  void StartLive() {
    TStreamInfoRec info{};
    ASSERT_TRUE(Plugin->GetStreamInfo(0, info));
    Box->CurrentChannel()->StreamInfo.AssignRec(info);
    Box->UseUDP = false;
    Box->LiveURL = Plugin->GetStreamURL(0, info, false, true, Opt().ip_pc, Opt().internal_port);
    Box->LiveURL =
        ReplaceAll(Box->LiveURL, ":31339/", ":" + std::to_string(Sim->StreamPort()) + "/");
    ASSERT_TRUE(Form->InitVLC());
    ASSERT_TRUE(Form->VLC_Init(Vlc().VlcPlay, "vlc_play", nullptr));
    Box->NotStarted = false;
    Form->PlayStream();
    ASSERT_TRUE(Decoding(*Vlc().VlcPlay));
  }

  static bool Decoding(TLibVLC& Player) {
    return WaitFor(
        [&] {
          TVLCStats s;
          Player.GetStats(s);
          return Player.IsPlaying() && s.i_decoded_video > 0;
        },
        20000);
  }

  // The running recording's file, once it holds Bytes.
  fs::path RecordingFile() const {
    return Form->Recorder().File();
  }
  bool Grows(const fs::path& File, uintmax_t Bytes) {
    return WaitFor([&] { return SizeOf(File) >= Bytes; }, 20000);
  }

  TempFolder Temp{"lumivo-record"};
  fs::path Folder, RecordFolder;
  std::optional<std::string> OldConfigHome;
  int InternalPort = 0;
  std::vector<std::string> Messages;
  std::unique_ptr<TSettings> Settings;
  std::shared_ptr<TRecPreset> Preset;
  std::unique_ptr<TBoxSimulator> Sim;
  std::shared_ptr<TKelbo> Box;
  std::shared_ptr<TBoxInterface> Plugin;
  std::unique_ptr<TFrmLumivo> Form;
  TLogTail FTail;
};

// --- Manual recordings

TEST_F(RecordingTest, ManualRecordingDumpsThePlayableStreamAndWritesItsInfoFile) {
  ASSERT_NO_FATAL_FAILURE(StartLive());
  struct Case {
    const char* Name;
    bool WithPlayback;
  };
  const Case kCases[] = {{"with playback", true}, {"without playback", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Preset->with_playback = c.WithPlayback;
    if (!Vlc().VlcPlay->HasPlayer()) Form->PlayVideo(Form->BoxVideo->Panel1);

    QSignalSpy recording(Form.get(), &TBoxWindowBase::RecordingChanged);
    Form->BtnRecordOffClick(true);
    ASSERT_TRUE(Rec().Recording) << Status();
    ASSERT_EQ(recording.size(), 1) << "the UI hears the recording start";
    EXPECT_TRUE(recording.at(0).at(0).toBool());
    EXPECT_TRUE(Form->IsRecording());
    EXPECT_TRUE(Messages.empty());
    const std::shared_ptr<TRecTimer> timer = Rec().CurrentTimer;
    ASSERT_TRUE(timer);
    EXPECT_EQ(Form->Recorder().ManualMinutes(), "90");
    EXPECT_EQ(timer->kelbo, 0);
    EXPECT_EQ(timer->event_typ, 0);
    EXPECT_EQ(timer->channel_id, Box->CurrentChannel()->ChannelID);
    EXPECT_EQ(timer->recpreset, Preset);
    EXPECT_NEAR((timer->stopp_datetime - timer->start_datetime) * 24 * 60, 90, 1e-6);
    // The recording starts after the click that made its timer, within the
    // few seconds a loaded machine may need for the player's start.
    EXPECT_GE(Rec().RecordStart, timer->start_datetime - 1.0 / 86400);
    EXPECT_LT(Rec().RecordStart, timer->start_datetime + 10.0 / 86400);
    EXPECT_EQ(Rec().Timers.Count(), 0) << "a manual timer is not in the list";

    // One name for the file, the timer and the info file: the channel
    // without its number, then the date-time.
    const std::string folder = RecordFolder.string() + "/";
    EXPECT_EQ(Form->Recorder().Folder(), folder);
    EXPECT_EQ(Form->Recorder().Name().rfind("Lumi_Eins_", 0), 0u) << Form->Recorder().Name();
    EXPECT_EQ(Form->Recorder().Extension(), ".ts");
    EXPECT_EQ(timer->RecordFile, folder + Form->Recorder().Name());
    TLibVLC& record = *Vlc().VlcRecord;
    EXPECT_EQ(record.MRL(), LocalStream());
    EXPECT_EQ(record.Options(),
              Slots({{0, ":demux=dump"},
                            {1, ":demuxdump-file=" + timer->RecordFile + ".ts"},
                            {2, ":network-caching=300"},
                            {3, ":sout-ts-es-id-pid"},
                            {4, ":ts-es-id-pid"}}));
    EXPECT_EQ(Vlc().VlcPlay->HasPlayer(), c.WithPlayback);
    const std::string log = Logged();
    testsupport::ExpectInOrder(log, {"manual record time: 1h 30m", "vlc_record args[]: :demux=dump,",
                                     "Play (vlc_record): " + LocalStream()});

    const fs::path file = timer->RecordFile + ".ts";
    ASSERT_TRUE(Grows(file, 400000));
    Form->BtnRecordONClick(true);
    EXPECT_FALSE(Rec().Recording);
    ASSERT_EQ(recording.size(), 2) << "and its end";
    EXPECT_FALSE(recording.at(1).at(0).toBool());
    EXPECT_FALSE(Form->IsRecording());
    EXPECT_FALSE(record.HasPlayer());
    EXPECT_TRUE(timer->Done);
    EXPECT_FALSE(timer->Active);
    EXPECT_FALSE(timer->Error);
    EXPECT_FALSE(Form->Recorder().HasFile());

    size_t packets = 0;
    EXPECT_TRUE(IsTransportStream(ReadFile(file), packets));
    EXPECT_GE(packets, 400000u / 188);
    EXPECT_TRUE(DecodesVideo(file));
    // The info file beside it ends with the duration of the last block.
    const std::string nfo = ReadFile(timer->RecordFile + ".nfo");
    const size_t at = nfo.rfind("[Duration] \r\n");
    ASSERT_NE(at, std::string::npos) << nfo;
    EXPECT_EQ(nfo.substr(at + 13 + 8), "\r\n \r\n \r\n") << nfo;
    EXPECT_TRUE(IsSpanText(nfo.substr(at + 13, 8))) << nfo;
  }
}

TEST_F(RecordingTest, TimerRecordingUsesItsOwnPresetForFileChainAndInfoFile) {
  ASSERT_NO_FATAL_FAILURE(StartLive());
  // The default preset dumps into RecordFolder; the timer's own transcodes
  // into a program stream in a folder of its own, under its own name.
  const fs::path own = Folder / "own";
  fs::create_directories(own);
  auto comp = std::make_shared<TCompPreset>();
  comp->name = "small";
  comp->vcodec = "MPEG-2";
  comp->vbitrate = "400";
  comp->vwidth = "160";
  comp->vheight = "120";
  comp->vfps = "25";
  comp->vscale = "0";
  comp->acodec = "MPEG Audio";
  comp->abitrate = "64";
  comp->achannels = "2";
  comp->aallchannels = false;
  comp->mux_tv = "MPEG-PS";
  auto preset = std::make_shared<TRecPreset>();
  preset->name = "timer preset";
  preset->path = own.string();
  preset->filesyntax = "%C-news";
  preset->comp_preset_tv = comp;
  auto timer = std::make_shared<TRecTimer>();
  timer->name = "Evening news";
  timer->channel_id = Box->CurrentChannel()->ChannelID;
  timer->start_datetime = Form->BoxNow();
  timer->stopp_datetime = timer->start_datetime + 1.0 / 24;
  timer->recpreset = preset;
  // As the scheduler starts a timer: it is the current one, the button is
  // pressed in code.
  Rec().CurrentTimer = timer;
  Form->BtnRecordOffClick(false);
  ASSERT_TRUE(Rec().Recording) << Status();
  EXPECT_EQ(Form->Recorder().Folder(), own.string() + "/");
  EXPECT_EQ(Form->Recorder().Name(), "Lumi_Eins-news");
  EXPECT_EQ(Form->Recorder().Extension(), ".ps");
  EXPECT_EQ(timer->RecordFile, own.string() + "/Lumi_Eins-news");
  const std::string file = timer->RecordFile + ".ps";
  EXPECT_EQ(Vlc().VlcRecord->Options(),
            Slots({{0,
                    ":sout=#transcode{vcodec=mp2v,vb=400,fps=25,width=160,height=120,acodec=mpga,"
                    "ab=64,channels=2}:file{mux=ps,dst=\"" + file + "\"}"},
                   {2, ":network-caching=300"},
                   {3, ":sout-ts-es-id-pid"},
                   {4, ":ts-es-id-pid"}}));
  EXPECT_EQ(Vlc().VlcRecord->MRL(), LocalStream());
  EXPECT_TRUE(Messages.empty());

  ASSERT_TRUE(Grows(file, 20000)) << Status();
  Form->BtnRecordONClick(true);
  EXPECT_FALSE(Rec().Recording);
  EXPECT_FALSE(timer->Error) << timer->ErrorText;
  EXPECT_TRUE(DecodesVideo(file));
  EXPECT_NE(ReadFile(timer->RecordFile + ".nfo").find("[Duration] \r\n"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(RecordFolder)) << "nothing goes to the default preset's folder";
}

// --- Refusals and failures

TEST_F(RecordingTest, RefusedStartsSayWhyAndRecordNothing) {
  ASSERT_TRUE(Form->InitVLC());
  Box->NotStarted = false;
  const fs::path plainFile = Folder / "file.txt";
  std::ofstream(plainFile) << "not a folder";
  const std::string gone = (plainFile / "sub").string();
  // A folder nothing can be written into: as root only one the kernel
  // serves (root passes every permission check).
  std::string readOnly = "/proc";
  if (geteuid() != 0) {
    readOnly = (Folder / "ro").string();
    fs::create_directories(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const auto timerWith = [&](std::shared_ptr<TRecPreset> Preset) {
    auto timer = std::make_shared<TRecTimer>();
    timer->name = "scheduled";
    timer->recpreset = std::move(Preset);
    Rec().CurrentTimer = timer;
  };
  auto pathless = std::make_shared<TRecPreset>();
  pathless->name = "pathless";
  auto bad = testsupport::TranscodingPreset();
  bad->vbitrate = "fast";

  struct Case {
    std::string Name;
    std::function<void()> Setup;
    bool ByUser;
    std::string Message;  // the message box a click shows; empty: none
    std::string Reason;   // the failure the timer and status line get; empty: none
  };
  const Case kCases[] = {
      {"no default record preset", [&] { Rec().DefaultRecPresetIndex = 7; }, true,
       "No default record preset!", ""},
      {"no record path", [&] { Preset->path.clear(); }, true, "Missing record path!", ""},
      {"record path gone", [&] { Preset->path = gone; }, true, "Record path is not available!", ""},
      {"no channels",
       [&] {
         Box->SetCurrentBouquet(std::make_shared<TBouquet>());
         Form->BoxControl->FillChannels();
       },
       true, "", ""},
      {"folder cannot be written", [&] { Preset->path = readOnly; }, true, "", "cannot write "},
      {"compression preset with a wrong number", [&] { Preset->comp_preset_tv = bad; }, true, "",
       "no output chain for vlc_record"},
      {"no vlc_record",
       [&] {
         Vlc().VlcRecord.reset();
       },
       true, "", "vlc_record does not exist"},
      {"timer without a preset, no default",
       [&] {
         timerWith(nullptr);
         Rec().DefaultRecPresetIndex = 7;
       },
       false, "", "no default record preset"},
      {"timer's preset without a path", [&] { timerWith(pathless); }, false, "",
       "record preset \"pathless\" has no record path"},
      {"timer's record path gone",
       [&] {
         auto preset = std::make_shared<TRecPreset>(*Preset);
         preset->path = gone;
         timerWith(preset);
       },
       false, "", "record path " + gone + " is not available"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Rec().DefaultRecPresetIndex = 0;
    Preset->path = RecordFolder.string();
    Preset->comp_preset_tv = nullptr;
    Box->SetCurrentBouquet(Box->GetBouquet(0));
    Form->BoxControl->FillChannels();
    Rec().CurrentTimer = nullptr;
    Messages.clear();
    Form->SetStatus("before", false);
    c.Setup();

    Form->BtnRecordOffClick(c.ByUser);
    EXPECT_FALSE(Rec().Recording);
    if (Vlc().VlcRecord) {
      EXPECT_FALSE(Vlc().VlcRecord->HasPlayer());
    }
    EXPECT_EQ(Messages, c.Message.empty() ? std::vector<std::string>{}
                                          : std::vector<std::string>{c.Message});
    const std::shared_ptr<TRecTimer> timer = Rec().CurrentTimer;
    if (c.Reason.empty()) {
      EXPECT_EQ(Status(), "before") << "nothing failed";
      if (timer) {
        EXPECT_FALSE(timer->Error);
      }
    } else {
      EXPECT_EQ(Status().rfind("recording failed! (" + c.Reason, 0), 0u) << Status();
      ASSERT_TRUE(timer);
      EXPECT_TRUE(timer->Error);
      EXPECT_TRUE(timer->Done);
      EXPECT_FALSE(timer->Active);
      EXPECT_EQ(timer->ErrorText.rfind("recording failed: " + c.Reason, 0), 0u)
          << timer->ErrorText;
    }
    EXPECT_FALSE(Form->Recorder().HasFile());
    EXPECT_TRUE(fs::is_empty(RecordFolder));
  }
}

TEST_F(RecordingTest, MissingRecordPathOpensTheRecordPresetsPage) {
  new TFrmOptions(*Settings, std::string(LUMIVO_APPDIR) + "/");
  ASSERT_TRUE(FrmOptions);
  Preset->path.clear();
  // The dialog is modal: a timer sees what it shows and cancels it.
  QWidget *page = nullptr, *subPage = nullptr;
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (!FrmOptions->isVisible()) return;
    page = FrmOptions->PgcOptions->currentWidget();
    subPage = FrmOptions->PgcVLC->currentWidget();
    closer.stop();
    FrmOptions->reject();
  });
  closer.start();
  Form->BtnRecordOffClick(true);
  EXPECT_EQ(Messages, std::vector<std::string>{"Missing record path!"});
  EXPECT_EQ(page, FrmOptions->TabVLC);
  EXPECT_EQ(subPage, FrmOptions->TabSheet7);
  // Still no path: nothing records.
  EXPECT_FALSE(Rec().Recording);
  EXPECT_FALSE(Rec().CurrentTimer);
}

TEST_F(RecordingTest, RecordingThatLibvlcDoesNotWriteStopsAsFailed) {
  // The instances exist, but no stream plays: nothing serves the local
  // re-stream that vlc_record reads.
  ASSERT_TRUE(Form->InitVLC());
  Box->NotStarted = false;
  Form->BtnRecordOffClick(true);
  const std::shared_ptr<TRecTimer> timer = Rec().CurrentTimer;
  ASSERT_TRUE(timer);
  const std::string file = timer->RecordFile + ".ts";
  EXPECT_TRUE(WaitFor([&] { return !Rec().Recording; }, 20000));
  EXPECT_FALSE(Vlc().VlcRecord->HasPlayer());
  EXPECT_TRUE(timer->Error);
  EXPECT_TRUE(timer->Done);
  EXPECT_FALSE(timer->Active);
  EXPECT_NE(timer->ErrorText.find(file), std::string::npos) << timer->ErrorText;
  EXPECT_EQ(Status().rfind("recording failed! (", 0), 0u) << Status();
  EXPECT_NE(Logged().find("recording failed! ("), std::string::npos);
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(SizeOf(file), 0u);
}

// The box stops sending while a recording runs: a box that hangs (its
// stream stays open without data) or goes to standby (it closes). The
// recording's watch reports it failed (for the hung box once the stream
// watch plays the stream again), and the stream is played again as ever.
TEST_F(RecordingTest, ARecordingWhoseInputStopsIsReportedFailed) {
  ASSERT_NO_FATAL_FAILURE(StartLive());
  Form->VLCThread = std::make_unique<TVLCThread>(*Form);
  Form->StartVLCThread();
  const TStreamFault kFaults[] = {TStreamFault::Silent, TStreamFault::Standby};
  for (const TStreamFault fault : kFaults) {
    SCOPED_TRACE(fault == TStreamFault::Silent ? "a silent box" : "a box in standby");
    alarm(90);
    Sim->SetFaults({});
    if (!Vlc().VlcBase->HasPlayer()) {
      Form->PlayStream();
      ASSERT_TRUE(Decoding(*Vlc().VlcPlay));
    }
    Form->BtnRecordOffClick(true);
    ASSERT_TRUE(Rec().Recording) << Status();
    const std::shared_ptr<TRecTimer> timer = Rec().CurrentTimer;
    const fs::path file = timer->RecordFile + ".ts";
    ASSERT_TRUE(Grows(file, 200000));
    Logged();

    TBoxFaults faults;
    faults.Stream = fault;
    Sim->SetFaults(faults);
    ASSERT_TRUE(WaitFor([&] { return !Rec().Recording; }, 30000));
    EXPECT_TRUE(timer->Error);
    EXPECT_TRUE(timer->Done);
    EXPECT_FALSE(timer->Active);
    EXPECT_FALSE(Vlc().VlcRecord->HasPlayer());
    EXPECT_NE(timer->ErrorText.find(file.string()), std::string::npos) << timer->ErrorText;
    EXPECT_NE(Logged().find("recording failed! ("), std::string::npos);
    Form->StopStream();
  }
  Sim->SetFaults({});
  Form->StopVLCThread();
}

// A recording started while the box sends nothing (it hangs, its stream
// open without data; the stream watch plays it again meanwhile): libvlc
// never opens the recording's file. The recording fails and says why, on
// the status line as the recorder's failures do, and leaves no info file
// beside a recording that does not exist.
TEST_F(RecordingTest, ARecordingStartedWhileTheBoxSendsNothingFailsAndLeavesNoInfoFile) {
  alarm(90);
  TBoxFaults faults;
  faults.Stream = TStreamFault::Silent;
  Sim->SetFaults(faults);
  TStreamInfoRec info{};
  ASSERT_TRUE(Plugin->GetStreamInfo(0, info));
  Box->CurrentChannel()->StreamInfo.AssignRec(info);
  Box->LiveURL = Plugin->GetStreamURL(0, info, false, true, Opt().ip_pc, Opt().internal_port);
  Box->LiveURL = ReplaceAll(Box->LiveURL, ":31339/", ":" + std::to_string(Sim->StreamPort()) + "/");
  ASSERT_TRUE(Form->InitVLC());
  ASSERT_TRUE(Form->VLC_Init(Vlc().VlcPlay, "vlc_play", nullptr));
  Box->NotStarted = false;
  Form->VLCThread = std::make_unique<TVLCThread>(*Form);
  Form->StartVLCThread();
  Form->PlayStream();
  std::vector<std::string> shown;
  QObject::connect(Form.get(), &TBoxWindowBase::StatusTextChanged,
                   [&](const QString& Text) { shown.push_back(Text.toStdString()); });

  Form->BtnRecordOffClick(true);
  ASSERT_TRUE(Rec().Recording) << Status();
  const std::shared_ptr<TRecTimer> timer = Rec().CurrentTimer;
  ASSERT_TRUE(timer);
  const std::string file = timer->RecordFile + ".ts";
  ASSERT_TRUE(WaitFor([&] { return !Rec().Recording; }, 30000)) << Logged();

  EXPECT_TRUE(timer->Error);
  EXPECT_NE(timer->ErrorText.find(file), std::string::npos) << timer->ErrorText;
  const std::string failed = "recording failed! (";
  std::string said;
  for (const std::string& text : shown)
    if (text.starts_with(failed)) said = text;
  EXPECT_NE(said, "") << "the failure is never shown";
  EXPECT_NE(said.find(file), std::string::npos) << said;
  std::string left;
  for (const auto& entry : fs::directory_iterator(RecordFolder))
    left += entry.path().filename().string() + " (" + std::to_string(SizeOf(entry.path())) + ") ";
  EXPECT_EQ(left, "") << "neither a recording nor an info file stays";
  Form->StopStream();
  Form->StopVLCThread();
  Sim->SetFaults({});
}

// The box's own remote control zaps it to a channel of another transponder
// while a recording or a paused time-shift reads its stream: that stream
// goes silent. The box alone is zapped back (the players and the recording
// stay, nothing is played anew), the data of the program's channel comes
// again on the open stream, and the recording or the pause goes on: its
// file grows, nothing failed, the program's channel is still the one
// recorded.
TEST_F(RecordingTest, ABoxZappedByItsRemoteIsZappedBackWhileTheRecordingGoesOn) {
  constexpr int32_t kOther = 2;  // "Sport Süd", on another transponder
  ASSERT_NE(Sim->Data().Channels[0].TransportStreamId,
            Sim->Data().Channels[kOther].TransportStreamId);
  // The box's stream connection carries the transponder it showed when it
  // was opened: silent while the box shows another one.
  TBoxFaults shown;
  shown.ShownChannelStream = true;
  Sim->SetFaults(shown);
  ASSERT_NO_FATAL_FAILURE(StartLive());
  // The program has started: the watch acts.
  ::Starting = false;
  Form->VLCThread = std::make_unique<TVLCThread>(*Form);
  Form->StartVLCThread();
  const struct {
    const char* Name;
    bool Timeshift;
  } kCases[] = {{"a recording", false}, {"a paused time-shift", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    alarm(120);
    if (c.Timeshift)
      Form->PauseOrTimeshift();
    else
      Form->BtnRecordOffClick(true);
    ASSERT_TRUE(Rec().Recording) << Status();
    const std::shared_ptr<TRecTimer> timer = Rec().CurrentTimer;
    const fs::path file = timer->RecordFile + ".ts";
    ASSERT_TRUE(Grows(file, 200000));
    Sim->ClearRecords();
    Logged();

    ASSERT_TRUE(Sim->SetCurrentChannel(kOther));
    ASSERT_TRUE(WaitFor([&] { return !Sim->State().Zaps.empty(); }, 30000)) << Logged();
    EXPECT_EQ(Sim->State().Zaps, std::vector<std::string>{Sim->ChannelId(0)});
    EXPECT_TRUE(Grows(file, SizeOf(file) + 200000)) << "the data comes again";
    EXPECT_TRUE(WaitFor([&] { return !Form->StreamLost(); }, 20000));
    EXPECT_TRUE(Rec().Recording);
    EXPECT_FALSE(timer->Error) << timer->ErrorText;
    EXPECT_EQ(Vlc().Paused, c.Timeshift);
    EXPECT_EQ(Box->CurrentChannel()->ChannelID, Sim->ChannelId(0));
    const std::string log = Logged();
    EXPECT_NE(log.find("zapping the box back to " + Sim->ChannelId(0)), std::string::npos) << log;
    EXPECT_EQ(log.find("Play (vlc_base)"), std::string::npos) << "the held stream plays on";
    EXPECT_EQ(log.find("recording failed"), std::string::npos) << log;

    // The stop button ends it; live TV plays.
    Form->BtnRecordONClick(true);
    EXPECT_FALSE(Rec().Recording);
    ASSERT_TRUE(Decoding(*Vlc().VlcPlay));
  }
  Form->StopStream();
  Form->StopVLCThread();
  Sim->SetFaults({});
}

// --- Time-shift

TEST_F(RecordingTest, TimeshiftPausesLiveRecordsRawPlaysBackAndReturnsToLive) {
  ASSERT_NO_FATAL_FAILURE(StartLive());
  // A transcoding preset: the time-shift records raw all the same.
  Preset->comp_preset_tv = testsupport::TranscodingPreset();
  TLibVLC& play = *Vlc().VlcPlay;

  Form->PauseOrTimeshift();
  ASSERT_TRUE(Rec().Recording) << Status();
  EXPECT_TRUE(Vlc().Paused);
  EXPECT_FALSE(Rec().TimeshiftPlaying);
  EXPECT_TRUE(WaitFor([&] { return play.State() == TLibVLC::TState::Paused; }));
  EXPECT_EQ(Status(), "paused") << "a paused picture is not playing";
  const fs::path file = RecordFolder / "timeshift0.ts";
  EXPECT_EQ(Form->Recorder().Name(), "timeshift0");
  EXPECT_EQ(Rec().CurrentTimer->RecordFile, (RecordFolder / "timeshift0").string());
  ASSERT_EQ(Vlc().VlcRecord->Options().size(), 30u);
  EXPECT_EQ(Vlc().VlcRecord->Options()[0], ":demux=dump");
  EXPECT_EQ(Vlc().VlcRecord->Options()[1], ":demuxdump-file=" + file.string());
  // A few seconds to play back.
  ASSERT_TRUE(Grows(file, 600000));

  // Playback of the file while the recording goes on; pause and resume.
  Form->PauseOrTimeshift();
  EXPECT_TRUE(Rec().TimeshiftPlaying);
  EXPECT_FALSE(Vlc().Paused);
  EXPECT_TRUE(Rec().Recording);
  EXPECT_EQ(play.MRL(), file.string());
  EXPECT_TRUE(Decoding(play));
  Form->PauseOrTimeshift();
  EXPECT_TRUE(Vlc().Paused);
  EXPECT_TRUE(WaitFor([&] { return play.State() == TLibVLC::TState::Paused; }));
  EXPECT_EQ(Status(), "paused");
  Form->PauseOrTimeshift();
  EXPECT_FALSE(Vlc().Paused);
  EXPECT_TRUE(WaitFor([&] { return play.State() == TLibVLC::TState::Playing; }));
  EXPECT_EQ(Status().rfind("playing ", 0), 0u) << Status();

  // The stop button ends the recording and live TV plays again.
  Form->BtnRecordONClick(true);
  EXPECT_FALSE(Rec().Recording);
  EXPECT_FALSE(Rec().TimeshiftPlaying);
  EXPECT_FALSE(Vlc().Paused);
  EXPECT_FALSE(Vlc().VlcRecord->HasPlayer());
  EXPECT_EQ(play.MRL(), LocalStream());
  EXPECT_TRUE(Decoding(play));
  EXPECT_TRUE(fs::exists(RecordFolder / "timeshift0.nfo"));
}

TEST_F(RecordingTest, StreamStopEndsTheRecordingAndItsTimeshiftWithoutPlayingAgain) {
  ASSERT_NO_FATAL_FAILURE(StartLive());
  Form->PauseOrTimeshift();
  ASSERT_TRUE(Rec().Recording) << Status();
  const std::shared_ptr<TRecTimer> timer = Rec().CurrentTimer;
  // A recording of a few bytes at least: one of nothing leaves no info file.
  ASSERT_TRUE(Grows(RecordFolder / "timeshift0.ts", 1));

  Form->StopStream();
  EXPECT_FALSE(Rec().Recording);
  EXPECT_FALSE(Vlc().Paused);
  EXPECT_FALSE(Rec().TimeshiftPlaying);
  EXPECT_TRUE(timer->Done);
  EXPECT_FALSE(Vlc().VlcRecord->HasPlayer());
  EXPECT_FALSE(Vlc().VlcPlay->HasPlayer()) << "a stopped stream stays stopped";
  EXPECT_FALSE(Vlc().VlcBase->HasPlayer());
  EXPECT_TRUE(fs::exists(RecordFolder / "timeshift0.nfo"));
  EXPECT_EQ(Status(), "stream stopped!");
}

TEST_F(RecordingTest, PauseWithoutATimeshiftRecordingLeavesLiveTVAsItWas) {
  ASSERT_TRUE(Form->InitVLC());
  Box->NotStarted = false;
  // The server shows no picture and has no time-shift.
  Opt().mode = pmServer;
  Form->PauseOrTimeshift();
  EXPECT_FALSE(Vlc().Paused);
  EXPECT_FALSE(Rec().Recording);
  EXPECT_FALSE(Rec().CurrentTimer);
  EXPECT_TRUE(Messages.empty());

  // A refused time-shift recording takes the pause back.
  Opt().mode = pmLive;
  Preset->path.clear();
  Form->PauseOrTimeshift();
  EXPECT_EQ(Messages, std::vector<std::string>{"Missing record path!"});
  EXPECT_FALSE(Vlc().Paused);
  EXPECT_FALSE(Rec().Recording);
  EXPECT_FALSE(Rec().TimeshiftPlaying);
}

TEST_F(RecordingTest, ClosingTheProgramFinishesTheRecordingAndItsInfoFile) {
  ASSERT_NO_FATAL_FAILURE(StartLive());
  Opt().save_all_data = false;
  Form->BtnRecordOffClick(true);
  ASSERT_TRUE(Rec().Recording) << Status();
  const std::shared_ptr<TRecTimer> timer = Rec().CurrentTimer;
  ASSERT_TRUE(Grows(timer->RecordFile + ".ts", 1));

  Form->close();
  EXPECT_TRUE(Closing);
  EXPECT_FALSE(Rec().Recording);
  EXPECT_TRUE(timer->Done);
  EXPECT_FALSE(timer->Error);
  EXPECT_NE(ReadFile(timer->RecordFile + ".nfo").find("[Duration] \r\n"), std::string::npos);
}

}  // namespace
