#include "InputHook.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

#include "BoxWindowGlobals.h"
#include "HookEvents.h"
#include "VirtualKeys.h"
#include "WindowHandler.h"

namespace {

std::unique_ptr<TInputHook> Hook;

// The mouse message of a button event; 0 for the buttons and kinds no box
// window acts on.
int MouseMessage(const QMouseEvent& Mouse) {
  switch (Mouse.type()) {
    case QEvent::MouseButtonPress:
      if (Mouse.button() == Qt::LeftButton) return kLeftDown;
      if (Mouse.button() == Qt::RightButton) return kRightDown;
      if (Mouse.button() == Qt::MiddleButton) return kMiddleDown;
      return 0;
    case QEvent::MouseButtonRelease:
      return Mouse.button() == Qt::LeftButton ? kLeftUp : 0;
    case QEvent::MouseButtonDblClick:
      return Mouse.button() == Qt::LeftButton ? kLeftDoubleClick : 0;
    case QEvent::MouseMove:
      // Moves matter only to hide and show the cursor in full screen; the
      // windows are not woken for every move otherwise.
      return FullscreenActive ? kMouseMove : 0;
    default:
      return 0;
  }
}

// Every registered window once, in registry order.
void PostToWindows(QEvent::Type Type, int WParam, int Modifiers, const QPoint& Pos, int LParam,
                   bool ToDialog = false, TKeyTime Pressed = ProgramKeyTime()) {
  if (!WindowHandler) return;
  std::vector<QWidget*> windows;
  for (const TWindowHandler::TEntry& entry : WindowHandler->Entries()) {
    QWidget* widget = entry.Window ? entry.Window->WindowWidget() : nullptr;
    if (widget && std::find(windows.begin(), windows.end(), widget) == windows.end())
      windows.push_back(widget);
  }
  for (QWidget* widget : windows) {
    auto* event = new THookEvent(Type, WParam, Modifiers, Pos, LParam);
    event->ToDialog = ToDialog;
    event->Pressed = Pressed;
    QCoreApplication::postEvent(widget, event);
  }
}

}  // namespace

bool TInputHook::eventFilter(QObject* Watched, QEvent* Event) {
  // A top-level window's QWindow sees the event before its widgets do; the
  // widget's offer is the one counted. Qt offers an event the widget
  // ignores to its parents again, no longer marked spontaneous.
  if (!Event->spontaneous() || !Watched->isWidgetType()) return false;
  switch (Event->type()) {
    case QEvent::KeyPress: {
      const auto& key = static_cast<const QKeyEvent&>(*Event);
      PostKey(key);
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      const auto& mouse = static_cast<const QMouseEvent&>(*Event);
      if (const int message = MouseMessage(mouse))
        PostMouse(message, HotkeyModifierBits(mouse.modifiers()), mouse.globalPosition().toPoint());
      break;
    }
    case QEvent::Wheel: {
      const auto& wheel = static_cast<const QWheelEvent&>(*Event);
      if (wheel.angleDelta().y() != 0)
        PostMouse(kWheel, HotkeyModifierBits(wheel.modifiers()), wheel.globalPosition().toPoint(),
                  wheel.angleDelta().y());
      break;
    }
    default:
      break;
  }
  return false;
}

void TInputHook::PostKey(const QKeyEvent& Key) {
  const int vk = VirtualKeyOf(Key);
  if (vk <= 0) return;
  // While a modal dialog is up every key goes to it.
  const bool toDialog = QApplication::activeModalWidget() != nullptr;
  // The window system's stamp of the press; keys Qt makes itself have none.
  const TKeyTime pressed = Key.timestamp() != 0
                               ? TKeyTime{true, static_cast<uint32_t>(Key.timestamp())}
                               : ProgramKeyTime();
  PostToWindows(KeyHookMsg(), vk, HotkeyModifierBits(Key.modifiers()), QCursor::pos(),
                static_cast<int>(Key.nativeScanCode()), toDialog, pressed);
}

void TInputHook::PostMouse(int Message, int Modifiers, const QPoint& Pos, int LParam) {
  PostToWindows(MouseHookMsg(), Message, Modifiers, Pos, LParam);
}

void HookMouseKey() {
  if (Hook || !QCoreApplication::instance()) return;
  Hook = std::make_unique<TInputHook>();
  QCoreApplication::instance()->installEventFilter(Hook.get());
}

void UnHookMouseKey() {
  if (!Hook) return;
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(Hook.get());
  Hook.reset();
}

bool MouseKeyHooked() { return Hook != nullptr; }
