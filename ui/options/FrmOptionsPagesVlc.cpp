// The options dialog's "VLC" page with its five inner pages.

#include <iterator>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

#include "FrmOptions.h"
#include "FrmOptionsWidgets.h"

namespace {

// Builds the widgets of the dialog's VLC tab: a tab widget with five inner pages, each laid out by
// its own builder. BuildVlcPage creates all pages first, because every later builder parents its
// widgets to them. It then fills the General and Image pages, gives both preset pages the same
// selector-plus-editor frame, and lets the preset editor builders fill the empty panels that frame
// leaves. Every widget gets an object name equal to its member name. kVisualizations supplies the
// items of the visualization combo.
constexpr std::string_view kVisualizations[] = {"none", "goom", "visual"};

// Range 0 to Maximum in steps of one with a tick at every step, so a Maximum of 20 gives 21
// positions and 21 ticks.
QSlider* NewSlider(QWidget* Parent, const char* Name, int Maximum) {
  auto* slider = new QSlider(Qt::Horizontal, Parent);
  slider->setObjectName(Name);
  slider->setRange(0, Maximum);
  slider->setPageStep(1);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(1);
  return slider;
}

// A selector with its "New" and "Delete" buttons above an editor area that
// the preset editor fills.
void BuildListPage(QWidget* Page, QComboBox*& Selector, const char* SelectorName, QPushButton*& Add,
                   const char* AddName, QPushButton*& Delete, const char* DeleteName,
                   QWidget*& Editor, const char* EditorName) {
  // The created widgets are handed back through the reference parameters, so the caller's members
  // hold them afterwards.
  Selector = NewCombo(Page, SelectorName);
  Add = NewButton(Page, AddName, "New");
  Delete = NewButton(Page, DeleteName, "Delete");
  auto* top = new QHBoxLayout;
  // Only the selector has a stretch factor, so it takes the spare width and the two buttons keep
  // their natural size; Delete sits left of New.
  top->addWidget(Selector, 1);
  top->addWidget(Delete);
  top->addWidget(Add);
  // The editor panel is left empty here; the preset editor builders install its layout and widgets
  // later, so this must run before them.
  Editor = new QWidget(Page);
  Editor->setObjectName(EditorName);
  // Constructing the layout with Page installs it as the page's layout; the button row is nested
  // as a child layout and the editor gets stretch 1 to take the remaining height.
  auto* page = new QVBoxLayout(Page);
  page->setContentsMargins(4, 4, 4, 4);
  page->addLayout(top);
  page->addWidget(Editor, 1);
}

}  // namespace

void TFrmOptions::BuildVlcPage() {
  // TabVLC must already exist, since both the tab widget and the outer layout hang off it.
  PgcVLC = new QTabWidget(TabVLC);
  PgcVLC->setObjectName(QStringLiteral("PgcVLC"));
  // Tab order follows the order of these calls, not the sheet numbers: TabSheet1 is the last tab.
  TabSheet3 = NewPage(PgcVLC, "TabSheet3", "General");
  TabSheet5 = NewPage(PgcVLC, "TabSheet5", "Image");
  TabSheet6 = NewPage(PgcVLC, "TabSheet6", "Compression Presets");
  TabSheet7 = NewPage(PgcVLC, "TabSheet7", "Record Presets");
  TabSheet1 = NewPage(PgcVLC, "TabSheet1", "Advanced");
  auto* outer = new QVBoxLayout(TabVLC);
  outer->setContentsMargins(4, 4, 4, 4);
  outer->addWidget(PgcVLC);

  // The two BuildListPage calls must precede the editor builders, which fill PnlCompPresetEditor
  // and PnlRecPresetEditor and bind the selectors and buttons created here.
  BuildVlcGeneralPage();
  BuildVlcImagePage();
  BuildListPage(TabSheet6, CmbCompPresets, "CmbCompPresets", BtnAddCompPreset, "BtnAddCompPreset",
                BtnDelCompPreset, "BtnDelCompPreset", PnlCompPresetEditor, "PnlCompPresetEditor");
  BuildListPage(TabSheet7, CmbRecPresets, "CmbRecPresets", BtnAddRecPreset, "BtnAddRecPreset",
                BtnDelRecPreset, "BtnDelRecPreset", PnlRecPresetEditor, "PnlRecPresetEditor");
  BuildCompPresetEditor();
  BuildRecPresetEditor();
  BuildVlcAdvancedPage();
}

