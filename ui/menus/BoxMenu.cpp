/*
 * Builds the main window's menu bar, its context popup and a tray menu, item by item, giving every
 * menu, entry and separator an object name. Each click goes through OnClick to one command of
 * IBoxMenuCommands, and indexed entries pass their position. The bar starts hidden, and several of
 * its entries are built but kept invisible. The per-box control items stay as a template without
 * commands. The menu is a child of the window, yet it deletes the bar and both popups itself. The
 * constructor also follows the window's mode changes through SetUpMode, and CheckOnly and
 * EnableTopLevel then update ticks and enabled states.
 */
#include "BoxMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <functional>

#include "BoxWindowSeam.h"
#include "PopupListEx.h"
#include "ChannelItemStyle.h"
#include "ChannelMenu.h"
#include "WordTables.h"

namespace {

using TIndexedCommand = void (IBoxMenuCommands::*)(int);

// Both the submenu and its entry in the parent carry Name, so a search by object name finds either
// one.
QMenu* SubMenu(QMenu* Parent, const char* Caption, const char* Name) {
  QMenu* menu = Parent->addMenu(QString::fromUtf8(Caption));
  menu->setObjectName(QString::fromUtf8(Name));
  menu->menuAction()->setObjectName(QString::fromUtf8(Name));
  return menu;
}

QMenu* TopMenu(QMenuBar* Bar, const char* Caption, const char* Name) {
  QMenu* menu = Bar->addMenu(QString::fromUtf8(Caption));
  menu->setObjectName(QString::fromUtf8(Name));
  menu->menuAction()->setObjectName(QString::fromUtf8(Name));
  return menu;
}

// Separators are named too, so they can be found and hidden by name like the items.
QAction* Separator(QMenu* Menu, const char* Name) {
  QAction* separator = Menu->addSeparator();
  separator->setObjectName(QString::fromUtf8(Name));
  return separator;
}

// Qt ticks a checkable item before it says it was clicked; the command sets
// the tick itself, so the click's own tick is taken back first.
void OnClick(QObject* Context, QAction* Item, std::function<void()> Run) {
  // Context is the receiver, so the connection ends when the menu object is destroyed. For a
  // checkable item clicked while unticked, Qt has already ticked it (Checked is true), the lambda
  // unticks it, and Run decides. Items that are not checkable are left untouched.
  QObject::connect(Item, &QAction::triggered, Context, [Item, Run = std::move(Run)](bool Checked) {
    if (Item->isCheckable()) Item->setChecked(!Checked);
    Run();
  });
}

}  // namespace

// As a QObject child of the window, the menu is destroyed with it.
TBoxMenu::TBoxMenu(TBoxWindowBase* Window, IBoxMenuCommands& Commands)
    : QObject(Window), FWindow(Window), FCommands(Commands) {
  setObjectName(QStringLiteral("BoxMenu"));
  MainMenu = new QMenuBar(Window);
  MainMenu->setObjectName(QStringLiteral("MainMenu"));
  // In the window, never in a desktop's global menu: the window's layout
  // and the video-only view count it.
  MainMenu->setNativeMenuBar(false);
  MainMenu->hide();
  BuildFileMenu();
  Bouquets1 = TopMenu(MainMenu, "Bouquets", "Bouquets1");
  Server1 = TopMenu(MainMenu, "Server", "Server1");
  // Server and Streams are built but hidden; Update1 gets its click wired directly, without going
  // through Item.
  Server1->menuAction()->setVisible(false);
  Streams1 = TopMenu(MainMenu, "Streams", "Streams1");
  Streams1->menuAction()->setVisible(false);
  Update1 = Streams1->addAction(QStringLiteral("Update"));
  Update1->setObjectName(QStringLiteral("Update1"));
  OnClick(this, Update1, [this] { FCommands.Update1Click(); });
  // The channel items of "Bouquets" and "SubChannels" draw in a style of
  // their own.
  FChannelStyle = new TChannelItemStyle();
  FChannelStyle->setParent(this);
  // Adding it with addMenu places SubChannels in the bar after Streams and before Audio.
  SubChannels1 = new TChannelMenu(QStringLiteral("SubChannels"), FChannelStyle, MainMenu);
  SubChannels1->setObjectName(QStringLiteral("SubChannels1"));
  SubChannels1->menuAction()->setObjectName(QStringLiteral("SubChannels1"));
  MainMenu->addMenu(SubChannels1);
  SubChannels1->menuAction()->setVisible(false);
  Audio1 = TopMenu(MainMenu, "Audio", "Audio1");
  BuildControlMenu();
  BuildViewMenu();
  N1 = TopMenu(MainMenu, "?", "N1");
  HelpOnline1 = Item(N1, "Forum (Online)", "HelpOnline1", &IBoxMenuCommands::HelpOnline1Click);
  // Lumivo has no forum (README, "What Lumivo does not do on Linux").
  HelpOnline1->setVisible(false);
  HowTo1 = Item(N1, "Wiki (Online)", "HowTo1", &IBoxMenuCommands::HowTo1Click);
  About1 = Item(N1, "About", "About1", &IBoxMenuCommands::About1Click);
  Test2 = TopMenu(MainMenu, "Test", "Test2");
  Test2->menuAction()->setVisible(false);
  PopupMenu = new QMenu(Window);
  PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  // The popup asks for its contents each time just before it shows.
  connect(PopupMenu, &QMenu::aboutToShow, this, &TBoxMenu::PopupMenuPopup);
  BuildTrayMenu();
  // Mode changes of the window reach SetUpMode for as long as both objects exist.
  connect(Window, &TBoxWindowBase::ModeChanged, this, &TBoxMenu::SetUpMode);
  TPopupListEx::Install();
  FollowWindow();
}

