#include "FrmOptions.h"

#include <algorithm>
#include <exception>

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHelpEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "FrmOptionsWidgets.h"
#include "Host.h"
#include "IniFile.h"
#include "Log.h"
#include "FindFile.h"
#include "HotkeyManager.h"
#include "Paths.h"
#include "Settings.h"
#include "TextHelpers.h"

TFrmOptions* FrmOptions = nullptr;

namespace {

constexpr int kClientWidth = 457;
constexpr int kClientHeight = 372;
// How far one wheel step scrolls the hotkey page.
constexpr int kHotkeyScrollStep = 13;
// How long a flag's hint stays.
constexpr int kFlagHintMs = 10000;
// The plug-in candidates, and the keyboard hook library's name, which lies
// beside them and is no plug-in.
constexpr const char* kPluginFilter = "*.so";
constexpr const char* kHookLibrary = "Lumivo.so";

const char* const kReadOnlyText = "Lumivo.ini is read only, can't save settings!";

const char* const kFlagHints[] = {
    "remember current Lumivo state\n(position/size/alwaysontop/volume/...)",
    "switch spts off if closing",
    "start lumivo in fullscreen",
    "lock remote control on start",
    "hide the taskbar entry",
    "hide the cursor on switching to fullscreen, don't wait for vlc to do it!",
    "displays a message on tv screen at start/close",
    "auto telnet connect on start",
    "prevent start if kelbo is recording",
    "disable logging",
    "disable epg thread, no update of epg data",
    "uses rcem-commmands (fb) for switching to a subchannel,\nif you don't use it, then it is "
    "handled like any other channel,\nand not all subchannels will work with kelbo2.",
    "if you have multiple boxes you can have the choice on start",
    "set video only mode without border (not sizeable!)",
    "activate drag&drop on Lumivo window video surface, \n(cpu usage is increased during "
    "drag&drop)",
    "if there is no playback after switching to radio channel (->kelbo2), there will be up to "
    "3 retries!",
    "save all data to disk for faster startup and epg data availability (Lumivo.dat)",
    "shows a system button in titlebar for toggling \"always on top\"\n(there are known display "
    "problems on vista/win7 with some configurations!)",
};

// Page tabs with less padding than the platform style gives them, so that
// the eight page tabs fit the designed width; drawn as the style draws them.
class TTightTabStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric Metric, const QStyleOption* Option,
                  const QWidget* Widget) const override {
    const int value = QProxyStyle::pixelMetric(Metric, Option, Widget);
    return Metric == PM_TabBarTabHSpace ? std::min(value, 12) : value;
  }
};

}  // namespace

