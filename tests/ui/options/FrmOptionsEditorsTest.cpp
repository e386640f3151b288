// The options dialog's list editors off screen: typed edits reaching the
// items at once (and not while loading), New and Delete of boxes, servers
// and presets with their messages, questions and link rules, Cancel giving
// the lists back, OK writing them with protected passwords.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "BoxInterface.h"
#include "FktDLL.h"
#include "FrmOptionsFixture.h"
#include "Kelbo.h"
#include "NumEdit.h"
#include "Options.h"
#include "ProtectedText.h"
#include "SettingsLists.h"

namespace {

// Fixture over the shared options-dialog fixture, adding helpers for answering the delete
// question, typing as a user and comparing settings stores. Questions collects the text of each
// question answered.
class FrmOptionsEditorsTest : public FrmOptionsTest {
 protected:
  // Order matters: Open reads the file that WriteSettings has just written, and Show needs the
  // Dialog that Open created.
  void OpenShown() {
    WriteSettings();
    Open();
    Show();
  }

  // The next delete question gets Button as the answer; its text is kept.
  void Answer(QMessageBox::StandardButton Button) {
    // The timer is parented to the dialog, so it goes with the dialog if no question ever comes.
    // It must be started before the click, because the question runs modally inside the click
    // handler and the test code does not get control back until it closes.
    auto* poll = new QTimer(Dialog.get());
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, Button] {
      // Each 5 ms tick does nothing until a message box has become the active modal widget.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      // The text is recorded before answering, so tests can compare Questions with the expected
      // prompts.
      Questions.push_back(box->text().toStdString());
      // The timer is still emitting, so its deletion is deferred to the event loop. This makes
      // each Answer call serve exactly one question; the next question needs a new Answer call.
      poll->deleteLater();
      // Clicking the chosen button closes the modal box, and the delete handler continues with
      // that answer.
      box->button(Button)->click();
    });
    poll->start(5);
  }

  // Types Text into Edit as a user does, replacing what it held.
  static void Type(QLineEdit* Edit, const QString& Text) {
    // Select-all and Delete, then key clicks, go through the line edit's own input handling,
    // unlike setText. So input the edit rejects never arrives: typing "8x1" into the box port
    // stores "81".
    Edit->selectAll();
    QTest::keyClick(Edit, Qt::Key_Delete);
    QTest::keyClicks(Edit, Text);
  }

  // The store's sections and keys, sorted: equal stores with another order.
  static std::vector<std::string> Entries(const TIniFile& Ini) {
    // Each value is flattened to "section/key=value", for example "Box_0/name=My Box".
    std::vector<std::string> entries;
    for (const std::string& section : Ini.ReadSections())
      for (const std::string& key : Ini.ReadSection(section))
        entries.push_back(section + "/" + key + "=" + Ini.ReadString(section, key, ""));
    // Sorting makes two stores with the same contents compare equal whatever order their sections
    // and keys come in.
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  // A new fixture object is made for each test, so this list starts empty in every test.
  std::vector<std::string> Questions;
};

// --- The controls

TEST_F(FrmOptionsEditorsTest, EditorsAreNamedAndMaskPasswords) {
  OpenShown();
  TFrmOptions& d = *Dialog;
  // findChild searches recursively, so each of these controls may sit on any inner page, but it
  // must carry exactly this object name.
  for (const char* name :
       {"EdtKelboName", "EdtKelboIp", "EdtKelboPort", "EdtKelboUser", "EdtKelboPass",
        "CmbStreamType", "EdtKelboTelnetPort", "EdtKelboTelnetUser", "EdtKelboTelnetPass",
        "EdtKelboTelnetNhttpd", "ChkOnlineUsage", "EdtVlcIp", "EdtIpInet", "EdtVLCPort",
        "EdtVLCUser", "EdtVLCPass", "CmbVlcCompOnline", "EdtCompPresetName", "CmbVCodec",
        "EdtVBitrate", "EdtVScale", "EdtVWidth", "EdtVHeight", "EdtVFPS", "CmbACodec",
        "EdtABitrate", "EdtAChannels", "ChkAllAudio", "CmbMuxTv", "CmbMuxRadio",
        "EdtRecPresetName", "EdtFileSyntax", "EdtRecordPath", "BtnRecordpath", "CmbVlcCompRecTv",
        "CmbVlcCompRecRadio", "ChkRecordWithPlayback"})
    EXPECT_NE(d.findChild<QWidget*>(name), nullptr) << name;
  // Every password field hides its text, while the matching user-name fields show theirs.
  for (QLineEdit* secret :
       {d.EdtKelboPass, d.EdtKelboTelnetPass, d.EdtVLCPass, d.EdtServerPassword})
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password) << secret->objectName().toStdString();
  for (QLineEdit* plain : {d.EdtKelboUser, d.EdtVLCUser, d.EdtServerUser})
    EXPECT_EQ(plain->echoMode(), QLineEdit::Normal) << plain->objectName().toStdString();
  // Showing loaded the selected items into their editors.
  EXPECT_EQ(d.EdtKelboName->text(), "My Box");
  // These are the values of the built-in lists that WriteSettings leaves in place: one box, one
  // server, three compression presets and one record preset.
  EXPECT_EQ(d.EdtServerPort->text(), "31327");
  EXPECT_EQ(d.EdtCompPresetName->text(), "no compression");
  EXPECT_EQ(d.EdtRecPresetName->text(), "default");
  EXPECT_EQ(d.LblKelboTyp->text(), "Typ: not detected");
  // The built-in box links its online preset by index 2, so the picker shows that preset's name.
  EXPECT_EQ(d.CmbVlcCompOnline->currentText().toStdString(), Options->GetCompPreset(2)->name);
  // A stored word the combo does not offer shows nothing and is kept.
  EXPECT_EQ(d.CmbVCodec->currentIndex(), -1);
}

