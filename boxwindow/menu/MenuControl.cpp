// The Control menu's fixed items: the player, the telnet console, folders
// and files, and the stream addresses for the clipboard.
#include "BoxMenuCommands.h"
#include "BoxWindow.h"

void TBoxMenuCommands::VLCStop1Click() {}
void TBoxMenuCommands::VLCPlay1Click() {}
void TBoxMenuCommands::VLCRestart1Click() {}
void TBoxMenuCommands::VLCMute1Click() {}
void TBoxMenuCommands::ChangePass1Click() {}
void TBoxMenuCommands::Restartnhttpd1Click() {}
void TBoxMenuCommands::Login1Click() {}
void TBoxMenuCommands::Logout1Click() {}
void TBoxMenuCommands::Telnet1Click() {}
void TBoxMenuCommands::OpenLumivoDirectory1Click() {}
void TBoxMenuCommands::OpenUserDirectory1Click() {}
void TBoxMenuCommands::Recording1Click() {}
void TBoxMenuCommands::ShowLogfile1Click() {}
void TBoxMenuCommands::OpenInifile1Click() {}
void TBoxMenuCommands::CopyInternalStreamURL1Click() {}
void TBoxMenuCommands::CopyProvideStreamURL1Click() {}
void TBoxMenuCommands::CopyLiveURL1Click() {}
