// The box submenus of "Control": the box commands, the reboot with its
// wait-and-reconnect, and "Connect to".
#include "BoxMenuCommands.h"
#include "BoxWindow.h"

void TBoxMenuCommands::RebootClick(int) {}
void TBoxMenuCommands::BoxCommandClick(TBoxMenuCommand, int) {}
void TBoxMenuCommands::InitLumivoClick(int) {}
