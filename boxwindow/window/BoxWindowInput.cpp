// The box window's input: the key and mouse events the input hook posts
// (WndProc with its filters, the key's way to the OSD forms and the
// hotkeys, the mouse's gestures), the wheel, the cursor in full screen, the
// drag and the input's timers. The hotkeys' actions are in
// BoxWindowHotkeys.cpp.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <exception>

#include "BoxControl.h"
#include "BoxMenu.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "FrmOptions.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "HookEvents.h"
#include "HotkeyCodes.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "SwitchBusy.h"
#include "WindowHandler.h"

namespace {

constexpr int kWheelNotch = 120;

// "0x" + at least four upper-case hexadecimal digits + "/" + the decimal.
std::string HexAndDecimal(int Value) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(Value));
  return std::string("0x") + hex + "/" + std::to_string(Value);
}

std::string Handle(const QWidget* Window) {
  return std::to_string(Window ? static_cast<unsigned long long>(Window->effectiveWinId()) : 0);
}

bool OptionsDialogShown() { return FrmOptions && FrmOptions->isVisible(); }

bool HotkeysDisabledHere() { return Options && Options->disable_hotkeys && FullscreenActive; }

// The OSD forms in the order they are offered a key.
constexpr TOSDKind kKeyOrder[] = {
    TOSDKind::Telnet,  TOSDKind::KelboOSD, TOSDKind::Info,     TOSDKind::Details,
    TOSDKind::Channels, TOSDKind::ChannelPrograms, TOSDKind::Bouquets, TOSDKind::Audio,
    TOSDKind::Numbers, TOSDKind::Timerlist};

// The lists that take a wheel notch while shown, first shown first.
constexpr TOSDKind kWheelOrder[] = {TOSDKind::Details,  TOSDKind::Channels,
                                    TOSDKind::ChannelPrograms, TOSDKind::Bouquets,
                                    TOSDKind::Timerlist, TOSDKind::Audio};

}  // namespace

void TBoxWindow::CreateInputTimers() {
  TimerMouseHide = new QTimer(this);
  TimerMouseHide->setInterval(1000);
  connect(TimerMouseHide, &QTimer::timeout, this, &TBoxWindow::TimerMouseHideTimer);
  TimerPopUp = new QTimer(this);
  TimerPopUp->setInterval(1);
  connect(TimerPopUp, &QTimer::timeout, this, &TBoxWindow::TimerPopUpTimer);
  DragTimer = new QTimer(this);
  DragTimer->setInterval(5);
  connect(DragTimer, &QTimer::timeout, this, &TBoxWindow::DragThreadExecute);
}

bool TBoxWindow::IsForeground() const {
  const QWidget* active = QApplication::activeWindow();
  return active && (active == this || (FullscreenActive && active == BoxVideo->window()));
}

bool TBoxWindow::CursorInVideo(const QPoint& Pos) const {
  const QPoint origin = BoxVideo->mapToGlobal(QPoint(0, 0));
  return origin.x() < Pos.x() && Pos.x() < origin.x() + BoxVideo->width() &&
         origin.y() < Pos.y() && Pos.y() < origin.y() + BoxVideo->height();
}

