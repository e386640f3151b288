// The run-time menus of a box window over the simulator (ZapFixture.h): the
// channel items of "Bouquets" and "SubChannels" and their clicks, the audio
// tracks, the compression presets, the stream and server lists.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "FrmOSD_Audio.h"
#include "NoVScrolllistbox.h"
#include "OSDForms.h"
#include "QtWait.h"
#include "ZapFixture.h"

namespace zap_test {
namespace {

// Box-window menu tests over the simulator: ZapTest supplies Window, Box, Sim and Opt, and Menu
// holds the window's TBoxMenu once the base setup has run.
class MenuChannels : public ZapTest {
 protected:
  MenuChannels() { BoxAddress = "127.0.0.70"; }

  void SetUp() override {
    ZapTest::SetUp();
    // After a fatal failure in the base setup the window cannot be relied on, so BoxMenu is not
    // read.
    if (HasFatalFailure()) return;
    Menu = Window->BoxMenu;
  }

  // The window's box as a finished session start leaves it.
  void Started() {
    // Clearing NotStarted and then emitting BoxChanged makes the window fill its channel menus;
    // before this, Bouquets1 is empty.
    Box->NotStarted = false;
    emit Window->BoxChanged();
  }

  bool Wait(const std::function<bool()>& Done) {
    return testsupport::WaitFor(Done, std::chrono::seconds(20), testsupport::PumpQtEvents);
  }
  // Lets the queued clicks run.
  static void Settle() {
    // The predicate never holds, so this always pumps events for the full 300 ms; it is used where
    // the expected result is that nothing changes.
    testsupport::WaitFor([] { return false; }, std::chrono::milliseconds(300),
                         testsupport::PumpQtEvents);
  }

  QMenu* Bouquet(int Position) const {
    const QList<QAction*> items = Menu->Bouquets1->actions();
    // A position at or past the item count gives nullptr, so a wait can test for a menu that is
    // being rebuilt.
    return Position < items.size() ? items[Position]->menu() : nullptr;
  }
  static std::vector<std::string> Captions(const QMenu* M) {
    std::vector<std::string> out;
    for (const QAction* a : M->actions())
      out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return out;
  }
  static int Checked(const QMenu* M) {
    const QList<QAction*> items = M->actions();
    for (int i = 0; i < items.size(); ++i)
      if (items[i]->isChecked()) return i;
    return -1;
  }
  // Which top-level items are enabled.
  std::vector<bool> TopLevel() const {
    std::vector<bool> out;
    for (const QAction* a : Menu->MainMenu->actions()) out.push_back(a->isEnabled());
    return out;
  }
  std::string CurrentName() const {
    const auto lock = Box->LockModel();
    return Box->CurrentChannel()->Name;
  }