TFrmOptions::TFrmOptions(TSettings& Settings, std::string PluginFolder, QWidget* Parent)
    : QDialog(Parent), FSettings(Settings), FPluginFolder(std::move(PluginFolder)) {
  if (FPluginFolder.empty()) FPluginFolder = AppDir();
  setObjectName(QStringLiteral("FrmOptions"));
  setWindowTitle(QStringLiteral("Options"));
  setModal(true);
  // A narrow sans serif of 11 pixels: eight page tabs fit the designed width.
  QFont font = this->font();
  font.setFamilies({"Liberation Sans", "Arial", "DejaVu Sans Condensed"});
  font.setPixelSize(11);
  setFont(font);

  PgcOptions = new QTabWidget(this);
  PgcOptions->setObjectName(QStringLiteral("PgcOptions"));
  TabLumivo = NewPage(PgcOptions, "TabLumivo", "Lumivo");
  TabBoxes = NewPage(PgcOptions, "TabBoxes", "Boxes");
  TabStreams = NewPage(PgcOptions, "TabStreams", "Streams");
  TabServers = NewPage(PgcOptions, "TabServers", "Servers");
  TabVLC = NewPage(PgcOptions, "TabVLC", "VLC");
  TabTimerlist = NewPage(PgcOptions, "TabTimerlist", "Timerlist");
  TabHotkeys = NewPage(PgcOptions, "TabHotkeys", "Hotkeys");
  TabAdvanced = NewPage(PgcOptions, "TabAdvanced", "Advanced");
  BuildLumivoPage();
  BuildBoxesPage();
  // "Streams" stays empty: stream sources are announced by other instances,
  // not edited.
  BuildServersPage();
  BuildVlcPage();
  BuildTimerPage();
  BuildHotkeyPage();
  BuildAdvancedPage();

  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName(QStringLiteral("PnlBottom"));
  BtnOK = NewButton(PnlBottom, "BtnOK", "OK");
  BtnOK->setDefault(true);
  BtnCancel = NewButton(PnlBottom, "BtnCancel", "Cancel");
  auto* buttons = new QHBoxLayout(PnlBottom);
  buttons->setContentsMargins(4, 4, 4, 4);
  buttons->addStretch();
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 0);
  layout->setSpacing(0);
  layout->addWidget(PgcOptions, 1);
  layout->addWidget(PnlBottom);
  setMinimumSize(kClientWidth, kClientHeight);
  resize(kClientWidth, kClientHeight);

  connect(BtnOK, &QPushButton::clicked, this, &TFrmOptions::BtnOKClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TFrmOptions::BtnCancelClick);
  connect(PgcOptions, &QTabWidget::currentChanged, this, &TFrmOptions::PgcOptionsChange);
  connect(BtnCheck, &QPushButton::clicked, this, &TFrmOptions::BtnCheckClick);
  connect(BtnCheckServer, &QPushButton::clicked, this, &TFrmOptions::BtnCheckServerClick);
  connect(BtnAdvancedReset, &QPushButton::clicked, this, &TFrmOptions::BtnAdvancedResetClick);
  connect(BtnReset, &QPushButton::clicked, this, &TFrmOptions::BtnResetClick);
  connect(BtnLibVlc, &QPushButton::clicked, this, &TFrmOptions::BtnLibVlcClick);
  for (QSlider* slider : {TrbAdjustColor, TrbAdjustContrast, TrbAdjustBrightness,
                          TrbAdjustSaturation, TrbAdjustGamma})
    connect(slider, &QSlider::valueChanged, this, &TFrmOptions::TrbAdjustColorChange);
  LstFlags->viewport()->setMouseTracking(true);
  LstFlags->viewport()->installEventFilter(this);

  auto* tabs = new TTightTabStyle;
  tabs->setParent(this);
  for (QTabWidget* pages : findChildren<QTabWidget*>()) pages->tabBar()->setStyle(tabs);

  FormCreate();
  FrmOptions = this;
}

TFrmOptions::~TFrmOptions() {
  FormClose();
  FSettings.ReadHotkeys = nullptr;
  FSettings.WriteHotkeys = nullptr;
  // The main window frees the manager when it closes; one still here has
  // its page in this dialog and its store in these settings.
  if (HotkeyManager && HotkeyManager == FHotkeyManager) {
    delete HotkeyManager;
    HotkeyManager = nullptr;
  }
  if (FWheelFilterInstalled) qApp->removeEventFilter(this);
  if (FrmOptions == this) FrmOptions = nullptr;
}

TIniFile& TFrmOptions::IniFile() { return FSettings.IniFile(); }

void TFrmOptions::FormCreate() {
  // The platform scales for the screen's resolution itself.
  try {
    FindPluginCandidates();
    PingReplied = false;
    // The hotkey manager, made on IniFile, builds the hotkey page; the
    // settings' load and save read and write [hotkeys] through it.
    delete HotkeyManager;
    HotkeyManager = new THotkeyManager(IniFile());
    FHotkeyManager = HotkeyManager;
    FSettings.ReadHotkeys = [this](const TIniFile&) {
      if (HotkeyManager) HotkeyManager->LoadFromIni(ScrollHotkeys);
    };
    FSettings.WriteHotkeys = [](TIniFile&) {
      if (HotkeyManager) HotkeyManager->SaveToIni();
    };
    HotkeyManager->LoadFromIni(ScrollHotkeys);
    PgcOptions->setCurrentIndex(0);
    PgcKelbo->setCurrentIndex(0);
    PgcVLC->setCurrentIndex(0);
    if (FSettings.IsFirstRun()) {
      SetFirstRunValues();
      PgcOptions->setCurrentWidget(TabBoxes);
    }
  } catch (const std::exception&) {
    Log(lcFunc, "Options Init failed!");
  }
}

void TFrmOptions::FindPluginCandidates() {
  ThhFindFile find;
  find.Directories = {FPluginFolder};
  find.Filter = kPluginFilter;
  find.Execute();
  CmbKelboInterface->clear();
  for (const std::string& path : find.Files) {
    const std::string name = path.substr(path.rfind('/') + 1);
    if (!SameText(name, kHookLibrary)) CmbKelboInterface->addItem(QString::fromStdString(name));
  }
}

// --- Show, activation, close

