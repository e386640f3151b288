// The options dialog off screen: its pages and names, showing (every scalar
// setting into its control), OK (back into the settings and the file),
// Cancel, the read-only and the unwritable settings file, the live picture
// sliders, the EPG pause, the wheel and the flag hints.

#include "FrmOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include "FileDialogs.h"
#include "FrmOptionsFixture.h"
#include "Kelbo.h"
#include "NumEdit.h"
#include "Options.h"
#include "OptionsSections.h"
#include "ProtectedText.h"

namespace {

// --- The form

TEST_F(FrmOptionsTest, PagesNamesAndCaptions) {
  WriteSettings();
  Open();
  TFrmOptions& d = *Dialog;
  // The global FrmOptions pointer must be the very instance Open created, so code that reaches the
  // dialog through the global sees this one.
  EXPECT_EQ(FrmOptions, &d);
  EXPECT_EQ(d.objectName(), "FrmOptions");
  EXPECT_EQ(d.windowTitle(), "Options");
  // 457 by 372 is both the opening size and the minimum, so the dialog cannot be shrunk below it,
  // and the layout's own minimum must not exceed it.
  EXPECT_EQ(d.size(), QSize(457, 372));
  EXPECT_EQ(d.minimumSize(), QSize(457, 372));
  // Everything fits into the designed size: no page is squeezed.
  EXPECT_LE(d.layout()->minimumSize().width(), 457);
  EXPECT_LE(d.layout()->minimumSize().height(), 372);

  // Each tab widget is listed with its pages in tab order: the page's object name first, then the
  // caption on its tab.
  const struct {
    QTabWidget* Pages;
    std::vector<std::pair<const char*, const char*>> Tabs;
  } kPageControls[] = {
      {d.PgcOptions,
       {{"TabLumivo", "Lumivo"},
        {"TabBoxes", "Boxes"},
        {"TabStreams", "Streams"},
        {"TabServers", "Servers"},
        {"TabVLC", "VLC"},
        {"TabTimerlist", "Timerlist"},
        {"TabHotkeys", "Hotkeys"},
        {"TabAdvanced", "Advanced"}}},
      {d.PgcLumivo, {{"TabSheet8", "Settings"}, {"TabSheet10", "Flags"}}},
      {d.PgcKelbo, {{"TabSheet2", "General"}, {"TabSheet9", "Online"}}},
      {d.PgcVLC,
       {{"TabSheet3", "General"},
        {"TabSheet5", "Image"},
        {"TabSheet6", "Compression Presets"},
        {"TabSheet7", "Record Presets"},
        {"TabSheet1", "Advanced"}}},
  };
  for (const auto& c : kPageControls) {
    SCOPED_TRACE(c.Pages->objectName().toStdString());
    // The count is asserted rather than expected because the inner loop indexes Tabs by the
    // widget's count, and a mismatch would read past the vector.
    ASSERT_EQ(c.Pages->count(), static_cast<int>(c.Tabs.size()));
    for (int i = 0; i < c.Pages->count(); ++i) {
      EXPECT_EQ(c.Pages->widget(i)->objectName(), c.Tabs[i].first);
      EXPECT_EQ(c.Pages->tabText(i), c.Tabs[i].second);
    }
  }

  // A null caption checks only the name and the lookup; combo boxes, edits, sliders, tables and
  // lists carry no single caption to compare.
  const struct {
    QWidget* Control;
    const char* Name;
    const char* Caption;  // null: not checked
  } kControls[] = {
      {d.BtnOK, "BtnOK", "OK"},
      {d.BtnCancel, "BtnCancel", "Cancel"},
      {d.BtnCheck, "BtnCheck", "Test"},
      {d.LblCheckStatus, "LblCheckStatus", "..."},
      {d.LblKelboTyp, "LblKelboTyp", "Typ: -"},
      {d.BtnDeleteKelbo, "BtnDeleteKelbo", "Delete"},
      {d.BtnAddKelbo, "BtnAddKelbo", "New"},
      {d.BtnCheckServer, "BtnCheckServer", "Test"},
      {d.LblCheckServerStatus, "LblCheckServerStatus", "..."},
      {d.BtnAdvancedReset, "BtnAdvancedReset", "Reset"},
      {d.BtnReset, "BtnReset", "Reset"},
      {d.ChkVlcHighPrio, "ChkVlcHighPrio", "High Priority"},
      {d.ChkWallpaper, "ChkWallpaper", "Direct3D Desktop Mode"},
      {d.ChkVlcProvideActive, "ChkVlcProvideActive", "Activate"},
      {d.ChkLogTimer, "ChkLogTimer", "Log TIMER"},
      {d.ChkLogMessages, "ChkLogMessages", "Log MSGS"},
      {d.CmbKelbo, "CmbKelbo", nullptr},
      {d.CmbKelboInterface, "CmbKelboInterface", nullptr},
      {d.EdtDelayAfterZapTo, "EdtDelayAfterZapTo", nullptr},
      {d.EdtEPGRefreshHours, "EdtEPGRefreshHours", nullptr},
      {d.TrbAdjustSaturation, "TrbAdjustSaturation", nullptr},
      {d.CmbVLCCustomCompPreset, "CmbVLCCustomCompPreset", nullptr},
      {d.Timerlist, "Timerlist", nullptr},
      {d.ScrollHotkeys, "ScrollHotkeys", nullptr},
      {d.LstFlags, "LstFlags", nullptr},
  };
  for (const auto& c : kControls) {
    SCOPED_TRACE(c.Name);
    ASSERT_NE(c.Control, nullptr);
    EXPECT_EQ(c.Control->objectName(), c.Name);
    // findChild by name must return this very pointer, so the member and the object tree agree; a
    // second child with the same name found first would fail here.
    EXPECT_EQ(d.findChild<QWidget*>(c.Name), c.Control);
    if (!c.Caption) continue;
    // Buttons and labels are told apart by qobject_cast; a captioned control of any other type
    // would pass without its caption being compared.
    if (auto* button = qobject_cast<QAbstractButton*>(c.Control)) {
      EXPECT_EQ(button->text(), c.Caption);
    } else if (auto* label = qobject_cast<QLabel*>(c.Control)) {
      EXPECT_EQ(label->text(), c.Caption);
    }
  }

  // Secrets are masked; the hidden carriers stay hidden.
  for (QLineEdit* secret : {d.EdtWebserverPass, d.EdtServerPassword})
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password) << secret->objectName().toStdString();
  for (QWidget* hidden :
       {static_cast<QWidget*>(d.CmbKelboInterface), static_cast<QWidget*>(d.ChkSnapshotJPG),
        static_cast<QWidget*>(d.EdtTimeshiftPath)})
    EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
  EXPECT_FALSE(d.CmbKelboInterface->isEnabled());
  EXPECT_FALSE(d.EdtVlcProvideOptions->isEnabled());
  EXPECT_EQ(d.EdtVlcRecordOptions->text(), "N/A");
  // Saturation runs 0 to 30 and gamma 0 to 20; the showing and live-slider tests below set values
  // inside these ranges (25, 7, 5, 2).
  EXPECT_EQ(d.TrbAdjustSaturation->maximum(), 30);
  EXPECT_EQ(d.TrbAdjustGamma->maximum(), 20);

