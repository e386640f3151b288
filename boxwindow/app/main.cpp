// The program entry.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "BoxSelection.h"
#include "BoxWindowGlobals.h"
#include "CommandLine.h"
#include "DeferredClose.h"
#include "DialogCloser.h"
#include "FrmBlackScreen.h"
#include "FrmLumivo.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "IniFile.h"
#include "InstanceLock.h"
#include "LibVLC.h"
#include "Log.h"
#include "LumivoApplication.h"
#include "LumivoVersion.h"
#include "MallocSetup.h"
#include "Paths.h"
#include "QtHost.h"
#include "Settings.h"
#include "SignalWatch.h"

int main(int argc, char* argv[]) {
  // Before any thread: the allocator as the threads of every zap need it.
  SetUpMalloc();
  // Taken before anything reads or writes the settings file, so a second
  // instance leaves the first one's files alone.
  TInstanceLock instance;
  const TLockResult lock = instance.Take(InstanceLockFileName());

  // libvlc draws its picture into X windows only: on a Wayland desktop the
  // program runs through the desktop's X server (XWayland) unless told
  // otherwise.
  if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("DISPLAY"))
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  TLumivoApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Lumivo"));
  InstallQtHost();
  if (lock == TLockResult::Refused) {
    // A session end or kill while the message shows ends the program too;
    // watched before the text below tells anyone that it runs.
    TSignalWatch quit([](int) { QCoreApplication::exit(0); });
    // Also on standard error: seen in a terminal or the session's journal
    // when the message box is not. (The log is the first instance's.)
    std::fprintf(stderr, "%s\n", std::string(kAlreadyRunningText).c_str());
    ShowMessage(std::string(kAlreadyRunningText));
    return 0;
  }

  // A session end or kill ends the program in order at every stage: an open
  // dialog or message box is cancelled (and any that opens later), a start
  // in progress ends its waits at once and closes the window when it is
  // over, and a running program closes its window as the close button does.
  // A dialog's loop still on the stack must unwind before the close frees
  // what it shows: the event loop ends first then, and the close follows it
  // below.
  TFrmLumivo* form = nullptr;
  bool startUpDone = false, quitWanted = false;
  TDialogCloser dialogs;
  TSignalWatch watch([&](int) {
    const bool dialogClosed = dialogs.CloseAll();
    if (Closing) return;
    if (!startUpDone) {
      quitWanted = true;
      StopAllThreads = true;
    } else if (dialogClosed) {
      QCoreApplication::exit(0);
    } else {
      form->close();
      // A window hidden in the tray is no last window whose close ends the
      // loop: the loop ends here for it.
      QCoreApplication::exit(0);
    }
  });

  // The box choice at start, on the settings file as it stands.
  {
    TIniFile ini(SettingsFileName());
    if (BoxSelectionWanted(ini)) {
      const TBoxSelection choice = SelectBoxOnStart(ini);
      if (choice.Quit) return 0;
      StartBoxIndex = choice.BoxIndex;
    }
  }

  // Qt has taken its own options (-platform ...) out of argv by now.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const TCommandLine line = ParseCommandLine(args);

  TSettings settings(SettingsFileName());
  settings.LoadSettings(true);
  ApplyCommandLine(line, settings.Opt());
  form = new TFrmLumivo(settings);
  FrmLumivo = form;
  FrmBlackScreen = new TFrmBlackScreen;
  try {
    form->StartUp(true);
  } catch (...) {
    Starting = false;
  }
  startUpDone = true;
  // Not fatal: one instance too many is better than none.
  if (lock == TLockResult::Failed)
    Log(lcFunc, std::string(kLockErrorText) + " " + instance.Error());
  int result = 0;
  if (!quitWanted) {
    form->show();
    try {
      result = app.exec();
    } catch (...) {
      LogAppException(std::current_exception());
    }
  }
  // A loop ended otherwise than by closing the window still shuts down in
  // order; a close put off by a wait is made here, once that wait is over.
  TDeferredClose::LoopEnded();
  if (!Closing) form->close();
  // A player whose stop did not return even in the close's wait (logged
  // there) still runs in libvlc: the window, the display connection, the
  // application and the libraries' data stay as they are, and the process
  // ends at once. The settings, the cache and the log are written by now.
  if (TLibVLC::PendingStops() > 0) std::_Exit(result);
  delete FrmBlackScreen;
  FrmBlackScreen = nullptr;
  delete form;
  CloseLog();
  return result;
}