// --- Editing in place

TEST_F(FrmOptionsEditorsTest, EveryEditReachesTheSelectedItemAtOnce) {
  OpenShown();
  TFrmOptions& d = *Dialog;
  // Each lambda fetches the item again on every call, so a check always reads the list's current
  // object.
  const auto box = [] { return Options->Boxes.Get(0); };
  const auto server = [] { return Options->Servers.Get(0); };
  const auto comp = [] { return Options->GetCompPreset(0); };
  const auto rec = [] { return Options->Recording.GetRecPreset(0); };
  // Each case makes one user-like change and checks that the selected item holds it at once,
  // without OK. "0.5" typed into the scale is stored as "0,5", with a comma.
  const struct {
    const char* Name;
    std::function<void()> Edit;
    std::function<bool()> Reached;
  } kCases[] = {
      {"box name", [&] { Type(d.EdtKelboName, "Living room"); },
       [&] { return box()->name == "Living room"; }},
      {"box ip", [&] { Type(d.EdtKelboIp, "127.0.0.5"); }, [&] { return box()->ip == "127.0.0.5"; }},
      {"box port", [&] { Type(d.EdtKelboPort, "8x1"); }, [&] { return box()->port == "81"; }},
      {"box password", [&] { Type(d.EdtKelboPass, "s3cret"); },
       [&] { return box()->pass == "s3cret"; }},
      {"stream type", [&] { d.CmbStreamType->setCurrentIndex(1); },
       [&] { return box()->stream_type == 1; }},
      {"telnet password", [&] { Type(d.EdtKelboTelnetPass, "tp"); },
       [&] { return box()->telnet_pass == "tp"; }},
      {"nhttpd", [&] { Type(d.EdtKelboTelnetNhttpd, "web"); },
       [&] { return box()->telnet_nhttpd == "web"; }},
      {"online", [&] { d.ChkOnlineUsage->setChecked(true); }, [&] { return box()->isonline; }},
      {"vlc ip", [&] { Type(d.EdtVlcIp, "10.0.0.2"); },
       [&] { return box()->VLC->vlcip == "10.0.0.2"; }},
      {"internet ip", [&] { Type(d.EdtIpInet, "example.org"); },
       [&] { return box()->ip_inet == "example.org"; }},
      {"vlc port", [&] { Type(d.EdtVLCPort, "9090"); },
       [&] { return box()->VLC->vlcport == "9090"; }},
      {"vlc password", [&] { Type(d.EdtVLCPass, "vp"); },
       [&] { return box()->VLC->vlcpass == "vp"; }},
      {"online preset", [&] { d.CmbVlcCompOnline->setCurrentIndex(1); },
       [&] { return box()->VLC->comppreset_online == 1; }},
      {"server ip", [&] { Type(d.EdtServerIp, "127.0.0.9"); },
       [&] { return server()->ip == "127.0.0.9"; }},
      {"server password", [&] { Type(d.EdtServerPassword, "pw"); },
       [&] { return server()->pass == "pw"; }},
      {"server preset", [&] { d.CmbServerCompPreset->setCurrentIndex(2); },
       [&] { return server()->comppreset == Options->GetCompPreset(2); }},
      {"video codec", [&] { d.CmbVCodec->setCurrentIndex(d.CmbVCodec->findText("H-264")); },
       [&] { return comp()->vcodec == "H-264"; }},
      {"video scale", [&] { Type(d.EdtVScale, "0.5"); }, [&] { return comp()->vscale == "0,5"; }},
      {"audio channels", [&] { Type(d.EdtAChannels, "6"); },
       [&] { return comp()->achannels == "6"; }},
      {"all channels", [&] { d.ChkAllAudio->setChecked(false); },
       [&] { return !comp()->aallchannels; }},
      {"mux radio", [&] { d.CmbMuxRadio->setCurrentIndex(d.CmbMuxRadio->findText("OGG/OGM")); },
       [&] { return comp()->mux_radio == "OGG/OGM"; }},
      {"file syntax", [&] { Type(d.EdtFileSyntax, "%C_%T"); },
       [&] { return rec()->filesyntax == "%C_%T"; }},
      {"record path", [&] { Type(d.EdtRecordPath, "/tmp/rec"); },
       [&] { return rec()->path == "/tmp/rec"; }},
      {"record tv preset", [&] { d.CmbVlcCompRecTv->setCurrentIndex(1); },
       [&] { return rec()->comp_preset_tv == Options->GetCompPreset(1); }},
      {"with playback", [&] { d.ChkRecordWithPlayback->setChecked(false); },
       [&] { return !rec()->with_playback; }},
  };
  // The cases run in order on the same dialog, so later ones see earlier edits. SCOPED_TRACE names
  // the failing case.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    c.Edit();
    EXPECT_TRUE(c.Reached());
  }
  // A codec the combo does not offer shows nothing and survives an edit.
  Options->GetCompPreset(1)->vcodec = "x265";
  d.CmbCompPresets->setCurrentIndex(1);
  EXPECT_EQ(d.CmbVCodec->currentIndex(), -1);
  // An edit to another field stores the preset again, and a codec combo left at -1 does not
  // overwrite the unknown codec.
  Type(d.EdtVBitrate, "900");
  EXPECT_EQ(Options->GetCompPreset(1)->vbitrate, "900");
  EXPECT_EQ(Options->GetCompPreset(1)->vcodec, "x265");
  // Words match without regard to case and are stored as the combo has them.
  Options->GetCompPreset(1)->mux_tv = "mkv";
  d.CmbCompPresets->setCurrentIndex(0);
  d.CmbCompPresets->setCurrentIndex(1);
  EXPECT_EQ(d.CmbMuxTv->currentText(), "MKV");
  // The next edit writes the combo's own spelling "MKV" back over the stored "mkv".
  Type(d.EdtVBitrate, "800");
  EXPECT_EQ(Options->GetCompPreset(1)->mux_tv, "MKV");
  // The selector shows the new name.
  EXPECT_EQ(d.CmbKelbo->itemText(0), "Living room");
  // None of the edits above raised a message box.
  EXPECT_TRUE(Messages.empty());
}

