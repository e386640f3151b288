// The scalar pages of the options dialog to and from the settings object,
// one pair per settings section, and the small behaviours of those pages.
//
// Kinds of transfer: a text is copied as it stands; a number goes through
// the numeric edit (0 for what is no number); an index is a drop-down
// position (-1: none, which leaves the setting); a word selects the item
// equal to it without regard to case and is taken back only when an item is
// selected, so a stored word that the list does not offer is kept.

#include <iterator>
#include <filesystem>
#include <system_error>

#include <dlfcn.h>
#include <link.h>

#include <QHeaderView>
#include <QListWidget>
#include <QSlider>
#include <QTableWidget>

#include "FrmOptions.h"
#include "FrmOptionsWidgets.h"
#include "Options.h"
#include "OptionsSections.h"
#include "FileDialogs.h"
#include "FolderBrowser.h"
#include "Paths.h"
#include "TextHelpers.h"
#include "VideoOutput.h"

namespace {

// The name the players load libvlc by when the setting names no file.
constexpr const char* kLibVlcSoname = "libvlc.so.5";

// The libvlc file the players take for the setting Value: Value itself when
// it names an existing file, else the library the system's loader finds by
// the soname (loaded already once a player has started). Empty when there
// is none.
std::string LibVlcFileOf(const std::string& Value) {
  std::error_code error;
  if (!Value.empty() && std::filesystem::is_regular_file(Value, error))
    return std::filesystem::absolute(Value, error).string();
  void* library = dlopen(kLibVlcSoname, RTLD_LAZY | RTLD_NOLOAD);
  // Not loaded yet: loaded here to be found; the players load it anyway, and
  // libvlc is never unloaded.
  if (!library) library = dlopen(kLibVlcSoname, RTLD_LAZY | RTLD_LOCAL);
  if (!library) return {};
  const link_map* map = nullptr;
  std::string path;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = map->l_name;
  return path;
}

QString Q(const std::string& Text) { return QString::fromStdString(Text); }
std::string S(const QString& Text) { return Text.toStdString(); }

// The flag list's items, in order, and the settings they show.
struct TFlag {
  bool (*Get)(const TOptions&);
  void (*Set)(TOptions&, bool);
};
#define FLAG(f)                                                                         \
  TFlag {                                                                               \
    [](const TOptions& o) -> bool { return o.f; }, [](TOptions& o, bool v) { o.f = v; } \
  }
const TFlag kFlags[] = {
    FLAG(rememberstate),       FLAG(autospts),
    FLAG(fullscreen),          FLAG(lock_rc),
    FLAG(hide_taskbar),        FLAG(hide_cursor_on_fs),
    FLAG(show_message),        FLAG(telnet_autologin),
    FLAG(check_record),        FLAG(no_logging),
    FLAG(no_epgdata),          FLAG(use_recm_on_subchannel),
    FLAG(choose_box_on_start), FLAG(videoonly_noborder),
    FLAG(draganddrop),         FLAG(autoradiorestart),
    FLAG(save_all_data),       FLAG(show_sysbutton),
};
#undef FLAG

// The numbers of the "Advanced" page: control, setting and its key, whose
// default in the settings table the reset shows.
struct TNumber {
  TNumEdit* TFrmOptions::*Edit;
  int32_t (*Get)(const TOptions&);
  void (*Set)(TOptions&, int32_t);
  std::string_view Key;
};
#define NUMBER(edit, f)                                                   \
  TNumber {                                                               \
    &TFrmOptions::edit, [](const TOptions& o) -> int32_t { return o.f; }, \
        [](TOptions& o, int32_t v) { o.f = v; }, #f                       \
  }
const TNumber kNumbers[] = {
    NUMBER(EdtDelayAfterZapTo, delay_after_zapto),
    NUMBER(EdtDelayBetweenEPGData, delay_between_epgdata),
    NUMBER(EdtDelayAfterVLCPlayStop, delay_after_vlc_play_stop),
    NUMBER(EdtDelayAfterVlcPlayStart, delay_after_vlc_play_start),
    NUMBER(EdtDelayAfterVLCBaseStart, delay_after_vlc_base_start),
    NUMBER(EdtDelayAfterUdpBaseStart, delay_after_udp_base_start),
    NUMBER(EdtDelayBeforeStreamInfo, delay_before_streaminfo),
    NUMBER(EdtCacheHttpStream, cache_http_stream),
    NUMBER(EdtTimeoutHttp, timeout_http),
    NUMBER(EdtTimeoutTelnet, timeout_telnet),
    NUMBER(EdtMenuBreak, menu_break),
    NUMBER(EdtEPGDeleteDays, epg_deletedays),
    NUMBER(EdtEPGRefreshHours, epg_refreshhours),
};
#undef NUMBER

// The log switches of the "Advanced" page (the reset shows their defaults:
// all off).
struct TSwitch {
  QCheckBox* TFrmOptions::*Check;
  bool (*Get)(const TOptions&);
  void (*Set)(TOptions&, bool);
  std::string_view Key;
};
#define SWITCH(check, f)                                                \
  TSwitch {                                                             \
    &TFrmOptions::check, [](const TOptions& o) -> bool { return o.f; }, \
        [](TOptions& o, bool v) { o.f = v; }, #f                        \
  }
const TSwitch kSwitches[] = {
    SWITCH(ChkLogTimer, log_timer),
    SWITCH(ChkLogEPGThread, log_epg),
    SWITCH(ChkLogUDP, log_udp),
    SWITCH(ChkLogVLCThread, log_vlc),
    SWITCH(ChkLogHttpAnswers, log_http_answers),
    SWITCH(ChkLogMessages, log_messages),
};
#undef SWITCH

void SetIndex(QComboBox* Combo, int Index) {
  Combo->setCurrentIndex(Index >= 0 && Index < Combo->count() ? Index : -1);
}

void WordToForm(QComboBox* Combo, const std::string& Word) {
  Combo->setCurrentIndex(Combo->findText(Q(Word), Qt::MatchFixedString));
}

void WordFromForm(const QComboBox* Combo, std::string& Word) {
  if (Combo->currentIndex() >= 0) Word = S(Combo->currentText());
}

// The names of a comma-separated list; a trailing comma ends the list
// without adding an empty name.
QStringList ColumnNames(const std::string& Text) {
  if (Text.empty()) return {};
  QStringList names = Q(Text).split(',');
  if (Text.back() == ',') names.removeLast();
  return names;
}

}  // namespace