void TFrmOptions::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (!FWheelFilterInstalled) {
    qApp->installEventFilter(this);
    FWheelFilterInstalled = true;
  }
  // A window brought back by the window manager keeps what was typed.
  if (Event->spontaneous()) return;
  CentreOnMainWindow();
  FormShow();
  FormActivate();
}

void TFrmOptions::CentreOnMainWindow() {
  const QWidget* main = Hooks.MainWindow ? Hooks.MainWindow() : nullptr;
  if (!main) return;
  // Before the first showing the frame is not known yet: the window alone.
  QRect place = frameGeometry();
  place.moveCenter(main->frameGeometry().center());
  if (const QScreen* screen = main->screen()) {
    const QRect area = screen->availableGeometry();
    place.moveLeft(std::max(area.left(), std::min(place.left(), area.right() - place.width() + 1)));
    place.moveTop(std::max(area.top(), std::min(place.top(), area.bottom() - place.height() + 1)));
  }
  move(place.topLeft());
}

void TFrmOptions::hideEvent(QHideEvent* Event) {
  QDialog::hideEvent(Event);
  if (FWheelFilterInstalled) {
    qApp->removeEventFilter(this);
    FWheelFilterInstalled = false;
  }
  FormClose();
}

bool TFrmOptions::event(QEvent* Event) {
  if (Event->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(Event);
}

void TFrmOptions::FormShow() {
  LoadSettings();
  TakeListsSnapshot();
}

void TFrmOptions::FormActivate() {
  if (FPausedBox || !Options) return;
  FPausedBox = Options->CurrentBox();
  if (FPausedBox) FPausedBox->PauseEPG = true;
}

void TFrmOptions::FormClose() {
  if (FPausedBox) FPausedBox->PauseEPG = false;
  FPausedBox.reset();
}

// --- Load and save

void TFrmOptions::LoadSettings() {
  Loading = true;
  try {
    FillCompPresetCombos(true);
    FillRecPresetCombos(true);
    FillKelboCombos();
    FillServerCombo();
    GeneralOptionsToForm();
    AdvancedOptionsToForm();
    VlcOptionsToForm();
    RememberOptionsToForm();
    // The hotkey page from [hotkeys]: keys typed but not saved go.
    if (HotkeyManager) HotkeyManager->LoadFromIni(ScrollHotkeys);
    // The timer grid, the editor on the first timer.
    FillTimerGrid(Options ? Options->CurrentBox().get() : nullptr);
    ShowTimerRow(Options ? Options->CurrentBox().get() : nullptr, 0);
    // The timer page's channels: the current box's current bouquet.
    if (const std::shared_ptr<TKelbo> box = Options ? Options->CurrentBox() : nullptr)
      FillTimerChannels(box->CurrentBouquet().get());
    // The control bar's channel combo.
    if (Hooks.FillChannelCombo) Hooks.FillChannelCombo();
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("ERROR: LoadSettings(), ") + e.what());
  }
  Loading = false;
  if (Options)
    FShownPicture = {Options->color, Options->contrast, Options->brightness, Options->saturation,
                     Options->gamma};
}

bool TFrmOptions::SaveSettings() {
  GeneralOptionsFromForm();
  AdvancedOptionsFromForm();
  VlcOptionsFromForm();
  if (IsReadOnlyFile(IniFile().FileName())) return true;
  return FSettings.SaveSettings();
}

void TFrmOptions::BtnOKClick() {
  Log(lcFunc, "Options OK...");
  const bool readOnly = IsReadOnlyFile(IniFile().FileName());
  if (!SaveSettings()) {
    // The settings object has the new values, the file does not: say so and
    // stay, so that the user can try again or cancel.
    ShowMessage("Settings could not be saved to " + IniFile().FileName() + "!");
    return;
  }
  if (readOnly) {
    Log(lcFunc, kReadOnlyText);
    ShowMessage(kReadOnlyText);
  }
  if (Hooks.RebuildMenus) Hooks.RebuildMenus();
  if (Hooks.SettingsApplied) Hooks.SettingsApplied();
  FillCompPresetCombos(true);
  Log(lcFunc, "Options OK finished!");
  HourglassOff();
  // The sliders' values and the lists are kept now.
  FListsShown.reset();
  if (Options)
    FShownPicture = {Options->color, Options->contrast, Options->brightness, Options->saturation,
                     Options->gamma};
  accept();
}

void TFrmOptions::BtnCancelClick() { reject(); }

