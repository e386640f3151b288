// The options dialog's compression and record preset editors (inner pages
// "Compression Presets" and "Record Presets" of "VLC"): a selector over the
// list and an editor that writes every change into the selected preset at
// once; "New" and "Delete". A renamed preset shows its new name in every
// picker at once.

#include <string_view>

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "FrmOptionsEditors.h"
#include "FrmOptionsWidgets.h"
#include "Host.h"
#include "Options.h"
#include "SettingsLists.h"

using namespace editors;

namespace {

// Fixed names given to new presets; Add refuses while the selector already lists an entry with
// this name, so the previous new preset must be renamed before another can be added.
constexpr const char* kNewCompPresetName = "new compression preset";
constexpr const char* kNewRecPresetName = "new record preset";

// Items of the codec and container combos; the same container list serves both the TV and the
// radio format combos.
constexpr std::string_view kVideoCodecs[] = {"MPEG-1", "MPEG-2", "MPEG-4", "DIVX 1", "DIVX 2",
                                             "DIVX 3", "H-263",  "H-264",  "VP8",    "WMV1",
                                             "WMV2",   "M-JPEG", "Theora", "Dirac"};
constexpr std::string_view kAudioCodecs[] = {
    "MPEG Audio", "MP3", "MPEG 4 Audio (AAC)", "A52/AC-3", "Vorbis", "Flac", "Speex", "WAV", "WMA2"};
constexpr std::string_view kMuxes[] = {"MPEG-TS", "MPEG-PS", "MPEG1", "ASF/WMV", "WEBM",
                                       "MJPEG",   "MKV",     "OGG/OGM", "WAV",   "MP3",
                                       "MP4/MOV", "FLV",     "AVI"};

// Used twice: verbatim as the file syntax tooltip, and as the hint label with each newline
// replaced by ", ".
const char* const kFileSyntaxHint = "%T = Time\n%C = Channel\n%P = Program\n%I = Short Info";

// A decimal field (scale, frame rate): two digits after ",".
TNumEdit* NewDecimalEdit(QWidget* Parent, const char* Name) {
  TNumEdit* edit = NewNumEdit(Parent, Name);
  // Emptying on zero is turned off, and the first-run values "0,30" and "0,00" use this comma
  // format.
  edit->SetEmptyOnZero(false);
  edit->SetDecimals(2);
  return edit;
}

}  // namespace

// --- Compression presets

