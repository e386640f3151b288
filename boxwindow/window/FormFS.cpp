/*
 * A frameless, always-on-top tool window with a solid black background, set up once in its
 * constructor.
 */
#include "FormFS.h"

#include <QPalette>

TFormFS::TFormFS()
    : QWidget(nullptr, Qt::Window | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FormFS"));
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
}
