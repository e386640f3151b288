#pragma once
// The program's QApplication: an exception that reaches the event loop from
// a handler is logged as "EXCEPTION: " + its message under FUNC and the loop
// goes on; no dialog is shown. GUI thread.

#include <QApplication>

#include <exception>

// No Q_OBJECT: it adds no signals, slots or properties.
class TLumivoApplication : public QApplication {
 public:
  TLumivoApplication(int& argc, char** argv);

  // Delivers the event; an exception out of its handler is logged and the
  // event counts as not handled.
  bool notify(QObject* Receiver, QEvent* Event) override;

  // How many events are being delivered on the calling thread, one inside
  // the other's handler: 1 in a handler the event loop called itself, more
  // in one run by a wait that processes events inside another handler (or
  // in an event sent from a handler).
  static int NotifyDepth();
};

// Logs "EXCEPTION: " + the message of Error under FUNC ("unknown exception"
// for a type that carries none). Also for an exception out of exec().
void LogAppException(const std::exception_ptr& Error);