TBoxMenu::~TBoxMenu() {
  // The menus are the window's children (the bar is placed in it, the
  // popups open over it) but belong to the menu.
  delete MainMenu;
  // Deleting a QObject removes it from its parent, so the window does not delete these a second
  // time.
  delete PopupMenu;
  delete PopUpTrayMenu;
}

// Command is a pointer to a member of IBoxMenuCommands and is called on FCommands at each click;
// Checkable defaults as declared.
QAction* TBoxMenu::Item(QMenu* Menu, const char* Caption, const char* Name, TCommand Command,
                        bool Checkable) {
  QAction* action = Menu->addAction(QString::fromUtf8(Caption));
  action->setObjectName(QString::fromUtf8(Name));
  action->setCheckable(Checkable);
  OnClick(this, action, [this, Command] { (FCommands.*Command)(); });
  return action;
}

void TBoxMenu::BuildFileMenu() {
  Datei1 = TopMenu(MainMenu, "File", "Datei1");
  ProgramSettings1 = Item(Datei1, "Options", "ProgramSettings1", &IBoxMenuCommands::Options1Click);
  N25 = Separator(Datei1, "N25");
  ChangeMode1 = SubMenu(Datei1, "Change Mode", "ChangeMode1");
  // The pointers let the loop fill live1, stream1, client1 and server2 in turn. ModeNames must
  // hold at least four words, taken in the same order.
  QAction** modes[] = {&live1, &stream1, &client1, &server2};
  const char* modeNames[] = {"live1", "stream1", "client1", "server2"};
  for (int i = 0; i < 4; ++i) {
    QAction* action = ChangeMode1->addAction(QString::fromUtf8(ModeNames[i].data(),
                                                               int(ModeNames[i].size())));
    action->setObjectName(QString::fromUtf8(modeNames[i]));
    action->setCheckable(true);
    action->setData(i);
    // Capturing i by value makes each entry pass its own mode (0 to 3) to ModeChange1Click.
    OnClick(this, action, [this, i] { FCommands.ModeChange1Click(i); });
    *modes[i] = action;
  }
  N9 = Separator(Datei1, "N9");
  RestartStream1 =
      Item(Datei1, "Restart Stream", "RestartStream1", &IBoxMenuCommands::VLCRestart1Click);
  N4 = Separator(Datei1, "N4");
  UDPStream1 = Item(Datei1, "UDP Stream", "UDPStream1", &IBoxMenuCommands::UDPStream1Click, true);
  N7 = Separator(Datei1, "N7");
  StopEPG1 = Item(Datei1, "Stop EPG Data", "StopEPG1", &IBoxMenuCommands::StopEPG1Click);
  ResetEPG1 = Item(Datei1, "Reset EPG Data", "ResetEPG1", &IBoxMenuCommands::ResetEPG1Click);
  UpdateEPGNow1 = Item(Datei1, "Update Channel EPG", "UpdateEPGNow1",
                       &IBoxMenuCommands::UpdateEPGNow1Click);
  N22 = Separator(Datei1, "N22");
  DeleteEPG1 = Item(Datei1, "Delete Lumivo.dat", "DeleteEPG1", &IBoxMenuCommands::DeleteEPG1Click);
  N6 = Separator(Datei1, "N6");
  Close1 = Item(Datei1, "Close", "Close1", &IBoxMenuCommands::Close1Click);
}