void TFrmOptions::BuildCompPresetEditor() {
  // The panel was created by BuildListPage in BuildVlcPage and must exist before this runs.
  QWidget* panel = PnlCompPresetEditor;
  EdtCompPresetName = NewEdit(panel, "EdtCompPresetName");
  auto* nameForm = new QFormLayout;
  nameForm->setContentsMargins(6, 0, 6, 0);
  // Lets the name field widen with the panel.
  nameForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  AddRow(nameForm, "Name", EdtCompPresetName);

  QGroupBox* video = NewGroup(panel, "GrpVideoCodec", "Video");
  QFormLayout* videoForm = NewForm(video);
  CmbVCodec = NewCombo(video, "CmbVCodec", kVideoCodecs);
  EdtVBitrate = NewNumEdit(video, "EdtVBitrate", false);
  EdtVScale = NewDecimalEdit(video, "EdtVScale");
  EdtVWidth = NewNumEdit(video, "EdtVWidth", false);
  EdtVHeight = NewNumEdit(video, "EdtVHeight", false);
  EdtVFPS = NewDecimalEdit(video, "EdtVFPS");
  AddRow(videoForm, "Video Codec", CmbVCodec);
  AddRow(videoForm, "Video Bitrate", EdtVBitrate);
  AddRow(videoForm, "Video Scale", EdtVScale);
  AddRow(videoForm, "Video Width", EdtVWidth);
  AddRow(videoForm, "Video Height", EdtVHeight);
  AddRow(videoForm, "Video FPS", EdtVFPS);

  QGroupBox* audio = NewGroup(panel, "GrpAudioCodec", "Audio");
  QFormLayout* audioForm = NewForm(audio);
  CmbACodec = NewCombo(audio, "CmbACodec", kAudioCodecs);
  EdtABitrate = NewNumEdit(audio, "EdtABitrate", false);
  EdtAChannels = NewNumEdit(audio, "EdtAChannels", false);
  ChkAllAudio = NewCheck(audio, "ChkAllAudio", "All Channels");
  CmbMuxTv = NewCombo(audio, "CmbMuxTv", kMuxes);
  CmbMuxRadio = NewCombo(audio, "CmbMuxRadio", kMuxes);
  AddRow(audioForm, "Audio Codec", CmbACodec);
  AddRow(audioForm, "Audio Bitrate", EdtABitrate);
  AddRow(audioForm, "Audio Channels", EdtAChannels);
  audioForm->addRow(ChkAllAudio);
  AddRow(audioForm, "File Format TV", CmbMuxTv);
  AddRow(audioForm, "File Format Radio", CmbMuxRadio);

  auto* columns = new QHBoxLayout;
  columns->addWidget(video, 1);
  columns->addWidget(audio, 1);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 4, 0, 0);
  layout->addLayout(nameForm);
  layout->addLayout(columns);
  layout->addStretch();

  // Both the click and the change handler end in LoadCompPresetEditor for the selected index.
  BindSelector(this, CmbCompPresets, &TFrmOptions::CmbCompPresetsClick,
               &TFrmOptions::CmbCompPresetsChange);
  // An edit in any listed widget runs BtnUpdateCompPresetClick, which writes all fields into the
  // selected preset at once.
  BindChanges(this,
              {EdtCompPresetName, CmbVCodec, EdtVBitrate, EdtVScale, EdtVWidth, EdtVHeight, EdtVFPS,
               CmbACodec, EdtABitrate, EdtAChannels, ChkAllAudio, CmbMuxTv, CmbMuxRadio,
               EdtVlcCustomMRL},
              &TFrmOptions::BtnUpdateCompPresetClick);
  connect(BtnAddCompPreset, &QPushButton::clicked, this, &TFrmOptions::BtnAddCompPresetClick);
  connect(BtnDelCompPreset, &QPushButton::clicked, this, &TFrmOptions::BtnDelCompPresetClick);
}

// Does nothing without Options or when Get yields no preset for I, leaving the fields as they
// were.
void TFrmOptions::LoadCompPresetEditor(int I) {
  if (!Options) return;
  const std::shared_ptr<TCompPreset> preset = Options->CompPresets.Get(I);
  if (!preset) return;
  // Loading is raised for the whole load and afterwards put back to its previous value instead of
  // false, so a load nested inside another keeps the flag raised for its caller.
  const bool loading = Loading;
  Loading = true;
  SetBold(BtnAddCompPreset, false);
  EdtCompPresetName->setText(Q(preset->name));
  SelectWord(CmbVCodec, preset->vcodec);
  EdtVBitrate->setText(Q(preset->vbitrate));
  EdtVScale->setText(Q(preset->vscale));
  EdtVWidth->setText(Q(preset->vwidth));
  EdtVHeight->setText(Q(preset->vheight));
  EdtVFPS->setText(Q(preset->vfps));
  SelectWord(CmbACodec, preset->acodec);
  EdtABitrate->setText(Q(preset->abitrate));
  EdtAChannels->setText(Q(preset->achannels));
  ChkAllAudio->setChecked(preset->aallchannels);
  SelectWord(CmbMuxTv, preset->mux_tv);
  SelectWord(CmbMuxRadio, preset->mux_radio);
  Loading = loading;
}

