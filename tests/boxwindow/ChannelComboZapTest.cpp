// The control bar's channel combo in the real box window against a
// simulated box (ZapFixture.h): zaps and bouquet switches refill and select
// it without running its choice handler, and a failed start empties it, so
// that zaps stop.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "BoxControl.h"
#include "ComboBoxLumivo.h"
#include "ZapFixture.h"

namespace zap_test {

class ChannelComboZapTest : public ZapTest {
 protected:
  ChannelComboZapTest() { BoxAddress = "127.0.0.230"; }

  TComboBoxLumivo& Combo() const { return *Window->BoxControl->CmbChannels; }
  // The combo's items are the current bouquet's channels in order.
  void ExpectListsBouquet(int Bouquet) const {
    auto lock = Box->LockModel();
    const auto& channels = Box->GetBouquet(Bouquet)->Channels;
    ASSERT_EQ(Combo().count(), channels.Count());
    for (int i = 0; i < channels.Count(); ++i)
      EXPECT_EQ(Combo().itemText(i).toStdString(), channels.Text(i)) << i;
  }
};

TEST_F(ChannelComboZapTest, ZapsAndBouquetSwitchesRefillTheComboWithoutItsHandler) {
  QSignalSpy chosen(&Combo(), &QComboBox::activated);
  ExpectListsBouquet(0);

  struct TCase {
    const char* Name;
    bool Zap;  // else a bouquet switch
    int Bouquet, Position;  // the channel (zap) or the bouquet and channel (switch; -1: none)
    int ListedBouquet, Selected;
    int Count;  // the items afterwards
  };
  const TCase cases[] = {
      {"a zap into another bouquet", true, 1, 0, 1, 0, 2},
      {"a zap that brings sub-channels", true, 0, 2, 0, 2, 8},
      {"a zap to a sub-channel", true, 0, 4, 0, 4, 8},
      {"a switch without a channel, the current one not in the bouquet", false, 2, -1, 2, 0, 2},
      {"a switch with a channel of the bouquet", false, 1, 1, 1, 1, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Zap) {
      Window->ZapTo(ChannelAt(c.Bouquet, c.Position));
    } else {
      Window->SwitchBouquet(c.Bouquet, c.Position < 0 ? nullptr : ChannelAt(c.Bouquet, c.Position));
    }
    ExpectListsBouquet(c.ListedBouquet);
    EXPECT_EQ(Combo().count(), c.Count);
    EXPECT_EQ(Combo().currentIndex(), c.Selected);
  }
  EXPECT_EQ(chosen.count(), 0) << "filling in code is no choice";

  // A failed start empties the combo; a zap then stops before the box.
  Window->InitFailed("no connection");
  EXPECT_EQ(Combo().count(), 0);
  EXPECT_FALSE(Window->ChannelComboHasSelection());
  Window->SwitchBouquet(0, nullptr);
  ASSERT_TRUE(Window->ChannelComboHasSelection());
  Window->InitFailed("no connection");
  Sim->ClearRecords();
  const std::shared_ptr<TChannel> before = Box->CurrentChannel();
  Window->ZapTo(ChannelAt(0, 1));
  EXPECT_EQ(Box->CurrentChannel(), before);
  EXPECT_NE(Sim->State().CurrentChannel, 1);
}

}  // namespace zap_test
