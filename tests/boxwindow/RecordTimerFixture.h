#pragma once
// The record-timer scheduler's tests share this fixture: the main form off
// screen with two simulated Neutrino HD boxes (through the real plug-in),
// libvlc with dummy outputs, a clock of the test's own (SetNowFunction) that
// the tests set to the box time they want, and a fake ping (a real one to a
// loopback address always answers). The tests call the tick handler
// themselves; TimerRecord's own interval is set so long that it never
// fires by itself.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Bouquet.h"
#include "BoxInterface.h"
#include "BoxSimulator.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "ChannelProgram.h"
#include "DateTime.h"
#include "FktDLL.h"
#include "FrmLumivo.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "LibVLCFixture.h"
#include "Log.h"
#include "LogTail.h"
#include "Options.h"
#include "Ping.h"
#include "RecTimerValidation.h"
#include "Settings.h"
#include "SettingsItems.h"
#include "TestSupport.h"
#include "VLC.h"
#include "ZapFixture.h"

namespace rectimer_test {

using vlctest::WaitFor;

// The box addresses of the running test, its own: the plug-in names the
// stream port 31339, and tests of this suite run side by side. Two boxes,
// 127.a.b.151 and 127.a.b.152, with a and b taken from the test's name.
inline std::string TestAddress(int Box) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const size_t h = std::hash<std::string>{}(std::string(info->test_suite_name()) + "." +
                                            info->name());
  return "127." + std::to_string(1 + h % 250) + "." + std::to_string(1 + (h / 250) % 250) +
         "." + std::to_string(151 + Box);
}

// The test's clock: box time, since the boxes' clock offsets stay 0.
inline std::atomic<TDateTime> ClockNow{0};
inline TDateTime TestNow() { return ClockNow.load(); }

// 2024: 1 March is a Friday, 4 March a Monday.
inline TDateTime At(int Month, int Day, int Hour, int Minute, int Second = 0) {
  return EncodeDateTime(2024, Month, Day, Hour, Minute, Second);
}

using testsupport::TFakePing;

// The main form; off screen there is no X window for libvlc to draw into,
// so a picture instance made with the video window is made again without
// one (the dummy outputs), as the session tests do.
class TTestForm : public TFrmLumivo {
 public:
  using TFrmLumivo::TFrmLumivo;
  // Called when a zap reads the stream information.
  std::function<void()> OnReadStreamInfo;
  TStreamInfo ReadStreamInfo(const TStreamInfo* Existing,
                             const std::shared_ptr<TChannel>& Channel) override {
    if (Box && Box->VLC && Box->VLC->VlcPlay && Box->VLC->VlcPlay->VideoParent()) {
      EXPECT_TRUE(VLC_Init(Box->VLC->VlcPlay, "vlc_play", nullptr));
    }
    if (OnReadStreamInfo) OnReadStreamInfo();
    return TFrmLumivo::ReadStreamInfo(Existing, Channel);
  }
};

class RecordTimerTest : public vlctest::LibVLCFixture {
 protected:
  void SetUp() override {
    LibVLCFixture::SetUp();
    testsupport::BeginProgramState();
    SetMessageBoxHandler([this](const std::string& Text) { Messages.push_back(Text); });
    Folder = Temp.Path;
    ASSERT_FALSE(Folder.empty());
    RecordFolder = Folder / "rec";
    std::filesystem::create_directories(RecordFolder);
    Settings = std::make_unique<TSettings>((Folder / "Lumivo.ini").string());
    Opt = &Settings->Opt();
    ASSERT_TRUE(OpenLog((Folder / "Lumivo.log").string()));

    testsupport::ShortStreamWaits(*Opt, true);
    Opt->Interfaces = std::make_shared<TBoxInterfaces>();
    Opt->internal_port = std::to_string(testsupport::FreePort());
    Opt->delay_between_epgdata = 50;

    // Compression presets: the default one records raw, the other
    // transcodes; the default record preset records raw into RecordFolder.
    Opt->CompPresets.Clear();
    RawPreset = std::make_shared<TCompPreset>();
    RawPreset->name = "raw";
    RawPreset->mux_tv = RawPreset->mux_radio = "ts";
    Opt->CompPresets.Add(RawPreset->name, RawPreset);
    Transcoding = testsupport::TranscodingPreset();
    Transcoding->name = "h264";
    Transcoding->Index = 1;
    Transcoding->mux_tv = "ts";
    Transcoding->mux_radio = "ts";
    Opt->CompPresets.Add(Transcoding->name, Transcoding);
    Opt->Recording.RecPresets.Clear();
    RecPreset = std::make_shared<TRecPreset>();
    RecPreset->name = "default";
    RecPreset->path = RecordFolder.string();
    RecPreset->filesyntax = "%C_%T";
    RecPreset->comp_preset_tv = RecPreset->comp_preset_radio = RawPreset;
    Opt->Recording.RecPresets.Add(RecPreset->name, RecPreset);
    Opt->Recording.DefaultRecPresetIndex = 0;
    Opt->Recording.Timers.Clear();

    FktDLL = std::make_unique<TFktDLL>();
    Opt->Boxes.Clear();
    Address0 = TestAddress(0);
    ASSERT_NO_FATAL_FAILURE(zap_test::AddSimBox(Boxes[0], 0, Address0, 31339));
    ASSERT_NO_FATAL_FAILURE(zap_test::AddSimBox(Boxes[1], 1, TestAddress(1), 31339));
    Box = Boxes[0].Box.get();
    Opt->kelbo_index = 0;

    Ping = std::make_shared<TFakePing>();
    SetPing(Ping);
    ClockNow = At(3, 4, 19, 0);
    SetNowFunction(&TestNow);

    Form = std::make_unique<TTestForm>(*Settings);
    ::Starting = false;  // the form's creation sets it
    Form->SetWindowBox(Box);
    // As the session start leaves it: the combo lists the current bouquet.
    Form->BoxControl->FillChannels();
    Form->TimerRecord->setInterval(std::chrono::hours(24));
    Logged();
  }

