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
inline QImage Grab(const QRect& Area) {
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// The whole screen as Name in LUMIVO_SCREENSHOT_DIR (the current folder
// without it).
inline void Save(const char* Name) {
  const char* dir = std::getenv("LUMIVO_SCREENSHOT_DIR");
  QProcess::execute("import", {"-window", "root", QString(dir ? dir : ".") + "/" + Name});
}

inline bool Near(QRgb A, QRgb B) {
  return std::abs(qRed(A) - qRed(B)) + std::abs(qGreen(A) - qGreen(B)) +
             std::abs(qBlue(A) - qBlue(B)) <
         24;
}

}  // namespace onscreen
