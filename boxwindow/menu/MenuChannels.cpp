// The run-time items: channels of "Bouquets" and "SubChannels", audio
// tracks, compression presets, streams and servers.
#include "BoxMenuCommands.h"
#include "BoxWindow.h"

void TBoxMenuCommands::Channels1Click(const std::shared_ptr<TChannel>&, int) {}
void TBoxMenuCommands::Audio1Click(int Position) { W.SwitchAudioTrack(Position); }
void TBoxMenuCommands::CompressionPreset1Click(int) {}
void TBoxMenuCommands::Streams1Click(const std::string&) {}
void TBoxMenuCommands::Update1Click() {}
void TBoxMenuCommands::Server1Click(int) {}
