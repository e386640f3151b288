// The stream and server lists of "Streams" and "Server", and the
// compression presets.
#include <QAction>
#include <QMenu>
#include <memory>
#include <string>

#include "BoxMenu.h"
#include "BoxWindowSeam.h"
#include "Channel.h"
#include "Kelbo.h"
#include "Options.h"
#include "VLC.h"
#include "WordTables.h"

namespace {

// Doubling "&" makes Qt show a literal ampersand instead of taking the next letter as a mnemonic.
QString Caption(const std::string& Value) {
  return QString::fromStdString(Value).replace('&', "&&");
}

// The position in Options.CompPresets of the preset the window uses now
// (Mode; Box the window's box, null without one); -1: none is checked.
int CheckedCompPreset(int Mode, const TKelbo* Box, bool TV) {
  std::shared_ptr<TCompPreset> preset;
  if (Mode == pmLive && Box) {
    // An online box returns the player's comppreset_online as the position itself without any
    // lookup, or -1 when the box has no VLC.
    if (Box->isonline) return Box->VLC ? Box->VLC->comppreset_online : -1;
    // An offline live box uses the default recording preset's TV or radio compression preset,
    // chosen by the channel type.
    if (const auto rec = Options->Recording.GetDefaultRecPreset())
      preset = TV ? rec->comp_preset_tv : rec->comp_preset_radio;
  } else if (Mode == pmClient) {
    // In client mode the preset is that of the server at server_index, when Servers.Get yields
    // one.
    if (const auto server = Options->Servers.Get(Options->server_index)) preset = server->comppreset;
  }
  // The preset is turned into its position with IndexOf; no preset gives -1, so no item is ticked.
  return preset ? Options->CompPresets.IndexOf(preset.get()) : -1;
}

}  // namespace

// Keep 1 leaves the first item, "Update", and removes the separator and all stream items after it.
void TBoxMenu::ClearStreamsMenu() { RemoveItems(Streams1, 1); }

void TBoxMenu::BuildStreamsMenu() {
  ClearStreamsMenu();
  if (!Options) return;
  Streams1->addSeparator();
  for (const auto& entry : Options->Streams) {
    if (!entry.Object) continue;
    QAction* item = Streams1->addAction(Caption(entry.Text));
    // The address is copied into the handler, so the click does not depend on Options.Streams
    // staying unchanged.
    const std::string ip = entry.Object->Ip;
    item->setProperty("streamIp", QString::fromStdString(ip));
    // The switch rebuilds this menu: it runs once the click is over.
    connect(item, &QAction::triggered, this, [this, ip] {
      QMetaObject::invokeMethod(
          this, [this, ip] { FCommands.Streams1Click(ip); }, Qt::QueuedConnection);
    });
  }
}

void TBoxMenu::BuildServerMenu() {
  RemoveItems(Server1);
  if (!Options) return;
  // The separator takes menu position 0, so server i sits at position i + 1. For example, the
  // third server (i = 2) reports 3 to Server1Click.
  Server1->addSeparator();
  for (int i = 0; i < Options->Servers.Count(); ++i) {
    QAction* item = Server1->addAction(Caption(Options->Servers.Text(i)));
    item->setCheckable(true);
    item->setChecked(i == Options->server_index);
    const int position = i + 1;
    connect(item, &QAction::triggered, this, [this, item, position] {
      // This undoes Qt's automatic toggle, leaving the tick to the command.
      item->setChecked(!item->isChecked());
      FCommands.Server1Click(position);
    });
  }
}

void TBoxMenu::BuildCompressionMenu() {
  Compression1->menuAction()->setVisible(true);
  RemoveItems(Compression1);
  if (!Options) return;
  const TKelbo* box = FWindow->CurrentBox();
  const std::shared_ptr<TChannel> channel = box ? FWindow->CurrentChannel() : nullptr;
  // Without a current channel the TV recording preset is assumed.
  bool tv = true;
  if (channel) {
    const auto lock = box->LockModel();
    tv = channel->TV();
  }
  // Any other mode, or a live window without a box, gives -1 and no ticked preset.
  const int checked = CheckedCompPreset(FWindow->ProgramMode(), box, tv);
  for (int i = 0; i < Options->CompPresets.Count(); ++i) {
    QAction* item = Compression1->addAction(Caption(Options->CompPresets.Text(i)));
    item->setCheckable(true);
    item->setChecked(i == checked);
    connect(item, &QAction::triggered, this, [this, item, i] {
      item->setChecked(!item->isChecked());
      FCommands.CompressionPreset1Click(i);
    });
  }
}