TEST_F(FrmOptionsEditorsTest, NothingIsStoredWhileLoadingOrHidden) {
  OpenShown();
  TFrmOptions& d = *Dialog;
  // setText is used here, not Type, to imitate the dialog filling its own editors; with Loading
  // set, none of this reaches the items.
  d.Loading = true;
  d.EdtKelboName->setText("loading");
  d.EdtServerIp->setText("loading");
  d.EdtCompPresetName->setText("loading");
  d.EdtFileSyntax->setText("loading");
  d.Loading = false;
  EXPECT_EQ(Options->Boxes.Get(0)->name, "My Box");
  // The built-in server has an empty address, so the "loading" text was not stored into it.
  EXPECT_EQ(Options->Servers.Get(0)->ip, "");
  EXPECT_EQ(Options->GetCompPreset(0)->name, "no compression");
  EXPECT_EQ(Options->Recording.GetRecPreset(0)->filesyntax, "%T_%C_%P_-_%I");
  EXPECT_EQ(d.CmbKelbo->itemText(0), "My Box");

  // Selecting another item loads it without storing the shown one into it.
  d.CmbCompPresets->setCurrentIndex(1);
  EXPECT_EQ(d.EdtCompPresetName->text().toStdString(), Options->GetCompPreset(1)->name);
  EXPECT_EQ(Options->GetCompPreset(0)->name, "no compression");

  // Once the dialog is hidden, edits are no longer stored either.
  d.hide();
  d.EdtKelboName->setText("hidden");
  EXPECT_EQ(Options->Boxes.Get(0)->name, "My Box");
}

TEST_F(FrmOptionsEditorsTest, RenamingAPresetRenamesItInEveryPickerKeepingSelections) {
  OpenShown();
  TFrmOptions& d = *Dialog;
  // Selections are set in two pickers before the rename, so the test can check that the refill
  // keeps them.
  d.CmbStreamCompPreset->setCurrentIndex(1);
  d.CmbServerCompPreset->setCurrentIndex(2);
  d.CmbCompPresets->setCurrentIndex(1);
  // Typing a new name for preset 1 refills every picker that lists the compression presets.
  Type(d.EdtCompPresetName, "fast");
  for (QComboBox* picker : {d.CmbCompPresets, d.CmbStreamCompPreset, d.CmbVLCCustomCompPreset,
                            d.CmbServerCompPreset, d.CmbVlcCompOnline, d.CmbVlcCompRecTv,
                            d.CmbVlcCompRecRadio}) {
    SCOPED_TRACE(picker->objectName().toStdString());
    // In each of the seven pickers, item 1 now reads "fast".
    EXPECT_EQ(picker->itemText(1), "fast");
  }
  EXPECT_EQ(d.CmbCompPresets->currentIndex(), 1);
  EXPECT_EQ(d.CmbStreamCompPreset->currentIndex(), 1);
  EXPECT_EQ(d.CmbServerCompPreset->currentIndex(), 2);
  // The server's link did not move with the refill.
  EXPECT_EQ(Options->Servers.Get(0)->comppreset, Options->GetCompPreset(2));

  // The record presets follow the same rule in their own two pickers.
  d.CmbStreamRecPreset->setCurrentIndex(0);
  Type(d.EdtRecPresetName, "evening");
  EXPECT_EQ(d.CmbRecPresets->itemText(0), "evening");
  EXPECT_EQ(d.CmbStreamRecPreset->itemText(0), "evening");
  EXPECT_EQ(d.CmbRecPresets->currentIndex(), 0);
  EXPECT_EQ(d.CmbStreamRecPreset->currentIndex(), 0);
}

