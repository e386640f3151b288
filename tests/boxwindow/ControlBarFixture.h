#pragma once
// The control bar's tests share this fixture: a box window with its real bar
// and OSD forms, a simulated box streaming on this suite's own address
// through the real plug-in, libvlc with dummy outputs, and a record preset
// that dumps into a folder of the test's own.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BoxControl.h"
#include "ComboBoxLumivo.h"
#include "Host.h"
#include "Recorder.h"
#include "ZapFixture.h"

namespace controlbar_test {

using namespace zap_test;

// What a button shows: visible and down.
struct TButtonState {
  bool Visible, Down;
  bool operator==(const TButtonState&) const = default;
};

inline TButtonState StateOf(const QToolButton* Button) {
  return {Button->isVisibleTo(Button->parentWidget()), Button->isChecked()};
}

inline std::ostream& operator<<(std::ostream& Out, const TButtonState& S) {
  return Out << (S.Visible ? "visible" : "hidden") << "/" << (S.Down ? "down" : "up");
}

class ControlBarTest : public ZapTest {
 protected:
  ControlBarTest() {
    // A test that plays the box's stream, which the plug-in names on port
    // 31339, has an address of its own: ctest runs the tests side by side.
    // The others stream from a free port.
    static const std::map<std::string, std::string> kPlaying = {
        {"SoundSwitchKeepsItsStateWithoutAPlayer", "127.0.0.223"},
        {"PlayZapsToTheSelectionAndTheStreamsStopShowsStopped", "127.0.0.224"},
        {"RecordButtonsShowWhatTheRecordingDid", "127.0.0.225"},
        {"PauseStartsTheTimeshiftPlaysItBackAndStopReturnsToLive", "127.0.0.226"},
        {"ServerModesPlayButtonTogglesTheStream", "127.0.0.227"},
        {"BarUnderThePlayingVideo", "127.0.0.221"},
        {"VolumeBarShowsEveryWheelAndKeyStep", "127.0.0.228"},
    };
    const auto at = kPlaying.find(::testing::UnitTest::GetInstance()->current_test_info()->name());
    BoxStreamPort = at == kPlaying.end() ? 0 : 31339;
    BoxAddress = at == kPlaying.end() ? "127.0.0.220" : at->second;
  }

  void SetUp() override {
    ZapTest::SetUp();
    if (HasFatalFailure()) return;
    SetMessageBoxHandler([this](const std::string& Text) { Messages.push_back(Text); });
    RecordFolder = Folder / "rec";
    std::filesystem::create_directories(RecordFolder);
    Opt->record_active = true;
    Preset = std::make_shared<TRecPreset>();
    Preset->name = "default";
    Preset->path = RecordFolder.string();
    Preset->filesyntax = "%C_%T";
    Preset->with_playback = true;
    Opt->Recording.RecPresets.Add(Preset->name, Preset);
    Opt->Recording.DefaultRecPresetIndex = 0;
    Opt->default_recordtime = "90";
    Bar = Window->BoxControl;
    ASSERT_NE(Bar, nullptr);
  }

  void TearDown() override {
    if (Window) Window->Recorder().StopWatch();
    ZapTest::TearDown();
  }

  // The combo lists the current bouquet with its current channel selected.
  void ListChannels() {
    Bar->FillChannels();
    ASSERT_GT(Bar->CmbChannels->count(), 0);
    ASSERT_TRUE(Bar->HasSelection());
  }

  // The box plays its current channel, as a session leaves it.
  void PlayLive() {
    StartEngine();
    ListChannels();
    ASSERT_TRUE(Window->ZapTo(ChannelAt(0, 0)));
    ASSERT_TRUE(WaitDecoding(true)) << Logged();
  }

  TButtonState Play() const { return StateOf(Bar->BtnPlay); }
  TButtonState Pause() const { return StateOf(Bar->BtnPause); }
  TButtonState RecordOff() const { return StateOf(Bar->BtnRecordOff); }
  TButtonState RecordOn() const { return StateOf(Bar->BtnRecordOn); }

  // The record buttons as they are while nothing records, and while a
  // recording runs (the stop button over the record button).
  void ExpectIdleRecordButtons() {
    EXPECT_EQ(RecordOff(), (TButtonState{true, false}));
    EXPECT_EQ(RecordOn(), (TButtonState{false, false}));
  }
  void ExpectRecordingButtons() {
    EXPECT_EQ(RecordOn(), (TButtonState{true, true}));
    EXPECT_FALSE(RecordOff().Visible);
  }

  TBoxControl* Bar = nullptr;
  std::filesystem::path RecordFolder;
  std::shared_ptr<TRecPreset> Preset;
  std::vector<std::string> Messages;
};

}  // namespace controlbar_test
