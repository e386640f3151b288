/*
 * Binds each service hook of the core to its Qt counterpart. The message pump processes pending
 * events, and a posted job runs later from the application's event loop. The hourglass, message
 * box, text input and list choice use Qt's wait cursor and standard dialogs.
 */
#include "QtHost.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>

#include "Host.h"
#include "InputCombo.h"

void InstallQtHost() {
  SetMessagePump([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
  // After the application is gone nothing would run the job.
  SetPostHandler([](std::function<void()> Job) {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, std::move(Job), Qt::QueuedConnection);
  });
  // An "off" with no override cursor set does nothing, so an unmatched "off" leaves Qt's cursor
  // stack alone.
  SetHourglassHandler([](bool On) {
    if (On)
      QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else if (QGuiApplication::overrideCursor())
      QGuiApplication::restoreOverrideCursor();
  });
  SetMessageBoxHandler([](const std::string& Text) {
    QMessageBox::information(nullptr, QStringLiteral("Lumivo"), QString::fromStdString(Text));
  });
  SetInputQueryHandler([](const std::string& Caption, const std::string& Prompt,
                          bool Masked) -> std::optional<std::string> {
    bool ok = false;
    const QString text = QInputDialog::getText(
        nullptr, QString::fromStdString(Caption), QString::fromStdString(Prompt),
        Masked ? QLineEdit::Password : QLineEdit::Normal, QString(), &ok);
    // Cancel or close gives no value at all, so the core can tell a cancel apart from an empty
    // text.
    if (!ok) return std::nullopt;
    return text.toStdString();
  });
  SetInputComboHandler(RunInputCombo);
}
