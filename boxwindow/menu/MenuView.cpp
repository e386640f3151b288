// The View menu: video only, always on top, full screen, the OSDs, the
// player's picture settings, the window sizes and the snapshot.
#include "BoxMenuCommands.h"
#include "BoxWindow.h"

void TBoxMenuCommands::VideoOnly1Click() {}
void TBoxMenuCommands::alwaysontop1Click() {}
void TBoxMenuCommands::Fullscreen1Click() {}
void TBoxMenuCommands::KelboOSD1Click() {}
void TBoxMenuCommands::EPGInfo1Click() {}
void TBoxMenuCommands::EPGDetails1Click() {}
void TBoxMenuCommands::EPGAudio1Click() {}
void TBoxMenuCommands::EPGBouquets1Click() {}
void TBoxMenuCommands::EPGChannels1Click() {}
void TBoxMenuCommands::EPGChannelPrograms1Click() {}
void TBoxMenuCommands::EPGTimerlist1Click() {}
void TBoxMenuCommands::Deinterlace1Click(int) {}
void TBoxMenuCommands::Output1Click(int) {}
void TBoxMenuCommands::VideoARClick(int) {}
void TBoxMenuCommands::VideoCropClick(int) {}
void TBoxMenuCommands::WindowARClick(int) {}
void TBoxMenuCommands::Direct3DDesktop1Click() {}
void TBoxMenuCommands::SnapshotClick() {}
