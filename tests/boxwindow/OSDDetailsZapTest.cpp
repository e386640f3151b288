// The details, the number entry and the audio OSD of a real box window on
// the simulated box: Enter in the details and in the number entry zaps the
// box; the details over a list take the keys from it and give them back;
// the audio OSD's choice becomes the window's track (a table of PID lists
// with empty and zero PIDs), and on the playing fixture stream the chosen
// PID is the track libvlc plays.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "Channel.h"
#include "DetailsPanel.h"
#include "FrmOSD_Audio.h"
#include "FrmOSD_ChannelPrograms.h"
#include "FrmOSD_Channels.h"
#include "FrmOSD_Details.h"
#include "FrmOSD_Numbers.h"
#include "HotkeyManager.h"
#include "IniFile.h"
#include "InputHook.h"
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
    UnHookMouseKey();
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
  TWindowHandler Handler;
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

// Keys as the user presses them: Qt gives each to the focused widget, and the
// input hook offers it to the window's forms as well. While the details show
// over a list, Down pages their description and leaves the list beneath
// alone; after Esc the list's own keys move its selection again, without a
// click to give it the focus.
TEST_F(OSDDetailsZap, DetailsOverAListTakeTheKeysAndGiveThemBackToTheList) {
  TFrmOSD_Channels* channels = ChannelsForm(Window->OSD());
  TFrmOSD_ChannelPrograms* programs = ChannelProgramsForm(Window->OSD());
  ASSERT_TRUE(channels && programs);
  // Guides of a few programmes whose descriptions take pages.
  std::string description;
  for (int line = 0; line < 300; ++line) description += "Line " + std::to_string(line) + "\n";
  for (int position = 0; position < 3; ++position) {
    const std::shared_ptr<TChannel> channel = ChannelAt(0, position);
    ASSERT_TRUE(channel);
    const auto lock = Box->LockModel();
    channel->Programs.clear();
    for (int i = 0; i < 6; ++i) {
      auto program = std::make_shared<TChannelProgram>();
      program->ChannelID = channel->ChannelID;
      program->Index = i;
      program->Title = "Programme " + std::to_string(i);
      program->StartTime = std::to_string(18 + i) + ":00";
      program->Info2 = description;
      channel->Programs.push_back(program);
    }
    channel->CurrentProgram = *channel->Programs[0];
  }
  // The hook posts to the windows of the registry.
  Handler.RegisterMainWindow(Window.get());
  WindowHandler = &Handler;
  Window->activateWindow();
  ASSERT_TRUE(Wait([&] { return QApplication::activeWindow() == Window.get(); }));
  HookMouseKey();
  const auto key = [&](Qt::Key Key) {
    // The key block of the key before is over.
    Window->KeyBlock.Clear();
    QTest::keyClick(Window->windowHandle(), Key);
    QCoreApplication::processEvents();
  };

  struct Case {
    const char* Name;
    std::function<void()> OpenList;
    std::function<TNoVScrolllistbox*()> List;
    Qt::Key DetailsKey;
  };
  const Case kCases[] = {
      {"channel list", [&] { channels->ShowChannels(Box, false, false); },
       [&] { return channels->List; }, Qt::Key_I},
      {"programme list",
       [&] { programs->ShowChannelPrograms(Box, ChannelAt(0, 0), false, false); },
       [&] { return programs->List; }, Qt::Key_Return},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    c.OpenList();
    TNoVScrolllistbox* list = c.List();
    ASSERT_TRUE(list);
    ASSERT_TRUE(Wait([&] { return QApplication::focusWidget() == list; }));
    key(Qt::Key_Down);
    ASSERT_EQ(list->currentRow(), 1) << "the list takes Down";

    key(c.DetailsKey);
    ASSERT_TRUE(Details->IsShown());
    QScrollBar* page = Details->Panel()->Description->verticalScrollBar();
    ASSERT_GT(page->maximum(), 0);
    const int top = page->value();
    key(Qt::Key_Down);
    EXPECT_GT(page->value(), top) << "Down pages the description";
    EXPECT_EQ(list->currentRow(), 1) << "the list beneath stays";

    key(Qt::Key_Escape);
    ASSERT_FALSE(Details->IsShown());
    EXPECT_EQ(QApplication::focusWidget(), list);
    const int row = list->currentRow();
    key(Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), row + 1) << "Down moves the list again";
    key(Qt::Key_Escape);
  }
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
