// The details, the number entry and the audio OSD of a real box window on
// the simulated box: Enter in the details and in the number entry zaps the
// box; the audio OSD's choice becomes the window's track (a table of PID
// lists with empty and zero PIDs), and on the playing fixture stream the
// chosen PID is the track libvlc plays.

#include <gtest/gtest.h>

#include <QScrollArea>
#include <memory>
#include <string>

#include "FrmOSD_Audio.h"
#include "FrmOSD_Details.h"
#include "FrmOSD_Numbers.h"
#include "HotkeyManager.h"
#include "IniFile.h"
#include "NoVScrolllistbox.h"
#include "OSDForms.h"
#include "QtWait.h"
#include "ZapFixture.h"

namespace zap_test {
namespace {

constexpr int kEnter = 13, kPgDn = 34;

class OSDDetailsZap : public ZapTest {
 protected:
  OSDDetailsZap() { BoxAddress = "127.0.0.190"; }

  void SetUp() override {
    ZapTest::SetUp();
    if (HasFatalFailure()) return;
    // The window again, now with the real OSD forms.
    Window.reset();
    Window = std::make_unique<TBoxWindow>(nullptr, [](TOSDKind Kind, QWidget* Panel) {
      return OSDFormFactory(dynamic_cast<TBoxWindowBase*>(Panel->window()))(Kind, Panel);
    });
    Window->IsMainWindow = true;
    Window->SetWindowBox(Box);
    // As the session start leaves it: the combo lists the current bouquet.
    Window->BoxControl->FillChannels();
    Window->show();
    Details = DetailsForm(Window->OSD());
    Numbers = NumbersForm(Window->OSD());
    Audio = AudioForm(Window->OSD());
    ASSERT_TRUE(Details && Numbers && Audio);
    Ini = std::make_unique<TIniFile>((Folder / "Lumivo.ini").string());
    Scroll.setWidget(new QWidget);
    HotkeyManager = new THotkeyManager(*Ini);
    HotkeyManager->LoadFromIni(&Scroll);
  }

  void TearDown() override {
    delete HotkeyManager;
    HotkeyManager = nullptr;
    ZapTest::TearDown();
  }

  bool Wait(const std::function<bool()>& Done) {
    return testsupport::WaitFor(Done, std::chrono::seconds(20), testsupport::PumpQtEvents);
  }
  bool Press(TOSDPanel& Form, int Key) { return Form.HandleKey(TKeyPress{Key, 0}); }

