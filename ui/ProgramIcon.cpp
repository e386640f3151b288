#include "ProgramIcon.h"

#include <QPainter>
#include <QSvgRenderer>

QPixmap ProgramPicture(int Size) {
  // Drawn by the renderer itself rather than by an image plug-in, so the
  // icon does not depend on which of Qt's plug-ins are installed.
  QSvgRenderer renderer(QStringLiteral(":/lumivo.svg"));
  QPixmap picture(Size, Size);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  renderer.render(&painter);
  return picture;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) icon.addPixmap(ProgramPicture(size));
  return icon;
}
