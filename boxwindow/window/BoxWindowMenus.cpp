// The Streams menu's stand-in.
#include "BoxWindow.h"

void TBoxWindow::RebuildStreamsMenu() {}