// Copies every field's text into the preset as it stands, unlike a load without touching Loading;
// the combos go through TakeWord.
void TFrmOptions::StoreCompPresetEditor(int I) {
  if (!Options) return;
  const std::shared_ptr<TCompPreset> preset = Options->CompPresets.Get(I);
  if (!preset) return;
  preset->name = S(EdtCompPresetName->text());
  TakeWord(CmbVCodec, preset->vcodec);
  preset->vbitrate = S(EdtVBitrate->text());
  preset->vscale = S(EdtVScale->text());
  preset->vwidth = S(EdtVWidth->text());
  preset->vheight = S(EdtVHeight->text());
  preset->vfps = S(EdtVFPS->text());
  TakeWord(CmbACodec, preset->acodec);
  preset->abitrate = S(EdtABitrate->text());
  preset->achannels = S(EdtAChannels->text());
  preset->aallchannels = ChkAllAudio->isChecked();
  TakeWord(CmbMuxTv, preset->mux_tv);
  TakeWord(CmbMuxRadio, preset->mux_radio);
}

void TFrmOptions::CmbCompPresetsClick() {
  // Index -1 means no selection, so nothing is loaded.
  if (CmbCompPresets->currentIndex() >= 0) LoadCompPresetEditor(CmbCompPresets->currentIndex());
}

void TFrmOptions::CmbCompPresetsChange() { CmbCompPresetsClick(); }

// Order matters: the selector entry takes the new name before the pickers are refilled, so every
// picker shows the renamed preset; MayStore may stop the whole update.
void TFrmOptions::BtnUpdateCompPresetClick() {
  if (!MayStore(CmbCompPresets)) return;
  RenameEntry(CmbCompPresets, EdtCompPresetName);
  StoreCompPresetEditor(CmbCompPresets->currentIndex());
  FillCompPresetCombos(false);
}

void TFrmOptions::BtnAddCompPresetClick() {
  if (!Options) return;
  // The check looks at the selector's entries, not at the preset list itself.
  if (HasEntry(CmbCompPresets, kNewCompPresetName)) {
    ShowMessage(std::string("\"") + kNewCompPresetName + "\" already exists!");
    return;
  }
  // The new preset takes the values in the editor, under the new name.
  AddCompPreset(*Options);
  // The new preset is taken to be the last one, e.g. with 3 presets the new one is at index 3.
  const int last = Options->CompPresets.Count() - 1;
  {
    // The fixed name is written with Loading raised, as a load does, and only reaches the preset
    // through the store that follows.
    const bool loading = Loading;
    Loading = true;
    EdtCompPresetName->setText(QString::fromUtf8(kNewCompPresetName));
    Loading = loading;
  }
  // The preset list is written to the ini file right away, before the pickers are refilled with
  // the new preset and it is selected and reloaded.
  StoreCompPresetEditor(last);
  WriteCompPresets(IniFile(), *Options);
  FillCompPresetCombos(true);
  CmbCompPresets->setCurrentIndex(last);
  LoadCompPresetEditor(last);
}

void TFrmOptions::BtnDelCompPresetClick() {
  // At least one compression preset always remains: with fewer than two, Delete does nothing.
  if (!Options || Options->CompPresets.Count() < 2) return;
  const int index = CmbCompPresets->currentIndex();
  // An invalid index or a declined prompt leaves everything unchanged.
  if (!Options->CompPresets.Get(index) || !AskDelete(this, "Delete selected compression preset?"))
    return;
  // The pickers' positions are taken before the delete, because deleting and refilling change
  // them; FollowDelete gets both the old position and the deleted index.
  const int stream = CmbStreamCompPreset->currentIndex();
  const int custom = CmbVLCCustomCompPreset->currentIndex();
  DeleteCompPreset(*Options, index);
  // The previous preset is selected, e.g. deleting index 2 selects 1, and deleting index 0 selects
  // the preset that is now first.
  const int selected = index > 0 ? index - 1 : 0;
  WriteCompPresets(IniFile(), *Options);
  FillCompPresetCombos(true);
  CmbCompPresets->setCurrentIndex(selected);
  LoadCompPresetEditor(selected);
  // The pickers keep the presets they showed, as the links of the lists do:
  // the editors show their items' links again, the other pages' pickers
  // follow the delete.
  FollowDelete(CmbStreamCompPreset, stream, index);
  FollowDelete(CmbVLCCustomCompPreset, custom, index);
  // These reloads run after the refill, so the editors select from the refilled pickers.
  CmbKelboClick();
  LoadServerEditor(CmbServers->currentIndex());
  LoadRecPresetEditor(CmbRecPresets->currentIndex());
}

