#pragma once
// TFrmOptions: the settings dialog (global FrmOptions), a view over the
// run's settings. Showing it fills every page from the settings object; OK
// takes the pages back into it, writes the settings file and has the
// program rebuild what depends on the lists; Cancel (also Escape and the
// window's close button) leaves the settings object and the file as they
// were. GUI thread only.
//
// The dialog owns none of the run's objects: the settings (store and
// settings object) belong to the program and must outlive the dialog. While
// the dialog is shown, the current box's EPG grabber pauses.
//
// Pages built elsewhere and dropped into the containers made here: the box,
// server and preset editors (the editor areas of "Boxes", "Servers",
// "Compression Presets" and "Record Presets"), the record timer page and
// the hotkey page. Their marked places are in the .cpp files.
//
// Files: FrmOptions.cpp (frame, show, OK, Cancel, wheel, flag hints),
// FrmOptionsPages*.cpp (the pages), FrmOptionsTransfers.cpp (settings to
// pages and back), FrmOptionsLists.cpp (the list pickers),
// FrmOptionsChecks.cpp (the box and server tests), FrmOptionsBoxEditor.cpp,
// FrmOptionsServerEditor.cpp and FrmOptionsPresetEditors.cpp (the list
// editors), FrmOptionsUndo.cpp (Cancel for the lists).

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SettingsItems.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QMenu;
class QToolButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSlider;
class QTabWidget;
class QTableWidget;
class QWidget;
class THotkeyManager;
class TIniFile;
class TBouquet;
class TChannel;
class TChannelProgram;
class TKelbo;
class TNumEdit;
class TSettings;
struct TServerItem;

// What the dialog asks of the running program. Each may stay empty (tests,
// or before the program installs it); an empty one does nothing.
struct TFrmOptionsHooks {
  // The program is still starting: the picture sliders do nothing then.
  std::function<bool()> IsStarting;
  // The picture adjustment of the current box's playing player, already
  // scaled (hue in degrees, the others as libvlc takes them).
  std::function<void(int Hue, double Contrast, double Brightness, double Saturation, double Gamma)>
      SetAdjust;
  // Switches the playing player's picture adjustment off.
  std::function<void()> ResetAdjust;
  // After OK: the main window's per-box menus and compression preset menu
  // are built again.
  std::function<void()> RebuildMenus;
  // After OK, once the settings object has the new values: the running
  // program takes up those that act at once (the instance server's port and
  // login).
  std::function<void()> SettingsApplied;
  // The box the main window shows, and the server that client or server
  // mode uses: neither may be deleted.
  std::function<const TKelbo*()> ActiveBox;
  std::function<const TServerItem*()> ChosenServer;
  // At each load: the main window's channel combo is filled with its
  // current bouquet again.
  std::function<void()> FillChannelCombo;
  // The main window: each showing places the dialog in its middle.
  std::function<QWidget*()> MainWindow;
};

class TFrmOptions : public QDialog {
  Q_OBJECT

 public:
  // FormCreate. PluginFolder (with a trailing "/") is searched for the
  // plug-in candidates; the program's folder by default. On a first run
  // (Settings.IsFirstRun) the dialog opens on "Boxes".
  explicit TFrmOptions(TSettings& Settings, std::string PluginFolder = {},
                       QWidget* Parent = nullptr);
  ~TFrmOptions() override;

  TIniFile& IniFile();
  TSettings& Settings() { return FSettings; }
  // The timers into the store and the store into the file, now (also for
  // the box window when the user ended a timer's occurrence).
  void WriteTimers();

  // Fills every page from the settings object (showing does this). A
  // failure is logged and ends the fill; what was filled stays.
  void LoadSettings();
  // The pages into the settings object, then the settings file written.
  // False when the file could not be written (logged); a read-only file is
  // not written and counts as saved (the caller says so).
  bool SaveSettings();

