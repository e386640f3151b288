// The box start fills the options dialog's timer page: the box's bouquets
// into its bouquet combo, and the zap to the box's channel the channels of
// the current bouquet into its channel combo, that channel selected.

#include <gtest/gtest.h>

#include <QComboBox>
#include <memory>
#include <string>

#include "FrmOptions.h"
#include "SessionStartFixture.h"
#include "Settings.h"

namespace session_test {

TEST_F(SessionStartTest, TheStartFillsTheTimerPagesBouquetsAndChannels) {
  TSettings settings((Folder / "Lumivo.ini").string());
  const std::unique_ptr<TFrmOptions> dialog =
      std::make_unique<TFrmOptions>(settings, std::string(LUMIVO_APPDIR) + "/");
  ASSERT_EQ(FrmOptions, dialog.get());
  // The settings made their own settings object the run's: the test's is.
  Options = Opt.get();
  TBoxSimulator& sim = StartSim(TFirmware::Neutrino, "127.0.0.245", false);
  ASSERT_TRUE(sim.SetCurrentChannel(1));
  auto box = AddBox(sim, "");

  Window->InitKelbo(true);

  ASSERT_EQ(box->BouquetCount(), 3);
  const QComboBox& bouquets = *FrmOptions->CmbTimerBouquet;
  const QComboBox& channels = *FrmOptions->CmbTimerChannel;
  {
    auto lock = box->LockModel();
    ASSERT_EQ(bouquets.count(), 3);
    for (int i = 0; i < bouquets.count(); ++i)
      EXPECT_EQ(bouquets.itemText(i).toStdString(), box->GetBouquet(i)->Data.Name);
    EXPECT_EQ(bouquets.currentIndex(), 0);
    const auto& current = box->CurrentBouquet()->Channels;
    ASSERT_EQ(channels.count(), current.Count());
    EXPECT_EQ(channels.currentIndex(), 1);
    EXPECT_EQ(channels.currentText().toStdString(), current.Text(1));
  }
}

}  // namespace session_test