TEST_F(FrmOptionsEditorsTest, ABoxWithAPluginTakesItsTypeNameOnEveryEdit) {
  WriteSettings();
  Open();
  // fkt lives until the end of the test.
  auto fkt = std::make_unique<TFktDLL>();
  const char* name = "Lumivo_neutrino.so";
  // The plugin file is looked up by name under the LUMIVO_APPDIR folder.
  auto plugin = TBoxInterface::Create(name, std::string(LUMIVO_APPDIR) + "/" + name);
  // If the plugin fails to load, its error text is shown and the test stops.
  ASSERT_TRUE(plugin->Loaded()) << plugin->ErrorText();
  const auto box = Options->Boxes.Get(0);
  // The plugin and a stale type name are bound before Show, so the label shows the stored name and
  // does not ask the plugin.
  box->BoundInterface = plugin;
  box->interface_box_name = "stale";
  Show();
  EXPECT_EQ(Dialog->LblKelboTyp->text(), "Typ: stale");
  // Any edit of the box makes it fetch the type name from its bound plugin and refresh the label.
  Type(Dialog->EdtKelboIp, "127.0.0.4");
  const std::string typeName = plugin->GetBoxName();
  EXPECT_FALSE(typeName.empty());
  EXPECT_EQ(box->interface_box_name, typeName);
  EXPECT_EQ(Dialog->LblKelboTyp->text().toStdString(), "Typ: " + typeName);
  // The box's reference and the local one are dropped before the dialog and settings close and the
  // interface cache is freed.
  box->BoundInterface.reset();
  plugin.reset();
  Close();
  FreeInterfaceCache();
}

// --- New

TEST_F(FrmOptionsEditorsTest, NewAddsOneItemAndWritesItsList) {
  OpenShown();
  TFrmOptions& d = *Dialog;
  // Each row gives a list's New button and selector, the name New gives, the counter key and the
  // store section the new item lands in. CompPreset_3 follows the three built-in presets, which
  // use sections 0 to 2.
  const struct {
    QPushButton* New;
    QComboBox* Selector;
    const char* Name;
    std::function<int()> Count;
    const char* CountKey;
    const char* Section;
  } kLists[] = {
      {d.BtnAddKelbo, d.CmbKelbo, "new box", [] { return Options->Boxes.Count(); }, "kelbo_count",
       "Box_1"},
      {d.BtnAddServer, d.CmbServers, "new server", [] { return Options->Servers.Count(); },
       "server_count", "Server_1"},
      {d.BtnAddCompPreset, d.CmbCompPresets, "new compression preset",
       [] { return Options->CompPresets.Count(); }, "comppreset_count", "CompPreset_3"},
      {d.BtnAddRecPreset, d.CmbRecPresets, "new record preset",
       [] { return Options->Recording.RecPresets.Count(); }, "recpreset_count", "RecPreset_1"},
  };
  for (const auto& l : kLists) {
    SCOPED_TRACE(l.Name);
    // The count is taken before each press, so the expectations hold whatever the list held.
    const int before = l.Count();
    l.New->click();
    // The new item is selected at the end of the list. Its counter and its section are in the
    // store at once, without OK.
    ASSERT_EQ(l.Count(), before + 1);
    EXPECT_EQ(l.Selector->count(), before + 1);
    EXPECT_EQ(l.Selector->currentIndex(), before);
    EXPECT_EQ(l.Selector->currentText(), l.Name);
    EXPECT_EQ(d.IniFile().ReadInteger("Counter", l.CountKey, 0), before + 1);
    EXPECT_EQ(d.IniFile().ReadString(l.Section, "name", ""), l.Name);
    EXPECT_FALSE(l.New->font().bold());
    // A second press only says so.
    Messages.clear();
    // The name "new ..." already exists, so the second press adds nothing and reports the
    // duplicate.
    l.New->click();
    EXPECT_EQ(l.Count(), before + 1);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], std::string("\"") + l.Name + "\" already exists!");
  }
}