  // The flags: eighteen, in two columns of nine.
  ASSERT_EQ(d.LstFlags->count(), 18);
  EXPECT_EQ(d.LstFlags->item(0)->text(), "Remember Window State");
  EXPECT_EQ(d.LstFlags->item(17)->text(), "Show \"Always On Top\"-System-Button");
  // The flags page must be current and the dialog shown before visualItemRect returns laid-out
  // rectangles.
  d.PgcLumivo->setCurrentWidget(d.TabSheet10);
  Show();
  const QRect first = d.LstFlags->visualItemRect(d.LstFlags->item(0));
  const QRect tenth = d.LstFlags->visualItemRect(d.LstFlags->item(9));
  // Item 9 shares item 0's top edge and lies wholly to its right, so the list flows down nine rows
  // and then into a second column.
  EXPECT_EQ(first.top(), tenth.top());
  EXPECT_GT(tenth.left(), first.right());
  // The last item, 17, lies inside the viewport, so both columns fit without scrolling.
  EXPECT_TRUE(
      d.LstFlags->viewport()->rect().contains(d.LstFlags->visualItemRect(d.LstFlags->item(17))));
}

TEST_F(FrmOptionsTest, PluginCandidatesAreThePluginFilesButTheHookLibrary) {
  // Two plugin libraries, the plain Lumivo.so and a text file go into the plugins folder; only the
  // two plugins may be offered.
  for (const char* name : {"Lumivo_neutrinohd.so", "Lumivo.so", "notes.txt", "Lumivo_neutrino.so"})
    std::ofstream(Folder / "plugins" / name) << "x";
  WriteSettings();
  Open();
  QStringList names;
  for (int i = 0; i < Dialog->CmbKelboInterface->count(); ++i)
    names << Dialog->CmbKelboInterface->itemText(i);
  // The list comes back sorted by name although the files were written in another order, with
  // Lumivo.so and notes.txt left out.
  EXPECT_EQ(names, QStringList({"Lumivo_neutrino.so", "Lumivo_neutrinohd.so"}));
}

TEST_F(FrmOptionsTest, FirstRunOpensOnTheBoxes) {
  // Open without WriteSettings leaves no settings file, which the settings report as a first run.
  Open();  // no settings file
  EXPECT_TRUE(Settings->IsFirstRun());
  EXPECT_EQ(Dialog->PgcOptions->currentWidget(), Dialog->TabBoxes);
  Show();
  // The built-in lists are there to pick from.
  EXPECT_EQ(Dialog->CmbKelbo->count(), 1);
  EXPECT_EQ(Dialog->CmbServers->count(), 1);
  EXPECT_EQ(Dialog->CmbCompPresets->count(), 3);
  EXPECT_EQ(Dialog->CmbRecPresets->currentText(), "default");
  // Flags 0, 11, 14 and 16 are the ones checked with no file; ShowingFillsEveryScalarSetting
  // relies on 14 being checked here.
  for (int item : {0, 11, 14, 16})
    EXPECT_EQ(Dialog->LstFlags->item(item)->checkState(), Qt::Checked) << item;
  Close();
  WriteSettings();
  Open();
  // After a file is written, a fresh Open goes to the Lumivo page, so first-run mode is decided at
  // each Open.
  EXPECT_EQ(Dialog->PgcOptions->currentWidget(), Dialog->TabLumivo);
}

// --- Showing

