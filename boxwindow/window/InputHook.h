#pragma once
// The keyboard and mouse hook of the program's own windows: an application
// event filter that turns each key press and each mouse event the box
// windows act on into a KeyHookMessage or MouseHookMessage (HookEvents.h)
// and posts it to every window of the window registry. Nothing is
// swallowed: the widget under the event gets it as before. GUI thread only.
//
// Only spontaneous events count (a click posted by the program is no
// input), and only their first offer: Qt offers a key the focus widget
// ignores to its parents again, as the same event.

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
  // The key event offered last, to know its offers to the parents again.
  struct TSeenKey {
    const QEvent* Event = nullptr;
    quint64 Timestamp = 0;
    int Key = 0;
    quint32 ScanCode = 0;
  };
  bool SeenBefore(const QKeyEvent& Key);
  void PostKey(const QKeyEvent& Key);
  void PostMouse(int Message, int Modifiers, const QPoint& Pos, int LParam = 0);
  TSeenKey FLastKey;
};

// Installs the hook once (the main form's first activation); a second call
// does nothing.
void HookMouseKey();
// Removes it (the main form's end); nothing when it is not installed.
void UnHookMouseKey();
// Whether the hook is installed.
bool MouseKeyHooked();
