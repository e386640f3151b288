/*
 * Exercises the box model TKelbo and its list TKelboes through their public calls. It covers index
 * lookups, search by channel id, the box's own fallback bouquet and channel, the selection handed
 * to the bouquet combo and list, the nested bouquet menu, the intake of plug-in records, the HTTP
 * time-out rule and the refusals of BindInterface. Each test builds its own box with the
 * MakeBouquet, MakeChannel and AddChannel helpers. WithOptions swaps the global Options for one
 * test, and SetCurrent gives a box a current bouquet while the model lock is held.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoxInterface.h"
#include "HttpClient.h"
#include "IniFile.h"
#include "Kelbo.h"
#include "ModelTestUtil.h"
#include "Options.h"
#include "TempFolder.h"

using namespace model_test;

namespace {

// Installs a settings object of its own as Options for one test.
class WithOptions {
 public:
  // Saves the global Options pointer before pointing it at Opt, and the destructor puts it back,
  // so settings changed in one test do not reach the next. Options refers to Opt only while this
  // object lives.
  WithOptions() : FOld(Options) { Options = &Opt; }
  ~WithOptions() { Options = FOld; }
  TOptions Opt;

 private:
  TOptions* FOld;
};

// A box whose current bouquet holds the channels named.
void SetCurrent(TKelbo& Box, const std::vector<std::pair<std::string, std::string>>& Channels) {
  auto b = MakeBouquet("01. Current", 0);
  for (const auto& [name, id] : Channels) AddChannel(*b, MakeChannel(name, id));
  // The guard from LockModel lives until the function returns, so adding the bouquet and making it
  // current happen under one lock.
  auto lock = Box.LockModel();
  Box.Bouquets.Add(b->Data.Name, b);
  Box.SetCurrentBouquet(b);
}

}  // namespace

TEST(Kelbo, LookupsAreNullOutsideTheLists) {
  TKelbo box;
  EXPECT_EQ(box.GetChannel(0), nullptr) << "the box's own empty bouquet";
  EXPECT_EQ(box.GetBouquet(0), nullptr);
  SetCurrent(box, {{"a", "1"}, {"b", "2"}});
  for (int i : {-1, 2}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(box.GetChannel(i), nullptr);
    // With only one bouquet, index 0 is the only valid one, so 2 is mapped to 1, the first index
    // past the end; -1 is checked for both lookups.
    EXPECT_EQ(box.GetBouquet(i == 2 ? 1 : i), nullptr);
  }
  EXPECT_EQ(box.GetChannel(1)->Name, "b");
  EXPECT_EQ(box.GetBouquet(0)->Data.Name, "01. Current");
}

TEST(Kelbo, FindChannelByIdTakesTheLastExactMatch) {
  TKelbo box;
  SetCurrent(box, {{"a", "x"}, {"b", "y"}, {"c", "x"}});
  // Id "x" is at positions 0 and 2, so "c" shows that the last match wins. The "X" and empty
  // lookups show that the comparison is exact and case-sensitive.
  EXPECT_EQ(box.FindChannelById("x")->Name, "c");
  EXPECT_EQ(box.FindChannelById("X"), nullptr);
  EXPECT_EQ(box.FindChannelById(""), nullptr);
  // With the box's Index at -1, even an id that is in the current bouquet yields null.
  box.Index = -1;
  EXPECT_EQ(box.FindChannelById("y"), nullptr);
}

TEST(Kelbo, CurrentBouquetAndChannelAreTheBoxsOwnUntilChosen) {
  TKelbo box;
  ASSERT_NE(box.CurrentBouquet(), nullptr);
  ASSERT_NE(box.CurrentChannel(), nullptr);
  int32_t bouquetIndex = 7;
  std::string name = "x", id = "y";
  // Before a bouquet and channel are chosen, the call returns false and still overwrites its
  // out-parameters: 7 becomes 0 and both texts are emptied.
  EXPECT_FALSE(box.CurrentChannelForTimer(bouquetIndex, name, id));
  EXPECT_EQ(bouquetIndex, 0);
  EXPECT_EQ(name, "");
  EXPECT_EQ(id, "");

  auto b = MakeBouquet("02. Sport", 1);
  auto c = MakeChannel("Eurosport", "es");
  AddChannel(*b, c);
  box.SetCurrentBouquet(b);
  box.SetCurrentChannel(c);
  EXPECT_TRUE(box.CurrentChannelForTimer(bouquetIndex, name, id));
  EXPECT_EQ(bouquetIndex, 1);
  EXPECT_EQ(name, "Eurosport");
  EXPECT_EQ(id, "es");

  // Clearing the current channel falls back to the box's own channel. CurrentChannel stays
  // non-null, while HasCurrentChannel and the timer lookup report none.
  box.SetCurrentChannel(nullptr);
  EXPECT_FALSE(box.HasCurrentChannel());
  EXPECT_NE(box.CurrentChannel(), nullptr);
  EXPECT_FALSE(box.CurrentChannelForTimer(bouquetIndex, name, id));
}

TEST(Kelbo, BouquetListsSelectByTheSelectedBouquet) {
  struct Case {
    int bouquets;
    int selected;
    int combo;
    int list;
  } const cases[] = {
      {3, 1, 1, 2},
      {1, 0, 0, -1},  // the list entry after the only one does not exist
      {0, 0, -1, -1},
      {3, 5, -1, -1},
  };
  // Traced: with 3 bouquets and selected 1, the combo marks 1 and the list marks 2, the entry
  // after it. With one bouquet, 0+1 is past the end, so -1. With no bouquets, or selected 5 of 3,
  // both give -1.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bouquets) + " bouquets, selected " + std::to_string(c.selected));
    TKelbo box;
    for (int i = 0; i < c.bouquets; ++i) {
      auto b = MakeBouquet("B" + std::to_string(i), i);
      box.Bouquets.Add(b->Data.Name, b);
    }
    box.SelectedBouquetIndex = c.selected;
    EXPECT_EQ(box.FillBouquetCombo().Items.size(), size_t(c.bouquets));
    EXPECT_EQ(box.FillBouquetCombo().Selected, c.combo);
    EXPECT_EQ(box.FillBouquetList().Selected, c.list);
  }
}

TEST(Kelbo, BouquetMenuBreaksColumnsEveryNItems) {
  TKelbo box;
  for (int i = 0; i < 70; ++i) {
    auto b = MakeBouquet("B" + std::to_string(i), i);
    box.Bouquets.Add(b->Data.Name, b);
  }
  std::vector<TMenuEntry> menu = box.BuildBouquetMenu(30);
  ASSERT_EQ(menu.size(), 70u);
  std::vector<int> breaks;
  for (int i = 0; i < 70; ++i)
    if (menu[size_t(i)].ColumnBreak) breaks.push_back(i);
  // Breaks fall on items 30 and 60, the first item of each new column, and not on item 0. A count
  // of 0 gives no menu at all.
  EXPECT_EQ(breaks, (std::vector<int>{30, 60}));
  EXPECT_TRUE(box.BuildBouquetMenu(0).empty());
}

TEST(Kelbo, BouquetMenuLeavesSubChannelsOutOfItemsAndBreaks) {
  TKelbo box;
  auto b0 = MakeBouquet("01. A", 0);
  auto b1 = MakeBouquet("02. B", 1);
  for (const char* n : {"a", "s1", "b", "s2", "c", "d"}) {
    auto c = MakeChannel(n, std::string("id-") + n);
    c->IsSubChannel = n[0] == 's';
    c->CurrentProgram.Title = std::string("title ") + n;
    AddChannel(*b1, c);
  }
  box.Bouquets.Add(b0->Data.Name, b0);
  box.Bouquets.Add(b1->Data.Name, b1);
  box.SetCurrentBouquet(b1);
  box.SetCurrentChannel(b1->GetChannel(4));  // "c" at position 4

  // With a count of 2, the two bouquets fit in one column. Inside "02. B" only a, b, c and d
  // count, so the break falls on "c", the third item; if the sub-channel s1 counted, it would have
  // fallen on "b".
  std::vector<TMenuEntry> menu = box.BuildBouquetMenu(2);
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_FALSE(menu[0].Checked);
  EXPECT_TRUE(menu[1].Checked);
  EXPECT_TRUE(menu[0].Children.empty());
  const auto& items = menu[1].Children;
  std::vector<std::string> captions;
  std::vector<bool> breaks, checked;
  for (const auto& item : items) {
    captions.push_back(item.Caption);
    breaks.push_back(item.ColumnBreak);
    checked.push_back(item.Checked);
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(breaks, (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(checked, (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(items[2].Hint, "title c");
  EXPECT_EQ(items[2].Channel, b1->GetChannel(4));
  EXPECT_EQ(menu[1].Hint, "title d") << "the bouquet's hint is its last channel's title";
}

TEST(Kelbo, PluginRecordsBuildTheModel) {
  TKelbo box;
  TBouquetRec br{};
  lumivo_abi::SetShortString(br.Name, "01. Favoriten");
  br.BouquetIndex = 0;
  // Each Add...Rec call returns 1 when it adds, 0 when the programme is already there, and -1 when
  // a bouquet or channel index names nothing.
  EXPECT_EQ(box.AddBouquetRec(br), 1);
  TChannelRec cr{};
  cr.ChannelIndex = 0;
  cr.GlobalIndex = 12;
  lumivo_abi::SetShortString(cr.ChannelID, "ch-1");
  lumivo_abi::SetShortString(cr.Name, "01. ZDF");
  cr.IsTV = 0xFF;
  cr.BouquetIndex = 99;  // the argument counts
  EXPECT_EQ(box.AddChannelRec(0, cr), 1);
  EXPECT_EQ(box.AddChannelRec(1, cr), -1);
  TProgramRec pr{};
  lumivo_abi::SetShortString(pr.EventID, "e1");
  lumivo_abi::SetShortString(pr.Title, "heute");
  EXPECT_EQ(box.AddProgramRec(0, 0, pr), 1);
  EXPECT_EQ(box.AddProgramRec(0, 0, pr), 0);
  EXPECT_EQ(box.AddProgramRec(0, 1, pr), -1);
  EXPECT_EQ(box.AddProgramRec(-1, 0, pr), -1);

  auto c = box.GetBouquet(0)->GetChannel(0);
  EXPECT_EQ(box.Bouquets.Text(0), "01. Favoriten");
  EXPECT_EQ(box.GetBouquet(0)->Channels.Text(0), "01. ZDF");
  // The stored BouquetIndex is 0, taken from the argument rather than the record's 99, and IsTV
  // 0xFF reads as TV.
  EXPECT_EQ(c->BouquetIndex, 0);
  EXPECT_EQ(c->GlobalIndex, 12);
  EXPECT_TRUE(c->TV());
  ASSERT_EQ(c->Programs.size(), 1u);
  EXPECT_EQ(c->Programs[0]->Title, "heute");
}

TEST(Kelbo, BoxListLookup) {
  TKelboes boxes;
  boxes.Add("one", std::make_shared<TKelbo>());
  EXPECT_NE(boxes.GetKelboObject(0), nullptr);
  EXPECT_EQ(boxes.GetKelboObject(-1), nullptr);
  EXPECT_EQ(boxes.GetKelboObject(1), nullptr);
}

TEST(Kelbo, HttpTimeOutsAreNeverZero) {
  struct Case {
    int32_t setting;
    int ms;
  } const cases[] = {
      {12000, 12000}, {12999, 12000}, {1000, 1000}, {1500, 1000},
      {999, 999},     {30, 30},       {1, 1},       {0, 12000}, {-5, 12000},
  };
  // Traced: settings of a second or more are cut to whole seconds, so 12999 becomes 12000 and 1500
  // becomes 1000. Settings below a second stay as they are, such as 999 and 1. 0 and -5 fall back
  // to 12000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(HttpTimeoutMs(c.setting), c.ms);
  }
}

// Binding to a plug-in that is loaded needs a real plug-in and a box that
// answers its Check; these cover the refusals.
TEST(Kelbo, BindsOnlyALoadedPlugin) {
  WithOptions w;
  w.Opt.timeout_http = 500;
  w.Opt.Interfaces = std::make_shared<TBoxInterfaces>();
  // A plug-in whose file does not exist is registered but not loaded, so Interfaces knows its name
  // yet cannot bind it.
  auto missing = TBoxInterface::Create("Missing.so", "/nonexistent/folder/Missing.so");
  ASSERT_FALSE(missing->Loaded());
  w.Opt.Interfaces->Add("Missing.so", missing);

  TempFolder folder;
  TIniFile ini(folder.File("Lumivo.ini"));
  struct Case {
    const char* interface;
  } const cases[] = {{"Missing.so"}, {"MISSING.dll"}, {"Other.so"}, {""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interface);
    TKelbo box;
    box.Index = 0;
    box.interface = c.interface;
    box.user = "admin";
    EXPECT_FALSE(box.BindInterface(&ini));
    EXPECT_EQ(box.BoundInterface, nullptr);
    EXPECT_EQ(box.interface, c.interface);
    // The time-outs are applied even when binding is refused.
    EXPECT_EQ(box.HttpClient->TimeoutMs(), 500) << "below a second stays in milliseconds";
    EXPECT_EQ(box.EPGHttpClient->TimeoutMs(), 500);
  }
  // No refused binding writes anything to the ini file.
  EXPECT_FALSE(ini.SectionExists("Box_0"));
}
