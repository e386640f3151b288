// The "?" menu and the tray menu's own item.
#include "BoxMenuCommands.h"
#include "BoxWindow.h"

void TBoxMenuCommands::HelpOnline1Click() {}
void TBoxMenuCommands::HowTo1Click() {}
void TBoxMenuCommands::About1Click() {}
void TBoxMenuCommands::ResetWindowPosition1Click() {}
