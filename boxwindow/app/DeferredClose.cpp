#include "DeferredClose.h"

#include <QThread>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "DialogCloser.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "Log.h"
#include "LumivoApplication.h"

namespace {

// How often the put-off close looks whether the frames have unwound.
constexpr int kRetryMs = 20;

bool LoopOver = false;  // GUI thread only

}  // namespace

TDeferredClose::TDeferredClose(QWidget* Window) : QObject(Window), FWindow(Window) {}

bool TDeferredClose::AtTopLevel() {
  // The application's own loop is level 1 (0 before it runs and after it
  // ended): anything above is a dialog's or a menu's loop nested in a
  // handler. Our waits pump through PumpMessages; events that other waits
  // process directly are delivered inside the handler that waits.
  return TLumivoApplication::NotifyDepth() <= 1 && PumpDepth() == 0 &&
         QThread::currentThread()->loopLevel() <= 1;
}

bool TDeferredClose::PutOff() {
  // Made by the retry, or after the loop; or the close event is the only
  // event being delivered (a close made from outside every handler). A
  // close asked for by a handler, even one the loop called itself, is
  // delivered inside it (and a native window's close comes through its
  // window's event) and waits for the retry.
  if (std::exchange(FNow, false) || LoopOver || AtTopLevel()) {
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

void TDeferredClose::LoopEnded() { LoopOver = true; }

void TDeferredClose::Retry() {
  if (!AtTopLevel()) return;
  FRetry->stop();
  FNow = true;
  FWindow->close();
}
