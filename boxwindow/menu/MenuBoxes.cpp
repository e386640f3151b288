// The box submenus of "Control": the box commands, the reboot with its
// wait-and-reconnect, and "Connect to".
#include <QAction>
#include <QTimer>
#include <memory>
#include <string>

#include "BoxInterface.h"
#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "BoxWindowParts.h"
#include "FrmOSD_Telnet.h"
#include "Kelbo.h"
#include "Log.h"
#include "OSDForms.h"
#include "Options.h"
#include "TextHelpers.h"
#include "VLC.h"
#include "VLCThread.h"

using namespace boxwindow_parts;

namespace {

// Control is what client mode sends to the server, and Status is the word in the failure text, as
// in "<box name> standby failed!".
struct TBoxCommandWords {
  const char* Control;  // the instance protocol's /control command (client mode)
  const char* Status;   // in the status text of a refused command
};

// SPTS has two of each: on and off.
TBoxCommandWords Words(TBoxMenuCommand Command, bool SptsOn) {
  // SPTS leaves the switch, so only SptsOn picks between its on and off words; every other command
  // returns its fixed pair.
  switch (Command) {
    case TBoxMenuCommand::Standby:
      return {"standby_kelbo", "standby"};
    case TBoxMenuCommand::Shutdown:
      return {"shutdown_kelbo", "shutdown"};
    case TBoxMenuCommand::WakeUp:
      return {"wakeup_kelbo", "wake up"};
    case TBoxMenuCommand::Lock:
      return {"rclock_kelbo", "lock"};
    case TBoxMenuCommand::Unlock:
      return {"rcunlock_kelbo", "unlock"};
    case TBoxMenuCommand::SPTS:
      break;
  }
  return SptsOn ? TBoxCommandWords{"sptson_kelbo", "spts on"}
                : TBoxCommandWords{"sptsoff_kelbo", "spts off"};
}

// Sends the command directly to the box's plugin, addressed by the box's Index; false for a
// refusal or a value outside the switch.
bool RunOnPlugin(TBoxInterface& Plugin, int32_t Index, TBoxMenuCommand Command, bool SptsOn) {
  switch (Command) {
    case TBoxMenuCommand::Standby:
      return Plugin.SetStandby(Index);
    case TBoxMenuCommand::Shutdown:
      return Plugin.SetShutdown(Index);
    case TBoxMenuCommand::WakeUp:
      return Plugin.SetWakeUp(Index);
    case TBoxMenuCommand::Lock:
      return Plugin.SetRCLock(Index);
    case TBoxMenuCommand::Unlock:
      return Plugin.SetRCUnlock(Index);
    case TBoxMenuCommand::SPTS:
      return Plugin.SetSPTSMode(Index, SptsOn);
  }
  return false;
}

// The box at Position of the box list; logs when there is none (the list
// changed since the menu was built).
std::shared_ptr<TKelbo> BoxAt(int Position, const char* Command) {
  // A null Options counts as an empty list, so it also logs and returns null.
  std::shared_ptr<TKelbo> box = Options ? Options->Boxes.Get(Position) : nullptr;
  if (!box)
    Log(lcFunc, std::string("ERROR: ") + Command + ": no box at position " +
                    std::to_string(Position));
  return box;
}

}  // namespace

// No request is made when no server is current; the answer is trimmed first, so "ok\r\n" also
// counts as accepted.
bool TBoxMenuCommands::ServerCommand(const std::string& Command, int BoxPosition) {
  const std::shared_ptr<TServerItem> server = W.CurrentServer();
  if (!server) return false;
  std::string url, answer;
  W.BuildControlURL(ServerHostPort(*server), Command, std::to_string(BoxPosition), url);
  W.HttpGet(url, answer);
  return TrimWhite(answer) == "ok";
}