TEST_F(FrmOptionsTest, ShowingFillsEveryScalarSetting) {
  // Keys not listed here, such as ip_pc, epg_deletedays, recpreset_default_index and the box and
  // server names, come from whatever the fixture writes or from the defaults.
  WriteSettings({{
      {"General", "broadcastport_udp", "31400"},
      {"General", "priority", "high"},
      {"General", "sleep_mode", "suspend"},
      {"General", "osdshowtime", "7000"},
      {"General", "server_user", "admin"},
      {"General", "comppreset_default_index", "2"},
      {"General", "lock_rc", "1"},
      {"General", "draganddrop", "0"},
      {"Advanced", "delay_after_zapto", "450"},
      {"Advanced", "timeout_telnet", "2500"},
      {"Advanced", "log_udp", "1"},
      {"VLC", "cachelivehttp", "1800"},
      {"VLC", "vlc_deinterlace", "YADIF"},
      {"VLC", "vlc_aspectratio", "16:9"},
      {"VLC", "saturation", "25"},
      {"VLC", "custom_mrl", "http:{mux=ts,dst=127.0.0.1:9000}"},
      {"VLC", "custom_comppreset_index", "1"},
  }});
  Open();
  Show();
  TFrmOptions& d = *Dialog;
  // Shown is read once, as the array is built right after Show; index settings are compared by the
  // entry text they select, so comppreset_default_index 2 must show DIVX_500_0.45_64_2 and custom
  // index 1 H264_500_0.45_64_2.
  const struct {
    const char* Name;
    QString Shown;
    QString Expected;
  } kCases[] = {
      {"ip_pc", d.CmbLocalIP->currentText(), "127.0.0.1"},
      {"broadcastport_udp", d.EdtBroadcastPort->text(), "31400"},
      {"priority", d.CmbPriority->currentText(), "high"},
      {"sleep_mode", d.CmbSleepFunction->currentText(), "suspend"},
      {"osdshowtime", d.EdtOsdTime->text(), "7000"},
      {"server_user", d.EdtWebserverUser->text(), "admin"},
      {"comppreset_default_index", d.CmbStreamCompPreset->currentText(), "DIVX_500_0.45_64_2"},
      {"recpreset_default_index", d.CmbStreamRecPreset->currentText(), "default"},
      {"delay_after_zapto", d.EdtDelayAfterZapTo->text(), "450"},
      {"timeout_telnet", d.EdtTimeoutTelnet->text(), "2500"},
      {"epg_deletedays", d.EdtEPGDeleteDays->text(), "1"},
      {"cachelivehttp", d.EdtCacheLiveHttp->text(), "1800"},
      {"vlc_deinterlace (any letter case)", d.CmbVlcDeinterlace->currentText(), "yadif"},
      {"vlc_aspectratio", d.CmbAspectRatio->currentText(), "16:9"},
      {"saturation", QString::number(d.TrbAdjustSaturation->value()), "25"},
      {"custom_mrl", d.EdtVlcCustomMRL->text(), "http:{mux=ts,dst=127.0.0.1:9000}"},
      {"custom_comppreset_index", d.CmbVLCCustomCompPreset->currentText(), "H264_500_0.45_64_2"},
      {"kelbo_index", d.CmbKelbo->currentText(), "My Box"},
      {"server_index", d.CmbServers->currentText(), "Server"},
  };
  // The case name is streamed into each failure message because this loop sets no SCOPED_TRACE.
  for (const auto& c : kCases) EXPECT_EQ(c.Shown, c.Expected) << c.Name;
  EXPECT_EQ(d.LstFlags->item(3)->checkState(), Qt::Checked);     // lock_rc
  // Flag 14 is checked when there is no file (see FirstRunOpensOnTheBoxes), so seeing it unchecked
  // proves the stored 0 was read.
  EXPECT_EQ(d.LstFlags->item(14)->checkState(), Qt::Unchecked);  // draganddrop
  EXPECT_TRUE(d.ChkLogUDP->isChecked());
  EXPECT_FALSE(d.ChkLogVLCThread->isChecked());
}

// Text typed before a Cancel does not survive: the next Show refills every control from Options,
// so 1234 goes back to 5000 and menu_break, set straight on Options to 44, appears.
TEST_F(FrmOptionsTest, EveryShowingReloadsFromTheSettingsObject) {
  WriteSettings();
  Open();
  Show();
  Dialog->EdtOsdTime->setText("1234");
  Dialog->reject();
  Options->menu_break = 44;
  Show();
  EXPECT_EQ(Dialog->EdtOsdTime->text(), "5000");
  EXPECT_EQ(Dialog->EdtMenuBreak->text(), "44");
}

// --- OK