TEST_F(FrmOptionsEditorsTest, NewBoxTakesNewBoxValuesAndNewServerTheEditors) {
  WriteSettings();
  Open();
  // Eight presets: a new box gets the eighth as its online preset.
  for (int i = 0; i < 5; ++i) AddCompPreset(*Options)->name = "extra " + std::to_string(i);
  Show();
  TFrmOptions& d = *Dialog;
  // These edits go to the shown box; the new box ignores them and takes fixed values: port 80,
  // telnet on 23 as root, VLC on 8080.
  Type(d.EdtKelboPort, "8000");
  Type(d.EdtKelboTelnetUser, "admin");
  d.ChkOnlineUsage->setChecked(true);
  d.BtnAddKelbo->click();
  const auto box = Options->Boxes.Get(1);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->name, "new box");
  EXPECT_EQ(box->port, "80");
  EXPECT_EQ(box->telnet_port, "23");
  EXPECT_EQ(box->telnet_user, "root");
  EXPECT_EQ(box->telnet_nhttpd, "nhttpd");
  EXPECT_FALSE(box->isonline);
  EXPECT_EQ(box->VLC->vlcport, "8080");
  EXPECT_EQ(box->VLC->comppreset_online, 7);
  EXPECT_EQ(box->stream_type, 0);
  EXPECT_EQ(d.EdtKelboName->text(), "new box");
  EXPECT_EQ(d.LblKelboTyp->text(), "Typ: not detected");
  // The box that was shown kept its edits.
  EXPECT_EQ(Options->Boxes.Get(0)->port, "8000");

  // A new server, unlike a new box, copies the address and password from the editors. The first
  // server keeps its name.
  Type(d.EdtServerIp, "127.0.0.7");
  Type(d.EdtServerPassword, "pw");
  d.BtnAddServer->click();
  const auto server = Options->Servers.Get(1);
  ASSERT_TRUE(server);
  EXPECT_EQ(server->name, "new server");
  EXPECT_EQ(server->ip, "127.0.0.7");
  EXPECT_EQ(server->pass, "pw");
  EXPECT_EQ(Options->Servers.Get(0)->name, "Server");
}

TEST_F(FrmOptionsEditorsTest, NewBoxHasNoOnlinePresetWhileThereAreFewerThanEight) {
  OpenShown();
  // With only the three built-in presets, the new box gets -1 and its online picker shows nothing.
  Dialog->BtnAddKelbo->click();
  EXPECT_EQ(Options->Boxes.Get(1)->VLC->comppreset_online, -1);
  EXPECT_EQ(Dialog->CmbVlcCompOnline->currentIndex(), -1);
}

// --- Delete

TEST_F(FrmOptionsEditorsTest, DeleteAsksAndRefusesTheItemsInUse) {
  OpenShown();
  TFrmOptions& d = *Dialog;
  // The only item: no question, nothing deleted.
  d.BtnDelServer->click();
  d.BtnDeleteKelbo->click();
  EXPECT_TRUE(Questions.empty());
  EXPECT_EQ(Options->Servers.Count(), 1);
  EXPECT_EQ(Options->Boxes.Count(), 1);

  d.BtnAddKelbo->click();
  d.BtnAddServer->click();
  const TKelbo* shown = Options->Boxes.Get(0).get();
  // The hooks make box 0 count as the main window's box and server 1 as the chosen server.
  d.Hooks.ActiveBox = [shown] { return shown; };
  const TServerItem* chosen = Options->Servers.Get(1).get();
  d.Hooks.ChosenServer = [chosen] { return chosen; };

  // Cancel keeps the box.
  Answer(QMessageBox::Cancel);
  // After the add, CmbKelbo selects the new box at index 1; Cancel keeps it.
  d.BtnDeleteKelbo->click();
  EXPECT_EQ(Questions, std::vector<std::string>{"Delete selected kelbo?"});
  EXPECT_EQ(Options->Boxes.Count(), 2);

  // The main window's box is refused after the question.
  d.CmbKelbo->setCurrentIndex(0);
  Answer(QMessageBox::Ok);
  // The refusal comes only after the user has answered OK.
  d.BtnDeleteKelbo->click();
  EXPECT_EQ(Messages, std::vector<std::string>{"Box is currently active and not deletable!"});
  EXPECT_EQ(Options->Boxes.Count(), 2);

  // The chosen server is refused in client mode only.
  Messages.clear();
  // In client mode the chosen server cannot be deleted; in live mode the same press deletes it.
  Options->mode = pmClient;
  Answer(QMessageBox::Ok);
  d.BtnDelServer->click();
  EXPECT_EQ(Messages, std::vector<std::string>{"Server is currently active and not deletable!"});
  EXPECT_EQ(Options->Servers.Count(), 2);
  Options->mode = pmLive;
  Answer(QMessageBox::Ok);
  d.BtnDelServer->click();
  EXPECT_EQ(Questions.back(), "Delete selected server?");
  // Server 1 is removed from the list, its section is gone from the store and the counter drops to
  // 1.
  ASSERT_EQ(Options->Servers.Count(), 1);
  EXPECT_EQ(Options->Servers.Get(0)->name, "Server");
  EXPECT_EQ(d.CmbServers->count(), 1);
  EXPECT_EQ(d.CmbServers->currentIndex(), 0);
  EXPECT_EQ(d.EdtServerName->text(), "Server");
  EXPECT_EQ(d.IniFile().ReadInteger("Counter", "server_count", 0), 1);
  EXPECT_FALSE(d.IniFile().SectionExists("Server_1"));

  // The first box deleted: the other one moves up and is shown.
  d.Hooks.ActiveBox = nullptr;
  Answer(QMessageBox::Ok);
  d.BtnDeleteKelbo->click();
  ASSERT_EQ(Options->Boxes.Count(), 1);
  EXPECT_EQ(Options->Boxes.Get(0)->name, "new box");
  // The remaining box is renumbered to Index 0 and written under Box_0.
  EXPECT_EQ(Options->Boxes.Get(0)->Index, 0);
  EXPECT_EQ(d.EdtKelboName->text(), "new box");
  EXPECT_EQ(d.IniFile().ReadString("Box_0", "name", ""), "new box");
}