void TBoxWindow::WndProc(THookEvent& Message) {
  try {
    if (InMenuLoop) return;
    const bool key = Message.IsKey();
    if (!key && Message.WParam == kMouseMove) {
      // Only the window whose video is in the full-screen window shows the
      // cursor again; its timer hides it after the last move.
      if (FullscreenActive && BoxVideo->window() != this) {
        BoxVideo->setCursor(Qt::ArrowCursor);
        TimerMouseHide->start();
      }
      return;
    }
    if (!key && Options && Options->draganddrop) {
      if (Message.WParam == kLeftUp) {
        DragStop = true;
        DragLastX = DragLastY = 0;
        return;
      }
      // The window in full screen lies behind the full-screen window: there
      // is nothing to drag.
      if (Message.WParam == kLeftDown && !FullscreenActive) {
        if (SwitchHoldsOffUser()) return;
        if (CursorInVideo(Message.Pos)) {
          DragLastX = DragLastY = 0;
          DragStop = false;
          FDragFrom = Message.Pos;
          FDragMoving = false;
          DragTimer->start();
          return;
        }
      }
    }
    if (Closing) return;
    if (!IsForeground() && !FullscreenActive && Message.WParam != kMiddleDown &&
        Message.WParam != kRightDown) {
      Log(lcMsgDet, "Window (" + Handle(QApplication::activeWindow()) +
                        ") is in background (no fullscreen)!");
      return;
    }
    Log(lcMsgDet, std::string(key ? "KeyHook  : " : "MouseHook: ") +
                      "GetForegroundWindow()=" + Handle(QApplication::activeWindow()) +
                      " Window.Handle=" + Handle(this) +
                      " IsFullscreen=" + (FullscreenActive ? "true" : "false") +
                      " Message.WParam=" + HexAndDecimal(Message.WParam) +
                      " Message.LParam=" + HexAndDecimal(Message.LParam));
    if (!key) {
      RouteMouse(Message);
      return;
    }

    // The key's way: the first step that applies ends it.
    if (Message.WParam == kVkShift || Message.WParam == kVkControl || Message.WParam == kVkMenu)
      return;
    // The open channel list takes the keys itself, and so does a dialog:
    // the one the key went to may have closed on it (Escape) before this
    // message came.
    if (Message.ToDialog || OptionsDialogShown() || BoxControl->ListShown()) return;
    // A replay of a lost stream does not hold keys off: the actions that
    // zap, stop or change the stream end it themselves.
    if (!CursorOnOwnMonitor() || SwitchHoldsOffUser()) return;
    if (KeyBlock.Blocks(Message.Pressed)) {
      Log(lcTimer, "Hotkey blocked!");
      return;
    }
    if (HotkeysDisabledHere()) return;
    const TKeyPress press = Message.Key();
    for (TOSDKind kind : kKeyOrder)
      if (TOSDPanel* form = BoxVideo->OSD->Form(kind); form && form->HandleKey(press)) return;
    HandleHotkey(press);
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("ERROR: input: ") + e.what());
  } catch (...) {
    Log(lcFunc, "ERROR: input");
  }
}

void TBoxWindow::RouteMouse(const THookEvent& Message) {
  const int what = Message.WParam;
  const QPoint at = Message.Pos;
  if (what == kWheel && IsForeground()) {
    FWheelRest += Message.LParam;
    while (FWheelRest >= kWheelNotch || FWheelRest <= -kWheelNotch) {
      const bool down = FWheelRest < 0;
      FWheelRest += down ? kWheelNotch : -kWheelNotch;
      WheelNotch(down, at);
    }
  }
  if (HotkeysDisabledHere()) {
    Log(lcMsgDet, "Hotkeys are disabled (fullscreen)!");
    return;
  }
  if (!CursorOnOwnMonitor()) {
    Log(lcMsgDet, "Mouse is on wrong monitor!");
    return;
  }
  const QWidget* foreground = QApplication::activeWindow();
  if (!FullscreenActive && !OptionsDialogShown() && CursorInVideo(at) &&
      !(foreground && foreground->frameGeometry().contains(at))) {
    Log(lcMsgDet, "Lumivo set to foreground!");
    activateWindow();
  }
  TBoxOSD& osd = *BoxVideo->OSD;
  const bool infoShown = osd.Info && osd.Info->IsShown();
  const bool activeBoxWindow = WindowHandler && WindowHandler->ActiveWindowHandle() == this;
  switch (what) {
    case kWheel:
      if (FullscreenActive && !BoxControl->ListShown() && !osd.AnyShowing() && activeBoxWindow &&
          !FMuted) {
        Log(lcMsg, "WM_MOUSEWHEEL");
        ShowInfoBar();
      }
      return;
    case kMiddleDown:
      if (PopupShowing) return;
      if (!FullscreenActive) {
        if (!CursorInVideo(at) || !IsForeground()) return;
        raise();
        activateWindow();
      }
      Log(lcMsg, "WM_MBUTTONDOWN");
      ShowInfoBar();
      return;
    case kRightDown:
      if (PopupShowing) return;
      if (FullscreenActive) {
        if (infoShown) osd.Info->HideOSD();
      } else {
        if (!CursorInVideo(at) || !isActiveWindow() || !IsForeground()) return;
        if (infoShown && CurrentChannelKind() == ckTV) osd.Info->HideOSD();
      }
      TimerPopUp->start();
      PumpMessages();
      return;
    case kLeftDoubleClick:
      // The click belongs to the list or form under it.
      if (osd.AnyShowing() && !infoShown) return;
      if (!FullscreenActive) {
        if (!IsForeground() || !CursorInVideo(at)) return;
        Log(lcMsg, "WM_LBUTTONDBLCLK on video (no fullscreen)");
        if (WindowHandler) WindowHandler->ToggleFullscreenActive();
      } else {
        Log(lcMsg, "WM_LBUTTONDBLCLK on video (fullscreen) self.handle=" + Handle(this));
        if (activeBoxWindow) WindowHandler->ToggleFullscreenActive();
      }
      return;
    default:
      return;
  }
}

