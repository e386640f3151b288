#include "LumivoApplication.h"

#include <string>

#include "Log.h"
#include "ProgramIcon.h"

TLumivoApplication::TLumivoApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Every window's icon, the box choice's at start included.
  setWindowIcon(ProgramIcon());
  // The main window is hidden in full screen and in the tray: a dialog or
  // viewer closing then is no end of the program. The main window's close
  // ends the loop itself.
  setQuitOnLastWindowClosed(false);
}

namespace {
thread_local int Depth = 0;
}  // namespace

int TLumivoApplication::NotifyDepth() { return Depth; }

bool TLumivoApplication::notify(QObject* Receiver, QEvent* Event) {
  ++Depth;
  struct TLeave {
    ~TLeave() { --Depth; }
  } leave;
  try {
    return QApplication::notify(Receiver, Event);
  } catch (...) {
    // Letting it go further would unwind through Qt's event loop, which Qt
    // does not allow; the program goes on as after a handled event.
    LogAppException(std::current_exception());
  }
  return false;
}

void LogAppException(const std::exception_ptr& Error) {
  std::string message = "unknown exception";
  try {
    if (Error) std::rethrow_exception(Error);
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
  }
  Log(lcFunc, "EXCEPTION: " + message);
}