void TBoxMenu::BuildControlMenu() {
  Control1 = TopMenu(MainMenu, "Control", "Control1");
  // The template's items have no command of their own: each copy under a
  // box submenu carries its box (BuildPerBoxMenus).
  Kelbo1 = SubMenu(Control1, "Box", "Kelbo1");
  // The template menu itself never shows.
  Kelbo1->menuAction()->setVisible(false);
  // Template items get no OnClick, so clicking the template does nothing.
  auto templ = [this](const char* Caption, const char* Name, bool Checkable = false) {
    QAction* action = Kelbo1->addAction(QString::fromUtf8(Caption));
    action->setObjectName(QString::fromUtf8(Name));
    action->setCheckable(Checkable);
    return action;
  };
  N12 = Separator(Kelbo1, "N12");
  RebootKELBO1 = templ("Reboot", "RebootKELBO1");
  StandbyOnOff1 = templ("Standby", "StandbyOnOff1");
  Shutdown1 = templ("Shutdown", "Shutdown1");
  WakeUp1 = templ("Wake Up", "WakeUp1");
  N11 = Separator(Kelbo1, "N11");
  SPTS1 = templ("SPTS", "SPTS1", true);
  N10 = Separator(Kelbo1, "N10");
  Lock1 = templ("Lock", "Lock1");
  Unlock1 = templ("Unlock", "Unlock1");
  N2 = Separator(Control1, "N2");
  VLC1 = SubMenu(Control1, "VLC", "VLC1");
  VLCStop1 = Item(VLC1, "Stop", "VLCStop1", &IBoxMenuCommands::VLCStop1Click);
  VLCPlay1 = Item(VLC1, "Play", "VLCPlay1", &IBoxMenuCommands::VLCPlay1Click);
  VLCRestart1 = Item(VLC1, "Restart", "VLCRestart1", &IBoxMenuCommands::VLCRestart1Click);
  VLCMute1 = Item(VLC1, "Mute", "VLCMute1", &IBoxMenuCommands::VLCMute1Click, true);
  Telnet2 = SubMenu(Control1, "Telnet", "Telnet2");
  ChangePass1 = Item(Telnet2, "Change Password", "ChangePass1", &IBoxMenuCommands::ChangePass1Click);
  Restartnhttpd1 = Item(Telnet2, "Restart Webserver", "Restartnhttpd1",
                        &IBoxMenuCommands::Restartnhttpd1Click);
  Reboot1 = Telnet2->addAction(QStringLiteral("Reboot Box"));
  Reboot1->setObjectName(QStringLiteral("Reboot1"));
  // RebootClick gets -1 here, unlike the per-box copies, which carry their box.
  OnClick(this, Reboot1, [this] { FCommands.RebootClick(-1); });
  N8 = Separator(Telnet2, "N8");
  Login1 = Item(Telnet2, "Login", "Login1", &IBoxMenuCommands::Login1Click);
  Logout1 = Item(Telnet2, "Logout", "Logout1", &IBoxMenuCommands::Logout1Click);
  N17 = Separator(Telnet2, "N17");
  View2 = Item(Telnet2, "Display", "View2", &IBoxMenuCommands::Telnet1Click);
  Compression1 = SubMenu(Control1, "Compression", "Compression1");
  // Compression is built but hidden.
  Compression1->menuAction()->setVisible(false);
  N19 = Separator(Control1, "N19");
  Open1 = SubMenu(Control1, "Open...", "Open1");
  OpenLumivoDirectory1 = Item(Open1, "Lumivo Directory", "OpenLumivoDirectory1",
                              &IBoxMenuCommands::OpenLumivoDirectory1Click);
  OpenUserDirectory1 = Item(Open1, "Config Directory", "OpenUserDirectory1",
                            &IBoxMenuCommands::OpenUserDirectory1Click);
  Recording1 = Item(Open1, "Record Directory", "Recording1", &IBoxMenuCommands::Recording1Click);
  N5 = Separator(Open1, "N5");
  ShowLogfile1 = Item(Open1, "Logfile", "ShowLogfile1", &IBoxMenuCommands::ShowLogfile1Click);
  OpenInifile1 = Item(Open1, "Inifile", "OpenInifile1", &IBoxMenuCommands::OpenInifile1Click);
  N14 = Separator(Control1, "N14");
  CopyInternalStreamURL1 = Item(Control1, "Copy Internal Stream URL", "CopyInternalStreamURL1",
                                &IBoxMenuCommands::CopyInternalStreamURL1Click);
  CopyProvideStreamURL1 = Item(Control1, "Copy Provide Stream URL", "CopyProvideStreamURL1",
                               &IBoxMenuCommands::CopyProvideStreamURL1Click);
  CopyLiveURL1 =
      Item(Control1, "Copy Live Stream URL", "CopyLiveURL1", &IBoxMenuCommands::CopyLiveURL1Click);
}