  // The transfers of the scalar pages, to the form and back.
  void GeneralOptionsToForm();
  void GeneralOptionsFromForm();
  void AdvancedOptionsToForm();
  void AdvancedOptionsFromForm();
  void VlcOptionsToForm();
  void VlcOptionsFromForm();
  // [Remember] has no page.
  void RememberOptionsToForm() {}
  // The timer grid's columns (part of [General]).
  void TimerColumnsToForm();
  void TimerColumnsFromForm();

  // The pickers over the lists: items are the names in list order; a
  // refill keeps each picker's position. Full also refills the list's own
  // selector and selects the stored index.
  void FillCompPresetCombos(bool Full);
  void FillRecPresetCombos(bool Full);
  void FillKelboCombos();
  void FillServerCombo();

  // The list editors (FrmOptionsBoxEditor.cpp, FrmOptionsServerEditor.cpp,
  // FrmOptionsPresetEditors.cpp). Load shows item I with Loading set (the
  // box editor shows a new box's values for -1); Store copies the editors
  // into item I. Both do nothing for a position the list does not have.
  void LoadKelboEditor(int I);
  void StoreKelboEditor(int I);
  void LoadServerEditor(int I);
  void StoreServerEditor(int I);
  void LoadCompPresetEditor(int I);
  void StoreCompPresetEditor(int I);
  void LoadRecPresetEditor(int I);
  void StoreRecPresetEditor(int I);

  // One echo request to Host (WebPort for hosts that only answer there),
  // waiting at most TimeoutMs while messages run. Sets PingReplied on an
  // answer (never clears it). False when the request could not be sent (no
  // address). The record timer scheduler pings with it too.
  bool Ping(const std::string& Host, const std::string& WebPort, int TimeoutMs);

  // The hint of flag Item, empty outside 0..17.
  static QString FlagHint(int Item);

  // The record timers' check and repetition against the current box's
  // clock (FrmOptionsTimers.cpp).
  void ValidateTimers(TRecTimers& Timers);

  // The timer operations of the OSD lists (FrmOptionsTimers.cpp). They work
  // while the dialog is closed: each changes the settings object's timers
  // and writes them to the settings file at once (a read-only file is
  // logged and not written).
  // Appends Timer (null: a default timer for Box's current bouquet and
  // channel), validates the timers and writes them. Returns the timer.
  std::shared_ptr<TRecTimer> AddTimer(TKelbo* Box, std::shared_ptr<TRecTimer> Timer);
  // With Program: deletes the first timer of its channel (channel_id) that
  // starts at its Start or stops at its Stop, and clears its HasTimer;
  // without one, or when none matches, the timer at Index (nothing for a
  // position outside the list). Then writes the timers. A running
  // recording's timer goes on in CurrentTimer to its stop. True when a
  // timer was deleted.
  bool DeleteTimer(TKelbo* Box, TChannelProgram* Program, int Index);
  // The timer at Index switches between record (0) and switch channel (1);
  // other types stay. Written as add and delete write.
  void ToggleTimerType(TKelbo* Box, TChannelProgram* Program, int Index);

  bool PingReplied = false;
  // Set while editors are filled by code: change handlers do nothing then.
  bool Loading = false;
  TFrmOptionsHooks Hooks;

  // --- The frame
  // Shows or hides one page of PgcOptions (TabBoxes, TabStreams ...); the
  // modes that have no use for a page hide it.
  void SetPageVisible(QWidget* Page, bool Visible);
  QTabWidget* PgcOptions = nullptr;
  QWidget* TabLumivo = nullptr;
  QWidget* TabBoxes = nullptr;
  QWidget* TabStreams = nullptr;
  QWidget* TabServers = nullptr;
  QWidget* TabVLC = nullptr;
  QWidget* TabTimerlist = nullptr;
  QWidget* TabHotkeys = nullptr;
  QWidget* TabAdvanced = nullptr;
  QWidget* PnlBottom = nullptr;
  QPushButton* BtnOK = nullptr;
  QPushButton* BtnCancel = nullptr;

