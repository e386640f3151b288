#pragma once
// The OSD forms of a box window: the factory the window gives its video
// frame, and typed access to the forms built so far. A form not built yet
// stays a plain panel, and its typed getter answers null. GUI thread only.

#include "BoxOSD.h"

class TBoxWindowBase;
class TFrmOSD_Audio;
class TFrmOSD_Bouquets;
class TFrmOSD_ChannelPrograms;
class TFrmOSD_Channels;
class TFrmOSD_Details;
class TFrmOSD_Info;
class TFrmOSD_KelboOSD;
class TFrmOSD_Numbers;
class TFrmOSD_Telnet;
class TFrmOSD_Timerlist;

// Makes each form of Window (not owned; it outlives the forms).
TOSDFormFactory OSDFormFactory(TBoxWindowBase* Window);

// The form of the kind, or null (none, or not that class).
TFrmOSD_Info* InfoForm(const TBoxOSD* OSD);
TFrmOSD_Channels* ChannelsForm(const TBoxOSD* OSD);
TFrmOSD_Bouquets* BouquetsForm(const TBoxOSD* OSD);
TFrmOSD_ChannelPrograms* ChannelProgramsForm(const TBoxOSD* OSD);
TFrmOSD_Timerlist* TimerlistForm(const TBoxOSD* OSD);
TFrmOSD_Details* DetailsForm(const TBoxOSD* OSD);
TFrmOSD_Numbers* NumbersForm(const TBoxOSD* OSD);
TFrmOSD_Audio* AudioForm(const TBoxOSD* OSD);
TFrmOSD_KelboOSD* KelboOSDForm(const TBoxOSD* OSD);
TFrmOSD_Telnet* TelnetForm(const TBoxOSD* OSD);
