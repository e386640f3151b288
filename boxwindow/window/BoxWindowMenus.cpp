// The Streams menu, rebuilt from Options.Streams.
#include "BoxMenu.h"
#include "BoxWindow.h"

void TBoxWindow::RebuildStreamsMenu() {
  if (BoxMenu) BoxMenu->BuildStreamsMenu();
}
