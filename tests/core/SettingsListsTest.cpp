/*
 * Checks the helpers that read, write, add and delete the numbered settings lists (boxes, servers,
 * compression and record presets, record timers) and the links between them. Each test gets its
 * own INI file through the fixture, and either writes a file and loads it or changes TOptions in
 * memory and writes lists back through IniFile. Every item's Index must equal its position, and
 * deleting an item must clear the links that pointed at it and shift those that pointed past it.
 * The last test checks the two three-way comparisons by start time.
 */
#include <gtest/gtest.h>

#include "ChannelProgram.h"
#include "IniFile.h"
#include "SettingsFixture.h"
#include "SettingsLists.h"

using SettingsLists = SettingsFixture;

namespace {

// Names in list order, so the order left after a deletion is checked in one assertion.
std::vector<std::string> BoxNames(const TOptions& o) {
  std::vector<std::string> names;
  for (const auto& b : o.Boxes) names.push_back(b.Object->name);
  return names;
}

// Index is taken from the count before AddKelbo, which is the position the box takes at the end of
// the list.
void AddBoxes(TOptions& o, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    auto box = std::make_shared<TKelbo>();
    box->name = name;
    box->Index = o.Boxes.Count();
    AddKelbo(o, box);
  }
}

}  // namespace

// A count past the highest numbered section is cut to it; a gap below it
// still reads as a box of defaults.
TEST_F(SettingsLists, ACountPastTheStoredSectionsIsCutAndAGapGivesADefaultBox) {
  // kelbo_count says 5 but the highest section is Box_2, so three boxes are read and the count is
  // stored as 3; Box_1 is absent and gets the defaults checked below.
  WriteIni("[General]\nmode=live\n[Counter]\nkelbo_count=5\n[Box_0]\nname=Erste\nport=8080\n"
           "[Box_2]\nname=Dritte\n");
  auto s = Load();
  ASSERT_EQ(s->Opt().Boxes.Count(), 3);
  EXPECT_EQ(s->Opt().kelbo_count, 3);
  EXPECT_EQ(s->Opt().Boxes.Get(0)->port, "8080");
  auto second = s->Opt().Boxes.Get(1);
  EXPECT_EQ(second->name, "My Box");
  EXPECT_EQ(second->port, "80");
  EXPECT_EQ(second->interface, "Lumivo_neutrino.so");
  EXPECT_EQ(second->Index, 1);
  EXPECT_EQ(s->Opt().Boxes.Get(2)->name, "Dritte");
}

// A key the file lacks reads as the field of a new box: the rows and the
// box's own fields take their defaults from one place.
TEST_F(SettingsLists, AnEmptyBoxSectionReadsAsANewBox) {
  WriteIni("[General]\nmode=live\n[Counter]\nkelbo_count=1\n[Box_0]\n");
  auto s = Load();
  ASSERT_EQ(s->Opt().Boxes.Count(), 1);
  const TKelbo& read = *s->Opt().Boxes.Get(0);
  // A default-constructed TKelbo is the reference, so the comparison holds whatever the defaults
  // are.
  const TKelbo fresh;
  struct Case {
    const char* key;
    std::string read, fresh;
  };
  const Case kCases[] = {
      {"name", read.name, fresh.name},
      {"interface", read.interface, fresh.interface},
      {"port", read.port, fresh.port},
      {"telnet_port", read.telnet_port, fresh.telnet_port},
      {"telnet_user", read.telnet_user, fresh.telnet_user},
      {"telnet_nhttpd", read.telnet_nhttpd, fresh.telnet_nhttpd},
      {"vlcport", read.VLC->vlcport, fresh.VLC->vlcport},
      {"ip", read.ip, fresh.ip},
      {"user", read.user, fresh.user},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(c.read, c.fresh);
  }
  EXPECT_EQ(read.isonline, fresh.isonline);
  EXPECT_EQ(read.stream_type, fresh.stream_type);
}

