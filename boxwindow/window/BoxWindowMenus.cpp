// The menu commands that are here before the menus: the box's UDP transport
// and the Streams menu.
#include "BoxWindow.h"

#include "Kelbo.h"
#include "Options.h"

void TBoxWindow::UDPStream1Click() {
  if (!Box) return;
  StopStream();
  if (Options && Options->mode != pmClient && Options->ip_pc.empty()) {
    ShowMessageFlat("UDP mode needs following option: General -> IP (PC)!");
    return;
  }
  Box->UseUDP = !Box->UseUDP;
  emit StreamInfoChanged();
}

void TBoxWindow::RebuildStreamsMenu() {}
