#pragma once
// What the on-screen tests read off the virtual X server: a part of the
// screen, the whole screen saved as a picture to look at, and colours that
// are near enough after the server's scaling.

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <cstdlib>

namespace onscreen {

// Area of the screen (screen coordinates), as 32-bit RGB.
inline QImage Grab(const QRect &Area) {
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// The whole screen as Name in LUMIVO_SCREENSHOT_DIR (the current folder
// without it).
inline void Save(const char *Name) {
  const char *dir = std::getenv("LUMIVO_SCREENSHOT_DIR");
  QProcess::execute("import",
                    {"-window", "root", QString(dir ? dir : ".") + "/" + Name});
}

// The share of Area's pixels (every second one each way) that are not black.
inline double LitShare(const QRect &Area) {
  const QImage image = Grab(Area);
  if (image.isNull())
    return 0;
  long lit = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      lit += qGray(image.pixel(x, y)) > 40;
  return 4.0 * lit / (image.width() * image.height());
}

inline bool Near(QRgb A, QRgb B) {
  return std::abs(qRed(A) - qRed(B)) + std::abs(qGreen(A) - qGreen(B)) +
             std::abs(qBlue(A) - qBlue(B)) <
         24;
}

} // namespace onscreen