  TBoxMenu* Menu = nullptr;
};

TEST_F(MenuChannels, BouquetItemsFollowTheBoxAndZap) {
  EXPECT_TRUE(Menu->Bouquets1->actions().isEmpty()) << "no channels before the session started";
  // The enabled states of the bar's items before any click; later checks compare against them to
  // show that no click leaves the bar changed.
  const std::vector<bool> topLevel = TopLevel();
  Started();
  ASSERT_EQ(Menu->Bouquets1->actions().size(), 3);
  // "&&" is Qt's escape for a literal "&" in an action text; each bouquet carries a two-digit
  // number prefix.
  EXPECT_EQ(Captions(Menu->Bouquets1),
            (std::vector<std::string>{"01. Favoriten", "02. Nachrichten && Info", "03. Radio"}));
  EXPECT_EQ(Checked(Menu->Bouquets1), 0);
  ASSERT_EQ(Bouquet(0)->actions().size(), 5);
  EXPECT_TRUE(NameIs(Bouquet(0)->actions()[0]->text().toStdString(), "Lumi Eins"));
  EXPECT_EQ(Checked(Bouquet(0)), 0);
  EXPECT_TRUE(Bouquet(0)->toolTipsVisible());

  // A channel of another bouquet: the bouquet switches, the box zaps, the
  // ticks follow and the menus are usable again.
  Sim->ClearRecords();
  Bouquet(1)->actions()[0]->trigger();
  ASSERT_TRUE(Wait([&] { return NameIs(CurrentName(), "Nachrichten 24"); }));
  EXPECT_EQ(Box->CurrentBouquet(), Box->GetBouquet(1));
  EXPECT_EQ(Opt->last_bouquet, 1);
  EXPECT_EQ(Sim->ChannelId(Sim->State().CurrentChannel), ChannelAt(1, 0)->ChannelID);
  // The menus are rebuilt after the zap, so Bouquet(1) may briefly be null and the tick may lag.
  ASSERT_TRUE(Wait([&] { return Bouquet(1) && Checked(Menu->Bouquets1) == 1; }));
  EXPECT_EQ(Checked(Bouquet(1)), 0);
  EXPECT_EQ(TopLevel(), topLevel);

  // Refused while a recording runs.
  Opt->Recording.Recording = true;
  // With a recording running, the click must not zap: the channel stays and the simulator records
  // no zap request.
  Sim->ClearRecords();
  Bouquet(0)->actions()[1]->trigger();
  Settle();
  EXPECT_TRUE(NameIs(CurrentName(), "Nachrichten 24"));
  EXPECT_TRUE(Sim->State().Zaps.empty());
  Opt->Recording.Recording = false;

  // An item whose channel is gone does nothing but log.
  QAction* stale = Bouquet(0)->actions()[1];
  const std::string id = ChannelAt(0, 1)->ChannelID;
  {
    const auto lock = Box->LockModel();
    ChannelAt(0, 1)->ChannelID = "gone";
  }
  // Reads the log once so that the next Logged() holds only what the click writes.
  Logged();
  stale->trigger();
  Settle();
  EXPECT_TRUE(NameIs(CurrentName(), "Nachrichten 24"));
  EXPECT_TRUE(Contains(Logged(), "no channel " + id));
  EXPECT_EQ(TopLevel(), topLevel);

  // A failed session start empties the channel menus.
  EXPECT_FALSE(Window->InitFailed("no bouquets found!"));
  EXPECT_TRUE(Menu->Bouquets1->actions().isEmpty());
  EXPECT_TRUE(Menu->Audio1->actions().isEmpty());
}

TEST_F(MenuChannels, SubChannelItemsZapWithoutABouquetSwitch) {
  Started();
  Window->ZapTo(ChannelAt(0, 2));  // Sport Süd brings three sub-channels
  ASSERT_TRUE(Wait([&] { return Menu->SubChannels1->actions().size() == 3; }));
  EXPECT_EQ(Menu->SubChannels1->actions()[1]->text().toStdString(), "Sport Süd Kamera 2");
  // A marker value that a sub-channel click must leave as it is.
  Opt->last_bouquet = 7;
  const std::vector<bool> topLevel = TopLevel();
  // The sub-channel list does not hold the main channel's own item, so nothing is ticked.
  EXPECT_EQ(Checked(Menu->SubChannels1), -1) << "the main channel plays";
  for (int item : {1, 2}) {
    SCOPED_TRACE(item);
    Menu->SubChannels1->actions()[item]->trigger();
    const std::string name = item == 1 ? "Sport Süd Kamera 2" : "Sport Süd Kamera 3";
    ASSERT_TRUE(Wait([&] { return CurrentName() == name; }));
    EXPECT_EQ(Opt->last_bouquet, 7) << "no bouquet switch for a sub-channel";
    EXPECT_EQ(TopLevel(), topLevel);
    // The sub-channel's own item is the only one ticked.
    ASSERT_TRUE(Wait([&] { return Menu->SubChannels1->actions().size() == 3; }));
    int ticked = 0;
    for (const QAction* a : Menu->SubChannels1->actions()) ticked += a->isChecked();
    EXPECT_EQ(ticked, 1);
    EXPECT_EQ(Checked(Menu->SubChannels1), item);
  }
}

TEST_F(MenuChannels, MenuBreakZeroLeavesBouquetsEmpty) {
  // With menu_break 0, Bouquets1 stays empty even after the start; with 2, all five channels of a
  // bouquet appear in one list.
  Opt->menu_break = 0;
  Started();
  EXPECT_TRUE(Menu->Bouquets1->actions().isEmpty());
  Opt->menu_break = 2;  // no column breaks: every channel in one list
  Menu->BuildBouquetMenu();
  ASSERT_EQ(Menu->Bouquets1->actions().size(), 3);
  EXPECT_EQ(Bouquet(0)->actions().size(), 5);
}

TEST_F(MenuChannels, AudioItemsKeepTheirPids) {
  Started();
  const std::shared_ptr<TChannel> channel = Box->CurrentChannel();
  struct Case {
    const char* Name;
    std::string Pids, Names;
    bool ListAll;
    std::vector<std::string> Captions;
    std::vector<int> ItemPids;
    std::vector<bool> Enabled;
  };
  // PIDs and names are paired by field position. In ",0x0066,0,0x0068" the empty first field and
  // the "0" third field are dropped, so the items are B (0x66) and D (0x68).
  const Case kCases[] = {
      {"two tracks", "0x0065,0x0066", "Deutsch,English", true, {"Deutsch", "English"},
       {0x65, 0x66}, {true, true}},
      {"an empty and a 0 PID are skipped", ",0x0066,0,0x0068", "A,B,C,D", true, {"B", "D"},
       {0x66, 0x68}, {true, true}},
      {"not all listed: only the first enabled", "0x0065,0x0066", "Deutsch,English", false,
       {"Deutsch", "English"}, {0x65, 0x66}, {true, false}},
      {"no tracks", "", "", true, {}, {}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    {
      const auto lock = Box->LockModel();
      channel->StreamInfo.AudioPIDs = c.Pids;
      channel->StreamInfo.AudioNames = c.Names;
      channel->StreamInfo.ListAllAudioTracks = c.ListAll;
      // Track 0 is selected in every case, so only item 0 is expected to be ticked.
      channel->StreamInfo.SelectedAudioTrack = 0;
    }
    // The audio menu is checked right after the emit, so it must be rebuilt during the signal.
    emit Window->StreamInfoChanged();
    const QList<QAction*> items = Menu->Audio1->actions();
    ASSERT_EQ(static_cast<size_t>(items.size()), c.Captions.size());
    for (int i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i]->text().toStdString(), c.Captions[i]);
      EXPECT_EQ(items[i]->property("pid").toInt(), c.ItemPids[i]);
      EXPECT_EQ(items[i]->isEnabled(), c.Enabled[i]);
      EXPECT_EQ(items[i]->isChecked(), i == 0);
    }
  }

