#pragma once
// A close of the main window that comes while work of the window waits
// with the messages pumping (a zap's delay, a session start, a recording's
// start, a reboot's reconnect, a dialog's or menu's own loop): that work
// is still on the stack and holds the box, its bouquet and channel. The
// close then only asks: the waits end at once (StopAllThreads), open
// dialogs are cancelled so their loops return, and the close is made again
// from the event loop once every such frame has unwound. GUI thread only.

#include <QObject>

class QTimer;
class QWidget;
class TDialogCloser;

class TDeferredClose : public QObject {
  Q_OBJECT

 public:
  // Window: the window to close again later (its parent too).
  explicit TDeferredClose(QWidget* Window);

  // Whether a close handled now runs inside a waiting frame.
  static bool InsideWait();

  // Called from the window's closeEvent: true when the close is put off
  // (the event is to be ignored), false when it may run now.
  bool PutOff();

  bool Wanted() const { return FWanted; }

 private:
  void Retry();

  QWidget* FWindow;
  QTimer* FRetry = nullptr;
  TDialogCloser* FDialogs = nullptr;
  bool FWanted = false;
};
