// The fake box window the OSD tests use: its box and the model changes of
// its operations.

#include <gtest/gtest.h>

#include "FakeBoxWindow.h"
#include "FrmOSD_Info.h"

TEST(FakeBoxWindowTest, BuildsTheFormsOnPanel1AndABoxWithACurrentChannel) {
  FakeOptions options;
  FakeBoxWindow window;
  ASSERT_NE(InfoForm(window.OSD()), nullptr);
  EXPECT_EQ(window.OSD()->Info->parentWidget(), window.Panel1);
  ASSERT_NE(window.CurrentChannel(), nullptr);
  EXPECT_EQ(window.CurrentChannel()->Name, "Das Erste");
  EXPECT_EQ(window.Box->BouquetCount(), 3);

  window.SwitchBouquet(1, nullptr);
  EXPECT_EQ(window.CurrentBouquet()->Data.Name, "02. Movies");
  EXPECT_EQ(window.Box->GetCurrentBouquetIndex(), 1);
  auto kino = window.Box->GetChannel(2);
  ASSERT_NE(kino, nullptr);
  window.SwitchChannel(window.Box.get(), kino, true);
  EXPECT_EQ(window.SwitchChannelCalls, 1);
  EXPECT_EQ(window.CurrentChannel(), kino);
}
