// The Control menu's fixed items: the player, the telnet console, folders
// and files, and the stream addresses for the clipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>
#include <string>

#include "BoxControl.h"
#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "Delay.h"
#include "FrmOSD_Telnet.h"
#include "Host.h"
#include "Kelbo.h"
#include "Numbers.h"
#include "OSDForms.h"
#include "Options.h"
#include "Paths.h"
#include "ShellOpen.h"

namespace {

// A menu click's work starts once the menu has closed and the window has
// had 20 ms to repaint under it.
void ClickBracket() { Delay(20); }

void OpenPath(TBoxWindow& W, const std::string& Path) {
  ShellOpen(QUrl::fromLocalFile(QString::fromStdString(Path)),
            [&W](const std::string& Text) { W.SetStatus(Text, true); });
}

// The telnet console for the window's box, shown as "Display" shows it.
TFrmOSD_Telnet* ShowTelnet(TBoxWindow& W, bool AutoLogin) {
  TBoxOSD& osd = *W.BoxVideo->OSD;
  osd.HideAll();
  PumpMessages();
  TFrmOSD_Telnet* telnet = TelnetForm(&osd);
  if (telnet && W.Box) telnet->ShowTelnet(W.Box, false, FullscreenActive, AutoLogin);
  return telnet;
}

// The instance's own stream address for the box: "http://" + ip_pc + ":" +
// the port setting plus the box's index. Empty when a setting is missing or
// no port; the user is told which.
std::string InstanceStreamURL(TBoxWindow& W, const std::string& PortSetting,
                              const char* PortCaption) {
  if (Options->ip_pc.empty()) {
    W.ShowMessageFlat("Copy URL needs following option: General -> IP (PC)!");
    return {};
  }
  int32_t port = 0;
  if (!ParsePort(PortSetting, port, TBlanks::Low)) {
    W.ShowMessageFlat(std::string("Copy URL needs a port number in option: General -> ") +
                      PortCaption + "!");
    return {};
  }
  return "http://" + Options->ip_pc + ":" + std::to_string(port + W.Box->Index);
}

void CopyText(const std::string& Text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(Text));
}

}  // namespace

void TBoxMenuCommands::VLCStop1Click() {
  ClickBracket();
  W.StopStream();
}

void TBoxMenuCommands::VLCPlay1Click() { W.PlayStream(); }

void TBoxMenuCommands::VLCRestart1Click() {
  ClickBracket();
  W.RestartStream();
}

// The control bar's sound switch; the window ticks "Mute" as the sound goes
// off and on.
void TBoxMenuCommands::VLCMute1Click() {
  if (W.BoxMenu->VLCMute1->isChecked())
    W.BoxControl->ImgVolOffClick();
  else
    W.BoxControl->ImgVolOnClick();
}

void TBoxMenuCommands::ChangePass1Click() {
  ShowTelnet(W, true);
  if (W.Box) W.Box->TelnetChangePassword();
}

void TBoxMenuCommands::Restartnhttpd1Click() {
  ShowTelnet(W, true);
  if (W.Box) W.Box->TelnetRestartStreaming();
}

void TBoxMenuCommands::Login1Click() { ShowTelnet(W, true); }

void TBoxMenuCommands::Logout1Click() {
  if (!W.Box || !W.Box->TelnetLoggedIn) return;
  ShowTelnet(W, false);
  W.Box->TelnetLogout();
}

// "Display": all OSDs hide, then the console opens (logging in when
// needed), or closes when it was the one shown.
void TBoxMenuCommands::Telnet1Click() {
  TBoxOSD& osd = *W.BoxVideo->OSD;
  TFrmOSD_Telnet* telnet = TelnetForm(&osd);
  const bool shown = telnet && telnet->IsShown();
  osd.HideAll();
  PumpMessages();
  if (!telnet || !W.Box) return;
  if (shown)
    telnet->CloseOSD();
  else
    telnet->ShowTelnet(W.Box, false, FullscreenActive, true);
}

void TBoxMenuCommands::OpenLumivoDirectory1Click() { OpenPath(W, AppDir()); }

void TBoxMenuCommands::OpenUserDirectory1Click() {
  const std::string folder = GetDataFolder();
  if (!folder.empty()) OpenPath(W, folder);
}

void TBoxMenuCommands::Recording1Click() {
  if (!Options) return;
  const auto preset = Options->Recording.GetDefaultRecPreset();
  if (preset && !preset->path.empty()) OpenPath(W, preset->path);
}

void TBoxMenuCommands::ShowLogfile1Click() { OpenPath(W, GetDataFolder() + "Lumivo.log"); }

void TBoxMenuCommands::OpenInifile1Click() { OpenPath(W, GetDataFolder() + "Lumivo.ini"); }

void TBoxMenuCommands::CopyInternalStreamURL1Click() {
  if (!Options || !W.Box || !W.ChannelComboHasSelection()) return;
  const std::string url = InstanceStreamURL(W, Options->internal_port, "Internal Port");
  if (!url.empty()) CopyText(url);
}

void TBoxMenuCommands::CopyProvideStreamURL1Click() {
  if (!Options || !W.Box || !W.ChannelComboHasSelection()) return;
  const std::string url = InstanceStreamURL(W, Options->streamport_prov, "Stream Port");
  if (!url.empty()) CopyText(url);
}

void TBoxMenuCommands::CopyLiveURL1Click() {
  if (!W.Box || !W.ChannelComboHasSelection()) return;
  CopyText(W.Box->LiveURL);
}
