// The audio track switch of the audio OSD and the audio menu: the
// current channel's choice in its stream information, the window's choice
// for the next stream starts, and the playing player's track. libvlc 3.0
// selects a track by its id, and the streams keep the box's PIDs as ids
// (the re-streams mux with es-id-pid), so the id is the track's PID. GUI
// thread only.
#include <memory>
#include <string>

#include "BoxWindow.h"
#include "Channel.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "TextHelpers.h"

bool TBoxWindow::SwitchAudioTrack(int Position) {
  if (!Box || !Box->HasCurrentChannel()) return false;
  const std::shared_ptr<TChannel> channel = Box->CurrentChannel();
  int pid = -1;
  std::string pidText;
  {
    const auto lock = Box->LockModel();
    // Only a listed track: a name at Position (the list ends at the first
    // empty name) and a PID in the same place of the PID list.
    if (Position < 0 || Position >= static_cast<int>(channel->FillAudioTracks().Items.size()))
      return false;
    pid = channel->StreamInfo.AudioPidAt(Position);
    if (pid < 0) return false;
    pidText = channel->StreamInfo.AudioPidTextAt(Position);
    channel->StreamInfo.SelectedAudioTrack = Position;
  }
  AudioTrackId = pidText;
  if (TLibVLC* play = PlayingPlayer()) play->SetAudioTrack(pid);
  Log(lcFunc, "set audio track: id=" + pidText + " index=" + IntText(pid));
  return true;
}
