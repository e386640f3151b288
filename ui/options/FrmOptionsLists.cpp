// The options dialog's combos over the settings lists: the selectors of the
// box, server and preset editors and the preset pickers of other pages.
// Items are the list items' names in list order.

#include "FrmOptions.h"

#include <QComboBox>

#include "Options.h"

namespace {

// Refills Combo with Names, keeping its position (not its item: after a
// delete a later position shows the item that moved up). Position when it
// is >= -1 replaces the kept one.
template <typename List>
void Refill(QComboBox* Combo, const List& Items, int Position = -2) {
  if (!Combo) return;
  const int keep = Position >= -1 ? Position : Combo->currentIndex();
  const QSignalBlocker quiet(Combo);
  Combo->clear();
  for (const auto& item : Items)
    Combo->addItem(QString::fromStdString(item.Object ? item.Object->name : item.Text));
  Combo->setCurrentIndex(keep >= 0 && keep < Combo->count() ? keep : -1);
}

}  // namespace

void TFrmOptions::FillCompPresetCombos(bool Full) {
  if (!Options) return;
  const TCompPresets& presets = Options->CompPresets;
  for (QComboBox* picker : {CmbStreamCompPreset, CmbVLCCustomCompPreset, CmbServerCompPreset,
                            CmbVlcCompOnline, CmbVlcCompRecTv, CmbVlcCompRecRadio})
    Refill(picker, presets);
  if (Full) {
    Refill(CmbCompPresets, presets, Options->comppreset_index);
    LoadCompPresetEditor(Options->comppreset_index);
  }
}

void TFrmOptions::FillRecPresetCombos(bool Full) {
  if (!Options) return;
  const TRecPresets& presets = Options->Recording.RecPresets;
  Refill(CmbStreamRecPreset, presets);
  Refill(CmbTimerRecPreset, presets);
  // A position kept across a delete is another preset: the timer's own.
  ShowEditedTimerLinks();
  if (Options->DefaultRecPreset) {
    const int position = presets.IndexOf(Options->DefaultRecPreset.get());
    if (position >= 0) Options->Recording.DefaultRecPresetIndex = position;
  }
  if (Full) {
    Refill(CmbRecPresets, presets, Options->recpreset_index);
    LoadRecPresetEditor(Options->recpreset_index);
  }
}

void TFrmOptions::FillKelboCombos() {
  if (!Options) return;
  Refill(CmbKelbo, Options->Boxes, Options->kelbo_index);
  // The timer page shows a timer's own box, the current one for a new timer.
  Refill(CmbTimerKelbo, Options->Boxes, Options->kelbo_index);
  ShowEditedTimerLinks();
  // (-1 would show a new box's values.)
  if (Options->kelbo_index >= 0) LoadKelboEditor(Options->kelbo_index);
}

void TFrmOptions::FillServerCombo() {
  if (!Options) return;
  Refill(CmbServers, Options->Servers, Options->server_index);
  LoadServerEditor(Options->server_index);
}
