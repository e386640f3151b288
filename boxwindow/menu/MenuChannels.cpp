// The run-time items: channels of "Bouquets" and "SubChannels", audio
// tracks, compression presets, streams and servers. Each item names what it
// stands for by a key (a position, a channel id, a PID, an address) that is
// looked up at the click: a key that no longer resolves does nothing but
// log.
#include <QAction>
#include <QMenu>
#include <QTimer>
#include <memory>
#include <string>

#include "Bouquet.h"
#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "BoxWindowParts.h"
#include "Channel.h"
#include "Delay.h"
#include "Host.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "UDP.h"
#include "VLC.h"

namespace {

using boxwindow_parts::Mode;
using boxwindow_parts::TFinally;

// The channel ChannelId of the bouquet at BouquetPosition, or the
// sub-channel of the current bouquet for -1; null when there is none.
std::shared_ptr<TChannel> ChannelByKey(const TBoxWindow& W, int BouquetPosition,
                                       const std::string& ChannelId) {
  const std::shared_ptr<TBouquet> bouquet =
      BouquetPosition >= 0 ? W.Box->GetBouquet(BouquetPosition) : W.CurrentBouquet();
  if (!bouquet) return nullptr;
  const auto lock = W.Box->LockModel();
  for (int i = 0; i < bouquet->Channels.Count(); ++i) {
    std::shared_ptr<TChannel> channel = bouquet->Channels.Get(i);
    if (channel && channel->ChannelID == ChannelId && channel->IsSubChannel == (BouquetPosition < 0))
      return channel;
  }
  return nullptr;
}

// The bouquet switch of a channel item: the window shows the item's bouquet.
void SwitchToBouquet(TBoxWindow& W, int BouquetPosition, const std::shared_ptr<TChannel>& Channel) {
  const bool fullscreen = FullscreenActive;
  if (!fullscreen) HourglassOn();
  const TFinally done([&W] {
    if (W.TimerEPG) W.TimerEPG->start();
    if (W.BoxMenu) W.BoxMenu->EnableTopLevel(true);
    HourglassOff();
  });
  PumpMessages();
  W.SwitchBouquet(BouquetPosition, Channel);
  if (fullscreen) {
    FullscreenActive = true;
    if (W.BoxMenu) W.BoxMenu->Fullscreen1->setChecked(true);
  }
}

}  // namespace

void TBoxMenuCommands::Channels1Click(int BouquetPosition, const std::string& ChannelId) {
  if (!W.Box || !Options || Options->Recording.Recording) return;
  const std::shared_ptr<TChannel> channel = ChannelByKey(W, BouquetPosition, ChannelId);
  if (!channel) {
    Log(lcFunc, "Channels1Click: no channel " + ChannelId + " in bouquet " +
                    std::to_string(BouquetPosition) + " any more");
    return;
  }
  if (W.BoxMenu) W.BoxMenu->EnableTopLevel(false);
  const TFinally enable([this] {
    if (W.BoxMenu) W.BoxMenu->EnableTopLevel(true);
  });
  // A sub-channel belongs to the current bouquet: no bouquet switch.
  if (BouquetPosition >= 0) SwitchToBouquet(W, BouquetPosition, channel);
  W.ZapTo(channel);
}

void TBoxMenuCommands::Audio1Click(int Pid) {
  const std::shared_ptr<TChannel> channel = W.Box ? W.CurrentChannel() : nullptr;
  int position = -1;
  if (channel) {
    const auto lock = W.Box->LockModel();
    for (int i = 0; i < 10 && position < 0; ++i)
      if (channel->StreamInfo.AudioPidAt(i) == Pid) position = i;
  }
  // A track that is no longer listed leaves the running one.
  if (position < 0 || !W.SwitchAudioTrack(position)) {
    Log(lcFunc, "Audio1Click: no audio track with PID " + std::to_string(Pid));
    return;
  }
  if (!W.BoxMenu) return;
  for (QAction* item : W.BoxMenu->Audio1->actions())
    if (item->property("pid").toInt() == Pid) TBoxMenu::CheckOnly(W.BoxMenu->Audio1, item);
}

void TBoxMenuCommands::CompressionPreset1Click(int Position) {
  if (!Options) return;
  const std::shared_ptr<TCompPreset> preset = Options->GetCompPreset(Position);
  if (!preset) {
    Log(lcFunc, "CompressionPreset1Click: no compression preset " + std::to_string(Position));
    return;
  }
  if (W.BoxMenu) TBoxMenu::CheckOnly(W.BoxMenu->Compression1, Position);
  const int mode = Mode();
  if (mode == pmLive && W.Box && !W.Box->isonline) {
    // A box on the local network streams as its recordings do.
    if (const auto rec = Options->Recording.GetDefaultRecPreset()) {
      rec->comp_preset_tv = preset;
      rec->comp_preset_radio = preset;
    }
    return;
  }
  if (mode == pmLive && W.Box) {
    if (W.Box->VLC) W.Box->VLC->comppreset_online = Position;
  } else if (mode == pmClient) {
    const std::shared_ptr<TServerItem> server = W.CurrentServer();
    if (!server) return;
    server->comppreset = preset;
  } else {
    return;
  }
  // The stream restarts with the new preset.
  if (W.Box) W.ZapTo(W.CurrentChannel());
}

void TBoxMenuCommands::Streams1Click(const std::string& Ip) {
  if (!Options) return;
  std::shared_ptr<TStreamItem> stream;
  for (const auto& entry : Options->Streams)
    if (entry.Object && entry.Object->Ip == Ip) stream = entry.Object;
  if (!stream) {
    Log(lcFunc, "Streams1Click: no stream from " + Ip + " any more");
    return;
  }
  W.SwitchStream(stream->Index, stream);
}

void TBoxMenuCommands::Update1Click() {
  if (W.BoxMenu) W.BoxMenu->ClearStreamsMenu();
  if (!UDPSocket || !Options) return;
  UDPSocket->SendText("[STREAM];" + Options->ip_pc, true);
  // The instances that answer refill the menu meanwhile.
  Delay(1000, true);
}

void TBoxMenuCommands::Server1Click(int Position) {
  // The separator comes first: the first server is item 1.
  const int index = Position - 1;
  if (!Options || !Options->Servers.Get(index)) {
    Log(lcFunc, "Server1Click: no server at " + std::to_string(Position));
    return;
  }
  Options->server_index = index;
  if (W.BoxMenu) TBoxMenu::CheckOnly(W.BoxMenu->Server1, Position);
}