TEST_F(SettingsLists, AReloadKeepsTheBoxObjects) {
  WriteIni("[General]\nmode=live\n[Counter]\nkelbo_count=1\n[Box_0]\nname=Erste\n");
  auto s = Load();
  auto box = s->Opt().Boxes.Get(0);
  box->DataLoaded = true;
  box->SelectedBouquetIndex = 4;
  s->IniFile().WriteString("Box_0", "name", "Renamed");
  s->IniFile().WriteInteger("Counter", "kelbo_count", 2);
  // A second load that is not the first reuses the box object and rereads its fields from the
  // changed IniFile values.
  s->LoadSettings(false);
  EXPECT_EQ(s->Opt().Boxes.Get(0), box);
  EXPECT_EQ(box->name, "Renamed");
  EXPECT_TRUE(box->DataLoaded) << "only the first load resets it";
  EXPECT_EQ(box->SelectedBouquetIndex, 0);
  EXPECT_EQ(s->Opt().Boxes.Count(), 1) << "no new boxes outside the first load";
}

TEST_F(SettingsLists, WritingFewerItemsErasesTheSurplusSections) {
  auto s = Load();
  TOptions& o = s->Opt();
  // A fresh load has one default box, so four more give Box_0 to Box_4; after two deletions three
  // remain, and the second write must drop both surplus sections and store the count 3.
  AddBoxes(o, {"B", "C", "D", "E"});
  WriteKelboes(s->IniFile(), o);
  ASSERT_TRUE(s->IniFile().SectionExists("Box_4"));
  // The higher index goes first: deleting 3 and then 4 would leave the former E, since after the
  // first deletion 4 is past the end and does nothing.
  DeleteKelbo(o, 4);
  DeleteKelbo(o, 3);
  WriteKelboes(s->IniFile(), o);
  EXPECT_FALSE(s->IniFile().SectionExists("Box_3"));
  EXPECT_FALSE(s->IniFile().SectionExists("Box_4"));
  EXPECT_EQ(s->IniFile().ReadInteger("Counter", "kelbo_count", 0), 3);
  EXPECT_EQ(o.kelbo_count, 3);
}

