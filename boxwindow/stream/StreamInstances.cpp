// The stream engine: the box's libvlc instances, made once per session and
// started, stopped and restarted for every channel. vlc_base pulls the
// box's stream from its source and re-streams it unchanged on this PC, at
// ip_pc : internal_port + box index; vlc_play shows that local re-stream in
// the video frame, vlc_provide offers it (transcoded) to other PCs at
// streamport_prov + box index, vlc_custom feeds it into the user's own
// output chain. GUI thread only; every wait pumps messages, so timers and
// network handlers run inside a start or a stop.
//
// libvlc 3.0 takes only part of libvlc 1.1's per-media options, so the
// option lists say what 3.0 does and nothing that would only look as if it
// worked:
// - caching is ":network-caching=" (the access-specific options are gone);
// - there are no priority options on Linux (libvlc_new even refuses them);
// - the picture (deinterlacing, adjustment, aspect ratio, crop, title
//   display) is read from the player and the instance, not from the media:
//   vlc_play gets those through its instance arguments and the player calls
//   made right after the start (ApplyPicture); full screen is the window's
//   job; the video output is the X11 one vlc_output stands for, and without
//   an X window the dummy one, both chosen when the instance is made (a
//   ":vout" of the media is not read), so a new output makes vlc_play anew;
// - ":http-reconnect" is known only to the old HTTP module, which 3.0 no
//   longer picks for http:// addresses;
// - 3.0's stream output holds a new stream back until it has 1.5 s of it
//   before muxing anything (a wait 1.1 did not have, which a zap would pay
//   on top of the caching wait): every instance muxes after 300 ms, and
//   its transport stream muxer writes slices of 80 ms, not 200. Only an
//   instance argument reaches either; a media option does not.
// Those slots stay empty. The tests pin every list.
//
// The parts: this file makes the instances; StreamOptions.cpp
// starts each of them with its option list; StreamStartStop.cpp starts,
// stops and restarts a channel's stream with them.

#include <QGuiApplication>
#include <QToolButton>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BoxControl.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "BoxWindowParts.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "Options.h"
#include "VLC.h"
#include "VLCArgs.h"
#include "VideoOutput.h"

using namespace boxwindow_parts;

namespace {

// libvlc's messages from warnings up go to the log.
constexpr int kLogLevel = 3;

}  // namespace

// --- Making the instances

TVLCInstanceKind TBoxWindow::InstanceKind(const QWidget* VideoParent) {
  if (!VideoParent) return TVLCInstanceKind::Restream;
  // libvlc draws into X windows only.
  return QGuiApplication::platformName() == QLatin1String("xcb")
             ? TVLCInstanceKind::PictureInWindow
             : TVLCInstanceKind::SoundOnly;
}

bool TBoxWindow::VLC_Init(TPlayerPtr& Player, const std::string& Name, QWidget* VideoParent) {
  try {
    // libvlc draws into the frame's native video window, never into the
    // panel around it (the OSD forms live there).
    if (VideoParent && VideoParent == BoxVideo->Panel1) VideoParent = BoxVideo->Video;
    std::string error;
    const std::string output(X11VideoOutput(Options ? Options->vlc_output : std::string()));
    std::unique_ptr<TLibVLC> made =
        TLibVLC::Create(Name, Options ? Options->libvlcdll : std::string(),
                        TVLCArgs::ForInstance(InstanceKind(VideoParent), output), kLogLevel,
                        VideoParent, error);
    if (!made) throw TStreamError(error);
    // A new session makes the instances again; the one it replaces goes.
    std::lock_guard<std::recursive_mutex> lock(WindowLock);
    Player = AdoptPlayer(std::move(made));
    if (Box && Box->VLC && &Player == &Box->VLC->VlcPlay) Box->VLC->PlayOutput = output;
    return true;
  } catch (const std::exception& E) {
    Log(lcVLC, "ERROR: VLC_Init(" + std::string(E.what()) + ")");
    return false;
  }
}

bool TBoxWindow::InitVLC() {
  SetStatus("initializing vlc...", true);
  if (!Box || !Box->VLC || !Options) return false;
  TVLC& vlc = *Box->VLC;
  if (!VLC_Init(vlc.VlcBase, "vlc_base", nullptr)) return false;
  if (Options->record_active) {
    if (!VLC_Init(vlc.VlcRecord, "vlc_record", nullptr)) return false;
  } else {
    // Nothing could record.
    BoxControl->BtnRecordOff->setEnabled(false);
  }
  if (Options->provide_active && !VLC_Init(vlc.VlcProvide, "vlc_provide", nullptr)) return false;
  if (Options->custom_active && !VLC_Init(vlc.VlcCustom, "vlc_custom", nullptr)) return false;
  if (!VLC_Init(vlc.VlcPlay, "vlc_play", BoxVideo->Video)) return false;
  if (::Starting) VLCVersion = vlc.VlcPlay->GetVersion();
  return true;
}

void TBoxWindow::FreeVLCInstances(TKelbo& OfBox) {
  if (!OfBox.VLC) return;
  TVLC& vlc = *OfBox.VLC;
  // The statistics thread reads vlc_play under this lock.
  std::lock_guard<std::recursive_mutex> lock(WindowLock);
  // Each stops and releases its player first.
  for (TPlayerPtr* player :
       {&vlc.VlcBase, &vlc.VlcPlay, &vlc.VlcProvide, &vlc.VlcRecord, &vlc.VlcCustom})
    player->reset();
}

