// The channel items of "Bouquets" and "SubChannels", and the audio tracks.
#include "BoxMenu.h"

void TBoxMenu::BuildBouquetMenu() {}

void TBoxMenu::BuildSubChannelMenu() {}

void TBoxMenu::BuildAudioMenu() {}
