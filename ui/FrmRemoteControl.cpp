/*
 * Holds the keypad's key table, the viewer the keypad is built for, and the keypad picture and
 * mask, each a function-local static made once on first use.
 */
#include "FrmRemoteControl.h"

#include <QBitmap>
#include <QImage>

#include "FrmOSD_KelboOSD.h"

const TRemoteKey kRemoteKeys[26] = {};

TFrmRemoteControl::TFrmRemoteControl(TFrmOSD_KelboOSD* Viewer) : FViewer(Viewer) {}

const QImage& TFrmRemoteControl::KeypadPicture() {
  static const QImage picture;
  return picture;
}

const QBitmap& TFrmRemoteControl::KeypadMask() {
  static const QBitmap mask;
  return mask;
}

void TFrmRemoteControl::Dock() {}
void TFrmRemoteControl::Image1MouseDown(int, int) {}
