#pragma once
// The commands behind a box window's menus: one operation per menu item (or
// per kind of item, with its position). The menu frame (BoxMenu.h) calls
// them on a click; the hotkeys, the control bar, the zap and the instance
// protocol call them directly. The box window's side implements them; ui/
// sees only this interface. GUI thread only.

#include <string>

// The commands of a box's submenu under "Control".
enum class TBoxMenuCommand { Standby, Shutdown, WakeUp, SPTS, Lock, Unlock };

class IBoxMenuCommands {
 public:
  virtual ~IBoxMenuCommands() = default;

  // --- File
  virtual void Options1Click() = 0;
  // Mode: the item's position in "Change Mode" (live, stream, client, server).
  virtual void ModeChange1Click(int Mode) = 0;
  virtual void UDPStream1Click() = 0;
  virtual void StopEPG1Click() = 0;
  virtual void ResetEPG1Click() = 0;
  virtual void UpdateEPGNow1Click() = 0;
  virtual void DeleteEPG1Click() = 0;
  virtual void Close1Click() = 0;

  // --- Control: the player, the telnet console, folders and the clipboard
  virtual void VLCStop1Click() = 0;
  virtual void VLCPlay1Click() = 0;
  virtual void VLCRestart1Click() = 0;
  virtual void VLCMute1Click() = 0;
  virtual void ChangePass1Click() = 0;
  virtual void Restartnhttpd1Click() = 0;
  virtual void Login1Click() = 0;
  virtual void Logout1Click() = 0;
  // "Display" of the telnet menu (and the telnet hotkey).
  virtual void Telnet1Click() = 0;
  virtual void OpenLumivoDirectory1Click() = 0;
  virtual void OpenUserDirectory1Click() = 0;
  virtual void Recording1Click() = 0;
  virtual void ShowLogfile1Click() = 0;
  virtual void OpenInifile1Click() = 0;
  virtual void CopyInternalStreamURL1Click() = 0;
  virtual void CopyProvideStreamURL1Click() = 0;
  virtual void CopyLiveURL1Click() = 0;

  // --- View
  virtual void VideoOnly1Click() = 0;
  virtual void alwaysontop1Click() = 0;
  virtual void Fullscreen1Click() = 0;
  virtual void KelboOSD1Click() = 0;
  virtual void EPGInfo1Click() = 0;
  virtual void EPGDetails1Click() = 0;
  virtual void EPGAudio1Click() = 0;
  virtual void EPGBouquets1Click() = 0;
  virtual void EPGChannels1Click() = 0;
  virtual void EPGChannelPrograms1Click() = 0;
  virtual void EPGTimerlist1Click() = 0;
  // Index: the item's position, into DeinterlaceModes, VideoOutputs,
  // AspectRatioValues, CropValues.
  virtual void Deinterlace1Click(int Index) = 0;
  virtual void Output1Click(int Index) = 0;
  virtual void VideoARClick(int Index) = 0;
  virtual void VideoCropClick(int Index) = 0;
  // The six items of "Window AR" (klein1, mittel1, gro1, klein2, mittel2,
  // gro2): Index into TBoxWindow::kWindowSizes.
  virtual void WindowARClick(int Index) = 0;
  virtual void Direct3DDesktop1Click() = 0;
  virtual void SnapshotClick() = 0;

  // --- "?" and the tray menu
  virtual void HelpOnline1Click() = 0;
  virtual void HowTo1Click() = 0;
  virtual void About1Click() = 0;
  virtual void ResetWindowPosition1Click() = 0;

  // --- Run-time menus. BoxPosition: the position of the box's submenu
  // under "Control", which is the box's index in the box list.
  // "Reboot" of a box submenu; -1: "Reboot Box" of the telnet menu, the
  // window's own box.
  virtual void RebootClick(int BoxPosition) = 0;
  virtual void BoxCommandClick(TBoxMenuCommand Command, int BoxPosition) = 0;
  // "Connect to " + name.
  virtual void InitLumivoClick(int BoxPosition) = 0;
  // A channel item of "Bouquets" or "SubChannels", by the channel's id;
  // BouquetPosition is the position of the item's bouquet submenu, -1 for a
  // sub-channel item (a channel of the current bouquet).
  virtual void Channels1Click(int BouquetPosition, const std::string& ChannelId) = 0;
  // An item of "Audio", by its track's PID (the libvlc track id).
  virtual void Audio1Click(int Pid) = 0;
  // Position: the item's position in "Compression", the preset's in
  // Options.CompPresets.
  virtual void CompressionPreset1Click(int Position) = 0;
  // An announced stream of "Streams", by its address.
  virtual void Streams1Click(const std::string& Ip) = 0;
  virtual void Update1Click() = 0;
  // Position: the item's position in "Server" (the separator is 0).
  virtual void Server1Click(int Position) = 0;
};