  // --- "Lumivo": "Settings" and "Flags"
  QTabWidget* PgcLumivo = nullptr;
  QWidget* TabSheet8 = nullptr;
  QWidget* TabSheet10 = nullptr;
  QComboBox* CmbLocalIP = nullptr;
  TNumEdit* EdtBroadcastPort = nullptr;
  QComboBox* CmbPriority = nullptr;
  QComboBox* CmbSleepFunction = nullptr;
  TNumEdit* EdtOsdTime = nullptr;
  TNumEdit* EdtDefaultRecordTime = nullptr;
  TNumEdit* EdtOwnStreamPort = nullptr;
  TNumEdit* EdtWebserverPort = nullptr;
  TNumEdit* EdtInternalPort = nullptr;
  QLineEdit* EdtWebserverUser = nullptr;
  QLineEdit* EdtWebserverPass = nullptr;
  QComboBox* CmbStreamCompPreset = nullptr;
  QComboBox* CmbStreamRecPreset = nullptr;
  QListWidget* LstFlags = nullptr;

  // --- "Boxes": selector, tests and buttons; the editor goes into the two
  // pages of PgcKelbo.
  QComboBox* CmbKelbo = nullptr;
  QLabel* LblKelboTyp = nullptr;
  QTabWidget* PgcKelbo = nullptr;
  QWidget* TabSheet2 = nullptr;
  QWidget* TabSheet9 = nullptr;
  QComboBox* CmbKelboInterface = nullptr;  // hidden: the plug-in candidates
  QPushButton* BtnCheck = nullptr;
  QLabel* LblCheckStatus = nullptr;
  QPushButton* BtnDeleteKelbo = nullptr;
  QPushButton* BtnAddKelbo = nullptr;
  // The box editor: "General"
  QLineEdit* EdtKelboName = nullptr;
  QLineEdit* EdtKelboIp = nullptr;
  TNumEdit* EdtKelboPort = nullptr;
  QLineEdit* EdtKelboUser = nullptr;
  QLineEdit* EdtKelboPass = nullptr;
  QComboBox* CmbStreamType = nullptr;
  TNumEdit* EdtKelboTelnetPort = nullptr;
  QLineEdit* EdtKelboTelnetUser = nullptr;
  QLineEdit* EdtKelboTelnetPass = nullptr;
  QLineEdit* EdtKelboTelnetNhttpd = nullptr;
  // ... and "Online"
  QCheckBox* ChkOnlineUsage = nullptr;
  QLineEdit* EdtVlcIp = nullptr;
  QLineEdit* EdtIpInet = nullptr;
  TNumEdit* EdtVLCPort = nullptr;
  QLineEdit* EdtVLCUser = nullptr;
  QLineEdit* EdtVLCPass = nullptr;
  QComboBox* CmbVlcCompOnline = nullptr;

  // --- "Servers": selector, buttons, test; the editor's controls are made
  // here (the server test reads them) and bound by the editor.
  QComboBox* CmbServers = nullptr;
  QWidget* PnlServerEditor = nullptr;
  QLineEdit* EdtServerName = nullptr;
  QLineEdit* EdtServerIp = nullptr;
  TNumEdit* EdtServerPort = nullptr;
  QLineEdit* EdtServerUser = nullptr;
  QLineEdit* EdtServerPassword = nullptr;
  QComboBox* CmbServerCompPreset = nullptr;
  QPushButton* BtnAddServer = nullptr;
  QPushButton* BtnDelServer = nullptr;
  QPushButton* BtnCheckServer = nullptr;
  QLabel* LblCheckServerStatus = nullptr;