TEST_F(FrmOptionsEditorsTest, DeletingACompressionPresetFollowsTheLinkRules) {
  WriteSettings();
  Open();
  TOptions& o = *Options;
  // fast is preset 1 and divx is preset 2. Every kind of link is set before Show, so the dialog
  // starts with all of them.
  const auto fast = o.GetCompPreset(1), divx = o.GetCompPreset(2);
  o.Servers.Get(0)->comppreset = fast;
  o.Boxes.Get(0)->VLC->comppreset_online = 2;
  o.Recording.GetRecPreset(0)->comp_preset_tv = fast;
  o.Recording.GetRecPreset(0)->comp_preset_radio = divx;
  o.DefaultCompPreset = divx;
  Show();
  TFrmOptions& d = *Dialog;
  EXPECT_EQ(d.CmbServerCompPreset->currentIndex(), 1);

  d.CmbCompPresets->setCurrentIndex(1);
  Answer(QMessageBox::Ok);
  // Deleting preset 1 selects preset 0 in the selector.
  d.BtnDelCompPreset->click();
  EXPECT_EQ(Questions, std::vector<std::string>{"Delete selected compression preset?"});
  ASSERT_EQ(o.CompPresets.Count(), 2);
  EXPECT_EQ(d.CmbCompPresets->currentIndex(), 0);
  EXPECT_EQ(d.EdtCompPresetName->text(), "no compression");
  // Links to the deleted preset are gone; the editors show it.
  EXPECT_EQ(o.Servers.Get(0)->comppreset, nullptr);
  EXPECT_EQ(d.CmbServerCompPreset->currentIndex(), -1);
  EXPECT_EQ(o.Recording.GetRecPreset(0)->comp_preset_tv, nullptr);
  EXPECT_EQ(d.CmbVlcCompRecTv->currentIndex(), 0);
  // Links behind it keep their preset.
  EXPECT_EQ(o.Boxes.Get(0)->VLC->comppreset_online, 1);
  EXPECT_EQ(d.CmbVlcCompOnline->currentText().toStdString(), divx->name);
  EXPECT_EQ(d.CmbVlcCompRecRadio->currentText().toStdString(), divx->name);
  EXPECT_EQ(d.CmbStreamCompPreset->currentText().toStdString(), divx->name);

  // An edit now stores what is shown: no link moves to another preset.
  Type(d.EdtServerIp, "127.0.0.3");
  EXPECT_EQ(o.Servers.Get(0)->comppreset, nullptr);
  // OK keeps divx as the default preset.
  d.BtnOK->click();
  EXPECT_EQ(o.DefaultCompPreset, divx);
}

TEST_F(FrmOptionsEditorsTest, DeletingARecordPresetClearsTheDefault) {
  OpenShown();
  TFrmOptions& d = *Dialog;
  // The added record preset becomes index 1. The stream picker is set to preset 0, which is then
  // deleted.
  d.BtnAddRecPreset->click();
  const auto added = Options->Recording.GetRecPreset(1);
  d.CmbStreamRecPreset->setCurrentIndex(0);
  Answer(QMessageBox::Ok);
  d.CmbRecPresets->setCurrentIndex(0);
  d.BtnDelRecPreset->click();
  ASSERT_EQ(Options->Recording.RecPresets.Count(), 1);
  // The added preset moves up to index 0 and is the same object as before.
  EXPECT_EQ(Options->Recording.GetRecPreset(0), added);
  EXPECT_EQ(d.CmbRecPresets->currentText(), "new record preset");
  // The stream picker showed the deleted preset: it shows none now.
  EXPECT_EQ(d.CmbStreamRecPreset->currentIndex(), -1);
}

// --- Cancel and OK

