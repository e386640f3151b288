#pragma once
// WaitFor for tests with a Qt event loop on the waiting thread.

#include <QCoreApplication>

#include "WaitFor.h"

namespace testsupport {

// Runs the events queued to this thread; nothing before the application
// object exists.
inline void PumpQtEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace testsupport