  // --- "VLC"
  QTabWidget* PgcVLC = nullptr;
  QWidget* TabSheet3 = nullptr;  // General
  QWidget* TabSheet5 = nullptr;  // Image
  QWidget* TabSheet6 = nullptr;  // Compression Presets
  QWidget* TabSheet7 = nullptr;  // Record Presets
  QWidget* TabSheet1 = nullptr;  // Advanced
  QLineEdit* EdtLibVlc = nullptr;
  QPushButton* BtnLibVlc = nullptr;
  TNumEdit* EdtCacheOnline = nullptr;
  TNumEdit* EdtCacheLiveHttp = nullptr;
  TNumEdit* EdtCacheLiveUDP = nullptr;
  QComboBox* CmbVlcDeinterlace = nullptr;
  QComboBox* CmbVlcOutput = nullptr;
  QComboBox* CmbVisualize = nullptr;
  QComboBox* CmbAspectRatio = nullptr;
  QComboBox* CmbCropping = nullptr;
  QCheckBox* ChkVlcHighPrio = nullptr;
  QCheckBox* ChkWallpaper = nullptr;
  QCheckBox* ChkSnapshotJPG = nullptr;        // hidden
  QCheckBox* ChkTimeshift = nullptr;          // hidden
  QLineEdit* EdtTimeshiftPath = nullptr;      // hidden
  QLineEdit* EdtTimeshiftFileSize = nullptr;  // hidden
  QSlider* TrbAdjustColor = nullptr;
  QSlider* TrbAdjustContrast = nullptr;
  QSlider* TrbAdjustBrightness = nullptr;
  QSlider* TrbAdjustSaturation = nullptr;
  QSlider* TrbAdjustGamma = nullptr;
  QPushButton* BtnReset = nullptr;
  QComboBox* CmbCompPresets = nullptr;
  QPushButton* BtnAddCompPreset = nullptr;
  QPushButton* BtnDelCompPreset = nullptr;
  QWidget* PnlCompPresetEditor = nullptr;
  QLineEdit* EdtCompPresetName = nullptr;
  QComboBox* CmbVCodec = nullptr;
  TNumEdit* EdtVBitrate = nullptr;
  TNumEdit* EdtVScale = nullptr;
  TNumEdit* EdtVWidth = nullptr;
  TNumEdit* EdtVHeight = nullptr;
  TNumEdit* EdtVFPS = nullptr;
  QComboBox* CmbACodec = nullptr;
  TNumEdit* EdtABitrate = nullptr;
  TNumEdit* EdtAChannels = nullptr;
  QCheckBox* ChkAllAudio = nullptr;
  QComboBox* CmbMuxTv = nullptr;
  QComboBox* CmbMuxRadio = nullptr;
  QComboBox* CmbRecPresets = nullptr;
  QPushButton* BtnAddRecPreset = nullptr;
  QPushButton* BtnDelRecPreset = nullptr;
  QWidget* PnlRecPresetEditor = nullptr;
  QLineEdit* EdtRecPresetName = nullptr;
  QLineEdit* EdtFileSyntax = nullptr;
  // BtnRecordpathClick (BtnRecordpath) fills it.
  QLineEdit* EdtRecordPath = nullptr;
  QPushButton* BtnRecordpath = nullptr;
  QComboBox* CmbVlcCompRecTv = nullptr;
  QComboBox* CmbVlcCompRecRadio = nullptr;
  QCheckBox* ChkRecordWithPlayback = nullptr;
  QCheckBox* ChkVlcProvideActive = nullptr;
  QLineEdit* EdtVlcProvideOptions = nullptr;
  QCheckBox* ChkVlcRecordActive = nullptr;
  QLineEdit* EdtVlcRecordOptions = nullptr;
  QCheckBox* ChkVlcCustomActive = nullptr;
  QLineEdit* EdtVlcCustomMRL = nullptr;
  QLineEdit* EdtVlcCustomOptions = nullptr;
  QComboBox* CmbVLCCustomCompPreset = nullptr;