// --- Record presets

void TFrmOptions::BuildRecPresetEditor() {
  // Like the compression editor, this fills the panel that BuildListPage created.
  QWidget* panel = PnlRecPresetEditor;
  QGroupBox* group = NewGroup(panel, "GrpRecPreset", "Record Preset");
  QFormLayout* form = NewForm(group);
  EdtRecPresetName = NewEdit(group, "EdtRecPresetName");
  EdtFileSyntax = NewEdit(group, "EdtFileSyntax");
  EdtFileSyntax->setToolTip(QString::fromUtf8(kFileSyntaxHint));
  EdtRecordPath = NewEdit(group, "EdtRecordPath");
  BtnRecordpath = NewButton(group, "BtnRecordpath", "...");
  BtnRecordpath->setMaximumWidth(28);
  auto* pathRow = new QHBoxLayout;
  pathRow->setSpacing(3);
  pathRow->addWidget(EdtRecordPath, 1);
  pathRow->addWidget(BtnRecordpath);
  CmbVlcCompRecTv = NewCombo(group, "CmbVlcCompRecTv");
  CmbVlcCompRecRadio = NewCombo(group, "CmbVlcCompRecRadio");
  ChkRecordWithPlayback = NewCheck(group, "ChkRecordWithPlayback", "With Playback");
  AddRow(form, "Name", EdtRecPresetName);
  AddRow(form, "File Syntax", EdtFileSyntax);
  // The path edit and its browse button share one form row through a nested layout.
  form->addRow(QStringLiteral("Path"), pathRow);
  AddRow(form, "Compr. TV", CmbVlcCompRecTv);
  AddRow(form, "Compr. Radio", CmbVlcCompRecRadio);
  form->addRow(ChkRecordWithPlayback);
  auto* hint = new QLabel(QString::fromUtf8(kFileSyntaxHint).replace('\n', QStringLiteral(", ")),
                          group);
  hint->setObjectName(QStringLiteral("LblFileSyntaxHint"));
  hint->setWordWrap(true);
  form->addRow(hint);

  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 4, 0, 0);
  layout->addWidget(group);
  layout->addStretch();

  BindSelector(this, CmbRecPresets, &TFrmOptions::CmbRecPresetsClick,
               &TFrmOptions::CmbRecPresetsChange);
  // An edit in any listed widget runs BtnUpdateRecPresetClick for the selected record preset.
  BindChanges(this,
              {EdtRecPresetName, EdtFileSyntax, EdtRecordPath, CmbVlcCompRecTv, CmbVlcCompRecRadio,
               ChkRecordWithPlayback},
              &TFrmOptions::BtnUpdateRecPresetClick);
  connect(BtnAddRecPreset, &QPushButton::clicked, this, &TFrmOptions::BtnAddRecPresetClick);
  connect(BtnDelRecPreset, &QPushButton::clicked, this, &TFrmOptions::BtnDelRecPresetClick);
  connect(BtnRecordpath, &QPushButton::clicked, this, &TFrmOptions::BtnRecordpathClick);
}

void TFrmOptions::LoadRecPresetEditor(int I) {
  if (!Options) return;
  const std::shared_ptr<TRecPreset> preset = Options->Recording.RecPresets.Get(I);
  if (!preset) return;
  const bool loading = Loading;
  Loading = true;
  SetBold(BtnAddRecPreset, false);
  EdtRecPresetName->setText(Q(preset->name));
  EdtFileSyntax->setText(Q(preset->filesyntax));
  EdtRecordPath->setText(Q(preset->path));
  // A preset without a compression preset shows the first.
  const int tv = Options->CompPresets.IndexOf(preset->comp_preset_tv.get());
  const int radio = Options->CompPresets.IndexOf(preset->comp_preset_radio.get());
  SelectPosition(CmbVlcCompRecTv, tv < 0 ? 0 : tv);
  SelectPosition(CmbVlcCompRecRadio, radio < 0 ? 0 : radio);
  ChkRecordWithPlayback->setChecked(preset->with_playback);
  Loading = loading;
}

