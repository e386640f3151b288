#include "DeferredClose.h"

#include <QThread>
#include <QTimer>
#include <QWidget>

#include "DialogCloser.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "Log.h"

namespace {

// How often the put-off close looks whether the frames have unwound.
constexpr int kRetryMs = 20;

}  // namespace

TDeferredClose::TDeferredClose(QWidget* Window) : QObject(Window), FWindow(Window) {}

bool TDeferredClose::InsideWait() {
  // The application's own loop is level 1 (0 before it runs): anything
  // above is a dialog's or a menu's loop nested in a handler.
  return PumpDepth() > 0 || QThread::currentThread()->loopLevel() > 1;
}

bool TDeferredClose::PutOff() {
  if (!InsideWait()) {
    if (FRetry) FRetry->stop();
    return false;
  }
  if (!FWanted) {
    FWanted = true;
    Log(lcFunc, "close wanted while work waits: the program closes when it has ended");
    FRetry = new QTimer(this);
    FRetry->setInterval(kRetryMs);
    connect(FRetry, &QTimer::timeout, this, &TDeferredClose::Retry);
    FDialogs = new TDialogCloser(this);
  }
  // The waits on the stack end at once, and so do the threads' loops; a
  // dialog open on the stack is cancelled so that its loop returns.
  StopAllThreads = true;
  FDialogs->CloseAll();
  FRetry->start();
  return true;
}

void TDeferredClose::Retry() {
  if (InsideWait()) return;
  FRetry->stop();
  FWindow->close();
}
