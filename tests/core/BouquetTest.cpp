/*
 * Tests a bouquet's channel list. Channels are looked up by index or by id, and sub-channels are
 * inserted with their programme title and removed again. Menu and list fills are built from the
 * list, with the item at LastChannelIndex checked or selected. The helpers build a fixed
 * three-channel bouquet and read back each item's display text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bouquet.h"
#include "ModelTestUtil.h"

using namespace model_test;

namespace {

// A bouquet of channels a, b, c with ids id-a, id-b, id-c.
std::shared_ptr<TBouquet> Abc() {
  auto b = MakeBouquet("01. ABC", 0);
  for (const char* n : {"a", "b", "c"}) AddChannel(*b, MakeChannel(n, std::string("id-") + n));
  return b;
}

std::vector<std::string> Texts(const TBouquet& b) {
  std::vector<std::string> t;
  // The display text can differ from the channel's name: an inserted sub-channel's text carries
  // its programme title.
  for (const auto& item : b.Channels) t.push_back(item.Text);
  return t;
}

}  // namespace

TEST(Bouquet, GetChannelIsNullOutsideTheList) {
  auto b = Abc();
  for (int i : {-2, -1, 3, 100}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b->GetChannel(i), nullptr);
  }
  EXPECT_EQ(b->GetChannel(2)->Name, "c");
  EXPECT_EQ(TBouquet().GetChannel(0), nullptr);
}

TEST(Bouquet, IndexOfChannelIdFindsTheFirstExactMatch) {
  auto b = Abc();
  AddChannel(*b, MakeChannel("b again", "id-b"));
  EXPECT_EQ(b->IndexOfChannelId("id-b"), 1);
  // The match is exact and case-sensitive: an id of another case, a prefix of an id or an empty id
  // finds nothing.
  EXPECT_EQ(b->IndexOfChannelId("ID-B"), -1);
  EXPECT_EQ(b->IndexOfChannelId("id"), -1);
  EXPECT_EQ(b->IndexOfChannelId(""), -1);
}

TEST(Bouquet, SubChannelsAreInsertedWithTitleAndDetachedOnRemoval) {
  auto b = Abc();
  auto sub = MakeChannel("b option 2", "id-b2");
  sub->IsSubChannel = true;
  sub->CurrentProgram.Title = "Formel 1";
  // Position 5 lies beyond the three channels, so nothing is inserted and the count stays 3.
  EXPECT_FALSE(InsertChannelWithTitle(*b, 5, sub));
  EXPECT_EQ(b->Channels.Count(), 3);
  ASSERT_TRUE(InsertChannelWithTitle(*b, 2, sub));
  // The inserted item's text is the name, a comma and the current programme's title.
  EXPECT_EQ(Texts(*b), (std::vector<std::string>{"a", "b", "b option 2, Formel 1", "c"}));
  EXPECT_EQ(b->GetChannel(2), sub);

  std::weak_ptr<TChannel> watch = sub;
  // Only the list lets the sub-channel go; the object lives on while any other owner holds it, as
  // the weak pointer shows.
  b->RemoveSubChannels();
  EXPECT_EQ(Texts(*b), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(watch.expired()) << "still held, e.g. as the current channel";
  sub.reset();
  EXPECT_TRUE(watch.expired());
}

TEST(Bouquet, SubChannelMenu) {
  auto b = Abc();
  // With no sub-channels the menu is hidden and empty.
  TMenuFill none = b->BuildSubChannelMenu();
  EXPECT_FALSE(none.Visible);
  EXPECT_TRUE(none.Items.empty());

  for (int pos : {1, 3}) {
    auto sub = MakeChannel("sub" + std::to_string(pos), "s");
    sub->IsSubChannel = true;
    // The second insert counts the first, so the list becomes a, sub1, b, sub3, c and sub3 sits at
    // index 3.
    InsertChannelWithTitle(*b, pos, sub);
  }
  b->LastChannelIndex = 3;
  // Only sub-channels become items; the one at LastChannelIndex is checked and carries its
  // channel.
  TMenuFill menu = b->BuildSubChannelMenu();
  EXPECT_TRUE(menu.Visible);
  ASSERT_EQ(menu.Items.size(), 2u);
  EXPECT_EQ(menu.Items[0].Caption, "sub1");
  EXPECT_FALSE(menu.Items[0].Checked);
  EXPECT_EQ(menu.Items[1].Caption, "sub3");
  EXPECT_TRUE(menu.Items[1].Checked);
  EXPECT_EQ(menu.Items[1].Channel, b->GetChannel(3));
}

TEST(Bouquet, ChannelListsSelectTheLastChannel) {
  auto b = Abc();
  b->LastChannelIndex = 2;
  TChannelFill fill = b->FillComboBox();
  EXPECT_EQ(fill.Items, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(fill.Objects[2], b->GetChannel(2));
  EXPECT_EQ(fill.Selected, 2);
  b->LastChannelIndex = 3;
  // LastChannelIndex 3 lies past the last channel, so no item is selected.
  EXPECT_EQ(b->FillListBox().Selected, -1);
}
