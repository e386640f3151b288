// The control bar's record buttons follow the record-timer scheduler's
// recording: they swap at its start and swap back at its end, though no
// button was pressed.

#include <QToolButton>

#include "BoxControl.h"
#include "FrmOptions.h"
#include "RecordTimerFixture.h"

namespace rectimer_test {

TEST_F(RecordTimerTest, ControlBarFollowsTheSchedulersRecording) {
  StartEngine();
  Opt->no_epgdata = true;
  TBoxControl* bar = Form->BoxControl;
  const auto shown = [bar](QToolButton* Button) {
    return Button->isVisibleTo(bar->PnlControls);
  };
  AddTimer("Film", 0, At(3, 4, 20, 0), At(3, 4, 20, 30));

  TickAt(At(3, 4, 19, 55));
  ASSERT_TRUE(Opt->Recording.Recording) << Logged();
  EXPECT_TRUE(shown(bar->BtnRecordOn));
  EXPECT_TRUE(bar->BtnRecordOn->isChecked());
  EXPECT_FALSE(shown(bar->BtnRecordOff));

  TickAt(At(3, 4, 20, 35, 1));
  EXPECT_FALSE(Opt->Recording.Recording);
  EXPECT_FALSE(shown(bar->BtnRecordOn));
  EXPECT_TRUE(shown(bar->BtnRecordOff));
  EXPECT_FALSE(bar->BtnRecordOff->isChecked());
}

}  // namespace rectimer_test