// --- [General]

void TFrmOptions::GeneralOptionsToForm() {
  if (!Options) return;
  const TOptions& o = *Options;
  CmbLocalIP->clear();
  for (const std::string& ip : o.LocalIPs) CmbLocalIP->addItem(Q(ip));
  SetIndex(CmbLocalIP, o.LocalIPIndex);
  // Without the stored address among the PC's, the stored one still shows.
  if (CmbLocalIP->currentIndex() < 0) CmbLocalIP->setEditText(Q(o.ip_pc));
  EdtBroadcastPort->setText(Q(o.broadcastport_udp));
  SetIndex(CmbPriority, o.priority);
  SetIndex(CmbSleepFunction, o.sleep_mode);
  EdtOsdTime->setText(Q(o.osdshowtime));
  EdtDefaultRecordTime->setText(Q(o.default_recordtime));
  EdtOwnStreamPort->setText(Q(o.streamport_prov));
  EdtWebserverPort->setText(Q(o.server_port));
  EdtInternalPort->setText(Q(o.internal_port));
  EdtWebserverUser->setText(Q(o.server_user));
  EdtWebserverPass->setText(Q(o.server_pass));
  SetIndex(CmbStreamCompPreset, o.CompPresets.IndexOf(o.DefaultCompPreset.get()));
  SetIndex(CmbStreamRecPreset, o.Recording.RecPresets.IndexOf(o.DefaultRecPreset.get()));
  SetIndex(CmbCompPresets, o.comppreset_index);
  SetIndex(CmbServers, o.server_index);
  for (int i = 0; i < static_cast<int>(std::size(kFlags)); ++i)
    LstFlags->item(i)->setCheckState(kFlags[i].Get(o) ? Qt::Checked : Qt::Unchecked);
  TimerColumnsToForm();
}

void TFrmOptions::GeneralOptionsFromForm() {
  if (!Options) return;
  TOptions& o = *Options;
  o.ip_pc = CutUtf8(S(CmbLocalIP->currentText().trimmed()), 255);
  o.LocalIPIndex = CmbLocalIP->findText(Q(o.ip_pc));
  o.broadcastport_udp = S(EdtBroadcastPort->text());
  if (CmbPriority->currentIndex() >= 0)
    o.priority = static_cast<uint8_t>(CmbPriority->currentIndex());
  if (CmbSleepFunction->currentIndex() >= 0)
    o.sleep_mode = static_cast<uint8_t>(CmbSleepFunction->currentIndex());
  o.osdshowtime = S(EdtOsdTime->text());
  o.default_recordtime = S(EdtDefaultRecordTime->text());
  o.streamport_prov = S(EdtOwnStreamPort->text());
  o.server_port = S(EdtWebserverPort->text());
  o.internal_port = S(EdtInternalPort->text());
  o.server_user = S(EdtWebserverUser->text());
  o.server_pass = S(EdtWebserverPass->text());
  o.DefaultCompPreset = o.CompPresets.Get(CmbStreamCompPreset->currentIndex());
  o.DefaultRecPreset = o.Recording.RecPresets.Get(CmbStreamRecPreset->currentIndex());
  o.Recording.DefaultRecPresetIndex = CmbStreamRecPreset->currentIndex();
  o.comppreset_index = CmbCompPresets->currentIndex();
  o.recpreset_index = CmbRecPresets->currentIndex();
  for (int i = 0; i < static_cast<int>(std::size(kFlags)); ++i)
    kFlags[i].Set(o, LstFlags->item(i)->checkState() == Qt::Checked);
  TimerColumnsFromForm();
}

