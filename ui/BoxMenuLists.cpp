// The stream and server lists of "Streams" and "Server", and the
// compression presets.
#include "BoxMenu.h"

void TBoxMenu::BuildStreamsMenu() {}

void TBoxMenu::BuildServerMenu() {}

void TBoxMenu::BuildCompressionMenu() {}
