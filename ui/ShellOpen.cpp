/*
 * Keeps one replaceable open handler in a function-local static. ShellOpen uses it when set, else
 * QDesktopServices::openUrl, and on failure tells Say the local path or the full address.
 */
#include "ShellOpen.h"

#include <utility>

#include <QDesktopServices>

namespace {

TShellOpenHandler& Installed() {
  static TShellOpenHandler handler;
  return handler;
}

}  // namespace

TShellOpenHandler SetShellOpenHandler(TShellOpenHandler Handler) {
  return std::exchange(Installed(), std::move(Handler));
}

bool ShellOpen(const QUrl& Url, const std::function<void(const std::string&)>& Say) {
  const bool opened = Installed() ? Installed()(Url) : QDesktopServices::openUrl(Url);
  if (!opened && Say) {
    const QString what = Url.isLocalFile() ? Url.toLocalFile() : Url.toString();
    Say("The desktop cannot open " + what.toStdString() + " (no application for it)");
  }
  return opened;
}