void TFrmOptions::reject() {
  HourglassOff();
  // The sliders changed the picture settings while the dialog was open.
  if (Options) {
    const TPicture now{Options->color, Options->contrast, Options->brightness, Options->saturation,
                       Options->gamma};
    if (now.Color != FShownPicture.Color || now.Contrast != FShownPicture.Contrast ||
        now.Brightness != FShownPicture.Brightness || now.Saturation != FShownPicture.Saturation ||
        now.Gamma != FShownPicture.Gamma) {
      Options->color = FShownPicture.Color;
      Options->contrast = FShownPicture.Contrast;
      Options->brightness = FShownPicture.Brightness;
      Options->saturation = FShownPicture.Saturation;
      Options->gamma = FShownPicture.Gamma;
      if (Hooks.SetAdjust && !(Hooks.IsStarting && Hooks.IsStarting()))
        Hooks.SetAdjust(Options->color * 18, Options->contrast * 0.1, Options->brightness * 0.1,
                        Options->saturation * 0.1, Options->gamma * 0.5);
    }
  }
  // The list editors changed their items in place.
  RestoreListsSnapshot();
  // A key taken on the hotkey page counts at once: back to the keys saved.
  if (HotkeyManager) HotkeyManager->LoadFromIni(ScrollHotkeys);
  QDialog::reject();
}

void TFrmOptions::PgcOptionsChange(int /*Index*/) {
  // The file may give two actions one key: the page shows where.
  if (PgcOptions->currentWidget() == TabHotkeys && HotkeyManager)
    HotkeyManager->CheckAllConflicts();
}

// --- Mouse wheel and flag hints

bool TFrmOptions::eventFilter(QObject* Watched, QEvent* Event) {
  if (LstFlags && Watched == LstFlags->viewport()) {
    if (Event->type() == QEvent::MouseMove) {
      LstFlagsMouseMove(static_cast<QMouseEvent*>(Event)->position().toPoint());
    } else if (Event->type() == QEvent::Leave) {
      LstFlagsMouseMove(QPoint(-1, -1));
    } else if (Event->type() == QEvent::ToolTip) {
      // The view would answer the pause of the mouse with the items' own
      // tool tip, which they have none of, and so hide the flag's hint.
      const auto* help = static_cast<QHelpEvent*>(Event);
      QListWidgetItem* item = LstFlags->itemAt(help->pos());
      const QString hint = item ? FlagHint(LstFlags->row(item)) : QString();
      if (hint.isEmpty())
        QToolTip::hideText();
      else
        QToolTip::showText(help->globalPos(), hint, LstFlags, QRect(), kFlagHintMs);
      return true;
    }
  }
  if (Event->type() == QEvent::Wheel) {
    auto* widget = qobject_cast<QWidget*>(Watched);
    if (widget && widget->window() == this) {
      const int delta = static_cast<QWheelEvent*>(Event)->angleDelta().y();
      if (delta != 0 && FormMouseWheel(delta > 0)) {
        // Accepted, or the wheel would go on to the parents as well.
        Event->accept();
        return true;
      }
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

bool TFrmOptions::FormMouseWheel(bool Up) {
  QWidget* focus = QApplication::focusWidget();
  QDateTimeEdit* picker = nullptr;
  for (QWidget* w = focus; w && !picker; w = w->parentWidget())
    picker = qobject_cast<QDateTimeEdit*>(w);
  if (picker && TabTimerlist->isAncestorOf(picker)) {
    picker->stepBy(Up ? 1 : -1);
    return true;
  }
  if (PgcOptions->currentWidget() == TabHotkeys) {
    QScrollBar* bar = ScrollHotkeys->verticalScrollBar();
    bar->setValue(bar->value() + (Up ? -kHotkeyScrollStep : kHotkeyScrollStep));
    return true;
  }
  return false;
}

QString TFrmOptions::FlagHint(int Item) {
  if (Item < 0 || Item >= static_cast<int>(std::size(kFlagHints))) return {};
  return QString::fromUtf8(kFlagHints[Item]);
}

void TFrmOptions::LstFlagsMouseMove(const QPoint& Position) {
  QListWidgetItem* item = LstFlags->itemAt(Position);
  const QString hint = item ? FlagHint(LstFlags->row(item)) : QString();
  if (hint == LstFlags->toolTip()) return;
  LstFlags->setToolTip(hint);
  if (hint.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(LstFlags->viewport()->mapToGlobal(Position), hint, LstFlags, QRect(),
                       kFlagHintMs);
}

void TFrmOptions::SetPageVisible(QWidget* Page, bool Visible) {
  if (PgcOptions && Page) PgcOptions->setTabVisible(PgcOptions->indexOf(Page), Visible);
}