  void TearDown() override {
    if (Form) {
      if (Form->TimerRecord) Form->TimerRecord->stop();
      for (auto& b : Boxes)
        if (b.Box) {
          b.Box->StopEPGThread();
          TBoxWindow::FreeVLCInstances(*b.Box);
        }
      Form->SetWindowBox(nullptr);
      Form.reset();
    }
    if (FrmOptions) {
      delete FrmOptions;
      FrmOptions = nullptr;
    }
    SetNowFunction(nullptr);
    SetPing(nullptr);
    FreeInterfaceCache();
    FktDLL.reset();
    for (auto& b : Boxes) b.Box.reset();
    Opt = nullptr;
    Settings.reset();
    CloseLog();
    for (auto& b : Boxes)
      if (b.Sim) b.Sim->Stop();
    SetMessageBoxHandler(nullptr);
    testsupport::EndProgramState();
    LibVLCFixture::TearDown();
  }

  // The box's players made and its session marked started, as the session
  // start leaves them; then the current channel plays.
  void StartEngine() {
    ASSERT_TRUE(Form->InitVLC());
    ASSERT_TRUE(Form->VLC_Init(Box->VLC->VlcPlay, "vlc_play", nullptr));
    Box->NotStarted = false;
    Form->ZapTo(Box->CurrentChannel());
    ASSERT_TRUE(WaitFor([&] { return Box->VLC->VlcPlay && Box->VLC->VlcPlay->IsPlaying(); },
                        20000));
    Logged();
  }

  std::shared_ptr<TChannel> ChannelAt(TKelbo& OfBox, int Bouquet, int Position) const {
    auto lock = OfBox.LockModel();
    return OfBox.GetBouquet(Bouquet)->GetChannel(Position);
  }

  // A timer of box 0 for the channel at Bouquet/Position, in the list.
  std::shared_ptr<TRecTimer> AddTimer(const std::string& Name, int EventType, TDateTime Start,
                                      TDateTime Stop, int Bouquet = 0, int Position = 0) {
    auto timer = std::make_shared<TRecTimer>();
    timer->Id = Opt->Recording.Timers.Count() + 1;
    timer->name = Name;
    timer->event_typ = EventType;
    timer->kelbo = 0;
    timer->bouquet_index = Bouquet;
    const std::shared_ptr<TChannel> channel = ChannelAt(*Box, Bouquet, Position);
    timer->channel_id = channel->ChannelID;
    timer->channel_name = channel->Name;
    timer->start_datetime = Start;
    timer->stopp_datetime = Stop;
    timer->offset = 5;
    Opt->Recording.Timers.Add(Name, timer);
    return timer;
  }

  // One tick at box time Now.
  void TickAt(TDateTime Now) {
    ClockNow = Now;
    Form->TimerRecordTimer();
  }

  std::string Logged() { return FTail.Fresh(Folder / "Lumivo.log"); }

  static size_t Occurrences(const std::string& Text, const std::string& Part) {
    size_t n = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
    return n;
  }

  TempFolder Temp{"lumivo-rectimer"};
  std::filesystem::path Folder, RecordFolder;
  std::unique_ptr<TSettings> Settings;
  TOptions* Opt = nullptr;
  std::shared_ptr<TCompPreset> RawPreset, Transcoding;
  std::shared_ptr<TRecPreset> RecPreset;
  zap_test::TSimBox Boxes[2];
  std::string Address0;  // the first box's address
  TKelbo* Box = nullptr;
  std::shared_ptr<TFakePing> Ping;
  std::unique_ptr<TTestForm> Form;
  std::vector<std::string> Messages;

 private:
  TLogTail FTail;
};

}  // namespace rectimer_test