void TFrmOptions::TimerColumnsToForm() {
  const QStringList names = ColumnNames(Options->timerlist_cols);
  Timerlist->setColumnCount(static_cast<int>(names.size()));
  Timerlist->setHorizontalHeaderLabels(names);
  // Columns the user moved go back to their place: the stored order is the
  // shown order.
  QHeaderView* header = Timerlist->horizontalHeader();
  for (int i = 0; i < Timerlist->columnCount(); ++i) {
    header->moveSection(header->visualIndex(i), i);
    const int width = GetFieldInt(Options->timerlist_colsize, ",", i + 1);
    if (width > 0) Timerlist->setColumnWidth(i, width);
  }
}

void TFrmOptions::TimerColumnsFromForm() {
  std::string names, widths;
  const QHeaderView* header = Timerlist->horizontalHeader();
  for (int shown = 0; shown < Timerlist->columnCount(); ++shown) {
    const int column = header->logicalIndex(shown);
    const QTableWidgetItem* item = Timerlist->horizontalHeaderItem(column);
    names += (item ? S(item->text()) : std::string()) + ",";
    widths += std::to_string(Timerlist->columnWidth(column)) + ",";
  }
  Options->timerlist_cols = names;
  Options->timerlist_colsize = widths;
}

// --- [Advanced]

void TFrmOptions::AdvancedOptionsToForm() {
  if (!Options) return;
  for (const TNumber& n : kNumbers) (this->*n.Edit)->SetValInteger(n.Get(*Options));
  for (const TSwitch& s : kSwitches) (this->*s.Check)->setChecked(s.Get(*Options));
}

void TFrmOptions::AdvancedOptionsFromForm() {
  if (!Options) return;
  for (const TNumber& n : kNumbers) n.Set(*Options, (this->*n.Edit)->ValInteger());
  for (const TSwitch& s : kSwitches) s.Set(*Options, (this->*s.Check)->isChecked());
}

void TFrmOptions::BtnAdvancedResetClick() {
  for (const TNumber& n : kNumbers) (this->*n.Edit)->SetValInteger(OptionIntegerDefault(n.Key));
  for (const TSwitch& s : kSwitches)
    (this->*s.Check)->setChecked(OptionIntegerDefault(s.Key) != 0);
}

// --- [VLC]

void TFrmOptions::VlcOptionsToForm() {
  if (!Options) return;
  TOptions& o = *Options;
  EdtLibVlc->setText(Q(o.libvlcdll));
  EdtCacheOnline->setText(Q(o.cacheonline));
  EdtCacheLiveHttp->setText(Q(o.cachelivehttp));
  EdtCacheLiveUDP->setText(Q(o.cacheliveudp));
  WordToForm(CmbVlcDeinterlace, o.vlc_deinterlace);
  // The X11 output the stored word stands for.
  WordToForm(CmbVlcOutput, std::string(X11VideoOutput(o.vlc_output)));
  WordToForm(CmbVisualize, o.vlc_visualize);
  o.VisualizationActive = o.vlc_visualize != "none";
  WordToForm(CmbAspectRatio, o.vlc_aspectratio);
  WordToForm(CmbCropping, o.vlc_cropping);
  ChkVlcHighPrio->setChecked(o.vlc_high_prio);
  ChkWallpaper->setChecked(o.vlc_wallpaper);
  ChkSnapshotJPG->setChecked(o.vlc_snapshot_jpg);
  ChkTimeshift->setChecked(o.timeshift);
  EdtTimeshiftPath->setText(Q(o.timeshift_path));
  EdtTimeshiftFileSize->setText(Q(o.timeshift_filesize));
  TrbAdjustColor->setValue(o.color);
  TrbAdjustContrast->setValue(o.contrast);
  TrbAdjustBrightness->setValue(o.brightness);
  TrbAdjustSaturation->setValue(o.saturation);
  TrbAdjustGamma->setValue(o.gamma);
  ChkVlcProvideActive->setChecked(o.provide_active);
  ChkVlcRecordActive->setChecked(o.record_active);
  ChkVlcCustomActive->setChecked(o.custom_active);
  EdtVlcCustomMRL->setText(Q(o.custom_mrl));
  EdtVlcCustomOptions->setText(Q(o.custom_options));
  SetIndex(CmbVLCCustomCompPreset, o.custom_comppreset_index);
}

