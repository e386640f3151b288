#pragma once
// TBoxMenu: a box window's menus: the menu bar (MainMenu), the tray icon's
// menu and the right-click menu, with the fixed tree and the menus built at
// run time. The items keep their component names (objectName) and hand
// their clicks to the window's IBoxMenuCommands. A checkable item never
// ticks itself on a click: its command sets the tick. Indexed items carry
// their table position as the action's data. No item has a shortcut or a
// mnemonic: keys belong to the hotkeys. GUI thread only.

#include <QObject>
#include <memory>
#include <vector>

#include "BoxMenuSeam.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class TBoxWindowBase;
class TKelbo;
struct TMenuEntry;
class TChannelItemStyle;

class TBoxMenu : public QObject {
  Q_OBJECT

 public:
  // "Control" keeps this many fixed items after the box submenus.
  static constexpr int kControlFixedItems = 10;

  // Builds the tree; the menu bar is a child of Window (placed and shown by
  // the window). Commands outlives the menu.
  TBoxMenu(TBoxWindowBase* Window, IBoxMenuCommands& Commands);
  ~TBoxMenu() override;

  IBoxMenuCommands& Commands() const { return FCommands; }

  // Only Item of Menu's items is ticked (nothing for a null item).
  static void CheckOnly(QMenu* Menu, QAction* Item);
  // Only the item at Position among Menu's actions is ticked (none when
  // Position is outside).
  static void CheckOnly(QMenu* Menu, int Position);

  // Every top-level item of the menu bar enabled or disabled (the zap and
  // the bouquet switch keep the menus shut meanwhile).
  void EnableTopLevel(bool Enabled);

  // --- The shell (BoxMenuShell.cpp)
  // Shows and hides the items that depend on the program mode (pmLive ...
  // pmServer); the window's ModeChanged runs it.
  void SetUpMode(int Mode);
  // The right-click menu is refilled before it opens: the enabled top-level
  // entries of the menu bar but the last two ("?" and "Test"), in order.
  // The entries are the bar's own, so a click, a tick or a rebuilt submenu
  // is the same in both.
  void PopupMenuPopup();

  // --- Run-time menus
  // The run-time items are keyed, never pointing into the model: a channel
  // item holds its bouquet's position and the channel's id, an audio item
  // its PID, a stream item the stream's address, compression and server
  // items their position. Items are removed with deleteLater, since a
  // rebuild may run inside a click of the menu it rebuilds. "Bouquets",
  // "SubChannels" and "Audio" follow the window's signals by themselves.

  // One submenu per configured box before the fixed items of "Control":
  // "Connect to " + name, then copies of the template's items, each click
  // carrying the submenu's position (the box's index in Options.Boxes).
  // The window's box is ticked; enabled by the mode (none in server mode;
  // in live and client mode only in the window that shows the chosen box,
  // kelbo_index). A new build replaces the old submenus.
  void BuildPerBoxMenus();
  // The box submenu at Position under "Control" and its "SPTS" item (the
  // eighth entry); null when there is none (not built yet, fewer boxes).
  QMenu* BoxSubMenu(int Position) const;
  QAction* SptsItem(int Position) const;
  bool SptsTicked(int Position) const;
  // Ticks or clears the box's "SPTS" item; false when it does not exist.
  bool SetSptsTick(int Position, bool On);
  // Only the box submenu at Position is ticked (Exclusive), or it is
  // ticked beside the others.
  void CheckBoxSubMenu(int Position, bool Exclusive);
  void BuildCompressionMenu();
  void BuildAudioMenu();
  // "Bouquets" from the box's bouquets (menu_break as the settings hold it).
  void BuildBouquetMenu();
  // "SubChannels" from the current bouquet's sub-channels, the one the window
  // shows ticked.
  void BuildSubChannelMenu();
  // "Streams" from Options.Streams, "Server" from Options.Servers.
  void BuildStreamsMenu();
  void BuildServerMenu();
  // "Streams" keeps only "Update" (the announcements are asked for again).
  void ClearStreamsMenu();

  // --- The menus
  QMenuBar* MainMenu = nullptr;
  QMenu* PopUpTrayMenu = nullptr;
  QMenu* PopupMenu = nullptr;

