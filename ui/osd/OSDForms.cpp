/*
 * A factory closure holding the box window builds each OSD form by kind, with the video frame's
 * panel as its parent widget. Kinds without a form of their own get a plain TOSDPanel. The typed
 * getters look up the form held in a TBoxOSD and qobject_cast it to its class.
 */
#include "OSDForms.h"

#include "FrmOSD_Audio.h"
#include "FrmOSD_Bouquets.h"
#include "FrmOSD_ChannelPrograms.h"
#include "FrmOSD_Channels.h"
#include "FrmOSD_Details.h"
#include "FrmOSD_Info.h"
#include "FrmOSD_KelboOSD.h"
#include "FrmOSD_Numbers.h"
#include "FrmOSD_Telnet.h"
#include "FrmOSD_Timerlist.h"

TOSDFormFactory OSDFormFactory(TBoxWindowBase* Window) {
  // The closure keeps a copy of the Window pointer, so it can build forms after OSDFormFactory has
  // returned.
  return [Window](TOSDKind Kind, QWidget* Panel) -> TOSDPanel* {
    switch (Kind) {
      case TOSDKind::Info: return new TFrmOSD_Info(Panel, Window);
      case TOSDKind::Channels: return new TFrmOSD_Channels(Panel, Window);
      case TOSDKind::Bouquets: return new TFrmOSD_Bouquets(Panel, Window);
      case TOSDKind::ChannelPrograms: return new TFrmOSD_ChannelPrograms(Panel, Window);
      case TOSDKind::Timerlist: return new TFrmOSD_Timerlist(Panel, Window);
      case TOSDKind::Details: return new TFrmOSD_Details(Panel, Window);
      case TOSDKind::Numbers: return new TFrmOSD_Numbers(Panel, Window);
      case TOSDKind::Audio: return new TFrmOSD_Audio(Panel, Window);
      case TOSDKind::KelboOSD: return new TFrmOSD_KelboOSD(Panel, Window);
      case TOSDKind::Telnet: return new TFrmOSD_Telnet(Panel, Window);
      // Any kind not listed gets only the base panel, which the typed getters reject.
      default: return new TOSDPanel(Panel);
    }
  };
}

TFrmOSD_Info* InfoForm(const TBoxOSD* OSD) {
  // qobject_cast answers null both for a null pointer and for a panel of another class, such as
  // the plain TOSDPanel the factory makes by default; each getter below works the same way.
  return OSD ? qobject_cast<TFrmOSD_Info*>(OSD->Info.data()) : nullptr;
}

TFrmOSD_Channels* ChannelsForm(const TBoxOSD* OSD) {
  return OSD ? qobject_cast<TFrmOSD_Channels*>(OSD->Channels.data()) : nullptr;
}

TFrmOSD_Bouquets* BouquetsForm(const TBoxOSD* OSD) {
  return OSD ? qobject_cast<TFrmOSD_Bouquets*>(OSD->Bouquets.data()) : nullptr;
}

TFrmOSD_ChannelPrograms* ChannelProgramsForm(const TBoxOSD* OSD) {
  return OSD ? qobject_cast<TFrmOSD_ChannelPrograms*>(OSD->ChannelPrograms.data()) : nullptr;
}

TFrmOSD_Timerlist* TimerlistForm(const TBoxOSD* OSD) {
  return OSD ? qobject_cast<TFrmOSD_Timerlist*>(OSD->Timerlist.data()) : nullptr;
}

TFrmOSD_Details* DetailsForm(const TBoxOSD* OSD) {
  return OSD ? qobject_cast<TFrmOSD_Details*>(OSD->Details.data()) : nullptr;
}

TFrmOSD_Numbers* NumbersForm(const TBoxOSD* OSD) {
  return OSD ? qobject_cast<TFrmOSD_Numbers*>(OSD->Numbers.data()) : nullptr;
}

TFrmOSD_Audio* AudioForm(const TBoxOSD* OSD) {
  return OSD ? qobject_cast<TFrmOSD_Audio*>(OSD->Audio.data()) : nullptr;
}

TFrmOSD_KelboOSD* KelboOSDForm(const TBoxOSD* OSD) {
  return OSD ? qobject_cast<TFrmOSD_KelboOSD*>(OSD->KelboOSD.data()) : nullptr;
}

TFrmOSD_Telnet* TelnetForm(const TBoxOSD* OSD) {
  return OSD ? qobject_cast<TFrmOSD_Telnet*>(OSD->Telnet.data()) : nullptr;
}