void TFrmOptions::VlcOptionsFromForm() {
  if (!Options) return;
  TOptions& o = *Options;
  o.libvlcdll = S(EdtLibVlc->text());
  o.cacheonline = S(EdtCacheOnline->text());
  o.cachelivehttp = S(EdtCacheLiveHttp->text());
  o.cacheliveudp = S(EdtCacheLiveUDP->text());
  WordFromForm(CmbVlcDeinterlace, o.vlc_deinterlace);
  // A stored word of another system stays while its X11 output is chosen.
  if (CmbVlcOutput->currentText() != Q(std::string(X11VideoOutput(o.vlc_output))))
    WordFromForm(CmbVlcOutput, o.vlc_output);
  WordFromForm(CmbVisualize, o.vlc_visualize);
  WordFromForm(CmbAspectRatio, o.vlc_aspectratio);
  WordFromForm(CmbCropping, o.vlc_cropping);
  o.vlc_high_prio = ChkVlcHighPrio->isChecked();
  o.vlc_wallpaper = ChkWallpaper->isChecked();
  o.vlc_snapshot_jpg = ChkSnapshotJPG->isChecked();
  o.timeshift = ChkTimeshift->isChecked();
  o.timeshift_path = S(EdtTimeshiftPath->text());
  o.timeshift_filesize = S(EdtTimeshiftFileSize->text());
  o.color = TrbAdjustColor->value();
  o.contrast = TrbAdjustContrast->value();
  o.brightness = TrbAdjustBrightness->value();
  o.saturation = TrbAdjustSaturation->value();
  o.gamma = TrbAdjustGamma->value();
  o.provide_active = ChkVlcProvideActive->isChecked();
  o.record_active = ChkVlcRecordActive->isChecked();
  o.custom_active = ChkVlcCustomActive->isChecked();
  o.custom_mrl = S(EdtVlcCustomMRL->text());
  o.custom_options = S(EdtVlcCustomOptions->text());
  o.custom_comppreset_index = CmbVLCCustomCompPreset->currentIndex();
}

void TFrmOptions::ApplyPicture() {
  TOptions& o = *Options;
  o.color = TrbAdjustColor->value();
  o.contrast = TrbAdjustContrast->value();
  o.brightness = TrbAdjustBrightness->value();
  o.saturation = TrbAdjustSaturation->value();
  o.gamma = TrbAdjustGamma->value();
  if (Hooks.SetAdjust)
    Hooks.SetAdjust(o.color * 18, o.contrast * 0.1, o.brightness * 0.1, o.saturation * 0.1,
                    o.gamma * 0.5);
}

void TFrmOptions::TrbAdjustColorChange() {
  // A fill by code sets the sliders one by one: taking all five positions
  // then would store the others' old positions.
  if (Loading || !Options || (Hooks.IsStarting && Hooks.IsStarting())) return;
  ApplyPicture();
}

void TFrmOptions::BtnResetClick() {
  TrbAdjustContrast->setValue(10);
  TrbAdjustBrightness->setValue(10);
  TrbAdjustColor->setValue(0);
  TrbAdjustSaturation->setValue(10);
  TrbAdjustGamma->setValue(2);
  if (Hooks.ResetAdjust) Hooks.ResetAdjust();
}

void TFrmOptions::BtnLibVlcClick() {
  // A cancelled dialog leaves the edit as it was.
  BrowseFileInto(*EdtLibVlc, this, QStringLiteral("Select libvlc"),
                 QStringLiteral("libvlc (libvlc.so*)"),
                 Q(LibVlcFileOf(S(EdtLibVlc->text()))));
}

void TFrmOptions::BtnRecordpathClick() {
  if (EdtRecordPath) BrowseFolderInto(*EdtRecordPath, Q(AppDir()), this);
}

// --- First run

void TFrmOptions::SetFirstRunValues() {
  CmbPriority->setCurrentIndex(LookupWord(PriorityNames, "normal"));
  CmbSleepFunction->setCurrentIndex(LookupWord(SleepModeNames, "close"));
  WordToForm(CmbVlcDeinterlace, "bob");
  ChkVlcHighPrio->setChecked(true);
  WordToForm(CmbVlcOutput, "default");
  WordToForm(CmbVisualize, "none");
  WordToForm(CmbAspectRatio, "default");
  WordToForm(CmbCropping, "default");
  SetIndex(CmbKelbo, 0);
  SetEditorFirstRunValues();
  for (int item : {0, 11, 14, 16}) LstFlags->item(item)->setCheckState(Qt::Checked);
}
