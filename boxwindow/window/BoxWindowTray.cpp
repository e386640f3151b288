// The box window's tray icon and the menu-loop events its menus send.
#include <QApplication>
#include <QSystemTrayIcon>

#include "BoxMenu.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "FrmOptions.h"
#include "FrmSplash.h"
#include "Options.h"
#include "PopupListEx.h"
#include "ProgramIcon.h"
#include "SwitchBusy.h"

void TBoxWindow::CreateTray() {
  // Without a tray (a bare X server, many window managers) there is no
  // icon; the menus and the window do everything else.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  Tray = new QSystemTrayIcon(ProgramIcon(), this);
  Tray->setContextMenu(BoxMenu->PopUpTrayMenu);
  // A single click and a double click on the icon both act as a left press. Other activation
  // reasons are left alone, so the context menu set above handles them.
  connect(Tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Why) {
    if (Why == QSystemTrayIcon::Trigger || Why == QSystemTrayIcon::DoubleClick)
      TrayMouseDown(Qt::LeftButton);
  });
  Tray->show();
}

void TBoxWindow::TrayMouseDown(Qt::MouseButton Button) {
  // Only a left press acts. Nothing happens before the options dialog exists, while starting,
  // while a switch holds the user off, or in full screen.
  if (!FrmOptions || ::Starting || SwitchHoldsOffUser() || FullscreenActive || Button != Qt::LeftButton)
    return;
  if (!IsForeground()) {
    // With hide_taskbar set, a minimised window is not restored here, but show() and activation
    // still follow.
    if (!(Options && Options->hide_taskbar) && isMinimized())
      setWindowState(windowState() & ~Qt::WindowMinimized);
    if (FrmSplash && FrmSplash->isVisible()) FrmSplash->close();
    show();
    raise();
    activateWindow();
  }
  // An open options dialog is raised after the window, so it stays in front of the window that was
  // just brought forward.
  if (FrmOptions->isVisible()) {
    FrmOptions->activateWindow();
    FrmOptions->raise();
  }
}

void TBoxWindow::SetTrayHint(const QString& Text) {
  if (Tray) Tray->setToolTip(Text);
}

void TBoxWindow::ShowTray(bool Visible) {
  if (Tray) Tray->setVisible(Visible);
}

// InMenuLoop makes WndProc drop every input event while a menu runs. Leaving the loop also clears
// PopupShowing in case no popup-closed event came. Returns true only for these three event types,
// so the caller can pass any other event on.
bool TBoxWindow::MenuLoopEvent(QEvent* Event) {
  const QEvent::Type type = Event->type();
  if (type == MenuLoopEnteredMsg()) {
    InMenuLoop = true;
  } else if (type == PopupClosedMsg()) {
    PopupShowing = false;
  } else if (type == MenuLoopLeftMsg()) {
    InMenuLoop = false;
    PopupShowing = false;
  } else {
    return false;
  }
  return true;
}