TEST_F(FrmOptionsEditorsTest, CancelGivesBackEveryListEdit) {
  WriteSettings();
  // The file's bytes are taken before Open, so the test can check that nothing reaches the disk.
  const std::string file = ReadFile(File);
  Open();
  TOptions& o = *Options;
  const auto box = o.Boxes.Get(0);
  const auto server = o.Servers.Get(0);
  const auto divx = o.GetCompPreset(2);
  // The radio link to divx is set before the store snapshot, so Cancel must give back this link
  // too.
  o.Recording.GetRecPreset(0)->comp_preset_radio = divx;
  const std::vector<std::string> store = Entries(Settings->IniFile());
  // The unary plus turns each captureless lambda into a function pointer, so both have one type
  // for the initializer list. One runs the Cancel handler, the other closes the window.
  for (auto cancel :
       {+[](TFrmOptions& d) { d.BtnCancelClick(); }, +[](TFrmOptions& d) { d.close(); }}) {
    // One round of edits touches every list: a rename, a password, a new box, a server address, a
    // new server, deleting divx and the file syntax.
    Show();
    TFrmOptions& d = *Dialog;
    Type(d.EdtKelboName, "renamed");
    Type(d.EdtKelboPass, "typed");
    d.BtnAddKelbo->click();
    Type(d.EdtServerIp, "127.0.0.2");
    d.BtnAddServer->click();
    d.CmbCompPresets->setCurrentIndex(2);
    Answer(QMessageBox::Ok);
    d.BtnDelCompPreset->click();
    ASSERT_EQ(o.CompPresets.Count(), 2);
    Type(d.EdtFileSyntax, "%T");
    cancel(d);
    // Processing events lets any work the close queued finish before the checks.
    QCoreApplication::processEvents();

    ASSERT_EQ(o.Boxes.Count(), 1);
    // The same objects come back, not copies: divx is at index 2 with Index 2 and the radio link
    // points to it again. The store in memory and the file both equal their snapshots.
    EXPECT_EQ(o.Boxes.Get(0), box);
    EXPECT_EQ(box->name, "My Box");
    EXPECT_EQ(box->pass, "");
    EXPECT_EQ(box->VLC->comppreset_online, 2);
    ASSERT_EQ(o.Servers.Count(), 1);
    EXPECT_EQ(server->ip, "");
    ASSERT_EQ(o.CompPresets.Count(), 3);
    EXPECT_EQ(o.GetCompPreset(2), divx);
    EXPECT_EQ(divx->Index, 2);
    EXPECT_EQ(o.Recording.GetRecPreset(0)->comp_preset_radio, divx);
    EXPECT_EQ(o.Recording.GetRecPreset(0)->filesyntax, "%T_%C_%P_-_%I");
    EXPECT_EQ(o.comppreset_count, 3);
    EXPECT_EQ(Entries(Settings->IniFile()), store);
    EXPECT_EQ(ReadFile(File), file);
  }
  // Showing again shows the lists as they are.
  Show();
  // After the cancelled round, the dialog shows one box and three presets.
  EXPECT_EQ(Dialog->CmbKelbo->count(), 1);
  EXPECT_EQ(Dialog->EdtKelboName->text(), "My Box");
  EXPECT_EQ(Dialog->CmbCompPresets->count(), 3);
}

