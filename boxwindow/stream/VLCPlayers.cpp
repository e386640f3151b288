// TVLC's operations on the players themselves; they need the libvlc binding,
// which lives with the windows.
#include "LibVLC.h"
#include "VLC.h"

void TVLC::StopPlayers() {
  for (TLibVLC* player : {VlcBase, VlcPlay, VlcProvide, VlcRecord, VlcCustom})
    if (player) player->StopAndRelease();
}