void TBoxMenu::BuildViewMenu() {
  // One checkable item per word of Words, its position as data.
  auto indexed = [this](QMenu* Menu, TWordTable Words, TIndexedCommand Command) {
    int position = 0;
    for (std::string_view word : Words) {
      QAction* action = Menu->addAction(QString::fromUtf8(word.data(), int(word.size())));
      action->setObjectName(Menu->objectName() + QString::number(position));
      action->setCheckable(true);
      action->setData(position);
      OnClick(this, action, [this, Command, position] { (FCommands.*Command)(position); });
      ++position;
    }
  };
  View1 = TopMenu(MainMenu, "View", "View1");
  VideoOnly1 = Item(View1, "Video Only", "VideoOnly1", &IBoxMenuCommands::VideoOnly1Click, true);
  alwaysontop1 =
      Item(View1, "Always On Top", "alwaysontop1", &IBoxMenuCommands::alwaysontop1Click, true);
  Fullscreen1 = Item(View1, "Fullscreen", "Fullscreen1", &IBoxMenuCommands::Fullscreen1Click, true);
  N15 = Separator(View1, "N15");
  KelboOSD1 = Item(View1, "Box OSD", "KelboOSD1", &IBoxMenuCommands::KelboOSD1Click);
  N3 = Separator(View1, "N3");
  EPG1 = SubMenu(View1, "Show OSD", "EPG1");
  EPGInfo1 = Item(EPG1, "EPG Info", "EPGInfo1", &IBoxMenuCommands::EPGInfo1Click);
  EPGDetails1 = Item(EPG1, "EPG Details", "EPGDetails1", &IBoxMenuCommands::EPGDetails1Click);
  EPGAudio1 = Item(EPG1, "EPG Audio", "EPGAudio1", &IBoxMenuCommands::EPGAudio1Click);
  EPGBouquets1 = Item(EPG1, "EPG Bouquets", "EPGBouquets1", &IBoxMenuCommands::EPGBouquets1Click);
  EPGChannels1 = Item(EPG1, "EPG Channels", "EPGChannels1", &IBoxMenuCommands::EPGChannels1Click);
  EPGChannelPrograms1 = Item(EPG1, "EPG Channel Programs", "EPGChannelPrograms1",
                             &IBoxMenuCommands::EPGChannelPrograms1Click);
  EPGTimerlist1 =
      Item(EPG1, "EPG Timerlist", "EPGTimerlist1", &IBoxMenuCommands::EPGTimerlist1Click);
  N18 = Separator(View1, "N18");
  Deinterlace1 = SubMenu(View1, "Deinterlace", "Deinterlace1");
  indexed(Deinterlace1, DeinterlaceModes, &IBoxMenuCommands::Deinterlace1Click);
  N20 = Separator(View1, "N20");
  Output1 = SubMenu(View1, "Output", "Output1");
  indexed(Output1, VideoOutputs, &IBoxMenuCommands::Output1Click);
  N13 = Separator(View1, "N13");
  VideoAR = SubMenu(View1, "Video AR", "VideoAR");
  indexed(VideoAR, AspectRatioValues, &IBoxMenuCommands::VideoARClick);
  VideoCrop = SubMenu(View1, "Video Crop", "VideoCrop");
  indexed(VideoCrop, CropValues, &IBoxMenuCommands::VideoCropClick);
  WindowAR = SubMenu(View1, "Window AR", "WindowAR");
  const char* sizeCaptions[] = {"4:3 small (192x144)",  "4:3 middle (384x288)",
                                "4:3 big (768x576)",    "16:9 small (160x90)",
                                "16:9 middle (320x180)", "16:9 big (640x360)"};
  const char* sizeNames[] = {"klein1", "mittel1", "gro1", "klein2", "mittel2", "gro2"};
  QAction** sizes[] = {&klein1, &mittel1, &gro1, &klein2, &mittel2, &gro2};
  // The six window sizes are plain entries, not checkable; each passes its index, 0 to 5, to
  // WindowARClick.
  for (int i = 0; i < 6; ++i) {
    QAction* action = WindowAR->addAction(QString::fromUtf8(sizeCaptions[i]));
    action->setObjectName(QString::fromUtf8(sizeNames[i]));
    action->setData(i);
    OnClick(this, action, [this, i] { FCommands.WindowARClick(i); });
    *sizes[i] = action;
  }
  N16 = Separator(View1, "N16");
  Direct3DDesktop1 = Item(View1, "Direct3D Desktop", "Direct3DDesktop1",
                          &IBoxMenuCommands::Direct3DDesktop1Click, true);
  // libvlc has no desktop (wallpaper) output on X11.
  Direct3DDesktop1->setVisible(false);
  N26 = Separator(View1, "N26");
  Snapshot = Item(View1, "Snapshot", "Snapshot", &IBoxMenuCommands::SnapshotClick);
}

