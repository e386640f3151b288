#pragma once
// Opening a file, folder or web page with the desktop's default application.
// GUI thread only.

#include <functional>
#include <string>

#include <QUrl>

// Installs what ShellOpen calls; an empty handler restores the desktop's
// (QDesktopServices::openUrl). A handler returns whether the desktop took
// the address. Tests install a recorder, so no test starts an editor or a
// browser. Returns the handler that was installed before.
using TShellOpenHandler = std::function<bool(const QUrl&)>;
TShellOpenHandler SetShellOpenHandler(TShellOpenHandler Handler);

// Hands Url to the installed handler. A desktop without an application for
// it (or without an opener at all) shows nothing: then Say gets a line for
// the status line that tells so. Returns whether the desktop took it.
bool ShellOpen(const QUrl& Url, const std::function<void(const std::string&)>& Say);