  // File
  QMenu* Datei1 = nullptr;
  QAction *ProgramSettings1 = nullptr, *N25 = nullptr;
  QMenu* ChangeMode1 = nullptr;
  QAction *live1 = nullptr, *stream1 = nullptr, *client1 = nullptr, *server2 = nullptr;
  QAction *N9 = nullptr, *RestartStream1 = nullptr, *N4 = nullptr, *UDPStream1 = nullptr,
          *N7 = nullptr, *StopEPG1 = nullptr, *ResetEPG1 = nullptr, *UpdateEPGNow1 = nullptr,
          *N22 = nullptr, *DeleteEPG1 = nullptr, *N6 = nullptr, *Close1 = nullptr;
  // Run-time menus
  QMenu *Bouquets1 = nullptr, *Server1 = nullptr, *Streams1 = nullptr,
        *SubChannels1 = nullptr, *Audio1 = nullptr;
  QAction* Update1 = nullptr;
  // Control
  QMenu* Control1 = nullptr;
  QMenu* Kelbo1 = nullptr;  // the hidden template of the box submenus
  QAction *N12 = nullptr, *RebootKELBO1 = nullptr, *StandbyOnOff1 = nullptr,
          *Shutdown1 = nullptr, *WakeUp1 = nullptr, *N11 = nullptr, *SPTS1 = nullptr,
          *N10 = nullptr, *Lock1 = nullptr, *Unlock1 = nullptr;
  QAction* N2 = nullptr;
  QMenu* VLC1 = nullptr;
  QAction *VLCStop1 = nullptr, *VLCPlay1 = nullptr, *VLCRestart1 = nullptr, *VLCMute1 = nullptr;
  QMenu* Telnet2 = nullptr;
  QAction *ChangePass1 = nullptr, *Restartnhttpd1 = nullptr, *Reboot1 = nullptr, *N8 = nullptr,
          *Login1 = nullptr, *Logout1 = nullptr, *N17 = nullptr, *View2 = nullptr;
  QMenu* Compression1 = nullptr;
  QAction* N19 = nullptr;
  QMenu* Open1 = nullptr;
  QAction *OpenLumivoDirectory1 = nullptr, *OpenUserDirectory1 = nullptr, *Recording1 = nullptr,
          *N5 = nullptr, *ShowLogfile1 = nullptr, *OpenInifile1 = nullptr;
  QAction *N14 = nullptr, *CopyInternalStreamURL1 = nullptr, *CopyProvideStreamURL1 = nullptr,
          *CopyLiveURL1 = nullptr;
  // View
  QMenu* View1 = nullptr;
  QAction *VideoOnly1 = nullptr, *alwaysontop1 = nullptr, *Fullscreen1 = nullptr, *N15 = nullptr,
          *KelboOSD1 = nullptr, *N3 = nullptr;
  QMenu* EPG1 = nullptr;
  QAction *EPGInfo1 = nullptr, *EPGDetails1 = nullptr, *EPGAudio1 = nullptr,
          *EPGBouquets1 = nullptr, *EPGChannels1 = nullptr, *EPGChannelPrograms1 = nullptr,
          *EPGTimerlist1 = nullptr;
  QAction* N18 = nullptr;
  QMenu* Deinterlace1 = nullptr;
  QAction* N20 = nullptr;
  QMenu* Output1 = nullptr;
  QAction* N13 = nullptr;
  QMenu *VideoAR = nullptr, *VideoCrop = nullptr, *WindowAR = nullptr;
  QAction *klein1 = nullptr, *mittel1 = nullptr, *gro1 = nullptr, *klein2 = nullptr,
          *mittel2 = nullptr, *gro2 = nullptr;
  QAction *N16 = nullptr, *Direct3DDesktop1 = nullptr, *N26 = nullptr, *Snapshot = nullptr;
  // "?" and the hidden "Test", always last
  QMenu* N1 = nullptr;
  QAction *HelpOnline1 = nullptr, *HowTo1 = nullptr, *About1 = nullptr;
  QMenu* Test2 = nullptr;
  // The tray menu
  QAction *ResetWindowPosition1 = nullptr, *Options1 = nullptr, *N23 = nullptr,
          *MenuItem1 = nullptr;

 private:
  using TCommand = void (IBoxMenuCommands::*)();
  // An item of Menu whose click runs Command.
  QAction* Item(QMenu* Menu, const char* Caption, const char* Name, TCommand Command,
                bool Checkable = false);
  void BuildFileMenu();
  void BuildControlMenu();
  void BuildViewMenu();
  void BuildTrayMenu();
  // The channel and audio menus follow the window's signals.
  void FollowWindow();
  // The audio item of the track the stream information selects is ticked.
  void CheckAudioTrack();
  // Removes Menu's items after the first Keep ones (deleteLater).
  static void RemoveItems(QMenu* Menu, int Keep = 0);
  // A channel item of Menu for Entry of Box; BouquetPosition -1: a
  // sub-channel. The click is keyed by the position and the channel's id.
  void AddChannelItem(QMenu* Menu, TKelbo& Box, const TMenuEntry& Entry, int BouquetPosition);

  TBoxWindowBase* FWindow;
  IBoxMenuCommands& FCommands;
  TChannelItemStyle* FChannelStyle = nullptr;
  // The box submenus, in their order under "Control".
  std::vector<QMenu*> FBoxMenus;
};
