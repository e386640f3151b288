#pragma once
// A close of the main window that comes while work of the window waits
// with the messages processed (a zap's delay, a session start, a recording's
// start, a reboot's reconnect, an OSD shown during a zap, a dialog's or
// menu's own loop): that work is still on the stack and holds the box, its
// bouquet and channel. The close then only asks: the waits end at once
// (StopAllThreads) and so do the requests to a box (CloseAskedNotBegun: the one in
// progress ends, later ones are not sent), open dialogs are cancelled so
// their loops return, and the close is made again from a timer that the
// event loop runs itself, once no handler is on the stack below it. GUI
// thread only.

#include <QObject>

class QTimer;
class QWidget;
class TDialogCloser;

class TDeferredClose : public QObject {
  Q_OBJECT

 public:
  // Window: the window to close again later (its parent too).
  explicit TDeferredClose(QWidget* Window);

  // Whether nothing waits below the calling handler: it is the only event
  // being delivered (from the application's own loop, or with no loop at
  // all), with no wait of ours and no dialog's or menu's loop under it.
  static bool AtTopLevel();

  // Called from the window's closeEvent: true when the close is put off
  // (the event is to be ignored), false when it may run now: made again by
  // the retry, after the application's loop ended, or from outside every
  // handler (no event delivered but the close).
  bool PutOff();

  bool Wanted() const { return FWanted; }

  // The application's loop has ended for good (main, after exec): a close
  // made from then on runs at once, since nothing is left to wait for it.
  static void LoopEnded();

 private:
  void Retry();

  QWidget* FWindow;
  QTimer* FRetry = nullptr;
  TDialogCloser* FDialogs = nullptr;
  bool FWanted = false;
  bool FNow = false;  // the retry's close, from the top level
};