// Each page's change reaches the file through OK, and nothing else moves.
TEST_F(FrmOptionsTest, OkSavesEachPage) {
  // Each case changes one control on a freshly written file and dialog, presses OK and reads one
  // key back from the file, while timeout_http 9000 and ip_pc must stay as they were.
  const struct {
    const char* Name;
    std::function<void(TFrmOptions&)> Change;
    const char* Section;
    const char* Key;
    // Expected is the exact stored text: sleep_mode keeps the word (index 1 gives power off),
    // comppreset_default_index keeps the number, flags 2 and 9 store fullscreen and no_logging as
    // 1, and moving section 1 to the front puts End Time first with a comma after every name.
    std::string Expected;
  } kCases[] = {
      {"settings: text", [](TFrmOptions& d) { d.EdtOwnStreamPort->setText("40001"); }, "General",
       "streamport_prov", "40001"},
      {"settings: index", [](TFrmOptions& d) { d.CmbSleepFunction->setCurrentIndex(1); }, "General",
       "sleep_mode", "power off"},
      {"settings: preset pick", [](TFrmOptions& d) { d.CmbStreamCompPreset->setCurrentIndex(1); },
       "General", "comppreset_default_index", "1"},
      {"flags", [](TFrmOptions& d) { d.LstFlags->item(2)->setCheckState(Qt::Checked); }, "General",
       "fullscreen", "1"},
      {"flags: logging off",
       [](TFrmOptions& d) { d.LstFlags->item(9)->setCheckState(Qt::Checked); }, "General",
       "no_logging", "1"},
      {"advanced: number", [](TFrmOptions& d) { d.EdtDelayAfterZapTo->setText("350"); }, "Advanced",
       "delay_after_zapto", "350"},
      // A non-number never stops the save: it reads as 0.
      {"advanced: no number", [](TFrmOptions& d) { d.EdtMenuBreak->setText("3x"); }, "Advanced",
       "menu_break", "0"},
      {"advanced: switch", [](TFrmOptions& d) { d.ChkLogHttpAnswers->setChecked(true); },
       "Advanced", "log_http_answers", "1"},
      {"vlc: word", [](TFrmOptions& d) { d.CmbVlcOutput->setCurrentText("xcb_x11"); }, "VLC",
       "vlc_output", "xcb_x11"},
      {"vlc: image", [](TFrmOptions& d) { d.TrbAdjustGamma->setValue(7); }, "VLC", "gamma", "7"},
      {"vlc: advanced", [](TFrmOptions& d) { d.ChkVlcCustomActive->setChecked(true); }, "VLC",
       "custom_active", "1"},
      {"vlc: custom preset", [](TFrmOptions& d) { d.CmbVLCCustomCompPreset->setCurrentIndex(2); },
       "VLC", "custom_comppreset_index", "2"},
      {"timer columns: moved",
       [](TFrmOptions& d) { d.Timerlist->horizontalHeader()->moveSection(1, 0); }, "General",
       "timerlist_cols",
       "End Time,Start Time,Name,Channel,Bouquet,Box,Typ,Offset Time,Audio,Preset,Repeat,"
       "Repeat Count,"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    // Writing and opening inside the loop gives each case the same starting file and a new dialog,
    // so one case's change cannot leak into the next.
    WriteSettings({{{"Advanced", "timeout_http", "9000"}}});
    Open();
    Show();
    c.Change(*Dialog);
    Dialog->BtnOK->click();
    EXPECT_FALSE(Dialog->isVisible());
    // OK hides the dialog and sets its result to Accepted; the save raised no message.
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Stored(c.Section, c.Key), c.Expected);
    EXPECT_EQ(Stored("Advanced", "timeout_http"), "9000");
    EXPECT_EQ(Stored("General", "ip_pc"), "127.0.0.1");
    EXPECT_TRUE(Messages.empty());
    Close();
  }
  // The log is read once after all cases; it must contain both the start and the end line of the
  // OK handler.
  const std::string log = Logged();
  EXPECT_NE(log.find("Options OK..."), std::string::npos);
  EXPECT_NE(log.find("Options OK finished!"), std::string::npos);
}

TEST_F(FrmOptionsTest, OkStoresThePasswordProtected) {
  WriteSettings();
  Open();
  Show();
  Dialog->EdtWebserverPass->setText("geheim");
  Dialog->BtnOK->click();
  // The stored password is not the typed text: IsProtectedText recognises it and UnprotectText
  // gives back geheim.
  const std::string stored = Stored("General", "server_pass");
  EXPECT_TRUE(IsProtectedText(stored));
  EXPECT_EQ(UnprotectText(stored), "geheim");
}

// A stored password that cannot be read passes through the dialog's
// editors untouched: OK writes back what the file held, never the empty
// password; one the user types anew replaces it.
TEST_F(FrmOptionsTest, OkKeepsAPasswordThatCannotBeReadUntilANewOneIsTyped) {
  // A protected-looking value that cannot be unprotected, written to all five password keys: the
  // web server's, the box's three and the server's.
  const std::string damaged = "enc:AAAAgarbage==";
  WriteSettings({{{"General", "server_pass", damaged},
                  {"Box_0", "pass", damaged},
                  {"Box_0", "telnet_pass", damaged},
                  {"Box_0", "vlcpass", damaged},
                  {"Server_0", "pass", damaged}}});
  Open();
  Show();
  // OK is pressed without touching any editor, so each of the five keys must come back byte for
  // byte.
  Dialog->BtnOK->click();
  for (const auto& [section, key] : {std::pair{"General", "server_pass"}, {"Box_0", "pass"},
                                     {"Box_0", "telnet_pass"}, {"Box_0", "vlcpass"},
                                     {"Server_0", "pass"}}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(Stored(section, key), damaged);
  }
  Close();

  Open();
  Show();
  // A typed password replaces only its own key; the box password, left untouched, still holds the
  // damaged value.
  Dialog->EdtWebserverPass->setText("typed anew");
  Dialog->BtnOK->click();
  EXPECT_EQ(UnprotectText(Stored("General", "server_pass")), "typed anew");
  EXPECT_EQ(Stored("Box_0", "pass"), damaged);
}

TEST_F(FrmOptionsTest, OkKeepsWordsTheListsDoNotOffer) {
  // An output of another system shows as its nearest X11 output and stays
  // stored.
  WriteSettings({{{"VLC", "vlc_output", "direct3d"}, {"VLC", "vlc_cropping", "4:3"}}});
  Open();
  Show();
  // direct3d is not offered on this system and is shown as gl, yet OK writes direct3d back, not
  // the shown gl; the cropping word 4:3 survives as well.
  EXPECT_EQ(Dialog->CmbVlcOutput->currentText(), "gl");
  Dialog->BtnOK->click();
  EXPECT_EQ(Stored("VLC", "vlc_output"), "direct3d");
  EXPECT_EQ(Stored("VLC", "vlc_cropping"), "4:3");
}

