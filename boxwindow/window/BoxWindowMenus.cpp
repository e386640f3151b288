// The menu commands that are here before the menus: the options dialog, the
// box's UDP transport and the Streams menu.
#include <QWindow>

#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "FormFS.h"
#include "FrmOptions.h"
#include "FrmSplash.h"
#include "Host.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Options.h"
#include "VLC.h"

void TBoxWindow::Options1Click() {
  if (!FrmOptions) return;
  if (IsAlwaysOnTop()) SetTopmost(false);
  // The full-screen window stays on top of everything: the dialog would
  // open behind it. The window itself waits hidden until full screen ends.
  TFormFS* fullScreen = nullptr;
  if (FullscreenActive && Box && Box->VLC && Box->VLC->VlcPlay)
    fullScreen = Box->VLC->VlcPlay->FullScreenForm();
  QWindow* fullScreenWindow = fullScreen ? fullScreen->windowHandle() : nullptr;
  if (FullscreenActive) {
    hide();
    if (fullScreenWindow) fullScreenWindow->setFlag(Qt::WindowStaysOnTopHint, false);
  }
  if (FrmSplash) FrmSplash->hide();
  PumpMessages();
  FrmOptions->exec();
  if (FullscreenActive) {
    if (fullScreenWindow) fullScreenWindow->setFlag(Qt::WindowStaysOnTopHint, true);
  } else {
    activateWindow();
  }
  if (IsAlwaysOnTop()) SetTopmost(true);
}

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
