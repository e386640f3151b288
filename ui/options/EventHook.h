#pragma once
// An event filter that hands the watched object's events to a function, for
// a page that reacts to a few events of a stock widget without subclassing
// it. GUI thread only.

#include <QObject>

#include <functional>

class TEventHook : public QObject {
  Q_OBJECT

 public:
  // True from Handler takes the event (the widget does not see it).
  using THandler = std::function<bool(QObject* Watched, QEvent* Event)>;

  // Installs itself on Watched and lives as its child.
  TEventHook(QObject* Watched, THandler Handler);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  THandler FHandler;
};
