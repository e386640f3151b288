// The program entry.
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "BoxWindowGlobals.h"
#include "FrmBlackScreen.h"
#include "FrmLumivo.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "InstanceLock.h"
#include "Log.h"
#include "LumivoApplication.h"
#include "LumivoVersion.h"
#include "Paths.h"
#include "QtHost.h"
#include "Settings.h"

int main(int argc, char* argv[]) {
  // Taken before anything reads or writes the settings file, so a second
  // instance leaves the first one's files alone.
  TInstanceLock instance;
  const TLockResult lock = instance.Take(InstanceLockFileName());

  TLumivoApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Lumivo"));
  InstallQtHost();
  if (lock == TLockResult::Refused) {
    ShowMessage(std::string(kAlreadyRunningText));
    return 0;
  }

  // Qt has taken its own options (-platform ...) out of argv by now.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const TCommandLine line = ParseCommandLine(args);

  TSettings settings(SettingsFileName());
  settings.LoadSettings(true);
  ApplyCommandLine(line, settings.Opt());
  TFrmLumivo* form = new TFrmLumivo(settings);
  FrmLumivo = form;
  FrmBlackScreen = new TFrmBlackScreen;
  try {
    form->StartUp(true);
  } catch (...) {
    Starting = false;
  }
  // Not fatal: one instance too many is better than none.
  if (lock == TLockResult::Failed)
    Log(lcFunc, std::string(kLockErrorText) + " " + instance.Error());
  form->show();
  int result = 0;
  try {
    result = app.exec();
  } catch (...) {
    LogAppException(std::current_exception());
  }
  // A loop ended otherwise than by closing the window still shuts down in
  // order.
  if (!Closing) form->close();
  delete FrmBlackScreen;
  FrmBlackScreen = nullptr;
  delete form;
  CloseLog();
  return result;
}