void TBoxMenuCommands::BoxCommandClick(TBoxMenuCommand Command, int BoxPosition) {
  if (!W.ChannelComboHasSelection()) return;
  const std::shared_ptr<TKelbo> box = BoxAt(BoxPosition, "BoxCommandClick");
  if (!box) return;
  // SPTS toggles: the new state is the opposite of the current tick, so an unticked item sends
  // "sptson_kelbo" or SetSPTSMode(Index, true).
  const bool sptsOn = Command == TBoxMenuCommand::SPTS && !W.BoxMenu->SptsTicked(BoxPosition);
  const TBoxCommandWords words = Words(Command, sptsOn);
  bool accepted = false;
  // Outside client mode, a box with no bound plugin leaves accepted false and reports a failure.
  if (Mode() == pmClient) {
    accepted = ServerCommand(words.Control, BoxPosition);
  } else if (const std::shared_ptr<TBoxInterface> plugin = box->BoundInterface) {
    accepted = RunOnPlugin(*plugin, box->Index, Command, sptsOn);
  }
  if (!accepted) {
    W.SetStatus(box->name + " " + words.Status + " failed!", true);
    return;
  }
  // The tick moves only after the box accepted, so it follows the state the box last confirmed.
  if (Command == TBoxMenuCommand::SPTS) W.BoxMenu->SetSptsTick(BoxPosition, sptsOn);
}

void TBoxMenuCommands::RebootClick(int BoxPosition) {
  // -1: the telnet menu's "Reboot Box", always the window's own box.
  const bool telnet = BoxPosition < 0;
  std::shared_ptr<TKelbo> box;
  if (telnet) {
    if (W.Box && Options) box = Options->Boxes.Get(W.Box->Index);
    // The box is kept only when the list entry at its Index is the very object the window holds;
    // otherwise nothing is rebooted.
    if (box.get() != W.Box) box.reset();
  } else {
    box = BoxAt(BoxPosition, "RebootClick");
  }
  if (!box) return;
  // The position goes both to the server command and to the reconnect.
  const int position = telnet ? box->Index : BoxPosition;
  const std::string name = box->name;
  if (W.AskYesNo(name + " reboot?") != QMessageBox::Yes) return;

  // What runs on the box stops; a reboot that fails starts it again.
  const bool own = box.get() == W.Box;
  // Recorded before anything stops, so that a failed reboot restarts only what was running; the
  // player and statistics count only for the window's own box.
  const bool streamed = own && W.IsPlaying();
  const bool statistics = own && W.VLCThread && W.VLCThread->Running();
  const bool epg = box->EPGThreadRunning();
  if (own) {
    W.StopVLCThread();
    W.StopStream();
  }
  box->StopEPGThread();
  if (box->VLC) box->VLC->StopPlayers();

  bool rebooting = false;
  if (telnet) {
    TFrmOSD_Telnet* console = TelnetForm(W.OSD());
    if (console) console->ShowTelnet(box.get(), false, FullscreenActive, true);
    // On success the console closes and the login flag drops, because the box's telnet session
    // ends with the reboot.
    rebooting = box->TelnetReboot();
    if (rebooting) {
      if (console) console->CloseOSD();
      box->TelnetLoggedIn = false;
    }
  } else if (Mode() == pmClient) {
    rebooting = ServerCommand("reboot_kelbo", position);
  } else if (const std::shared_ptr<TBoxInterface> plugin = box->BoundInterface) {
    rebooting = plugin->SetReboot(box->Index);
  }
  if (!rebooting) {
    W.ShowMessageFlat(name + " reboot failed!");
    if (epg) box->StartEPGThread();
    if (statistics) W.StartVLCThread();
    // The check against W.Box is repeated because the dialog above pumps messages, and the window
    // may have switched boxes meanwhile.
    if (streamed && box.get() == W.Box) W.PlayStream();
    return;
  }
  // The reconnect is offered only while the rebooted box is still the window's own.
  if (!own || box.get() != W.Box) return;
  if (W.AskYesNo(name + " reboot! Should Lumivo reconnect automatically?") != QMessageBox::Yes)
    return;
  Reconnect().Start(position);
}

void TBoxMenuCommands::InitLumivoClick(int BoxPosition) {
  if (!BoxAt(BoxPosition, "InitLumivoClick")) return;
  // The switch runs once the menu has closed.
  W.TimerSelectBoxTag = BoxPosition;
  W.TimerSelectBox->start();
}

TRebootReconnect& TBoxMenuCommands::Reconnect() {
  // Created with the window at first use, so a window that never reboots its own box makes none.
  if (!FReconnect) FReconnect = std::make_unique<TRebootReconnect>(W);
  return *FReconnect;
}

void TBoxMenuCommands::CancelReconnect() {
  // Does nothing when no reconnect was ever made.
  if (FReconnect) FReconnect->Cancel();
}
