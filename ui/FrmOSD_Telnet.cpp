/*
 * Gives the telnet OSD form its object name; showing does nothing, no key is taken, and closing
 * only hides the form.
 */
#include "FrmOSD_Telnet.h"

TFrmOSD_Telnet::TFrmOSD_Telnet(QWidget* OwnerPanel, TBoxWindowBase* Window)
    : TFrmOSD(OwnerPanel, Window) {
  setObjectName(QStringLiteral("FrmOSD_Telnet"));
}

TFrmOSD_Telnet::~TFrmOSD_Telnet() = default;

void TFrmOSD_Telnet::ShowTelnet(TKelbo*, bool, bool, bool) {}
void TFrmOSD_Telnet::CloseOSD() { HideOSD(); }
bool TFrmOSD_Telnet::HandleKey(const TKeyPress&) { return false; }
