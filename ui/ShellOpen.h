#pragma once
// Opening a file, folder or web page with the desktop's default application.
// GUI thread only.

#include <functional>

#include <QUrl>

// Installs what ShellOpen calls; an empty handler restores the desktop's
// (QDesktopServices::openUrl). Tests install a recorder, so no test starts an
// editor or a browser. Returns the handler that was installed before.
using TShellOpenHandler = std::function<void(const QUrl&)>;
TShellOpenHandler SetShellOpenHandler(TShellOpenHandler Handler);

// Hands Url to the installed handler. The result is not checked: a desktop
// without a handler for the type simply shows nothing.
void ShellOpen(const QUrl& Url);
