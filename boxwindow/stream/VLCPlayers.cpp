// TVLC's operations on the players themselves; they need the libvlc binding,
// which lives with the windows.
#include "LibVLC.h"
#include "VLC.h"

void TVLC::StopPlayers() {
  for (TLibVLC* player : Players())
    if (player) player->StopAndRelease();
}
