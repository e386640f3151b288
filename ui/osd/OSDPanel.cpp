/*
 * A native child window filled dark blue-grey with white text, hidden until ShowOSD shows it and
 * raises it.
 */
#include "OSDPanel.h"

#include <QPalette>

TOSDPanel::TOSDPanel(QWidget* Parent) : QWidget(Parent) {
  setAttribute(Qt::WA_NativeWindow);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(24, 24, 40));
  p.setColor(QPalette::WindowText, Qt::white);
  setPalette(p);
  hide();
}

void TOSDPanel::ShowOSD() {
  show();
  raise();
}

void TOSDPanel::HideOSD() { hide(); }
