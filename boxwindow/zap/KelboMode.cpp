// The box's TV or radio mode for a channel, with its SPTS mode
// (SetKelboMode), as a zap sets them. GUI thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "BoxInterface.h"
#include "BoxMenu.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowParts.h"
#include "Channel.h"
#include "Delay.h"
#include "Host.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "TextHelpers.h"

using namespace boxwindow_parts;

bool TBoxWindow::SetKelboMode(std::shared_ptr<TChannel> Channel) {
  // Returns true on every path. It does nothing without options, in stream mode, or without a box
  // or channel.
  if (!Options || Mode() == pmStream || !Box || !Channel) return true;
  bool tv = false;
  {
    // The model lock is held only while the TV flag is read.
    const auto lock = Box->LockModel();
    tv = Channel->TV();
  }
  const std::shared_ptr<TBoxInterface> plugin = Box->BoundInterface;
  const int32_t index = Box->Index;
  // The "SPTS" tick of this window's own box (item 7 of its Control submenu).
  const auto setSptsTick = [&](bool On) {
    if (!BoxMenu->SetSptsTick(index, On))
      Log(lcFunc, "Zugriff auf Menü ungültig! (Idx:)" + std::to_string(index));
  };

  if (tv) {
    Log(lcFunc, "SetKelboMode(TV)");
    BoxVideo->ShowRadioBackground(false);
    PumpMessages();
    if (!LiveOrServer() || !plugin) return true;
    // The box is switched only when its trimmed mode reads "radio".
    if (TrimSpaces(Box->BoxMode) == "radio") {
      SetStatus("setting tv mode...", true);
      plugin->SetBoxMode(index, "tv");
    }
    if (!BoxMenu->SptsTicked(index)) {
      // The plugin is asked only when the menu tick is off. SPTS is turned on when the plugin
      // reports it off.
      if (!plugin->GetSPTSMode(index)) plugin->SetSPTSMode(index, true);
      setSptsTick(true);
    }
    Box->BoxMode = "tv";
    return true;
  }

  Log(lcFunc, "SetKelboMode(RADIO)");
  // The radio picture is shown only while no visualization is active.
  if (!Options->VisualizationActive) BoxVideo->ShowRadioBackground(true);
  emit StreamInfoChanged();
  PumpMessages();
  // The box is changed only when it was in TV mode. Otherwise nothing is sent and BoxMode stays as
  // it was.
  if (!LiveOrServer() || !plugin || TrimSpaces(Box->BoxMode) != "tv") return true;
  // SPTS is turned off before the box goes to radio mode. The tick clears only after the 100 ms
  // delay.
  plugin->SetSPTSMode(index, false);
  SetStatus("setting radio mode...", true);
  plugin->SetBoxMode(index, "radio");
  DelayEx(100, true, false);
  setSptsTick(false);
  Box->BoxMode = "radio";
  return true;
}