  TFrmOSD_Details* Details = nullptr;
  TFrmOSD_Numbers* Numbers = nullptr;
  TFrmOSD_Audio* Audio = nullptr;
  std::unique_ptr<TIniFile> Ini;
  QScrollArea Scroll;
};

TEST_F(OSDDetailsZap, EnterInTheDetailsAndTheNumberEntryZapsTheBox) {
  const std::shared_ptr<TChannel> first = ChannelAt(0, 0), second = ChannelAt(0, 1),
                                  third = ChannelAt(0, 2);
  ASSERT_TRUE(first && second && third);
  ASSERT_EQ(Box->CurrentChannel(), first);
  Sim->ClearRecords();

  Details->ShowDetails(Box, first, 0, false, false);
  ASSERT_TRUE(Details->IsShown());
  EXPECT_FALSE(Press(*Details, kEnter)) << "the channel playing: nothing";
  ASSERT_TRUE(Press(*Details, kPgDn));
  EXPECT_EQ(Details->Channel, second);
  EXPECT_TRUE(Sim->State().Zaps.empty()) << "stepping does not zap";
  EXPECT_TRUE(Press(*Details, kEnter));
  ASSERT_TRUE(Wait([&] { return Count(Sim->State().Zaps, second->ChannelID) == 1; }));
  ASSERT_TRUE(Wait([&] { return Box->CurrentChannel() == second; }));
  EXPECT_FALSE(Details->IsShown());

  int number = 0;
  {
    const auto lock = Box->LockModel();
    number = third->GlobalIndex + 1;
  }
  ASSERT_LT(number, 10);
  Numbers->ShowNumbers(Box, '0' + number, -1, true, false);
  ASSERT_EQ(Numbers->Number, number);
  EXPECT_FALSE(Press(*Numbers, kEnter));
  ASSERT_TRUE(Wait([&] { return Count(Sim->State().Zaps, third->ChannelID) == 1; }));
  ASSERT_TRUE(Wait([&] { return Box->CurrentChannel() == third; }));
  EXPECT_FALSE(Numbers->IsShown());
}

// The row chosen in the audio OSD is the track at that position of the
// stream information, whatever empty or zero PIDs stand before it.
TEST_F(OSDDetailsZap, TheAudioChoiceIsTheTrackAtTheRowsPosition) {
  struct Case {
    const char* Name;
    const char* Pids;
    const char* Names;
    int Row;            // chosen; -1: no selection
    const char* TrackId;  // the window's track afterwards
    int Selected;       // the stream information's choice afterwards
  };
  const Case kCases[] = {
      {"the second of two", "0x0065,0x0066", "deu,eng", 1, "0x0066", 1},
      {"the first of two", "0x0065,0x0066", "deu,eng", 0, "0x0065", 0},
      {"after a zero PID", "0x0065,0,0x0066", "deu,mis,eng", 2, "0x0066", 2},
      {"a zero PID's row", "0x0065,0,0x0066", "deu,mis,eng", 1, "0x0065", 0},
      {"after an empty PID", "0x0065,,0x0066", "deu,mis,eng", 2, "0x0066", 2},
      {"an empty PID's row", "0x0065,,0x0066", "deu,mis,eng", 1, "0x0065", 0},
      {"a name without a PID", "0x0065", "deu,eng", 1, "0x0065", 0},
      {"no selection", "0x0065,0x0066", "deu,eng", -1, "0x0065", 0},
  };
  const std::shared_ptr<TChannel> channel = Box->CurrentChannel();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    {
      const auto lock = Box->LockModel();
      channel->StreamInfo.AudioPIDs = c.Pids;
      channel->StreamInfo.AudioNames = c.Names;
      channel->StreamInfo.ListAllAudioTracks = true;
      channel->StreamInfo.SelectedAudioTrack = 0;
    }
    Window->AudioTrackId = "0x0065";
    Audio->ShowAudio(Box, false, false);
    ASSERT_TRUE(Audio->IsShown());
    if (c.Row < 0)
      Audio->List->clearSelection();
    else
      Audio->List->setCurrentRow(c.Row);
    EXPECT_TRUE(Press(*Audio, kEnter));
    EXPECT_FALSE(Audio->IsShown());
    EXPECT_EQ(Window->AudioTrackId, c.TrackId);
    const auto lock = Box->LockModel();
    EXPECT_EQ(channel->StreamInfo.SelectedAudioTrack, c.Selected);
  }
}

// Plays the box's stream, which the plug-in names on port 31339: an address
// of its own.
class OSDAudioPlay : public OSDDetailsZap {
 protected:
  OSDAudioPlay() {
    BoxAddress = "127.0.0.191";
    BoxStreamPort = 31339;
  }
};

TEST_F(OSDAudioPlay, OnThePlayingStreamTheChosenPidIsTheTrackPlayed) {
  StartEngine();
  const std::shared_ptr<TChannel> lumi = ChannelAt(0, 0);
  ASSERT_TRUE(Window->SwitchChannel(Box, lumi, true));
  ASSERT_TRUE(WaitDecoding(true));
  std::string pids;
  {
    const auto lock = Box->LockModel();
    pids = lumi->StreamInfo.AudioPIDs;
  }
  ASSERT_EQ(pids, "0x0065,0x0066");
  TLibVLC* play = Box->VLC->VlcPlay.get();
  for (int row : {1, 0}) {
    SCOPED_TRACE(row);
    Audio->ShowAudio(Box, false, false);
    Audio->List->setCurrentRow(row);
    EXPECT_TRUE(Press(*Audio, kEnter));
    const int pid = row == 0 ? 0x65 : 0x66;
    EXPECT_TRUE(Wait([&] { return play->GetAudioTrack() == pid; })) << play->GetAudioTrack();
  }
}

}  // namespace
}  // namespace zap_test
