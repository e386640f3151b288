// The box window's stream and switch operations as far as the model goes:
// the current bouquet, channel, box and transport. The stream engine takes
// these over with the players.
#include "BoxWindow.h"

#include "Bouquet.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "Kelbo.h"
#include "Options.h"
#include "SettingsItems.h"
#include "VLC.h"

// Returns a copy without asking the box: Existing when given, otherwise the channel's own record,
// otherwise a default one.
TStreamInfo TBoxWindow::ReadStreamInfo(const TStreamInfo* Existing,
                                       const std::shared_ptr<TChannel>& Channel) {
  if (Existing) return *Existing;
  return Channel ? Channel->StreamInfo : TStreamInfo();
}

// Force is ignored here; without a box or a channel, nothing changes.
void TBoxWindow::SwitchChannel(TKelbo* OnBox, std::shared_ptr<TChannel> Channel, bool /*Force*/) {
  if (OnBox && Channel) OnBox->SetCurrentChannel(std::move(Channel));
}

void TBoxWindow::StopStream() {
  if (Box && Box->VLC) Box->VLC->StopPlayers();
}

void TBoxWindow::PlayStream() {}

void TBoxWindow::ZapTo(std::shared_ptr<TChannel> Channel) {
  // A switch already under way drops the zap rather than queuing it.
  if (!Box || !Channel || SwitchBusy) return;
  if (Options && Options->mode == pmStream) return;
  Box->SetCurrentChannel(std::move(Channel));
}

void TBoxWindow::SwitchBouquet(int BouquetIndex, std::shared_ptr<TChannel> Channel) {
  if (!Box) return;
  std::shared_ptr<TBouquet> bouquet = Box->GetBouquet(BouquetIndex);
  // An index that GetBouquet does not resolve leaves both the bouquet and the channel unchanged.
  if (!bouquet) return;
  Box->SetCurrentBouquet(bouquet);
  // Without a Channel, the box keeps its current channel while the bouquet changes.
  if (Channel) Box->SetCurrentChannel(std::move(Channel));
}

void TBoxWindow::SwitchStream(int /*Index*/, std::shared_ptr<TStreamItem> Item) {
  if (!Item) {
    SetStatus("no stream available", true);
    return;
  }
  if (Box) Box->CurrentStream = std::move(Item);
}

bool TBoxWindow::SwitchBox(int Index) {
  // Index must lie in 0 to Count-1: with two boxes, Index 2 returns false and kelbo_index stays as
  // it is.
  if (!Options || Index < 0 || Index >= Options->Boxes.Count()) return false;
  Options->kelbo_index = Index;
  SetWindowBox(Options->Boxes.Get(Index).get());
  UpdateTitle();
  return true;
}

void TBoxWindow::UDPStream1Click() {
  if (!Box) return;
  // The players stop before the check, so a refused toggle still leaves the stream stopped.
  StopStream();
  // Only client mode may toggle without a PC address.
  if (Options && Options->mode != pmClient && Options->ip_pc.empty()) {
    ShowMessageFlat("UDP mode needs following option: General -> IP (PC)!");
    return;
  }
  Box->UseUDP = !Box->UseUDP;
}

void TBoxWindow::RebuildStreamsMenu() {}
