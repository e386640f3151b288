#include "RememberedPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "Options.h"

QRect ScreensArea() {
  QRect area;
  for (const QScreen* screen : QGuiApplication::screens()) area |= screen->availableGeometry();
  return area;
}

void ClampRememberedToScreens(TOptions& Opt, const QRect& Area) {
  if (Area.isEmpty()) {
    Opt.width = Opt.height = Opt.left = Opt.top = 0;
    return;
  }
  // Every bound comes from the screens, so no sum below can overflow.
  Opt.width = std::clamp(Opt.width, 0, Area.width());
  Opt.height = std::clamp(Opt.height, 0, Area.height());
  Opt.left = std::clamp(Opt.left, Area.left(), Area.right());
  Opt.top = std::clamp(Opt.top, Area.top(), Area.bottom());
}