void TBoxMenu::BuildTrayMenu() {
  // The tray menu gets the window as its parent, like PopupMenu, and the destructor frees it.
  PopUpTrayMenu = new QMenu(FWindow);
  PopUpTrayMenu->setObjectName(QStringLiteral("PopUpTrayMenu"));
  ResetWindowPosition1 = PopUpTrayMenu->addAction(QStringLiteral("Reset Window Position"));
  ResetWindowPosition1->setObjectName(QStringLiteral("ResetWindowPosition1"));
  OnClick(this, ResetWindowPosition1, [this] { FCommands.ResetWindowPosition1Click(); });
  Options1 = PopUpTrayMenu->addAction(QStringLiteral("Options"));
  Options1->setObjectName(QStringLiteral("Options1"));
  OnClick(this, Options1, [this] { FCommands.Options1Click(); });
  N23 = Separator(PopUpTrayMenu, "N23");
  MenuItem1 = PopUpTrayMenu->addAction(QStringLiteral("Close"));
  MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
  OnClick(this, MenuItem1, [this] { FCommands.Close1Click(); });
}

// Only checkable entries change; a null Item unticks them all.
void TBoxMenu::CheckOnly(QMenu* Menu, QAction* Item) {
  if (!Menu) return;
  for (QAction* action : Menu->actions())
    if (action->isCheckable()) action->setChecked(action == Item);
}

// Position counts every action, separators included. An out-of-range position, such as 5 in a
// three-entry menu, unticks everything.
void TBoxMenu::CheckOnly(QMenu* Menu, int Position) {
  if (!Menu) return;
  const QList<QAction*> actions = Menu->actions();
  CheckOnly(Menu, Position >= 0 && Position < actions.size() ? actions[Position] : nullptr);
}

// Only the bar's top-level entries change, hidden ones included; the items beneath them become
// unreachable through a disabled entry.
void TBoxMenu::EnableTopLevel(bool Enabled) {
  for (QAction* action : MainMenu->actions()) action->setEnabled(Enabled);
}