// Cancel leaves each list page on the list given back: its selector on the
// stored item, its editors with that item's values.
TEST_F(FrmOptionsEditorsTest, CancelShowsTheListsGivenBackOnTheirPages) {
  OpenShown();
  TFrmOptions& d = *Dialog;
  struct Case {
    const char* Name;
    QPushButton* New;
    QComboBox* Selector;
    // Name_ holds the name editor; the trailing underscore keeps it apart from the case's Name.
    QLineEdit* Name_;
    QLineEdit* Typed;
    std::function<std::string()> Stored;  // the stored item's name
  };
  const Case kCases[] = {
      {"servers", d.BtnAddServer, d.CmbServers, d.EdtServerName, d.EdtServerIp,
       [] { return Options->Servers.Get(Options->server_index)->name; }},
      {"boxes", d.BtnAddKelbo, d.CmbKelbo, d.EdtKelboName, d.EdtKelboIp,
       [] { return Options->Boxes.Get(Options->kelbo_index)->name; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Show();
    // New selects the new item, and the address is typed into it before Cancel.
    c.New->click();
    Type(c.Typed, "127.0.0.5");
    d.BtnCancel->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(c.Selector->count(), 1);
    EXPECT_EQ(c.Selector->currentIndex(), 0);
    // The editors show the item at the stored index, and the built-in items have empty addresses.
    EXPECT_EQ(c.Name_->text().toStdString(), c.Stored());
    EXPECT_EQ(c.Typed->text(), "") << "the cancelled item's value";
  }
}

// A test's result stands beside the item it tested only: every other item
// shown, and the tested one shown again, starts untested.
TEST_F(FrmOptionsEditorsTest, ATestsResultGoesWhenAnotherItemShows) {
  OpenShown();
  TFrmOptions& d = *Dialog;
  struct Case {
    const char* Name;
    QPushButton* Test;
    QLabel* Status;
    QPushButton* New;
    QComboBox* Selector;
  };
  const Case kCases[] = {
      {"box", d.BtnCheck, d.LblCheckStatus, d.BtnAddKelbo, d.CmbKelbo},
      {"server", d.BtnCheckServer, d.LblCheckServerStatus, d.BtnAddServer, d.CmbServers},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    // The untested state is "..." in black with no tooltip.
    const auto untested = [&] {
      EXPECT_EQ(c.Status->text(), "...");
      EXPECT_EQ(c.Status->palette().color(QPalette::WindowText), QColor(Qt::black));
      EXPECT_EQ(c.Status->toolTip(), "");
    };
    // The first item has no address: the test fails at once.
    c.Test->click();
    // ASSERT stops the case at once if the test did not fail immediately, since the reset checks
    // would then prove nothing.
    ASSERT_EQ(c.Status->text(), "ping error!");
    // Showing the new item clears the first item's result.
    c.New->click();
    untested();
    // The new item has no address either. Going back to item 0 clears its result too.
    c.Test->click();
    ASSERT_EQ(c.Status->text(), "ping error!");
    c.Selector->setCurrentIndex(0);
    untested();
  }
}

TEST_F(FrmOptionsEditorsTest, OkWritesTheListsWithProtectedPasswords) {
  OpenShown();
  TFrmOptions& d = *Dialog;
  Type(d.EdtKelboPass, "box-pass");
  Type(d.EdtKelboTelnetPass, "telnet-pass");
  // The VLC password editor sits on the TabSheet9 page, which is brought up before typing into it.
  d.PgcKelbo->setCurrentWidget(d.TabSheet9);
  Type(d.EdtVLCPass, "vlc-pass");
  Type(d.EdtServerPassword, "server-pass");
  // The new preset becomes CompPreset_3, with its name and a fractional frame rate.
  d.BtnAddCompPreset->click();
  Type(d.EdtCompPresetName, "mine");
  Type(d.EdtVFPS, "25.5");
  // OK writes the settings and hides the dialog.
  d.BtnOK->click();
  EXPECT_FALSE(d.isVisible());

  const struct {
    const char* Section;
    const char* Key;
    const char* Plain;
  } kSecrets[] = {
      {"Box_0", "pass", "box-pass"},
      {"Box_0", "telnet_pass", "telnet-pass"},
      {"Box_0", "vlcpass", "vlc-pass"},
      {"Server_0", "pass", "server-pass"},
  };
  // The file is read once; each plain password must appear nowhere in it.
  const std::string file = ReadFile(File);
  for (const auto& s : kSecrets) {
    SCOPED_TRACE(s.Key);
    const std::string stored = Stored(s.Section, s.Key);
    // Each stored value is in protected form and unprotects to exactly what was typed.
    EXPECT_TRUE(IsProtectedText(stored)) << stored;
    EXPECT_EQ(UnprotectText(stored), s.Plain);
    EXPECT_EQ(file.find(s.Plain), std::string::npos);
  }
  EXPECT_EQ(Stored("Counter", "comppreset_count"), "4");
  EXPECT_EQ(Stored("CompPreset_3", "name"), "mine");
  // The typed "25.5" is written with a comma.
  EXPECT_EQ(Stored("CompPreset_3", "vfps"), "25,5");

  // A new run reads them back into the editors.
  Close();
  Open();
  Show();
  EXPECT_EQ(Dialog->EdtKelboPass->text(), "box-pass");
  EXPECT_EQ(Dialog->EdtServerPassword->text(), "server-pass");
  EXPECT_EQ(Dialog->CmbCompPresets->itemText(3), "mine");
}

// The box editor's "Online" page on a real X server (the page tour of the
// dialog shows only the first inner page of "Boxes"): every control inside
// the page and as high as it needs. Saved with LUMIVO_SCREENSHOT_DIR set.
TEST(UiOnScreen, OptionsBoxOnlinePageAsDrawn) {
  // On any other Qt platform the test fails here with a note that it needs an X server.
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  const TempFolder folder("lumivo-editors-screen");
  ASSERT_FALSE(folder.Path.empty());
  // The protected-text key goes into the temporary folder, not the user's data folder.
  setenv("XDG_DATA_HOME", (folder / "share").c_str(), 1);
  const std::string file = (folder / "Lumivo.ini").string();
  {
    TSettings settings(file);
    settings.LoadSettings(true);
    TFrmOptions dialog(settings, (folder / "plugins/").string());
    // Placed at 40,40, the window falls inside the 560x470 crop taken from the top left of the
    // root window.
    dialog.move(40, 40);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The outer and inner tabs are switched, then the test waits 150 ms before measuring.
    dialog.PgcOptions->setCurrentWidget(dialog.TabBoxes);
    dialog.PgcKelbo->setCurrentWidget(dialog.TabSheet9);
    QTest::qWait(150);
    QWidget* page = dialog.TabSheet9;
    for (QWidget* control : {static_cast<QWidget*>(dialog.ChkOnlineUsage),
                             static_cast<QWidget*>(dialog.EdtVlcIp),
                             static_cast<QWidget*>(dialog.EdtVLCPass),
                             static_cast<QWidget*>(dialog.CmbVlcCompOnline)}) {
      SCOPED_TRACE(control->objectName().toStdString());
      EXPECT_TRUE(control->isVisible());
      // Each control's rectangle, mapped into the page, must lie wholly inside the page's
      // rectangle.
      EXPECT_TRUE(page->rect().contains(QRect(control->mapTo(page, QPoint(0, 0)), control->size())));
      EXPECT_GE(control->height(), control->minimumSizeHint().height());
    }
    // The screenshot is taken only when the folder variable is set.
    if (const char* dir = std::getenv("LUMIVO_SCREENSHOT_DIR"))
      QProcess::execute("import", {"-window", "root", "-crop", "560x470+0+0",
                                   QString(dir) + "/lumivo-options-boxes-online.png"});
    // Rejecting closes the dialog before it and the settings leave scope.
    dialog.reject();
  }
}

}  // namespace
