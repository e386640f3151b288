/*
 * Fits a remembered window place and size onto the screens present now. ScreenAreas collects each
 * screen's available geometry. PlaceOnScreens keeps a corner that already lies on a screen;
 * otherwise it picks the screen with the smallest x-plus-y overshoot and clamps the corner so the
 * window fits from that screen's top left. ClampRememberedToScreens first clamps width and height
 * to the union of the areas, then places the corner.
 */
#include "RememberedPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "Options.h"

QList<QRect> ScreenAreas() {
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
  return areas;
}

QRect ScreensArea() {
  QRect area;
  for (const QRect& screen : ScreenAreas()) area |= screen;
  return area;
}

namespace {

// How far Value lies outside [Low, High]; 64 bits, since a remembered
// value may be any int.
int64_t Outside(int Value, int Low, int High) {
  if (Value < Low) return int64_t{Low} - Value;
  if (Value > High) return int64_t{Value} - High;
  return 0;
}

}  // namespace

QPoint PlaceOnScreens(const QPoint& Corner, const QSize& Size, const QList<QRect>& Screens) {
  const QRect* nearest = nullptr;
  int64_t best = std::numeric_limits<int64_t>::max();
  for (const QRect& screen : Screens) {
    if (screen.isEmpty()) continue;
    if (screen.contains(Corner)) return Corner;
    const int64_t dx = Outside(Corner.x(), screen.left(), screen.right());
    const int64_t dy = Outside(Corner.y(), screen.top(), screen.bottom());
    // Each below 2^33: their sum cannot overflow.
    if (const int64_t distance = dx + dy; distance < best) {
      best = distance;
      nearest = &screen;
    }
  }
  // Only empty screens, or none: the corner comes back unchanged.
  if (!nearest) return Corner;
  const QRect& screen = *nearest;
  // For a screen at left 0, 1920 wide, and a window 800 wide, lastX is 1120. A window wider than
  // the screen gives lastX equal to left, so its left edge stays on the screen.
  const int lastX = std::max(screen.left(), screen.left() + screen.width() - Size.width());
  const int lastY = std::max(screen.top(), screen.top() + screen.height() - Size.height());
  return {std::clamp(Corner.x(), screen.left(), lastX), std::clamp(Corner.y(), screen.top(), lastY)};
}

void ClampRememberedToScreens(TOptions& Opt, const QList<QRect>& Screens) {
  QRect area;
  for (const QRect& screen : Screens) area |= screen;
  if (area.isEmpty()) {
    Opt.width = Opt.height = Opt.left = Opt.top = 0;
    return;
  }
  // Every bound comes from the screens, so no sum below can overflow.
  Opt.width = std::clamp(Opt.width, 0, area.width());
  Opt.height = std::clamp(Opt.height, 0, area.height());
  const QPoint place = PlaceOnScreens(QPoint(Opt.left, Opt.top), QSize(Opt.width, Opt.height), Screens);
  Opt.left = place.x();
  Opt.top = place.y();
}
