/*
 * Channel combo that runs the owner's DropDown hook before its list opens, records whether the
 * list is open, and refuses wheel events.
 */
#include "ComboBoxLumivo.h"

#include <QKeyEvent>
#include <QWheelEvent>

TComboBoxLumivo::TComboBoxLumivo(QWidget* Parent) : QComboBox(Parent) {
  setObjectName(QStringLiteral("CmbChannels"));
}

void TComboBoxLumivo::showPopup() {
  // The hook runs before the base opens the list, so a width it sets applies to this opening. An
  // unset hook is skipped.
  if (DropDown) DropDown();
  FListShown = true;
  QComboBox::showPopup();
}

void TComboBoxLumivo::hidePopup() {
  QComboBox::hidePopup();
  FListShown = false;
}

void TComboBoxLumivo::keyPressEvent(QKeyEvent* Event) { QComboBox::keyPressEvent(Event); }
// Ignoring the wheel passes it on to the parent widget.
void TComboBoxLumivo::wheelEvent(QWheelEvent* Event) { Event->ignore(); }
void TComboBoxLumivo::paintEvent(QPaintEvent* Event) { QComboBox::paintEvent(Event); }