TEST_F(FrmOptionsTest, OkHasTheProgramRebuildItsMenus) {
  WriteSettings();
  Open();
  int rebuilt = 0;
  // The hook counts calls: Cancel leaves the count at 0 and OK raises it to 1.
  Dialog->Hooks.RebuildMenus = [&] { ++rebuilt; };
  Show();
  Dialog->BtnCancel->click();
  EXPECT_EQ(rebuilt, 0);
  Show();
  Dialog->BtnOK->click();
  EXPECT_EQ(rebuilt, 1);
}

// --- Cancel and the settings file's troubles

TEST_F(FrmOptionsTest, CancelLeavesFileAndSettingsAsTheyWere) {
  // color 4 is written so that the restored value can be told apart from the slider's 9; the
  // SetAdjust hook records each call made to the player.
  WriteSettings({{{"VLC", "color", "4"}}});
  Open();
  const std::string before = ReadFile(File);
  std::vector<std::tuple<int, double, double, double, double>> adjusted;
  Dialog->Hooks.SetAdjust = [&](int Hue, double C, double B, double S, double G) {
    adjusted.emplace_back(Hue, C, B, S, G);
  };
  // Both ways out, the Cancel button and closing the window, go through the same checks; the unary
  // plus turns each capture-less lambda into a function pointer, so the initializer list has a
  // single element type.
  for (auto close :
       {+[](TFrmOptions& d) { d.BtnCancel->click(); }, +[](TFrmOptions& d) { d.close(); }}) {
    Show();
    TFrmOptions& d = *Dialog;
    d.EdtOsdTime->setText("9999");
    d.LstFlags->item(1)->setCheckState(Qt::Checked);
    d.EdtTimeoutHttp->setText("100");
    d.CmbVlcDeinterlace->setCurrentText("x");
    d.TrbAdjustColor->setValue(9);  // live: stored and shown at once
    // Unlike the other controls, the color slider writes into Options as soon as it moves.
    EXPECT_EQ(Options->color, 9);
    close(d);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // The file is byte for byte unchanged and Options is back to its loaded values: osdshowtime
    // 5000, flag 1 (autospts) off, timeout_http 12000, deinterlace mean, color 4.
    EXPECT_EQ(ReadFile(File), before);
    EXPECT_EQ(Options->osdshowtime, "5000");
    EXPECT_FALSE(Options->autospts);
    EXPECT_EQ(Options->timeout_http, 12000);
    EXPECT_EQ(Options->vlc_deinterlace, "mean");
    EXPECT_EQ(Options->color, 4);
    // The player got the change and then the old picture back.
    ASSERT_GE(adjusted.size(), 2u);
    // The last call restores color 4, which reaches the hook as hue 4 * 18 = 72.
    EXPECT_EQ(std::get<0>(adjusted.back()), 4 * 18);
  }
}

TEST_F(FrmOptionsTest, ReadOnlyFileAppliesTheChangesWithoutWriting) {
  WriteSettings();
  Open();
  // Only read permission is left on the file; Open ran first, so the settings were already loaded.
  fs::permissions(File, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = ReadFile(File);
  Show();
  Dialog->EdtDelayAfterZapTo->setText("321");
  Dialog->BtnOK->click();
  EXPECT_FALSE(Dialog->isVisible());
  // OK still applies the edit to Options and closes, but the file stays as it was, and one message
  // naming the read-only file is shown and also logged.
  EXPECT_EQ(Options->delay_after_zapto, 321);
  EXPECT_EQ(ReadFile(File), before);
  EXPECT_EQ(Messages, std::vector<std::string>{"Lumivo.ini is read only, can't save settings!"});
  EXPECT_NE(Logged().find("Lumivo.ini is read only, can't save settings!"), std::string::npos);
}

TEST_F(FrmOptionsTest, SaveFailureIsShownAndTheDialogStays) {
  WriteSettings();
  Open();
  Show();
  // The folder is gone: the file cannot be written (even by root).
  fs::remove_all(Data);
  Dialog->EdtDelayAfterZapTo->setText("321");
  Dialog->BtnOK->click();
  // Unlike the read-only case, a failed write keeps the dialog open, shows one message and logs an
  // error line naming the file, so OK can be pressed again.
  EXPECT_TRUE(Dialog->isVisible());
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("could not be saved"), std::string::npos);
  EXPECT_NE(Logged().find("ERROR: can't write " + File), std::string::npos);
  // Once the folder is back, OK saves.
  fs::create_directories(Data);
  // With the folder recreated, the second OK writes the file; the edit still holds 321 because the
  // dialog stayed open.
  Dialog->BtnOK->click();
  EXPECT_FALSE(Dialog->isVisible());
  EXPECT_EQ(Stored("Advanced", "delay_after_zapto"), "321");
}

// --- Page behaviours

