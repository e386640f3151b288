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

void ShellOpen(const QUrl& Url) {
  if (Installed())
    Installed()(Url);
  else
    QDesktopServices::openUrl(Url);
}