void TFrmOptions::StoreRecPresetEditor(int I) {
  if (!Options) return;
  const std::shared_ptr<TRecPreset> preset = Options->Recording.RecPresets.Get(I);
  if (!preset) return;
  preset->name = S(EdtRecPresetName->text());
  preset->filesyntax = S(EdtFileSyntax->text());
  preset->path = S(EdtRecordPath->text());
  // Links are taken by picker position, so the pickers' order must match CompPresets; a preset
  // loaded with no link and stored again thus becomes linked to the first compression preset.
  preset->comp_preset_tv = Options->CompPresets.Get(CmbVlcCompRecTv->currentIndex());
  preset->comp_preset_radio = Options->CompPresets.Get(CmbVlcCompRecRadio->currentIndex());
  preset->with_playback = ChkRecordWithPlayback->isChecked();
}

void TFrmOptions::CmbRecPresetsClick() {
  if (CmbRecPresets->currentIndex() >= 0) LoadRecPresetEditor(CmbRecPresets->currentIndex());
}

void TFrmOptions::CmbRecPresetsChange() { CmbRecPresetsClick(); }

// Same order as the compression update: gate, rename the entry, store, refill without resetting.
void TFrmOptions::BtnUpdateRecPresetClick() {
  if (!MayStore(CmbRecPresets)) return;
  RenameEntry(CmbRecPresets, EdtRecPresetName);
  StoreRecPresetEditor(CmbRecPresets->currentIndex());
  FillRecPresetCombos(false);
}

void TFrmOptions::BtnAddRecPresetClick() {
  if (!Options) return;
  if (HasEntry(CmbRecPresets, kNewRecPresetName)) {
    ShowMessage(std::string("\"") + kNewRecPresetName + "\" already exists!");
    return;
  }
  // The new record preset likewise takes the editor's values under the fixed name, is written out
  // and then selected.
  AddRecPreset(*Options);
  const int last = Options->Recording.RecPresets.Count() - 1;
  {
    const bool loading = Loading;
    Loading = true;
    EdtRecPresetName->setText(QString::fromUtf8(kNewRecPresetName));
    Loading = loading;
  }
  StoreRecPresetEditor(last);
  WriteRecPresets(IniFile(), *Options);
  FillRecPresetCombos(true);
  CmbRecPresets->setCurrentIndex(last);
  LoadRecPresetEditor(last);
}

void TFrmOptions::BtnDelRecPresetClick() {
  // At least one record preset always remains.
  if (!Options || Options->Recording.RecPresets.Count() < 2) return;
  const int index = CmbRecPresets->currentIndex();
  if (!Options->Recording.RecPresets.Get(index) ||
      !AskDelete(this, "Delete selected record preset?"))
    return;
  // Only the stream picker lists record presets among those kept here, so it alone follows the
  // delete.
  const int stream = CmbStreamRecPreset->currentIndex();
  DeleteRecPreset(*Options, index);
  const int selected = index > 0 ? index - 1 : 0;
  WriteRecPresets(IniFile(), *Options);
  FillRecPresetCombos(true);
  CmbRecPresets->setCurrentIndex(selected);
  LoadRecPresetEditor(selected);
  FollowDelete(CmbStreamRecPreset, stream, index);
}

// --- First run

void TFrmOptions::SetEditorFirstRunValues() {
  // Sets first-run defaults in the editor fields only, under Loading; nothing is stored into a
  // preset here.
  const bool loading = Loading;
  Loading = true;
  // The stream type is chosen by the position of "http" in StreamTypeNames.
  CmbStreamType->setCurrentIndex(LookupWord(StreamTypeNames, "http"));
  SelectWord(CmbVCodec, "DIVX 3");
  SelectWord(CmbACodec, "MPEG 4 Audio (AAC)");
  EdtVScale->setText(QStringLiteral("0,30"));
  EdtVWidth->setText(QStringLiteral("0"));
  EdtVHeight->setText(QStringLiteral("0"));
  EdtVFPS->setText(QStringLiteral("0,00"));
  Loading = loading;
}
