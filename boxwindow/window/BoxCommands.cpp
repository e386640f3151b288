#include "BoxCommands.h"

#include <QTimer>
#include <cstdint>
#include <memory>

#include "BoxInterface.h"
#include "BoxMenuCommands.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "Kelbo.h"
#include "Options.h"
#include "SwitchBusy.h"
#include "WebCommands.h"

namespace {

using web_commands::ParseIndex;

std::shared_ptr<TKelbo> ChosenBox() { return Options ? Options->CurrentBox() : nullptr; }

// A plug-in operation on box i of the parameter; done only when the plug-in
// reports success.
template <bool (*Operation)(TBoxInterface&, int32_t)>
bool BoxCommand(TBoxWindow*, std::string_view Param) {
  auto box = ParameterBox(Param);
  return box && box->BoundInterface && Operation(*box->BoundInterface, box->Index);
}

bool OpReboot(TBoxInterface& P, int32_t I) { return P.SetReboot(I); }
bool OpShutdown(TBoxInterface& P, int32_t I) { return P.SetShutdown(I); }
bool OpWakeUp(TBoxInterface& P, int32_t I) { return P.SetWakeUp(I); }
bool OpStandby(TBoxInterface& P, int32_t I) { return P.SetStandby(I); }
bool OpSptsOn(TBoxInterface& P, int32_t I) { return P.SetSPTSMode(I, true); }
bool OpSptsOff(TBoxInterface& P, int32_t I) { return P.SetSPTSMode(I, false); }
bool OpRcLock(TBoxInterface& P, int32_t I) { return P.SetRCLock(I); }
bool OpRcUnlock(TBoxInterface& P, int32_t I) { return P.SetRCUnlock(I); }

bool StopStream(TBoxWindow* Window, std::string_view) {
  if (!Window) return false;
  Window->StopStream();
  return true;
}

bool PlayStream(TBoxWindow* Window, std::string_view) {
  if (!Window) return false;
  Window->PlayStream();
  return true;
}

// The channel of Box's current bouquet whose ChannelIndex is N: sub-channels
// inserted at zap time shift the positions behind them, and peers send the
// index, not the position. A bouquet without such a channel gives the one at
// position N.
std::shared_ptr<TChannel> ChannelByIndex(const TKelbo& Box, int N) {
  if (N < 0) return nullptr;
  auto lock = Box.LockModel();
  for (const auto& item : Box.CurrentBouquet()->Channels)
    if (!item.Object->IsSubChannel && item.Object->ChannelIndex == N) return item.Object;
  return Box.GetChannel(N);
}

// ZapTo itself refuses to start a zap while one runs. A zap that could not
// reach the box, or that a recording refused, fails the command: the peer
// hears "error".
bool SwitchChannel(TBoxWindow* Window, std::string_view Param) {
  auto box = ChosenBox();
  if (!Window || !box) return false;
  auto channel = ChannelByIndex(*box, ParseIndex(Param));
  if (!channel) return false;
  return Window->ZapTo(std::move(channel));
}

// Under a running switch the bouquet would change beneath the zap: the
// switch waits for its end (the last one asked for wins), the peer gets its
// "ok" at once.
bool SwitchBouquet(TBoxWindow* Window, std::string_view Param) {
  TKelbo* box = Window ? Window->CurrentBox() : nullptr;
  const int index = ParseIndex(Param);
  if (!box || index < 0 || index >= box->BouquetCount()) return false;
  if (SwitchHoldsOffUser())
    Window->PendingBouquet = index;
  else
    Window->SwitchBouquet(index, nullptr);
  return true;
}

bool SwitchBox(TBoxWindow* Window, std::string_view Param) {
  const int index = ParseIndex(Param);
  if (!Window || !Window->TimerSelectBox || !Options || index < 0 ||
      index >= Options->Boxes.Count())
    return false;
  // The switch runs 10 ms later; a peer polls "kelbo_loaded".
  Window->TimerSelectBoxTag = index;
  Window->TimerSelectBox->start();
  return true;
}

// The toggle stops the stream: not in the middle of a switch.
bool ToggleUdpStream(TBoxWindow* Window, std::string_view) {
  if (!Window) return false;
  Window->MenuCommands->UDPStream1Click();
  return true;
}

const TBoxCommand kCommands[] = {
    {"reboot_kelbo", BoxCommand<OpReboot>, true},
    {"shutdown_kelbo", BoxCommand<OpShutdown>, true},
    {"wakeup_kelbo", BoxCommand<OpWakeUp>, true},
    {"standby_kelbo", BoxCommand<OpStandby>, true},
    {"sptson_kelbo", BoxCommand<OpSptsOn>, true},
    {"sptsoff_kelbo", BoxCommand<OpSptsOff>, true},
    {"rclock_kelbo", BoxCommand<OpRcLock>, true},
    {"rcunlock_kelbo", BoxCommand<OpRcUnlock>, true},
    {"vlc_stop", StopStream, false},
    {"vlc_play", PlayStream, false},
    {"switch_channel", SwitchChannel, true},
    {"switch_bouquet", SwitchBouquet, true},
    {"switch_kelbo", SwitchBox, true},
    {"switch_streammode", ToggleUdpStream, false},
};

}  // namespace

std::span<const TBoxCommand> BoxCommands() { return kCommands; }

std::shared_ptr<TKelbo> ParameterBox(std::string_view Param) {
  return Options ? Options->Boxes.Get(ParseIndex(Param)) : nullptr;
}

const TBoxCommand* FindBoxCommand(std::string_view Name) {
  for (const TBoxCommand& c : kCommands)
    if (c.Name == Name) return &c;
  return nullptr;
}

TBoxCommandResult RunBoxCommand(TBoxWindow* Window, std::string_view Name,
                                std::string_view Param) {
  const TBoxCommand* c = FindBoxCommand(Name);
  if (!c) return TBoxCommandResult::Unknown;
  if (!c->WhileBusy) {
    // The watch playing a lost stream again is no switch to wait for.
    EndRetryForUser();
    if (SwitchBusy) return TBoxCommandResult::Busy;
  }
  return c->Run(Window, Param) ? TBoxCommandResult::Done : TBoxCommandResult::Failed;
}