TEST_F(FrmOptionsTest, TimerColumnsFollowTheStoredLists) {
  WriteSettings();
  Open();
  const struct {
    const char* Name;
    const char* Columns;
    const char* Widths;
    QStringList Headers;
    std::vector<int> WidthsShown;  // -1: as it was
  } kCases[] = {
      {"three names", "A,B,C", "60,70,80", {"A", "B", "C"}, {60, 70, 80}},
      {"trailing comma", "A,B,C,", "60,70,80,", {"A", "B", "C"}, {60, 70, 80}},
      {"zero and no number keep the width", "A,B,C", "61,0,x", {"A", "B", "C"}, {61, -1, -1}},
      {"fewer widths", "A,B", "65", {"A", "B"}, {65, -1}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    Dialog->Timerlist->setColumnCount(0);
    Dialog->Timerlist->setColumnCount(4);
    // Every case starts from four columns 33 wide, so any width that is not applied still reads
    // 33.
    for (int i = 0; i < 4; ++i) Dialog->Timerlist->setColumnWidth(i, 33);
    Options->timerlist_cols = c.Columns;
    Options->timerlist_colsize = c.Widths;
    // The header is rebuilt from the comma lists: a trailing comma adds no column, the names set
    // the column count, and widths go by position; 0, a non-number or a missing entry leaves the
    // width unchanged, so 61,0,x gives 61, 33, 33.
    Dialog->TimerColumnsToForm();
    // Asserted because the loop below indexes Headers and WidthsShown by the table's column count.
    ASSERT_EQ(Dialog->Timerlist->columnCount(), c.Headers.size());
    for (int i = 0; i < Dialog->Timerlist->columnCount(); ++i) {
      EXPECT_EQ(Dialog->Timerlist->horizontalHeaderItem(i)->text(), c.Headers[i]);
      EXPECT_EQ(Dialog->Timerlist->columnWidth(i), c.WidthsShown[i] < 0 ? 33 : c.WidthsShown[i]);
    }
  }
  // Back: names and widths in the shown order, each with its comma.
  Options->timerlist_cols = "A,B,C";
  Options->timerlist_colsize = "60,70,80";
  Dialog->TimerColumnsToForm();
  // Moving visual section 2 to the front shows C first; reading back follows the order on screen,
  // giving C,A,B, and 80,60,70, with each entry followed by a comma.
  Dialog->Timerlist->horizontalHeader()->moveSection(2, 0);
  Dialog->TimerColumnsFromForm();
  EXPECT_EQ(Options->timerlist_cols, "C,A,B,");
  EXPECT_EQ(Options->timerlist_colsize, "80,60,70,");
  // Shown again, the stored order is the order on screen.
  Dialog->TimerColumnsToForm();
  Dialog->TimerColumnsFromForm();
  EXPECT_EQ(Options->timerlist_cols, "C,A,B,");
}

TEST_F(FrmOptionsTest, AdvancedResetWritesTheControlsOnly) {
  // Every value here differs from its default, and two log switches are turned on, so the reset
  // has something to change.
  WriteSettings({{{"Advanced", "delay_after_zapto", "999"},
                  {"Advanced", "timeout_http", "5000"},
                  {"Advanced", "log_epg", "1"},
                  {"Advanced", "log_messages", "1"}}});
  Open();
  Show();
  TFrmOptions& d = *Dialog;
  d.BtnAdvancedReset->click();
  // Each control shows its key's default from the settings table.
  const struct {
    TNumEdit* Edit;
    const char* Key;
  } kCases[] = {
      {d.EdtDelayAfterZapTo, "delay_after_zapto"},
      {d.EdtDelayBetweenEPGData, "delay_between_epgdata"},
      {d.EdtDelayAfterVLCPlayStop, "delay_after_vlc_play_stop"},
      {d.EdtDelayAfterVlcPlayStart, "delay_after_vlc_play_start"},
      {d.EdtDelayAfterVLCBaseStart, "delay_after_vlc_base_start"},
      {d.EdtDelayAfterUdpBaseStart, "delay_after_udp_base_start"},
      {d.EdtDelayBeforeStreamInfo, "delay_before_streaminfo"},
      {d.EdtCacheHttpStream, "cache_http_stream"},
      {d.EdtTimeoutHttp, "timeout_http"},
      {d.EdtTimeoutTelnet, "timeout_telnet"},
      {d.EdtMenuBreak, "menu_break"},
      {d.EdtEPGDeleteDays, "epg_deletedays"},
      {d.EdtEPGRefreshHours, "epg_refreshhours"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Key);
    // The settings table must have a default for the key before it is dereferenced.
    ASSERT_TRUE(OptionDefault(c.Key));
    EXPECT_EQ(c.Edit->text().toStdString(), *OptionDefault(c.Key));
  }
  const struct {
    QCheckBox* Check;
    const char* Key;
  } kSwitches[] = {
      {d.ChkLogTimer, "log_timer"},
      {d.ChkLogEPGThread, "log_epg"},
      {d.ChkLogUDP, "log_udp"},
      {d.ChkLogVLCThread, "log_vlc"},
      {d.ChkLogHttpAnswers, "log_http_answers"},
      {d.ChkLogMessages, "log_messages"},
  };
  for (const auto& s : kSwitches) {
    SCOPED_TRACE(s.Key);
    // A log switch is checked exactly when its integer default is nonzero.
    EXPECT_EQ(s.Check->isChecked(), OptionIntegerDefault(s.Key) != 0);
  }
  // The settings take them only with OK.
  EXPECT_EQ(Options->delay_after_zapto, 999);
  EXPECT_TRUE(Options->log_epg);
  d.BtnOK->click();
  EXPECT_EQ(Options->delay_after_zapto, OptionIntegerDefault("delay_after_zapto"));
  EXPECT_EQ(Stored("Advanced", "timeout_http"), OptionDefault("timeout_http"));
  // log_messages was 1 in the file and is stored as 0 after reset and OK.
  EXPECT_EQ(Stored("Advanced", "log_messages"), "0");
}

TEST_F(FrmOptionsTest, PictureSlidersActLiveButNotWhileFillingOrStarting) {
  WriteSettings({{{"VLC", "color", "3"}, {"VLC", "gamma", "5"}}});
  Open();
  std::vector<std::tuple<int, double, double, double, double>> adjusted;
  int resets = 0;
  bool starting = false;
  Dialog->Hooks.SetAdjust = [&](int Hue, double C, double B, double S, double G) {
    adjusted.emplace_back(Hue, C, B, S, G);
  };
  Dialog->Hooks.ResetAdjust = [&] { ++resets; };
  // Hooks replace the player calls: SetAdjust records the five picture values, ResetAdjust counts
  // resets, and IsStarting reports the flag this test flips.
  Dialog->Hooks.IsStarting = [&] { return starting; };
  Show();
  // Filling the sliders stored nothing and touched no player.
  EXPECT_TRUE(adjusted.empty());
  EXPECT_EQ(Options->gamma, 5);
  // contrast was not written, so it loads as 10.
  EXPECT_EQ(Options->contrast, 10);

  // One contrast move makes one SetAdjust call carrying all five values: hue 3 * 18 = 54 from
  // color 3, contrast 14 as 1.4, brightness and saturation 1.0, and gamma 5 as 2.5; Options takes
  // contrast 14 as well.
  Dialog->TrbAdjustContrast->setValue(14);
  ASSERT_EQ(adjusted.size(), 1u);
  EXPECT_EQ(std::get<0>(adjusted[0]), 3 * 18);
  EXPECT_DOUBLE_EQ(std::get<1>(adjusted[0]), 1.4);
  EXPECT_DOUBLE_EQ(std::get<2>(adjusted[0]), 1.0);
  EXPECT_DOUBLE_EQ(std::get<3>(adjusted[0]), 1.0);
  EXPECT_DOUBLE_EQ(std::get<4>(adjusted[0]), 2.5);
  EXPECT_EQ(Options->contrast, 14);

  // While IsStarting returns true, a slider move neither calls the player nor stores anything, so
  // saturation stays 10.
  starting = true;
  Dialog->TrbAdjustSaturation->setValue(20);
  EXPECT_EQ(adjusted.size(), 1u);
  EXPECT_EQ(Options->saturation, 10);
  starting = false;

  // Reset calls ResetAdjust once, puts the sliders back to color 0, contrast 10 and gamma 2, and
  // stores color 0 in Options at once; OK then writes gamma 2 and color 0.
  Dialog->BtnReset->click();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(Dialog->TrbAdjustColor->value(), 0);
  EXPECT_EQ(Dialog->TrbAdjustContrast->value(), 10);
  EXPECT_EQ(Dialog->TrbAdjustGamma->value(), 2);
  EXPECT_EQ(Options->color, 0);
  EXPECT_EQ(Options->saturation, 10);
  Dialog->BtnOK->click();
  EXPECT_EQ(Stored("VLC", "gamma"), "2");
  EXPECT_EQ(Stored("VLC", "color"), "0");
}

TEST_F(FrmOptionsTest, LibVlcButtonChangesTheEditOnlyOnAChoice) {
  WriteSettings({{{"VLC", "libvlcdll", "/opt/vlc/libvlc.so.5"}}});
  Open();
  Show();
  std::optional<QString> answer;
  const TOpenFileDialogHandler old =
      SetOpenFileDialogHandler([&](const TOpenFileDialogRequest&) { return answer; });
  Dialog->BtnLibVlc->click();
  // No choice: the edit keeps the stored path.
  EXPECT_EQ(Dialog->EdtLibVlc->text(), "/opt/vlc/libvlc.so.5");
  answer = QString("/usr/lib/libvlc.so.5\n");
  Dialog->BtnLibVlc->click();
  // The chosen path ending in a line break is entered without it.
  EXPECT_EQ(Dialog->EdtLibVlc->text(), "/usr/lib/libvlc.so.5");
  // The previous handler is restored before OK, so the replacement, which captures this test's
  // locals, does not outlive them.
  SetOpenFileDialogHandler(old);
  Dialog->BtnOK->click();
  EXPECT_EQ(Stored("VLC", "libvlcdll"), "/usr/lib/libvlc.so.5");
}

// The libvlc file dialog opens where the file the players take lies: the
// setting's own file, or the library the soname finds; never the working
// folder a bare name would be read in.
TEST_F(FrmOptionsTest, LibVlcDialogStartsAtTheLibraryThePlayersTake) {
  const QString own = QString::fromStdString((Folder / "plugins" / "libvlc.so.5").string());
  { std::ofstream(own.toStdString()) << "x"; }
  const struct {
    const char* Name;
    std::string Value;
    QString Start;  // empty: the library the soname finds
  } kCases[] = {
      {"an existing file", own.toStdString(), own},
      {"the soname", "libvlc.so.5", {}},
      {"a file that is gone", "/nowhere/libvlc.so.5", {}},
      {"nothing", "", {}},
  };
  WriteSettings();
  Open();
  Show();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    Dialog->EdtLibVlc->setText(QString::fromStdString(c.Value));
    QString start;
    const TOpenFileDialogHandler old =
        SetOpenFileDialogHandler([&](const TOpenFileDialogRequest& Request) {
          start = Request.StartPath;
          return std::optional<QString>();
        });
    Dialog->BtnLibVlc->click();
    SetOpenFileDialogHandler(old);
    // Only the existing-file case has a fixed start; for the others, where the library the soname
    // finds lies depends on the system, so the start is checked to be an absolute libvlc.so file
    // outside the working folder.
    if (!c.Start.isEmpty()) {
      EXPECT_EQ(start, c.Start);
      continue;
    }
    const QFileInfo file(start);
    EXPECT_TRUE(file.isAbsolute()) << start.toStdString();
    EXPECT_TRUE(file.isFile()) << start.toStdString();
    EXPECT_TRUE(file.fileName().startsWith("libvlc.so")) << start.toStdString();
    EXPECT_NE(file.absolutePath(), QDir::currentPath());
  }
}