void TFrmOptions::BuildVlcGeneralPage() {
  QGroupBox* library = NewGroup(TabSheet3, "GrpLibVlc", "Select libvlc.so");
  EdtLibVlc = NewEdit(library, "EdtLibVlc");
  // Read-only, so the path cannot be typed into the field.
  EdtLibVlc->setReadOnly(true);
  BtnLibVlc = NewButton(library, "BtnLibVlc", "...");
  BtnLibVlc->setMaximumWidth(28);
  auto* libRow = new QHBoxLayout(library);
  libRow->setContentsMargins(6, 4, 6, 4);
  libRow->addWidget(EdtLibVlc, 1);
  libRow->addWidget(BtnLibVlc);

  QGroupBox* cache = NewGroup(TabSheet3, "GrpCache", "Cache");
  QFormLayout* cacheForm = NewForm(cache);
  EdtCacheOnline = NewNumEdit(cache, "EdtCacheOnline");
  EdtCacheLiveHttp = NewNumEdit(cache, "EdtCacheLiveHttp");
  EdtCacheLiveUDP = NewNumEdit(cache, "EdtCacheLiveUDP");
  AddRow(cacheForm, "Cache Online (ms)", EdtCacheOnline);
  AddRow(cacheForm, "Cache Live HTTP (ms)", EdtCacheLiveHttp);
  AddRow(cacheForm, "Cache Live UDP (ms)", EdtCacheLiveUDP);
  ChkVlcHighPrio = NewCheck(cache, "ChkVlcHighPrio", "High Priority");
  ChkWallpaper = NewCheck(cache, "ChkWallpaper", "Direct3D Desktop Mode");
  // Added as label-less rows so each checkbox spans the whole form width.
  cacheForm->addRow(ChkVlcHighPrio);
  cacheForm->addRow(ChkWallpaper);

  QGroupBox* video = NewGroup(TabSheet3, "GrpVideo", "Video");
  QFormLayout* videoForm = NewForm(video);
  CmbVlcDeinterlace = NewCombo(video, "CmbVlcDeinterlace", DeinterlaceModes);
  CmbVlcOutput = NewCombo(video, "CmbVlcOutput", VideoOutputs);
  CmbVisualize = NewCombo(video, "CmbVisualize", kVisualizations);
  CmbAspectRatio = NewCombo(video, "CmbAspectRatio", AspectRatioValues);
  CmbCropping = NewCombo(video, "CmbCropping", CropValues);
  AddRow(videoForm, "Deinterlace", CmbVlcDeinterlace);
  AddRow(videoForm, "Output", CmbVlcOutput);
  AddRow(videoForm, "Visualization", CmbVisualize);
  AddRow(videoForm, "Aspect Ratio", CmbAspectRatio);
  AddRow(videoForm, "Cropping", CmbCropping);

  // Not shown: they carry their settings through a save unchanged.
  ChkSnapshotJPG = NewCheck(TabSheet3, "ChkSnapshotJPG", "Snapshot JPG");
  ChkTimeshift = NewCheck(TabSheet3, "ChkTimeshift", "Timeshift");
  EdtTimeshiftPath = NewEdit(TabSheet3, "EdtTimeshiftPath");
  EdtTimeshiftFileSize = NewEdit(TabSheet3, "EdtTimeshiftFileSize");
  // The casts give the initializer list a single element type, since it mixes checkboxes and line
  // edits.
  for (QWidget* hidden :
       {static_cast<QWidget*>(ChkSnapshotJPG), static_cast<QWidget*>(ChkTimeshift),
        static_cast<QWidget*>(EdtTimeshiftPath), static_cast<QWidget*>(EdtTimeshiftFileSize)})
    hidden->setVisible(false);

  auto* columns = new QHBoxLayout;
  // Equal stretch splits the width between the two groups; top alignment keeps the shorter group
  // from being stretched to the taller one's height.
  columns->addWidget(cache, 1, Qt::AlignTop);
  columns->addWidget(video, 1, Qt::AlignTop);
  auto* page = new QVBoxLayout(TabSheet3);
  page->setContentsMargins(4, 4, 4, 4);
  page->addWidget(library);
  page->addLayout(columns);
  // The stretch pushes all groups to the top of the page.
  page->addStretch();
}

