/*
 * Keeps a list of the QMenu objects shown now, fed by the Show and Hide events that the
 * application-wide filter sees. When that list goes from empty to non-empty and back, custom
 * events go to the active window. Opened and Closed share the list, and a menu's destroyed signal
 * also reaches Closed, so a deleted menu leaves it too.
 */
#include "PopupListEx.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <algorithm>

QEvent::Type PopupClosedMsg() {
  // registerEventType runs once per function, on the first call; every later call answers the same
  // type.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QEvent::Type MenuLoopEnteredMsg() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QEvent::Type MenuLoopLeftMsg() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void TPopupListEx::Install() {
  // Tests make one application after another: each gets its own filter.
  static QPointer<TPopupListEx> installed;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || (installed && installed->parent() == app)) return;
  installed = new TPopupListEx(app);
  app->installEventFilter(installed);
}

bool TPopupListEx::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  if ((type == QEvent::Show || type == QEvent::Hide) && qobject_cast<QMenu*>(Watched)) {
    if (type == QEvent::Show)
      Opened(Watched);
    else
      Closed(Watched);
  }
  // Never consumes the event: the menu still shows and hides as usual.
  return QObject::eventFilter(Watched, Event);
}

void TPopupListEx::Opened(QObject* Menu) {
  // A second Show of a menu already listed changes nothing, so the loop is not entered twice.
  if (std::find(FOpen.begin(), FOpen.end(), Menu) != FOpen.end()) return;
  FOpen.push_back(Menu);
  // A menu deleted while open never hides.
  connect(Menu, &QObject::destroyed, this, &TPopupListEx::Closed, Qt::UniqueConnection);
  if (FOpen.size() == 1) SendToActiveWindow(MenuLoopEnteredMsg());
}

void TPopupListEx::Closed(QObject* Menu) {
  const auto at = std::find(FOpen.begin(), FOpen.end(), Menu);
  if (at == FOpen.end()) return;
  FOpen.erase(at);
  disconnect(Menu, &QObject::destroyed, this, &TPopupListEx::Closed);
  if (!FOpen.empty()) return;
  SendToActiveWindow(PopupClosedMsg());
  SendToActiveWindow(MenuLoopLeftMsg());
}

void TPopupListEx::SendToActiveWindow(QEvent::Type Type) {
  QWidget* active = QApplication::activeWindow();
  if (!active) return;
  // sendEvent delivers synchronously, so an event on the stack lives long enough.
  QEvent event(Type);
  QCoreApplication::sendEvent(active, &event);
}