// Each showing places the dialog in the middle of the main window, wherever
// that stands and wherever the dialog was before.
TEST_F(FrmOptionsTest, ShowsInTheMiddleOfTheMainWindow) {
  WriteSettings();
  Open();
  QWidget main;
  // The MainWindow hook hands the dialog a plain widget to center on.
  Dialog->Hooks.MainWindow = [&main]() -> QWidget* { return &main; };
  const QRect area = main.screen()->availableGeometry();
  // Two positions inside the screen's available area; the dialog's center must follow the main
  // window to each of them.
  for (const QPoint corner : {area.topLeft() + QPoint(10, 20), area.topLeft() + QPoint(60, 40)}) {
    SCOPED_TRACE(corner.x());
    main.setGeometry(QRect(corner, QSize(640, 480)));
    main.show();
    Show();
    EXPECT_EQ(Dialog->frameGeometry().center(), main.frameGeometry().center());
    // The dialog is moved away before Cancel, so the next Show must recenter it rather than reopen
    // where it was left.
    Dialog->move(area.topLeft());
    Dialog->BtnCancel->click();
  }
}

TEST_F(FrmOptionsTest, EpgGrabberPausesWhileTheDialogIsOpen) {
  WriteSettings();
  Open();
  // The box is held from before Show, so the same object is checked across both rounds.
  const std::shared_ptr<TKelbo> box = Options->CurrentBox();
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->PauseEPG);
  Show();
  // Show sets PauseEPG on the current box, and both Cancel and OK clear it again.
  EXPECT_TRUE(box->PauseEPG);
  Dialog->BtnCancel->click();
  EXPECT_FALSE(box->PauseEPG);
  Show();
  EXPECT_TRUE(box->PauseEPG);
  Dialog->BtnOK->click();
  EXPECT_FALSE(box->PauseEPG);
}