  // "D" is the second item and the fourth field: its own PID reaches the
  // switch.
  {
    const auto lock = Box->LockModel();
    channel->StreamInfo.AudioPIDs = ",0x0066,0,0x0068";
    channel->StreamInfo.AudioNames = "A,B,C,D";
    channel->StreamInfo.ListAllAudioTracks = true;
  }
  emit Window->StreamInfoChanged();
  Menu->Audio1->actions()[1]->trigger();
  // AudioTrackId is the PID as four-digit hex text, here the fourth field's "0x0068".
  EXPECT_EQ(Window->AudioTrackId, "0x0068");
  EXPECT_EQ(Checked(Menu->Audio1), 1);
  {
    const auto lock = Box->LockModel();
    // The selection stores the field index, 3, not the item index, 1.
    EXPECT_EQ(channel->StreamInfo.SelectedAudioTrack, 3);
  }
  // A PID that matches no track leaves the track.
  Logged();
  // 0x99 matches no track; the log shows it in decimal as 153.
  Window->MenuCommands->Audio1Click(0x99);
  EXPECT_EQ(Window->AudioTrackId, "0x0068");
  EXPECT_TRUE(Contains(Logged(), "no audio track with PID 153"));
}

TEST_F(MenuChannels, CompressionChecksAndSetsThePresetByMode) {
  Opt->CompPresets.Clear();
  for (const char* name : {"low", "middle", "high"}) {
    auto preset = std::make_shared<TCompPreset>();
    preset->name = name;
    Opt->CompPresets.Add(name, preset);
  }
  auto rec = std::make_shared<TRecPreset>();
  // The record preset uses "middle" (1) for TV and "high" (2) for radio, the server uses "low"
  // (0), and the online preset is "high" (2), so each case ticks a different item.
  rec->comp_preset_tv = Opt->GetCompPreset(1);
  rec->comp_preset_radio = Opt->GetCompPreset(2);
  Opt->Recording.RecPresets.Clear();
  Opt->Recording.RecPresets.Add("rec", rec);
  Opt->Recording.DefaultRecPresetIndex = 0;
  auto server = std::make_shared<TServerItem>();
  server->comppreset = Opt->GetCompPreset(0);
  Opt->Servers.Clear();
  Opt->Servers.Add("server", server);
  Opt->server_index = 0;
  Box->VLC->comppreset_online = 2;

  struct Case {
    const char* Name;
    uint8_t Mode;
    bool Online;
    int Bouquet;  // the current channel: 0 TV, 2 radio
    int Checked;
  };
  const Case kCases[] = {
      {"live, local, TV: the record preset's TV preset", pmLive, false, 0, 1},
      {"live, local, radio: its radio preset", pmLive, false, 2, 2},
      {"live, internet: comppreset_online", pmLive, true, 0, 2},
      {"client: the server's preset", pmClient, false, 0, 0},
      {"stream: none", pmStream, false, 0, -1},
      {"server: none", pmServer, false, 0, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Opt->mode = c.Mode;
    Box->isonline = c.Online;
    // Bouquet 2 holds radio channels, which selects the record preset's radio preset.
    Box->SetCurrentChannel(ChannelAt(c.Bouquet, 0));
    Menu->BuildCompressionMenu();
    EXPECT_EQ(Captions(Menu->Compression1), (std::vector<std::string>{"low", "middle", "high"}));
    EXPECT_EQ(Checked(Menu->Compression1), c.Checked);
  }

  // Clicks: a local box's record preset takes the preset for TV and radio.
  Opt->mode = pmLive;
  Box->isonline = false;
  Box->SetCurrentChannel(ChannelAt(0, 0));
  Menu->BuildCompressionMenu();
  // In live mode with a local box, one click sets both the TV and the radio preset of the record
  // preset.
  Menu->Compression1->actions()[0]->trigger();
  EXPECT_EQ(rec->comp_preset_tv, Opt->GetCompPreset(0));
  EXPECT_EQ(rec->comp_preset_radio, Opt->GetCompPreset(0));
  EXPECT_EQ(Checked(Menu->Compression1), 0);
  // An internet box: its online preset, and the stream restarts.
  Box->isonline = true;
  Menu->Compression1->actions()[1]->trigger();
  EXPECT_EQ(Box->VLC->comppreset_online, 1);
  EXPECT_EQ(Checked(Menu->Compression1), 1);
  EXPECT_EQ(rec->comp_preset_tv, Opt->GetCompPreset(0)) << "the record preset stays";
  // Server mode: only the tick.
  Opt->mode = pmServer;
  // In server mode a click only moves the tick: neither the online preset nor the server's preset
  // changes.
  Menu->Compression1->actions()[2]->trigger();
  EXPECT_EQ(Checked(Menu->Compression1), 2);
  EXPECT_EQ(Box->VLC->comppreset_online, 1);
  EXPECT_EQ(server->comppreset, Opt->GetCompPreset(0));
}

TEST_F(MenuChannels, StreamsAndServerLists) {
  Opt->Streams.Clear();
  for (const char* ip : {"127.0.0.72", "127.0.0.73"}) {
    auto item = std::make_shared<TStreamItem>();
    item->Ip = ip;
    // Index is the count before the add, so the two streams get 0 and 1.
    item->Index = Opt->Streams.Count();
    Opt->Streams.Add(std::string("Lumivo ") + ip, item);
  }
  Window->RebuildStreamsMenu();
  EXPECT_EQ(Captions(Menu->Streams1), (std::vector<std::string>{"Update", "-", "Lumivo 127.0.0.72",
                                                                "Lumivo 127.0.0.73"}));
  Window->RebuildStreamsMenu();
  EXPECT_EQ(Menu->Streams1->actions().size(), 4) << "rebuilt without copies";
  // "Update" is the same action after each rebuild, and a second rebuild adds no copies.
  EXPECT_EQ(Menu->Streams1->actions()[0], Menu->Update1);

  // A stream that is no longer announced: nothing but a log line.
  QAction* stale = Menu->Streams1->actions()[3];
  // After the delete, the captured action refers to a stream that is no longer in the list.
  Opt->Streams.Delete(1);
  Logged();
  stale->trigger();
  Settle();
  EXPECT_TRUE(Contains(Logged(), "no stream from 127.0.0.73"));

  // "Update" leaves itself only; the answers refill the list.
  Menu->Update1->trigger();
  EXPECT_EQ(Captions(Menu->Streams1), std::vector<std::string>{"Update"});
  // One stream is still listed, so the rebuild gives "Update", a separator and that stream.
  Window->RebuildStreamsMenu();
  EXPECT_EQ(Menu->Streams1->actions().size(), 3);

  // "Server": the separator first, so the first server is index 0.
  Opt->Servers.Clear();
  for (const char* name : {"one", "two"}) Opt->Servers.Add(name, std::make_shared<TServerItem>());
  Opt->server_index = 0;
  Menu->BuildServerMenu();
  // The leading separator shifts each server's action one place, so server_index 0 ticks action 1
  // and triggering action 2 sets index 1.
  EXPECT_EQ(Captions(Menu->Server1), (std::vector<std::string>{"-", "one", "two"}));
  EXPECT_EQ(Checked(Menu->Server1), 1);
  Menu->Server1->actions()[2]->trigger();
  EXPECT_EQ(Opt->server_index, 1);
  EXPECT_EQ(Checked(Menu->Server1), 2);
  Logged();
  // Index 3 is past the two servers: it only logs and leaves server_index as it was.
  Window->MenuCommands->Server1Click(3);
  EXPECT_EQ(Opt->server_index, 1);
  EXPECT_TRUE(Contains(Logged(), "no server at 3"));
}

// Plays the box's stream, which the plug-in names on port 31339: an address
// of its own.
class MenuAudioPlay : public MenuChannels {
 protected:
  MenuAudioPlay() {
    BoxAddress = "127.0.0.71";
    // The plug-in names this port for the box's stream.
    BoxStreamPort = 31339;
  }
};

TEST_F(MenuAudioPlay, TheChosenItemsPidIsTheTrackPlayed) {
  StartEngine();
  const std::shared_ptr<TChannel> lumi = ChannelAt(0, 0);
  ASSERT_TRUE(Window->SwitchChannel(Box, lumi, true));
  ASSERT_TRUE(WaitDecoding(true));
  ASSERT_EQ(Menu->Audio1->actions().size(), 2);
  TLibVLC* play = Box->VLC->VlcPlay.get();
  // Item 1 comes first, so the first click really changes the track from the default 0x65.
  for (int item : {1, 0}) {
    SCOPED_TRACE(item);
    Menu->Audio1->actions()[item]->trigger();
    const int pid = item == 0 ? 0x65 : 0x66;
    EXPECT_TRUE(Wait([&] { return play->GetAudioTrack() == pid; })) << play->GetAudioTrack();
    EXPECT_EQ(Checked(Menu->Audio1), item);
  }
  Window->MenuCommands->Audio1Click(0x99);
  EXPECT_EQ(Window->AudioTrackId, "0x0065") << "no match leaves the track";

  // The audio OSD chooses as the menu does: its row's track plays, the
  // menu ticks its item, the switch logs.
  TFrmOSD_Audio* osd = AudioForm(Window->OSD());
  ASSERT_TRUE(osd);
  for (int row : {1, 0}) {
    SCOPED_TRACE(row);
    osd->ShowAudio(Box, false, false);
    ASSERT_TRUE(osd->IsShown());
    osd->List->setCurrentRow(row);
    Logged();
    osd->ChooseTrack(true);
    EXPECT_FALSE(osd->IsShown());
    // 101 and 102 are 0x65 and 0x66; the log text is built as "0x006" followed by 5 plus the row.
    const int pid = row == 0 ? 101 : 102;
    EXPECT_TRUE(Wait([&] { return play->GetAudioTrack() == pid; })) << play->GetAudioTrack();
    EXPECT_EQ(Checked(Menu->Audio1), row);
    EXPECT_TRUE(Contains(Logged(), "set audio track: id=0x006" + std::to_string(5 + row)));
  }
}

}  // namespace
}  // namespace zap_test