// In the second case C is selected at 2 and A is deleted: the names become B and C, the selection
// drops to 1 so it still names C, and the timer's kelbo follows from 2 to 1; a deleted selected
// box resets the selection to 0 and its timer's kelbo to -1.
TEST_F(SettingsLists, DeletingABoxKeepsTheSelectionAndTheTimersOnTheirBoxes) {
  struct Case {
    const char* name;
    int selected, deleted;
    int expectedSelected;
    std::vector<std::string> expectedNames;
    int timerBefore, timerAfter;  // a timer's kelbo
  } const kCases[] = {
      {"the selected box goes", 1, 1, 0, {"A", "C"}, 1, -1},
      {"a box before the selected one goes", 2, 0, 1, {"B", "C"}, 2, 1},
      {"a box after the selected one goes", 0, 2, 0, {"A", "B"}, 0, 0},
      {"past the end: nothing", 1, 3, 1, {"A", "B", "C"}, 2, 2},
      {"negative: nothing", 1, -1, 1, {"A", "B", "C"}, 2, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TOptions o;
    AddBoxes(o, {"A", "B", "C"});
    o.kelbo_index = c.selected;
    auto timer = std::make_shared<TRecTimer>();
    timer->kelbo = c.timerBefore;
    o.Recording.Timers.Add("", timer);
    DeleteKelbo(o, c.deleted);
    EXPECT_EQ(o.kelbo_index, c.expectedSelected);
    EXPECT_EQ(BoxNames(o), c.expectedNames);
    // After a deletion each remaining box's Index is rewritten to its new position.
    for (int i = 0; i < o.Boxes.Count(); ++i) EXPECT_EQ(o.Boxes.Get(i)->Index, i);
    EXPECT_EQ(timer->kelbo, c.timerAfter);
  }
}

TEST_F(SettingsLists, DeletingACompressionPresetLeavesNoLinkOnAnotherPreset) {
  auto s = Load();
  TOptions& o = s->Opt();
  ASSERT_EQ(o.CompPresets.Count(), 3);
  auto p1 = o.GetCompPreset(1), p2 = o.GetCompPreset(2);
  auto server = o.Servers.Get(0);
  server->comppreset = p1;
  auto second = AddServer(o);
  second->comppreset = p2;
  auto preset = o.Recording.RecPresets.Get(0);
  preset->comp_preset_tv = p1;
  preset->comp_preset_radio = p2;
  o.DefaultCompPreset = p1;
  auto box = o.Boxes.Get(0);
  // These two links are plain indices: the one past the deleted preset must drop from 2 to 1, the
  // one on it must become -1.
  box->VLC->comppreset_online = 2;
  o.custom_comppreset_index = 1;

  DeleteCompPreset(o, 1);
  EXPECT_EQ(o.CompPresets.Count(), 2);
  EXPECT_EQ(p2->Index, 1);
  EXPECT_EQ(server->comppreset, nullptr);
  EXPECT_EQ(second->comppreset, p2);
  EXPECT_EQ(preset->comp_preset_tv, nullptr);
  EXPECT_EQ(preset->comp_preset_radio, p2);
  EXPECT_EQ(o.DefaultCompPreset, nullptr);
  EXPECT_EQ(box->VLC->comppreset_online, 1);
  EXPECT_EQ(o.custom_comppreset_index, -1);

  // After a save and a load every surviving link still names the same preset.
  ASSERT_TRUE(s->SaveSettings());
  // Load builds a new TSettings from the saved file, so links are compared by preset name, not by
  // pointer.
  auto again = Load();
  EXPECT_EQ(again->Opt().Servers.Get(1)->comppreset->name, p2->name);
  EXPECT_EQ(again->Opt().Recording.RecPresets.Get(0)->comp_preset_radio->name, p2->name);
  EXPECT_EQ(again->Opt().Boxes.Get(0)->VLC->comppreset_online, 1);
}

TEST_F(SettingsLists, DeletingARecordPresetClearsTheTimersLinksToIt) {
  auto s = Load();
  TOptions& o = s->Opt();
  auto kept = o.Recording.RecPresets.Get(0);
  auto gone = AddRecPreset(o);
  EXPECT_EQ(gone->name, "new record preset");
  EXPECT_EQ(gone->Index, 1);
  // The last argument picks the record preset by index: 1 links t1 to the added preset, 0 links t0
  // to the first.
  auto t1 = AddRecTimer(o, nullptr, nullptr, 1);
  auto t0 = AddRecTimer(o, nullptr, nullptr, 0);
  EXPECT_EQ(t1->recpreset, gone);
  o.DefaultRecPreset = gone;
  DeleteRecPreset(o, 1);
  EXPECT_EQ(t1->recpreset, nullptr);
  EXPECT_EQ(t0->recpreset, kept);
  EXPECT_EQ(o.DefaultRecPreset, nullptr);
  // Index 5 is past the end, so nothing is deleted.
  DeleteRecPreset(o, 5);
  EXPECT_EQ(o.Recording.RecPresets.Count(), 1);
}

TEST_F(SettingsLists, LinksPastTheTargetListAreWrittenAsZero) {
  WriteIni(
      "[General]\nmode=live\n[Counter]\ncomppreset_count=3\nrecpreset_count=1\nserver_count=1\n"
      "[CompPreset_0]\nname=a\n[CompPreset_1]\nname=b\n[CompPreset_2]\nname=c\n"
      "[RecPreset_0]\nname=r\ncomp_preset_tv=7\ncomp_preset_radio=2\n"
      "[Server_0]\nname=s\n");
  // comp_preset_tv=7 points past the three presets and reads as no link, while comp_preset_radio=2
  // reads as "c"; after writing, both cleared links are stored as "0".
  auto s = Load();
  auto preset = s->Opt().Recording.RecPresets.Get(0);
  EXPECT_EQ(preset->comp_preset_tv, nullptr);
  EXPECT_EQ(preset->comp_preset_radio->name, "c");
  EXPECT_EQ(s->Opt().Servers.Get(0)->comppreset->name, "a") << "a missing key reads 0";
  s->Opt().Servers.Get(0)->comppreset = nullptr;
  WriteRecPresets(s->IniFile(), s->Opt());
  WriteServers(s->IniFile(), s->Opt());
  EXPECT_EQ(s->IniFile().ReadString("RecPreset_0", "comp_preset_tv", ""), "0");
  EXPECT_EQ(s->IniFile().ReadString("RecPreset_0", "comp_preset_radio", ""), "2");
  EXPECT_EQ(s->IniFile().ReadString("Server_0", "comppreset", ""), "0");
}

TEST_F(SettingsLists, TimersGetIdsInStoredOrderAndNewOnesSortByStart) {
  WriteIni(
      "[General]\nmode=live\n[Counter]\nrectimer_count=3\n"
      "[RecordTimer_0]\nname=late\nstart_datetime=24.12.2099 20:00:00\n"
      "[RecordTimer_1]\nname=early\nstart_datetime=23.12.2099 20:00:00\n"
      "[RecordTimer_2]\nname=unreadable\nstart_datetime=soon\n");
  const TDateTime before = NowDateTime();
  auto s = Load();
  TOptions& o = s->Opt();
  ASSERT_EQ(o.Recording.Timers.Count(), 3);
  // Stored timers get Ids 0, 1 and 2 in file order, before any sorting by start.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(o.Recording.Timers.Get(i)->Id, i);
  EXPECT_EQ(o.Recording.Timers.Get(0)->name, "late") << "read in stored order";
  auto unreadable = o.Recording.Timers.Get(2);
  // TDateTime counts days, so 1.0/86400 allows one second between taking the time and the load.
  EXPECT_GE(unreadable->start_datetime, before - 1.0 / 86400) << "an unreadable start is now";
  EXPECT_EQ(unreadable->offset, 5);

  auto added = std::make_shared<TRecTimer>();
  added->name = "earliest";
  added->start_datetime = EncodeDateTime(2000, 1, 1);
  AddRecTimer(o, nullptr, added);
  // The added timer gets Id 4 and, starting in 2000, sorts first; the unreadable timer, set to the
  // load time, comes before the two in 2099.
  EXPECT_EQ(added->Id, 4);
  std::vector<std::string> order;
  for (const auto& t : o.Recording.Timers) order.push_back(t.Object->name);
  EXPECT_EQ(order, (std::vector<std::string>{"earliest", "unreadable", "early", "late"}));

  DeleteRecTimer(o, 0);
  // After a deletion the Ids are renumbered to match the positions again.
  for (int i = 0; i < o.Recording.Timers.Count(); ++i) EXPECT_EQ(o.Recording.Timers.Get(i)->Id, i);
}

TEST_F(SettingsLists, ATimerForABoxWithoutAChannelStartsEmpty) {
  auto s = Load();
  TOptions& o = s->Opt();
  auto box = o.Boxes.Get(0);
  box->Index = 0;
  // The box has no channel, so the channel fields stay empty; 0 picks the first record preset and
  // 10 becomes the offset.
  auto timer = AddRecTimer(o, box.get(), nullptr, 0, 10);
  EXPECT_EQ(timer->kelbo, 0);
  EXPECT_EQ(timer->bouquet_index, 0);
  EXPECT_EQ(timer->channel_id, "");
  EXPECT_EQ(timer->channel_name, "");
  EXPECT_EQ(timer->offset, 10);
  EXPECT_EQ(timer->recpreset, o.Recording.GetRecPreset(0));
  EXPECT_EQ(timer->stopp_datetime, timer->start_datetime);
  EXPECT_EQ(timer->Id, 1);
}

TEST_F(SettingsLists, NewItemsTakeTheirNamesAndPositions) {
  auto s = Load();
  TOptions& o = s->Opt();
  // A fresh load has one box, one server and three compression presets, so new items get positions
  // 1 and 3; deleting server 0 moves the new server to position 0.
  auto box = AddKelbo(o);
  EXPECT_EQ(box->name, "new box");
  EXPECT_EQ(box->Index, 1);
  EXPECT_EQ(box->interface, "") << "the plug-in is detected when the box is bound";
  EXPECT_EQ(AddServer(o)->name, "new server");
  auto comp = AddCompPreset(o);
  EXPECT_EQ(comp->name, "new compression preset");
  EXPECT_EQ(comp->Index, 3);
  DeleteServer(o, 0);
  EXPECT_EQ(o.Servers.Get(0)->Index, 0);
  EXPECT_EQ(o.Servers.Get(0)->name, "new server");
}

TEST(CompareByStart, OrdersTimersAndProgrammesByTheirStart) {
  struct Case {
    TDateTime a, b;
    int expected;
  } const kCases[] = {{1.0, 2.0, -1}, {2.0, 1.0, 1}, {1.5, 1.5, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    TRecTimer ta, tb;
    ta.start_datetime = c.a;
    tb.start_datetime = c.b;
    // Both comparisons answer -1, 0 or 1 by start time, like a three-way compare.
    EXPECT_EQ(CompareByTimerStart(ta, tb), c.expected);
    TChannelProgram pa, pb;
    pa.Start = c.a;
    pb.Start = c.b;
    EXPECT_EQ(CompareByProgramStart(pa, pb), c.expected);
  }
}
