/*
 * Kelbo OSD form, which creates a remote control as it is built and deletes it when the form is
 * destroyed.
 */
#include "FrmOSD_KelboOSD.h"

#include "FrmRemoteControl.h"

TFrmOSD_KelboOSD::TFrmOSD_KelboOSD(QWidget* OwnerPanel, TBoxWindowBase* Window)
    : TFrmOSD(OwnerPanel, Window) {
  setObjectName(QStringLiteral("FrmOSD_KelboOSD"));
  // The remote control is made with this form as its parent, once per form.
  RemoteControl = new TFrmRemoteControl(this);
}

// The remote control made in the constructor is deleted with the form.
TFrmOSD_KelboOSD::~TFrmOSD_KelboOSD() { delete RemoteControl; }

void TFrmOSD_KelboOSD::ShowKelboOSD(TKelbo*, bool, bool) {}
void TFrmOSD_KelboOSD::CloseOSD() { HideOSD(); }
void TFrmOSD_KelboOSD::RefreshOSDShot() {}
void TFrmOSD_KelboOSD::SendRCKey(const std::string&) {}
bool TFrmOSD_KelboOSD::HandleKey(const TKeyPress&) { return false; }
bool TFrmOSD_KelboOSD::KeypadShown() const { return false; }
void TFrmOSD_KelboOSD::DockKeypad() {}
void TFrmOSD_KelboOSD::ClearPicture() {}
QImage TFrmOSD_KelboOSD::Picture() const { return {}; }
