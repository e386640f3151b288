// The program entry.
#include <QApplication>
#include <QWidget>

#include "LumivoVersion.h"
#include "QtHost.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  InstallQtHost();

  QWidget window;
  window.setObjectName("FrmLumivo");
  window.setWindowTitle(QStringLiteral("Lumivo v" LUMIVO_VERSION));
  window.resize(640, 360);
  window.show();
  return app.exec();
}