TEST_F(FrmOptionsTest, FlagHintsFollowTheMouse) {
  WriteSettings();
  Open();
  Dialog->PgcLumivo->setCurrentWidget(Dialog->TabSheet10);
  // The flags page must be current and shown for the items to have geometry under the mouse.
  Show();
  QListWidget* list = Dialog->LstFlags;
  const struct {
    int Item;
    const char* Starts;
  } kCases[] = {
      {0, "remember current Lumivo state\n(position"},
      {11, "uses rcem-commmands (fb)"},
      {16, "save all data to disk"},
      {17, "shows a system button in titlebar for toggling \"always on top\"\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Item);
    const QPoint at = list->visualItemRect(list->item(c.Item)).center();
    // Moving the mouse to an item's center sets the list's own tool tip to that flag's hint and
    // shows it at once.
    QTest::mouseMove(list->viewport(), at);
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->toolTip().startsWith(c.Starts)) << list->toolTip().toStdString();
    EXPECT_EQ(list->toolTip(), TFrmOptions::FlagHint(c.Item));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), TFrmOptions::FlagHint(c.Item));
    // The mouse rests: Qt asks the view for its tool tip; the hint stays.
    QHelpEvent rest(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &rest);
    // A tip told to go goes a moment later (Qt's fade-out): past it.
    QTest::qWait(500);
    EXPECT_TRUE(QToolTip::isVisible()) << "the resting mouse hid the hint";
    EXPECT_EQ(QToolTip::text(), TFrmOptions::FlagHint(c.Item));
  }
  // Below the last row of the first column there is no item.
  const QRect last = list->visualItemRect(list->item(8));
  if (last.bottom() + 5 < list->viewport()->height()) {
    QTest::mouseMove(list->viewport(), QPoint(last.center().x(), last.bottom() + 4));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->toolTip(), "");
  }
  // Past the last flag, 17, FlagHint gives empty text.
  EXPECT_EQ(TFrmOptions::FlagHint(18), "");
}

TEST_F(FrmOptionsTest, WheelScrollsTheHotkeyPage) {
  WriteSettings();
  Open();
  // A 2000-pixel minimum height makes the hotkey page scroll, and the bar must reach past 26 for
  // two steps down.
  Dialog->ScrollHotkeys->widget()->setMinimumHeight(2000);
  Dialog->PgcOptions->setCurrentWidget(Dialog->TabHotkeys);
  Show();
  QScrollBar* bar = Dialog->ScrollHotkeys->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 26);
  // Sends a vertical wheel event at (10, 10) in the viewport; 120 is one notch, and a negative
  // delta scrolls down.
  const auto wheel = [&](int Delta) {
    QWidget* target = Dialog->ScrollHotkeys->viewport();
    QWheelEvent event(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, Delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
  };
  // On the hotkey page one notch moves the bar by 13: down to 13, down to 26, then up to 13 again.
  wheel(-120);
  EXPECT_EQ(bar->value(), 13);
  wheel(-120);
  EXPECT_EQ(bar->value(), 26);
  wheel(120);
  EXPECT_EQ(bar->value(), 13);
  // On other pages the dialog leaves the wheel to the control, which
  // scrolls by its own step.
  Dialog->PgcOptions->setCurrentWidget(Dialog->TabAdvanced);
  // The value ends above 13 but not at 26, so the step here is not the hotkey page's 13.
  wheel(-120);
  EXPECT_GT(bar->value(), 13);
  EXPECT_NE(bar->value(), 26);
}

}  // namespace
