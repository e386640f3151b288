// The "?" menu and the tray menu's own item.
#include <QScreen>
#include <QUrl>

#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "FrmSplash.h"
#include "Host.h"
#include "ShellOpen.h"

// There is no forum: the item stays hidden (ui/menus/BoxMenu.cpp) and shows
// the README like "Wiki (Online)" should it be shown.
void TBoxMenuCommands::HelpOnline1Click() { HowTo1Click(); }

// The README that comes with the program is its manual.
void TBoxMenuCommands::HowTo1Click() {
  ShellOpen(TFrmSplash::ReadmeUrl(), [this](const std::string& Text) { W.SetStatus(Text, true); });
}

void TBoxMenuCommands::About1Click() {
  if (!FrmSplash) return;
  const bool onTop = W.BoxMenu->alwaysontop1->isChecked();
  if (onTop) W.SetTopmost(false);
  PumpMessages();
  // Centred on the window, frame included.
  const QRect window = W.frameGeometry();
  FrmSplash->move((window.width() - FrmSplash->width()) / 2 + window.left(),
                  (window.height() - FrmSplash->height()) / 2 + window.top());
  FrmSplash->ShowModal();
  if (onTop) W.SetTopmost(true);
  W.activateWindow();
}

QPoint CentredOnMonitor(const QRect& Monitor, const QSize& Frame) {
  return {Monitor.left() + Monitor.width() / 2 - Frame.width() / 2,
          Monitor.top() + Monitor.height() / 2 - Frame.height() / 2};
}

void TBoxMenuCommands::ResetWindowPosition1Click() {
  // The monitor that holds the window, frame included.
  if (const QScreen* monitor = W.screen())
    W.move(CentredOnMonitor(monitor->geometry(), W.frameGeometry().size()));
}