  // --- "Timerlist" (FrmOptionsTimerGrid.cpp: the grid, its popup and the
  // page commands; FrmOptionsTimerEditor.cpp: the editor panel).
  // The grid: one row per timer of Options->Recording.Timers in list order
  // (grid row r, the header not counted, holds timer r; each row's first
  // item keeps the timer's Id under Qt::UserRole, never a position kept
  // across a refill). Rebuilt whole by FillTimerGrid. While the dialog
  // shows, a check that moves timers on (the scheduler's) refills it once
  // the caller is done.
  void FillTimerGrid(TKelbo* Box);
  // The timer of the selected grid row, or null; its position in the list
  // (-1 without one).
  std::shared_ptr<TRecTimer> SelectedTimer() const;
  int SelectedTimerIndex() const;
  // Selects the row of the timer with Id (nothing when none has it).
  void SelectTimerRow(int Id);
  // The cell text of Timer under the column header Header (empty for a
  // header the page does not know).
  QString TimerCellText(const TRecTimer& Timer, const QString& Header) const;
  // The box clock the page compares with (ValidateTimers' clock).
  TDateTime TimerBoxNow() const;
  void BtnTimerAddClick();
  void BtnTimerDeleteClick();
  void DeleteInactivetimers1Click();
  void AutoResizeColumns1Click();
  void AutoSort1Click();
  void TimerlistClick();
  // A faulty row's ErrorText as the grid's hint at the mouse (Position in
  // the grid's viewport).
  void TimerlistMouseMove(const QPoint& Position);
  // The timer of grid row Row (found by the row's Id), or null.
  std::shared_ptr<TRecTimer> TimerAtRow(int Row) const;
  QTableWidget* Timerlist = nullptr;
  QMenu* TimerlistPopup = nullptr;

  // The editor panel: shows timer Index of the list (defaults for a new
  // timer when Index is past the end), copies the panel into timer Index,
  // and the handler bound to every control's change (Sender: the control).
  void LoadTimerEditor(TKelbo* Box, int Index);
  void StoreTimerEditor(TKelbo* Box, int Index);
  void BtnUpdateTimerClick(QObject* Sender);
  void BtnAutoFindProgramClick();
  void CmbTimerRepeatClick();
  void CmbTimerChannelDropDown();
  void CmbTimerBouquetDropDown();
  // The channels of Bouquet into CmbTimerChannel, each item holding its
  // channel, selecting the bouquet's LastChannelIndex (the zap and the
  // dialog's load call it with the current bouquet).
  void FillTimerChannels(const TBouquet* Bouquet);
  // The box's bouquet names into CmbTimerBouquet (the box start).
  void FillTimerBouquets(const TKelbo* Box);
  // The box switch: CmbTimerKelbo selects kelbo_index while the panel shows
  // no timer; a timer shown keeps its own box.
  void SelectTimerKelbo();
  // The timer the panel shows; null while it shows a new timer's defaults.
  std::shared_ptr<TRecTimer> EditedTimer() const { return FEditedTimer; }
  QWidget* PnlTimerCtrls = nullptr;
  QLineEdit* EdtTimerName = nullptr;
  QToolButton* BtnAutoFindProgram = nullptr;
  QComboBox* CmbTimerKelbo = nullptr;
  QComboBox* CmbTimerBouquet = nullptr;
  QComboBox* CmbTimerChannel = nullptr;
  QDateTimeEdit* EdtTimerStartDate = nullptr;
  QDateTimeEdit* EdtTimerStartTime = nullptr;
  QDateTimeEdit* EdtTimerStoppDate = nullptr;
  QDateTimeEdit* EdtTimerStoppTime = nullptr;
  QComboBox* CmbTimerTyp = nullptr;
  QComboBox* CmbTimerRecPreset = nullptr;
  QComboBox* CmbTimerRepeat = nullptr;
  TNumEdit* EdtTimerRepeatCnt = nullptr;
  QLabel* LblTimerRepeatX = nullptr;
  QLineEdit* EdtTimerWeekDays = nullptr;
  TNumEdit* EdtTimerOffset = nullptr;
  TNumEdit* EdtTimerAudio = nullptr;

  // --- "Hotkeys": filled by its own page.
  QScrollArea* ScrollHotkeys = nullptr;

