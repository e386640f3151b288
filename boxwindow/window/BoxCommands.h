#pragma once
// The box window's commands as data: one row per command word with its
// handler and whether it may run while a switch is busy (SwitchBusy). The
// instance protocol's "/control" words are these rows; hotkeys and menus
// reach the window's operations through the same table. GUI thread only.

#include <memory>
#include <span>
#include <string_view>

#include "BoxWindowSeam.h"  // TBoxCommandResult

class TBoxWindow;
class TKelbo;

struct TBoxCommand {
  std::string_view Name;
  // Window: the window the command acts on (the main form for a peer's
  // request); may be null, which fails the commands that need one. Param:
  // the command's parameter (a box, bouquet or channel index for some).
  // True when the command did its work.
  bool (*Run)(TBoxWindow* Window, std::string_view Param);
  // False: refused while SwitchBusy is set (the command would stop, start or
  // reload what the running switch is changing).
  bool WhileBusy;
};

// Every command, in table order.
std::span<const TBoxCommand> BoxCommands();

// The row of Name (compared exactly); null for an unknown word.
const TBoxCommand* FindBoxCommand(std::string_view Name);

// The box at the position of the box list that a command's parameter names
// (at most nine digits); null outside the list or without settings.
std::shared_ptr<TKelbo> ParameterBox(std::string_view Param);

// Looks Name up and runs it unless a switch runs and the row forbids that.
TBoxCommandResult RunBoxCommand(TBoxWindow* Window, std::string_view Name,
                                std::string_view Param);
