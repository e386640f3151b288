#pragma once
// Turns SIGTERM and SIGINT into a call on the GUI thread, so that a session
// end or a kill ends the program through the main window's orderly close.
// The signal handler only writes one byte into a pipe; a socket notifier
// reads it on the GUI thread. One watch per program; GUI thread.

#include <QObject>
#include <functional>

class QSocketNotifier;

class TSignalWatch : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers; OnSignal runs on the GUI thread for each signal
  // that arrives (several quick ones may be folded into one call).
  explicit TSignalWatch(std::function<void(int)> OnSignal, QObject* Parent = nullptr);
  // Puts the default handlers back.
  ~TSignalWatch() override;

  bool Installed() const { return FInstalled; }

 private:
  void ReadSignals();

  std::function<void(int)> FOnSignal;
  QSocketNotifier* FNotifier = nullptr;
  bool FInstalled = false;
};