  // --- "Advanced"
  TNumEdit* EdtDelayAfterZapTo = nullptr;
  TNumEdit* EdtDelayBetweenEPGData = nullptr;
  TNumEdit* EdtDelayAfterVLCPlayStop = nullptr;
  TNumEdit* EdtDelayAfterVlcPlayStart = nullptr;
  TNumEdit* EdtDelayAfterVLCBaseStart = nullptr;
  TNumEdit* EdtDelayAfterUdpBaseStart = nullptr;
  TNumEdit* EdtDelayBeforeStreamInfo = nullptr;
  TNumEdit* EdtCacheHttpStream = nullptr;
  TNumEdit* EdtTimeoutHttp = nullptr;
  TNumEdit* EdtTimeoutTelnet = nullptr;
  TNumEdit* EdtMenuBreak = nullptr;
  TNumEdit* EdtEPGDeleteDays = nullptr;
  TNumEdit* EdtEPGRefreshHours = nullptr;
  QCheckBox* ChkLogTimer = nullptr;
  QCheckBox* ChkLogEPGThread = nullptr;
  QCheckBox* ChkLogUDP = nullptr;
  QCheckBox* ChkLogVLCThread = nullptr;
  QCheckBox* ChkLogHttpAnswers = nullptr;
  QCheckBox* ChkLogMessages = nullptr;
  QPushButton* BtnAdvancedReset = nullptr;

 public slots:
  void FormShow();
  void FormActivate();
  void FormClose();
  void BtnOKClick();
  void BtnCancelClick();
  void PgcOptionsChange(int Index);
  void LstFlagsMouseMove(const QPoint& Position);
  void BtnCheckClick();
  void BtnCheckServerClick();
  void BtnAdvancedResetClick();
  void TrbAdjustColorChange();
  void BtnResetClick();
  void BtnLibVlcClick();
  void BtnRecordpathClick();
  // The list editors: select, editor change, New, Delete.
  void CmbKelboClick();
  void BtnUpdateKelboClick();
  void BtnAddKelboClick();
  void BtnDeleteKelboClick();
  void CmbServersClick();
  void CmbServersChange();
  void BtnUpdateServerClick();
  void BtnAddServerClick();
  void BtnDelServerClick();
  void CmbCompPresetsClick();
  void CmbCompPresetsChange();
  void BtnUpdateCompPresetClick();
  void BtnAddCompPresetClick();
  void BtnDelCompPresetClick();
  void CmbRecPresetsClick();
  void CmbRecPresetsChange();
  void BtnUpdateRecPresetClick();
  void BtnAddRecPresetClick();
  void BtnDelRecPresetClick();

  // Escape and the window's close button cancel.
  void reject() override;

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  bool event(QEvent* Event) override;
  // The mouse wheel over any control of the dialog (FormMouseWheelDown/Up).
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormCreate();
  // Places the dialog in the middle of the main window (Hooks.MainWindow),
  // within the main window's screen.
  void CentreOnMainWindow();
  // The timer page: selects grid row Row (clamped to the rows) and loads
  // its timer into the panel, a new timer's defaults without rows; or the
  // row of Timer, Row when the list no longer has it.
  void ShowTimerRow(TKelbo* Box, int Row);
  void ShowTimer(TKelbo* Box, const TRecTimer* Timer, int Row);
  // Refills the shown grid once the running work is done, keeping the
  // selected timer (the scheduler moved timers on).
  void RefreshTimerGridLater();
  bool FTimerRefreshQueued = false;
  void FindPluginCandidates();
  void SetFirstRunValues();
  // The page builders (FrmOptionsPages*.cpp).
  void BuildLumivoPage();
  void BuildBoxesPage();
  void BuildServersPage();
  void BuildVlcPage();
  void BuildVlcGeneralPage();
  void BuildVlcImagePage();
  void BuildVlcAdvancedPage();
  void BuildTimerPage();
  // The timer page's two halves, into TabTimerlist.
  void BuildTimerGrid();
  void BuildTimerEditor();
  void BuildHotkeyPage();
  void BuildAdvancedPage();
  // The list editors, into the containers of their pages.
  void BuildKelboEditor();
  void BuildServerEditor();
  void BuildCompPresetEditor();
  void BuildRecPresetEditor();
  // The editors' values on a first run.
  void SetEditorFirstRunValues();
  // Step one of every editor change: the dialog is shown, Selector has a
  // selection and no load is running.
  bool MayStore(const QComboBox* Selector) const;
  // The editors change the lists in place; Cancel gives back the lists as
  // they were at showing (FrmOptionsUndo.cpp).
  struct TListsSnapshot;
  void TakeListsSnapshot();
  void RestoreListsSnapshot();
  // True when the wheel was used: a focused date or time picker of the
  // timer page stepped, or the hotkey page scrolled.
  bool FormMouseWheel(bool Up);
  // The box test's steps after the ping (FrmOptionsChecks.cpp).
  bool DetectBoxPlugin(TKelbo& Box);
  void CheckRemoteVLC(TKelbo& Box);
  // The picture settings as the sliders hold them, into the settings object
  // and the playing player.
  void ApplyPicture();