void TFrmOptions::BuildVlcImagePage() {
  // Color, contrast, brightness and gamma get 21 positions (0 to 20), saturation 31 (0 to 30).
  TrbAdjustColor = NewSlider(TabSheet5, "TrbAdjustColor", 20);
  TrbAdjustContrast = NewSlider(TabSheet5, "TrbAdjustContrast", 20);
  TrbAdjustBrightness = NewSlider(TabSheet5, "TrbAdjustBrightness", 20);
  TrbAdjustSaturation = NewSlider(TabSheet5, "TrbAdjustSaturation", 30);
  TrbAdjustGamma = NewSlider(TabSheet5, "TrbAdjustGamma", 20);
  BtnReset = NewButton(TabSheet5, "BtnReset", "Reset");
  // Pairs each slider with its caption; an entry's index in this table is its grid row.
  const struct {
    QSlider* Slider;
    const char* Caption;
  } kRows[] = {
      {TrbAdjustColor, "Color"},           {TrbAdjustContrast, "Contrast"},
      {TrbAdjustBrightness, "Brightness"}, {TrbAdjustSaturation, "Saturation"},
      {TrbAdjustGamma, "Gamma"},
  };
  auto* grid = new QGridLayout;
  for (int i = 0; i < static_cast<int>(std::size(kRows)); ++i) {
    // Caption label in column 0, slider in column 1 of the same row.
    grid->addWidget(new QLabel(QString::fromUtf8(kRows[i].Caption), TabSheet5), i, 0);
    grid->addWidget(kRows[i].Slider, i, 1);
  }
  auto* resetRow = new QHBoxLayout;
  resetRow->addStretch();
  resetRow->addWidget(BtnReset);
  auto* page = new QVBoxLayout(TabSheet5);
  page->setContentsMargins(8, 8, 8, 8);
  page->addLayout(grid);
  // The stretch between grid and reset row keeps Reset at the bottom of the page, pushed right by
  // the row's leading stretch.
  page->addStretch();
  page->addLayout(resetRow);
}

void TFrmOptions::BuildVlcAdvancedPage() {
  // Builds one group box holding an "Activate" checkbox, an "Options" label and an options edit,
  // and returns the group; the checkbox and edit reach the caller's members through the reference
  // parameters.
  const auto instance = [this](const char* GroupName, const char* Caption, QCheckBox*& Active,
                               const char* ActiveName, QLineEdit*& Options,
                               const char* OptionsName) {
    QGroupBox* group = NewGroup(TabSheet1, GroupName, Caption);
    Active = NewCheck(group, ActiveName, "Activate");
    Options = NewEdit(group, OptionsName);
    // The options edit is prefilled with "N/A" and disabled, so it cannot be edited here.
    Options->setText(QStringLiteral("N/A"));
    Options->setEnabled(false);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(Active);
    row->addWidget(new QLabel(QStringLiteral("Options"), group));
    row->addWidget(Options, 1);
    return group;
  };
  QGroupBox* provide =
      instance("GrpVlcProvide", "VLC Provide", ChkVlcProvideActive, "ChkVlcProvideActive",
               EdtVlcProvideOptions, "EdtVlcProvideOptions");
  QGroupBox* record = instance("GrpVlcRecord", "VLC Record", ChkVlcRecordActive,
                               "ChkVlcRecordActive", EdtVlcRecordOptions, "EdtVlcRecordOptions");

  QGroupBox* custom = NewGroup(TabSheet1, "GrpVlcCustom", "VLC Custom");
  QFormLayout* form = NewForm(custom);
  ChkVlcCustomActive = NewCheck(custom, "ChkVlcCustomActive", "Activate");
  EdtVlcCustomMRL = NewEdit(custom, "EdtVlcCustomMRL");
  // The MRL edit starts with this template text.
  EdtVlcCustomMRL->setText(QStringLiteral("http:{mux=ts,dst=IP:PORT}"));
  EdtVlcCustomOptions = NewEdit(custom, "EdtVlcCustomOptions");
  // Starts with no items.
  CmbVLCCustomCompPreset = NewCombo(custom, "CmbVLCCustomCompPreset");
  form->addRow(ChkVlcCustomActive);
  AddRow(form, "MRL", EdtVlcCustomMRL);
  AddRow(form, "Options", EdtVlcCustomOptions);
  AddRow(form, "Comp. Preset", CmbVLCCustomCompPreset);

  auto* page = new QVBoxLayout(TabSheet1);
  page->setContentsMargins(4, 4, 4, 4);
  page->addWidget(provide);
  page->addWidget(record);
  page->addWidget(custom);
  page->addStretch();
}
