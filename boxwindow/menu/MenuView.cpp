// The View menu: video only, always on top, full screen, the OSDs, the
// player's picture settings, the window sizes and the snapshot.
#include <QAction>
#include <QComboBox>
#include <QWindow>
#include <chrono>
#include <iterator>
#include <string>

#include "BoxControl.h"
#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "ComboBoxLumivo.h"
#include "Delay.h"
#include "FrmBlackScreen.h"
#include "FrmOSD_Audio.h"
#include "FrmOSD_Bouquets.h"
#include "FrmOSD_ChannelPrograms.h"
#include "FrmOSD_Channels.h"
#include "FrmOSD_Details.h"
#include "FrmOSD_Info.h"
#include "FrmOSD_KelboOSD.h"
#include "FrmOSD_Timerlist.h"
#include "Host.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "OSDForms.h"
#include "Options.h"
#include "SwitchBusy.h"
#include "WindowHandler.h"
#include "WordTables.h"

namespace {

// A menu click's work starts once the menu has closed and the window has
// had 20 ms to repaint under it.
void ClickBracket() { Delay(20); }

// Where the window manager's frame puts the client: the frame's left and
// top margins.
QPoint FrameMargins(const QWidget& Window) {
  return Window.geometry().topLeft() - Window.frameGeometry().topLeft();
}

// The caption came or went: the window manager frames the window anew when
// it gets to it. The margins once they differ from Before, or as they are
// after a bounded wait (a window not on the screen, or no window manager,
// keeps them).
QPoint NewFrameMargins(const QWidget& Window, QPoint Before) {
  const QWindow* native = Window.windowHandle();
  if (!native || !native->isExposed()) return FrameMargins(Window);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (FrameMargins(Window) == Before && std::chrono::steady_clock::now() < until) Delay(10);
  return FrameMargins(Window);
}

// The hourglass while a command works, unless in full screen; the default
// cursor comes back however the command ends.
class THourglass {
 public:
  THourglass() : FOn(!FullscreenActive) {
    if (FOn) HourglassOn();
  }
  ~THourglass() {
    if (FOn) HourglassOff();
  }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;

 private:
  bool FOn;
};

bool PlaysTV(const TBoxWindow& W) {
  return W.PlayingPlayer() && W.CurrentChannelKind() == TBoxStatusSource::ckTV;
}

}  // namespace

// The picture stays where it is on the screen while the caption, the frame,
// the menu bar, the control bar and the status bar go or come back.
void TBoxMenuCommands::VideoOnly1Click() {
  if (FullscreenActive) return;
  const bool entering = !W.IsVideoOnly();
  const QPoint picture = W.BoxVideo->mapToGlobal(QPoint(0, 0));
  const QSize video = W.BoxVideo->size();
  const QPoint margins = FrameMargins(W);
  if (entering) {
    W.HideCaption(Options && Options->videoonly_noborder);
    W.BoxControl->CmbChannels->hidePopup();
    W.BoxMenu->VideoOnly1->setChecked(true);
  } else {
    W.ShowCaption();
    W.BoxMenu->VideoOnly1->setChecked(false);
  }
  // The layout places the video under the menu bar (at its height for the
  // new width) in the normal view, at the client's corner in the other.
  W.SetVideoSize(video.width(), video.height());
  W.move(picture - W.BoxVideo->pos() - NewFrameMargins(W, margins));
  PumpMessages();
  if (TFrmOSD_Info* info = InfoForm(W.OSD())) info->LayoutPanels(true);
  PumpMessages();
}

void TBoxMenuCommands::alwaysontop1Click() {
  const bool onTop = !W.IsAlwaysOnTop();
  W.BoxMenu->alwaysontop1->setChecked(onTop);
  if (!FullscreenActive) W.SetTopmost(onTop);
}

// ToggleFullscreen ticks "Fullscreen".
void TBoxMenuCommands::Fullscreen1Click() {
  if (W.BoxControl->CmbChannels->count() == 0 || !WindowHandler) return;
  WindowHandler->ToggleFullscreenActive();
}

void TBoxMenuCommands::KelboOSD1Click() {
  if (W.ProgramMode() == pmStream) return;
  TFrmOSD_KelboOSD* viewer = KelboOSDForm(W.OSD());
  if (!viewer) return;
  THourglass hourglass;
  PumpMessages();
  viewer->ShowKelboOSD(W.Box, false, FullscreenActive);
}

void TBoxMenuCommands::EPGInfo1Click() { W.ShowInfoBar(); }

