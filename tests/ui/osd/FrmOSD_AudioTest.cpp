// The audio OSD on the fake box window: the current channel's tracks with
// the chosen one selected; Enter and a double-click choose the selected
// row's track through the window's menu commands, by its PID, and close;
// nothing without a selection or PID.
#include "FrmOSD_Audio.h"

#include <vector>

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

  const std::vector<int>& chosen = W->MenuCommands.AudioPids;
  Audio->List->setCurrentRow(0);
  EXPECT_TRUE(Press(*Audio, kEnter));
  EXPECT_FALSE(Audio->IsShown());
  EXPECT_EQ(chosen, std::vector<int>{0x65});

  // The third row's own PID, by a double-click.
  Audio->ShowAudio(Box, false, false);
  Audio->List->setCurrentRow(2);
  emit Audio->List->itemDoubleClicked(Audio->List->item(2));
  EXPECT_TRUE(Wait([&] { return !Audio->IsShown(); }));
  EXPECT_EQ(chosen, (std::vector<int>{0x65, 0x66}));

  // A row without a PID chooses nothing; the OSD closes all the same.
  Audio->ShowAudio(Box, false, false);
  Audio->List->setCurrentRow(1);
  emit Audio->List->itemDoubleClicked(Audio->List->item(1));
  EXPECT_TRUE(Wait([&] { return !Audio->IsShown(); }));
  EXPECT_EQ(chosen.size(), 2u);

  // No selection: nothing.
  Audio->ShowAudio(Box, false, false);
  Audio->List->clearSelection();
  EXPECT_TRUE(Press(*Audio, kEnter));
  EXPECT_EQ(chosen.size(), 2u);
  EXPECT_FALSE(Audio->IsShown());
  EXPECT_EQ(W->SwitchAudioCalls, 0) << "the OSD switches through the menu commands only";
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
  EXPECT_TRUE(W->MenuCommands.AudioPids.empty());
}

}  // namespace
}  // namespace osdlist_test
