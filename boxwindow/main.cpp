// The program entry.
#include <QApplication>
#include <QWidget>

#include "Log.h"
#include "LumivoVersion.h"
#include "Paths.h"
#include "QtHost.h"
#include "Settings.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  InstallQtHost();

  TSettings settings(SettingsFileName());
  settings.LoadSettings(true);
  if (!settings.Opt().no_logging) OpenLog(GetDataFolder() + "Lumivo.log");

  QWidget window;
  window.setObjectName("FrmLumivo");
  window.setWindowTitle(QStringLiteral("Lumivo v" LUMIVO_VERSION));
  window.resize(640, 360);
  window.show();
  int result = app.exec();
  CloseLog();
  return result;
}
