/*
 * Routes the host's event pumping, busy cursor and message boxes through Qt by registering three
 * handlers when InstallQtHost is called.
 */
#include "QtHost.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>

#include "Host.h"

void InstallQtHost() {
  SetMessagePump([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
  SetHourglassHandler([](bool On) {
    // Each on pushes a wait cursor and each off pops one, but only while an override cursor is
    // set.
    if (On)
      QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else if (QGuiApplication::overrideCursor())
      QGuiApplication::restoreOverrideCursor();
  });
  SetMessageBoxHandler([](const std::string& Text) {
    QMessageBox::information(nullptr, QStringLiteral("Lumivo"), QString::fromStdString(Text));
  });
}