void TBoxMenuCommands::EPGDetails1Click() {
  TFrmOSD_Details* details = DetailsForm(W.OSD());
  if (!details || !W.Box || !W.Box->HasCurrentChannel()) return;
  const std::shared_ptr<TChannel> channel = W.Box->CurrentChannel();
  int index = 0;
  {
    const auto lock = W.Box->LockModel();
    index = channel->CurrentProgram.Index;
  }
  details->ShowDetails(W.Box, channel, index, false, FullscreenActive);
}

void TBoxMenuCommands::EPGAudio1Click() {
  if (TFrmOSD_Audio* audio = AudioForm(W.OSD())) audio->ShowAudio(W.Box, false, FullscreenActive);
}

void TBoxMenuCommands::EPGBouquets1Click() {
  if (TFrmOSD_Bouquets* bouquets = BouquetsForm(W.OSD()))
    bouquets->ShowBouquets(W.Box, false, FullscreenActive);
}

void TBoxMenuCommands::EPGChannels1Click() {
  if (TFrmOSD_Channels* channels = ChannelsForm(W.OSD()))
    channels->ShowChannels(W.Box, false, FullscreenActive);
}

void TBoxMenuCommands::EPGChannelPrograms1Click() {
  TFrmOSD_ChannelPrograms* programs = ChannelProgramsForm(W.OSD());
  if (programs && W.Box && W.Box->HasCurrentChannel())
    programs->ShowChannelPrograms(W.Box, W.Box->CurrentChannel(), false, FullscreenActive);
}

void TBoxMenuCommands::EPGTimerlist1Click() {
  if (TFrmOSD_Timerlist* timers = TimerlistForm(W.OSD()))
    timers->ShowTimerlist(W.Box, false, FullscreenActive);
}

void TBoxMenuCommands::Deinterlace1Click(int Index) {
  const std::string_view mode = LookupWord(DeinterlaceModes, Index);
  if (!Options || mode.empty() || !PlaysTV(W)) return;
  TBoxMenu::CheckOnly(W.BoxMenu->Deinterlace1, Index);
  PumpMessages();
  Options->vlc_deinterlace = std::string(mode);
  if (TLibVLC* play = W.PlayingPlayer()) play->SetDeinterlace(Options->vlc_deinterlace);
}

// A new output module takes effect only through a restart of the stream.
void TBoxMenuCommands::Output1Click(int Index) {
  const std::string_view output = LookupWord(VideoOutputs, Index);
  if (!Options || output.empty() || !PlaysTV(W)) return;
  ClickBracket();
  TBoxMenu::CheckOnly(W.BoxMenu->Output1, Index);
  TSwitchBusyScope busy(&W);
  busy.Take();
  if (FullscreenActive) {
    if (TFrmOSD_Info* info = InfoForm(W.OSD())) info->HideOSD();
    if (FrmBlackScreen) FrmBlackScreen->ShowFor(W.CurrentChannel().get());
  }
  PumpMessages();
  Options->vlc_output = std::string(output);
  W.RestartStream();
}

void TBoxMenuCommands::VideoARClick(int Index) {
  const std::string_view ratio = LookupWord(AspectRatioValues, Index);
  TLibVLC* play = W.PlayingPlayer();
  if (!Options || ratio.empty() || !play) return;
  TBoxMenu::CheckOnly(W.BoxMenu->VideoAR, Index);
  Options->vlc_aspectratio = std::string(ratio);
  play->SetAspectRatio(Options->vlc_aspectratio);
  W.AspectRatioIndex = Index;
}

void TBoxMenuCommands::VideoCropClick(int Index) {
  const std::string_view crop = LookupWord(CropValues, Index);
  TLibVLC* play = W.PlayingPlayer();
  if (!Options || crop.empty() || !play) return;
  TBoxMenu::CheckOnly(W.BoxMenu->VideoCrop, Index);
  Options->vlc_cropping = std::string(crop);
  play->SetCropGeometry(Options->vlc_cropping);
  W.CropIndex = Index;
}

void TBoxMenuCommands::WindowARClick(int Index) {
  if (Index < 0 || Index >= static_cast<int>(std::size(TBoxWindow::kWindowSizes))) return;
  const QSize size = TBoxWindow::kWindowSizes[Index];
  W.SetVideoSize(size.width(), size.height());
}

// Hidden: libvlc has no desktop (wallpaper) output on X11. The setting and
// the command stay for the settings file's sake.
void TBoxMenuCommands::Direct3DDesktop1Click() {
  QAction* item = W.BoxMenu->Direct3DDesktop1;
  item->setChecked(!item->isChecked());
  if (Options) Options->vlc_wallpaper = item->isChecked();
  VLCRestart1Click();
}

void TBoxMenuCommands::SnapshotClick() {
  if (!Options) return;
  const auto preset = Options->Recording.GetDefaultRecPreset();
  TLibVLC* play = W.PlayingPlayer();
  if (preset && play) play->TakeSnapshot(preset->path, -1, -1);
}
