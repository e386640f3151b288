#pragma once
// The two input events every box window receives for each key press and
// mouse event in the program's windows: "KeyHookMessage" and
// "MouseHookMessage", registered Qt event types. The input hook
// (InputHook.h) posts them; the box window's event handler takes them
// (BoxWindowInput.cpp). GUI thread only.

#include <QEvent>
#include <QPoint>

#include "KeyBlock.h"
#include "OSDPanel.h"  // TKeyPress

// The mouse message numbers a mouse event carries as its WParam.
enum THookMouse : int {
  kMouseMove = 0x200,
  kLeftDown = 0x201,
  kLeftUp = 0x202,
  kLeftDoubleClick = 0x203,
  kRightDown = 0x204,
  kMiddleDown = 0x207,
  kWheel = 0x20A,
};

// The registered types, made once per process on first use.
QEvent::Type KeyHookMsg();
QEvent::Type MouseHookMsg();

class THookEvent : public QEvent {
 public:
  // Type is KeyHookMsg or MouseHookMsg.
  THookEvent(QEvent::Type Type, int WParam, int Modifiers, const QPoint& Pos, int LParam = 0)
      : QEvent(Type), WParam(WParam), Modifiers(Modifiers), Pos(Pos), LParam(LParam) {}

  bool IsKey() const { return type() == KeyHookMsg(); }
  TKeyPress Key() const { return {WParam, Modifiers}; }

  // The virtual-key code of the key pressed, or the mouse message.
  int WParam;
  // The modifier bits held at the press (kHotkeyAlt, kHotkeyShift,
  // kHotkeyCtrl).
  int Modifiers;
  // The cursor in screen coordinates when the event happened.
  QPoint Pos;
  // Only logged: the key's native scan code; for the wheel its angle in
  // eighths of a degree (120 a notch, negative towards the user).
  int LParam;
  // The key went to a modal dialog (the options, a question): it is that
  // dialog's. Taken at the press, for the dialog may be gone when this
  // event arrives (its Escape closes it).
  bool ToDialog = false;
  // Keys: when the key was pressed (a key made here, when it was made).
  TKeyTime Pressed = ProgramKeyTime();
};