bool TBoxWindow::FormMouseWheelDown(const QPoint& Pos) { return WheelNotch(true, Pos); }

bool TBoxWindow::FormMouseWheelUp(const QPoint& Pos) { return WheelNotch(false, Pos); }

bool TBoxWindow::WheelNotch(bool Down, const QPoint& Pos) {
  if (SwitchHoldsOffUser()) return false;
  const QWidget* video = BoxVideo->window();
  if (!frameGeometry().contains(Pos) && !(video != this && video->geometry().contains(Pos)))
    return false;
  // The open channel list scrolls with the wheel itself.
  if (BoxControl->ListShown()) return false;
  TBoxOSD& osd = *BoxVideo->OSD;
  for (TOSDKind kind : kWheelOrder)
    if (TOSDPanel* form = osd.Form(kind); form && form->IsShown()) {
      form->HandleWheel(Down);
      return true;
    }
  if (osd.AnyShowing() && !(osd.Info && osd.Info->IsShown())) return false;
  if (!FMuted) {
    SetVolume(std::clamp(FVolumeBar + (Down ? -kVolumeStep : kVolumeStep), 0, 100));
    ShowInfoBar();
  }
  return true;
}

void TBoxWindow::TimerMouseHideTimer() {
  TimerMouseHide->stop();
  // Full screen may have ended within the second.
  if (FullscreenActive && BoxVideo->window() != this) BoxVideo->setCursor(Qt::BlankCursor);
}

void TBoxWindow::TimerPopUpTimer() {
  Log(lcTimer, "TimerPopUp");
  TimerPopUp->stop();
  PopupShowing = true;
  // Not modal: whatever the window waits in (a zap's waits pump messages,
  // and the menu may open inside one) goes on while the menu is open. Its
  // closing ends PopupShowing (MenuLoopEvent).
  BoxMenu->PopupMenu->popup(QCursor::pos());
  if (!BoxMenu->PopupMenu->isVisible()) PopupShowing = false;
}

void TBoxWindow::DragThreadExecute() {
  if (DragStop) {
    DragTimer->stop();
    return;
  }
  const QPoint at = QCursor::pos();
  const QPoint client = mapFromGlobal(at);
  if (client.x() < 0 || client.x() > width() || client.y() < 0 || client.y() > height()) {
    DragLastX = DragLastY = 0;
    DragStop = true;
    DragTimer->stop();
    return;
  }
  if (!FDragMoving) {
    if ((at - FDragFrom).manhattanLength() < QApplication::startDragDistance()) return;
    QWindow* native = windowHandle();
    const bool system = native && (StartSystemMove ? StartSystemMove(native)
                                                   : native->startSystemMove());
    if (system) {
      // The window system moves the window until the button goes up.
      DragStop = true;
      DragTimer->stop();
      return;
    }
    FDragMoving = true;
    DragLastX = FDragFrom.x();
    DragLastY = FDragFrom.y();
  }
  if (DragLastX == 0 && DragLastY == 0) {
    DragLastX = at.x();
    DragLastY = at.y();
  }
  move(x() + at.x() - DragLastX, y() + at.y() - DragLastY);
  DragLastX = at.x();
  DragLastY = at.y();
  // The box OSD viewer's keypad follows the window from its move event.
}
