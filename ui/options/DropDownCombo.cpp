/*
 * Lets the owner resize the list through DropDown before QComboBox opens it.
 */
#include "DropDownCombo.h"

void TDropDownCombo::showPopup() {
  if (DropDown) DropDown();
  QComboBox::showPopup();
}
