#pragma once
// TPopupListEx: tells the active window when a menu loop begins and ends.
// One application event filter watches every QMenu (menu bar menus, the
// right-click menu, the tray menu, their submenus): the first menu shown
// opens the loop (MenuLoopEnteredMsg); when the last open menu hides,
// PopupClosedMsg and then MenuLoopLeftMsg follow. A submenu that closes
// under an open parent sends nothing. Each event is sent synchronously to
// the application's active window, when there is one. GUI thread only.

#include <QEvent>
#include <QObject>
#include <vector>

// The registered event types, made once per process on first use.
QEvent::Type PopupClosedMsg();
QEvent::Type MenuLoopEnteredMsg();
QEvent::Type MenuLoopLeftMsg();

class TPopupListEx : public QObject {
  Q_OBJECT

 public:
  // Installs the filter on the running application unless it has one;
  // the filter lives as long as the application.
  static void Install();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  using QObject::QObject;
  void Opened(QObject* Menu);
  void Closed(QObject* Menu);
  static void SendToActiveWindow(QEvent::Type Type);

  // The menus shown now, in the order they opened.
  std::vector<QObject*> FOpen;
};
