// TVLC's operations on the players themselves; they need the libvlc binding,
// which lives with the windows.
#include "LibVLC.h"
#include "VLC.h"

void TVLC::StopPlayers() {
  const auto players = Players();
  TLibVLC::StopAndReleaseAll({players.begin(), players.end()});
}
