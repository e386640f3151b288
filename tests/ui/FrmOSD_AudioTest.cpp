// The audio OSD on the fake box window: the current channel's tracks with
// the chosen one selected; Enter and a double-click switch the selected
// row's track through the window and close; nothing without a selection.
#include "FrmOSD_Audio.h"
#include "OSDListFixture.h"

namespace osdlist_test {
namespace {

enum : int { kU = 'U' };

class AudioTest : public OSDListTest {
 protected:
  void SetUp() override {
    OSDListTest::SetUp();
    Audio = AudioForm(W->OSD());
    ASSERT_TRUE(Audio);
    Current = Box->CurrentChannel();
  }
  void SetTracks(const std::string& Pids, const std::string& Names, int Selected) {
    const auto lock = Box->LockModel();
    Current->StreamInfo.AudioPIDs = Pids;
    Current->StreamInfo.AudioNames = Names;
    Current->StreamInfo.SelectedAudioTrack = Selected;
  }
  int Selected() const {
    const auto lock = Box->LockModel();
    return Current->StreamInfo.SelectedAudioTrack;
  }

  TFrmOSD_Audio* Audio = nullptr;
  std::shared_ptr<TChannel> Current;
};

TEST_F(AudioTest, ListsTheTracksAndSwitchesTheSelectedRow) {
  SetTracks("0x0065,0,0x0066", "deu,ac3,eng", 2);
  Audio->ShowAudio(Box, false, false);
  ASSERT_TRUE(Audio->IsShown());
  ASSERT_EQ(Audio->List->count(), 3);
  EXPECT_EQ(Audio->List->item(2)->text(), "eng");
  EXPECT_EQ(Audio->List->currentRow(), 2) << "the chosen track";

  Audio->List->setCurrentRow(0);
  EXPECT_TRUE(Press(*Audio, kEnter));
  EXPECT_FALSE(Audio->IsShown());
  EXPECT_EQ(W->AudioPid, 0x65);
  EXPECT_EQ(Selected(), 0);

  // A row without a PID switches nothing; the OSD closes all the same.
  Audio->ShowAudio(Box, false, false);
  EXPECT_EQ(Audio->List->currentRow(), 0);
  Audio->List->setCurrentRow(1);
  emit Audio->List->itemDoubleClicked(Audio->List->item(1));
  EXPECT_TRUE(Wait([&] { return !Audio->IsShown(); }));
  EXPECT_EQ(W->AudioPid, 0x65);
  EXPECT_EQ(Selected(), 0);

  // No selection: nothing.
  Audio->ShowAudio(Box, false, false);
  Audio->List->clearSelection();
  const int calls = W->SwitchAudioCalls;
  EXPECT_TRUE(Press(*Audio, kEnter));
  EXPECT_EQ(W->SwitchAudioCalls, calls);
  EXPECT_FALSE(Audio->IsShown());
}

TEST_F(AudioTest, TheAudioKeyAndEscCloseOtherKeysPassOn) {
  SetTracks("0x0065,0x0066", "deu,eng", 0);
  for (int key : {int{kU}, int{kEscape}}) {
    Audio->ShowAudio(Box, false, false);
    EXPECT_TRUE(Press(*Audio, key));
    EXPECT_FALSE(Audio->IsShown());
  }
  Audio->ShowAudio(Box, false, false);
  EXPECT_FALSE(Press(*Audio, kLeft));
  EXPECT_FALSE(Press(*Audio, kQ));
  EXPECT_TRUE(Audio->IsShown());
  EXPECT_EQ(W->SwitchAudioCalls, 0);
}

}  // namespace
}  // namespace osdlist_test
