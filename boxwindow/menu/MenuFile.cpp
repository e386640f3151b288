// The File menu: options, mode change, UDP stream, EPG data, close.
#include "BoxMenuCommands.h"
#include "BoxWindow.h"

void TBoxMenuCommands::Options1Click() { W.Options1Click(); }
void TBoxMenuCommands::ModeChange1Click(int) {}
void TBoxMenuCommands::UDPStream1Click() { W.UDPStream1Click(); }
void TBoxMenuCommands::StopEPG1Click() {}
void TBoxMenuCommands::ResetEPG1Click() {}
void TBoxMenuCommands::UpdateEPGNow1Click() {}
void TBoxMenuCommands::DeleteEPG1Click() {}
void TBoxMenuCommands::Close1Click() {}