  TSettings& FSettings;
  std::string FPluginFolder;
  // The box whose EPG grabber this dialog paused.
  std::shared_ptr<TKelbo> FPausedBox;
  // The picture settings at showing: Cancel puts them back, because the
  // sliders change them live.
  struct TPicture {
    int Color = 0, Contrast = 0, Brightness = 0, Saturation = 0, Gamma = 0;
  } FShownPicture;
  int FTestsRunning = 0;
  // The lists at showing; none after OK.
  std::shared_ptr<TListsSnapshot> FListsShown;
  bool FWheelFilterInstalled = false;
  // The hotkey manager this dialog made (the global may have gone since).
  THotkeyManager* FHotkeyManager = nullptr;

  // The timer panel (FrmOptionsTimerEditor.cpp, FrmOptionsTimerPanel.cpp).
  // The entries of CmbTimerChannel and CmbTimerBouquet, position for
  // position, copied out of the model when the combos are filled.
  struct TTimerChannelEntry {
    std::shared_ptr<TChannel> Channel;
    std::string Id, Name;
  };
  struct TTimerBouquetEntry {
    std::shared_ptr<TBouquet> Bouquet;
    std::string Name;
  };
  std::vector<TTimerChannelEntry> FTimerChannels;
  std::vector<TTimerBouquetEntry> FTimerBouquets;
  std::shared_ptr<TRecTimer> FEditedTimer;
  // Shows the count or the weekday mask that the repeat choice Repeat uses.
  void ShowTimerRepeatFields(int Repeat);
  // The channels of Bouquet (the current box's) into CmbTimerChannel,
  // selecting its LastChannelIndex.
  void FillTimerChannelList(const TBouquet* Bouquet);
  // The position of the channel entry with Id, -1 when none has it.
  int TimerChannelPosition(const std::string& Id) const;
  // After a refill of the box, preset or channel combo: they show the
  // edited timer's own values again (none for a value not listed).
  void ShowEditedTimerLinks();
  // The channel id the panel shows; Timer's own when no channel is chosen.
  std::string ShownTimerChannelId(const TRecTimer& Timer) const;
  // "Auto": Timer's event id, and with WithName its name, from the guide of
  // the channel the panel shows, in the bouquet it shows of the timer's box,
  // at the start picker's time; both stay empty when nothing is found, so
  // that no programme of another channel or time stays with the timer.
  void AutoFindTimerProgram(TRecTimer& Timer, bool WithName = true);
  // Whether Timer's name is the title of its programme in the guide (its
  // event id on its channel), not a name of the user's own.
  bool TimerNamedByGuide(const TRecTimer& Timer) const;
  // The widest of Names in Combo's font + 40 (200 + 40 without a name) as
  // the width of its open list.
  static void SetDropDownWidth(QComboBox* Combo, const std::vector<std::string>& Names);
  // Cancel gives back the timers' links as they were at showing, except
  // what the timer page chose since: that edit is written already.
  void KeepTimerLinks(const TRecTimer& Timer);
};

// The options dialog of the run; null before the program made it and after
// it is destroyed.
extern TFrmOptions* FrmOptions;
