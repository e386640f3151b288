#pragma once
// The keyboard and mouse hook of the program's own windows: an application
// event filter that turns each key press and each mouse event the box
// windows act on into a KeyHookMessage or MouseHookMessage (HookEvents.h)
// and posts it to every window of the window registry. Nothing is
// swallowed: the widget under the event gets it as before. GUI thread only.
//
// Only spontaneous events count (a click posted by the program is no
// input), and only their first offer to a widget: Qt offers an event the
// widget ignores to its parents again. A key pressed while a modal dialog
// is up is marked as that dialog's (THookEvent::ToDialog).

#include <QObject>
#include <QPoint>

class QKeyEvent;

class TInputHook : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void PostKey(const QKeyEvent& Key);
  void PostMouse(int Message, int Modifiers, const QPoint& Pos, int LParam = 0);
};

// Installs the hook once (the main form's first activation); a second call
// does nothing.
void HookMouseKey();
// Removes it (the main form's end); nothing when it is not installed.
void UnHookMouseKey();
// Whether the hook is installed.
bool MouseKeyHooked();
