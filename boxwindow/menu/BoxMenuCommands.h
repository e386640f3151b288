#pragma once
// TBoxMenuCommands: what a box window's menu items do (IBoxMenuCommands),
// on the window that owns it. The file of each group says what its
// commands do: MenuFile.cpp and MenuModeChange.cpp (File), MenuControl.cpp
// (the player, telnet, folders, clipboard), MenuView.cpp (View),
// MenuHelp.cpp ("?" and the tray menu), MenuBoxes.cpp (the box submenus:
// box commands, reboot, connect), MenuChannels.cpp (channel, audio,
// compression, stream and server items).
// GUI thread only.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>
#include <string>

#include "BoxMenuSeam.h"
#include "RebootReconnect.h"

class TBoxWindow;

// "Reset Window Position": where a window of Frame's size stands centred on
// Monitor (the monitor's geometry), halves truncated as integers.
QPoint CentredOnMonitor(const QRect& Monitor, const QSize& Frame);

class TBoxMenuCommands final : public IBoxMenuCommands {
 public:
  explicit TBoxMenuCommands(TBoxWindow& Window) : W(Window) {}

  // --- File
  void Options1Click() override;
  void ModeChange1Click(int Mode) override;
  void UDPStream1Click() override;
  void StopEPG1Click() override;
  void ResetEPG1Click() override;
  void UpdateEPGNow1Click() override;
  void DeleteEPG1Click() override;
  void Close1Click() override;

  // --- Control
  void VLCStop1Click() override;
  void VLCPlay1Click() override;
  void VLCRestart1Click() override;
  void VLCMute1Click() override;
  void ChangePass1Click() override;
  void Restartnhttpd1Click() override;
  void Login1Click() override;
  void Logout1Click() override;
  void Telnet1Click() override;
  void OpenLumivoDirectory1Click() override;
  void OpenUserDirectory1Click() override;
  void Recording1Click() override;
  void ShowLogfile1Click() override;
  void OpenInifile1Click() override;
  void CopyInternalStreamURL1Click() override;
  void CopyProvideStreamURL1Click() override;
  void CopyLiveURL1Click() override;

  // --- View
  void VideoOnly1Click() override;
  void alwaysontop1Click() override;
  void Fullscreen1Click() override;
  void KelboOSD1Click() override;
  void EPGInfo1Click() override;
  void EPGDetails1Click() override;
  void EPGAudio1Click() override;
  void EPGBouquets1Click() override;
  void EPGChannels1Click() override;
  void EPGChannelPrograms1Click() override;
  void EPGTimerlist1Click() override;
  void Deinterlace1Click(int Index) override;
  void Output1Click(int Index) override;
  void VideoARClick(int Index) override;
  void VideoCropClick(int Index) override;
  void WindowARClick(int Index) override;
  void Direct3DDesktop1Click() override;
  void SnapshotClick() override;

  // --- "?" and the tray menu
  void HelpOnline1Click() override;
  void HowTo1Click() override;
  void About1Click() override;
  void ResetWindowPosition1Click() override;

  // --- Run-time menus
  void RebootClick(int BoxPosition) override;
  void BoxCommandClick(TBoxMenuCommand Command, int BoxPosition) override;
  void InitLumivoClick(int BoxPosition) override;
  void Channels1Click(int BouquetPosition, const std::string& ChannelId) override;
  void Audio1Click(int Pid) override;
  void CompressionPreset1Click(int Position) override;
  void Streams1Click(const std::string& Ip) override;
  void Update1Click() override;
  void Server1Click(int Position) override;

  // --- What the window's operations show in the menus
  // The caption of "Stop EPG Data": StartEPG and StopEPG tell it.
  void ShowEPGRunning(bool Running);
  // The window's wait-and-reconnect after a reboot of its own box (made at
  // first use); a box switch, a mode change and the window's close end it.
  TRebootReconnect& Reconnect();
  void CancelReconnect();

 private:
  // Client mode: the /control Command for the box at BoxPosition through
  // the current server; true when the server answered "ok".
  bool ServerCommand(const std::string& Command, int BoxPosition);
  // The UDP toggle's zap: the channel chosen in the combo plays with the
  // new transport, once no switch is under way.
  void ZapWithNewTransport();

  TBoxWindow& W;
  std::unique_ptr<TRebootReconnect> FReconnect;
  bool FTransportZapWaits = false;
};
