// The box window's menus as the window carries them, off screen and without
// a box: the fixed tree, the items each program mode shows, the right-click
// menu, the menu-loop events, the tray icon's click and the "?" and tray
// commands.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "Delay.h"
#include "FrmOptions.h"
#include "FrmSplash.h"
#include "Options.h"
#include "PopupListEx.h"
#include "QtAppFixture.h"
#include "QtWait.h"
#include "Settings.h"
#include "Paths.h"
#include "ShellOpen.h"
#include "TestSupport.h"
#include "WordTables.h"

namespace {

using testsupport::PumpQtEvents;
using testsupport::WaitFor;

bool WaitQt(const std::function<bool()>& Done) {
  return WaitFor(Done, std::chrono::seconds(10), PumpQtEvents);
}

// The object names of Actions, in order.
std::vector<std::string> Names(const QList<QAction*>& Actions) {
  std::vector<std::string> names;
  for (const QAction* action : Actions) names.push_back(action->objectName().toStdString());
  return names;
}

// Records the menu-loop events a window receives, in order.
class TLoopRecorder : public QObject {
 public:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    const QEvent::Type type = Event->type();
    if (type == MenuLoopEnteredMsg()) Seen.push_back("entered");
    if (type == PopupClosedMsg()) Seen.push_back("popup closed");
    if (type == MenuLoopLeftMsg()) Seen.push_back("left");
    return QObject::eventFilter(Watched, Event);
  }
  std::vector<std::string> Take() { return std::exchange(Seen, {}); }
  std::vector<std::string> Seen;
};

class BoxMenuShell : public QtAppFixture, protected testsupport::TSettingsAndLog {
 protected:
  void SetUp() override {
    QtAppFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(Begin("lumivo-menushell"));
    testsupport::BeginProgramState();
    Window = std::make_unique<TBoxWindow>();
    Menu = Window->BoxMenu;
  }
  void TearDown() override {
    Window.reset();
    Dialog.reset();
    Settings.reset();
    testsupport::EndProgramState();
    FrmSplash = nullptr;
    End();
    QtAppFixture::TearDown();
  }
  // The item (or the submenu's entry) of that component name.
  QAction* Item(const std::string& Name) const {
    QAction* action = Window->findChild<QAction*>(QString::fromStdString(Name));
    EXPECT_NE(action, nullptr) << Name;
    return action;
  }
  void ShowActive() {
    Window->show();
    QApplication::setActiveWindow(Window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  }
  // The options dialog exists (the tray does nothing before).
  void MakeOptionsDialog() {
    std::ofstream(Folder / "Lumivo.ini") << "[General]\nip_pc=127.0.0.1\n";
    Settings = std::make_unique<TSettings>((Folder / "Lumivo.ini").string());
    Settings->LoadSettings(true);
    Dialog = std::make_unique<TFrmOptions>(*Settings, (Folder / "plugins/").string());
  }

  // Another window takes the activation: the box window is not in front.
  void ActivateOther() {
    Other.show();
    QApplication::setActiveWindow(&Other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Other));
  }

  QWidget Other;
  std::unique_ptr<TBoxWindow> Window;
  TBoxMenu* Menu = nullptr;
  std::unique_ptr<TSettings> Settings;
  std::unique_ptr<TFrmOptions> Dialog;
};

TEST_F(BoxMenuShell, TheBarHoldsTheFixedTreeInItsOrder) {
  EXPECT_EQ(Names(Menu->MainMenu->actions()),
            (std::vector<std::string>{"Datei1", "Bouquets1", "Server1", "Streams1",
                                      "SubChannels1", "Audio1", "Control1", "View1", "N1",
                                      "Test2"}));
  QStringList captions;
  for (const QAction* top : Menu->MainMenu->actions()) captions << top->text();
  EXPECT_EQ(captions, QStringList({"File", "Bouquets", "Server", "Streams", "SubChannels",
                                   "Audio", "Control", "View", "?", "Test"}));
  EXPECT_EQ(Names(Menu->Datei1->actions()),
            (std::vector<std::string>{"ProgramSettings1", "N25", "ChangeMode1", "N9",
                                      "RestartStream1", "N4", "UDPStream1", "N7", "StopEPG1",
                                      "ResetEPG1", "UpdateEPGNow1", "N22", "DeleteEPG1", "N6",
                                      "Close1"}));
  // "Control": the hidden template, then exactly ten fixed items.
  const QList<QAction*> control = Menu->Control1->actions();
  ASSERT_GE(control.size(), TBoxMenu::kControlFixedItems);
  EXPECT_EQ(Names(control.mid(control.size() - TBoxMenu::kControlFixedItems)),
            (std::vector<std::string>{"N2", "VLC1", "Telnet2", "Compression1", "N19", "Open1",
                                      "N14", "CopyInternalStreamURL1", "CopyProvideStreamURL1",
                                      "CopyLiveURL1"}));
  EXPECT_FALSE(Menu->Kelbo1->menuAction()->isVisible());
  EXPECT_EQ(Names(Menu->N1->actions()),
            (std::vector<std::string>{"HelpOnline1", "HowTo1", "About1"}));
  EXPECT_EQ(Names(Menu->PopUpTrayMenu->actions()),
            (std::vector<std::string>{"ResetWindowPosition1", "Options1", "N23", "MenuItem1"}));
  for (const char* hidden : {"Server1", "Streams1", "SubChannels1", "Test2"})
    EXPECT_FALSE(Item(hidden)->isVisible()) << hidden;
  // The indexed items carry their table position.
  const std::pair<QMenu*, size_t> indexed[] = {
      {Menu->ChangeMode1, ModeNames.size()},     {Menu->Deinterlace1, DeinterlaceModes.size()},
      {Menu->Output1, VideoOutputs.size()},      {Menu->VideoAR, AspectRatioValues.size()},
      {Menu->VideoCrop, CropValues.size()}};
  for (const auto& [menu, count] : indexed) {
    SCOPED_TRACE(menu->objectName().toStdString());
    ASSERT_EQ(size_t(menu->actions().size()), count);
    for (int i = 0; i < int(count); ++i) EXPECT_EQ(menu->actions()[i]->data().toInt(), i);
  }
  // Keys belong to the hotkeys: no item has a shortcut or a mnemonic.
  for (const QAction* action : Window->findChildren<QAction*>()) {
    EXPECT_TRUE(action->shortcut().isEmpty()) << action->objectName().toStdString();
    EXPECT_FALSE(action->text().contains('&')) << action->text().toStdString();
  }
}

TEST_F(BoxMenuShell, EachProgramModeShowsItsOwnItems) {
  struct TRow {
    const char* Name;
    bool Live, Server, Client, Stream;
  };
  const TRow kTable[] = {
      {"StopEPG1", 1, 0, 0, 0},         {"ResetEPG1", 1, 0, 0, 0},
      {"N22", 1, 0, 0, 0},              {"DeleteEPG1", 1, 0, 0, 0},
      {"N6", 1, 0, 0, 0},               {"UpdateEPGNow1", 0, 0, 0, 0},
      {"SubChannels1", 0, 0, 0, 0},     {"UDPStream1", 1, 0, 1, 0},
      {"N4", 1, 0, 1, 0},               {"Compression1", 1, 0, 1, 0},
      {"Bouquets1", 1, 1, 1, 0},        {"N2", 1, 1, 1, 0},
      {"Audio1", 1, 0, 1, 1},           {"Streams1", 0, 0, 0, 1},
      {"KelboOSD1", 1, 1, 0, 0},        {"N3", 1, 1, 0, 0},
      {"Telnet2", 1, 1, 0, 0},          {"Fullscreen1", 1, 0, 1, 1},
      {"Deinterlace1", 1, 0, 1, 1},     {"N20", 1, 0, 1, 1},
      {"Output1", 1, 0, 1, 1},          {"N13", 1, 0, 1, 1},
      {"VideoAR", 1, 0, 1, 1},          {"VideoCrop", 1, 0, 1, 1},
      {"Snapshot", 1, 0, 1, 1},         {"N16", 1, 0, 1, 1},
      {"N26", 1, 0, 1, 1},
      // Untouched by the mode.
      {"Close1", 1, 1, 1, 1},           {"VLC1", 1, 1, 1, 1},
      {"VideoOnly1", 1, 1, 1, 1},       {"Control1", 1, 1, 1, 1},
  };
  // An order that turns every row on and off again.
  for (const int mode : {pmLive, pmStream, pmServer, pmClient, pmLive}) {
    SCOPED_TRACE(std::string(ModeNames[mode]));
    emit Window->ModeChanged(mode);
    for (const TRow& row : kTable) {
      const bool shown = mode == pmLive     ? row.Live
                         : mode == pmServer ? row.Server
                         : mode == pmClient ? row.Client
                                            : row.Stream;
      EXPECT_EQ(Item(row.Name)->isVisible(), shown) << row.Name;
    }
  }
}

TEST_F(BoxMenuShell, TheRightClickMenuIsTheBarWithoutHelpAndTestOnceAfterTwoOpenings) {
  // A disabled entry stays out; a hidden one comes along hidden.
  Menu->Audio1->menuAction()->setEnabled(false);
  for (int opening = 0; opening < 2; ++opening) {
    Menu->PopupMenu->popup(QPoint(20, 20));
    ASSERT_TRUE(WaitQt([&] { return Menu->PopupMenu->isVisible(); }));
    Menu->PopupMenu->hide();
  }
  EXPECT_EQ(Names(Menu->PopupMenu->actions()),
            (std::vector<std::string>{"Datei1", "Bouquets1", "Server1", "Streams1",
                                      "SubChannels1", "Control1", "View1"}));
  EXPECT_FALSE(Menu->PopupMenu->actions()[2]->isVisible());
  // The entries open the bar's own submenus: their items are the same.
  EXPECT_EQ(Menu->PopupMenu->actions()[0]->menu(), Menu->Datei1);
}

TEST_F(BoxMenuShell, TheDelayedPopUpShowsTheRightClickMenuUntilItCloses) {
  ASSERT_NO_FATAL_FAILURE(ShowActive());
  bool shownWhileOpen = false, showingWhileOpen = false;
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (!Menu->PopupMenu->isVisible()) return;
    shownWhileOpen = !Menu->PopupMenu->actions().isEmpty();
    showingWhileOpen = Window->PopupShowing;
    Menu->PopupMenu->close();
  });
  closer.start();
  Window->TimerPopUp->start();
  ASSERT_TRUE(WaitQt([&] { return shownWhileOpen; }));
  EXPECT_TRUE(showingWhileOpen);
  EXPECT_TRUE(WaitQt([&] { return !Window->PopupShowing; })) << "its closing ends it";
  EXPECT_FALSE(Window->TimerPopUp->isActive());
}

// The menu opens inside a wait that pumps messages (as a zap's waits do):
// the wait goes on and ends while the menu is still open, instead of
// waiting for the menu to close.
TEST_F(BoxMenuShell, TheRightClickMenuHoldsNoWaitItOpensIn) {
  ASSERT_NO_FATAL_FAILURE(ShowActive());
  // Closes the menu once it has been open for a while, so that a wait
  // held by the menu ends too.
  int openTicks = 0;
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (Menu->PopupMenu->isVisible() && ++openTicks > 300) Menu->PopupMenu->close();
  });
  closer.start();
  Window->TimerPopUp->setInterval(0);
  Window->TimerPopUp->start();
  Delay(200);
  const bool endedWhileOpen = Menu->PopupMenu->isVisible();
  EXPECT_TRUE(endedWhileOpen) << "the wait ended only once the menu closed";
  Menu->PopupMenu->close();
  EXPECT_TRUE(WaitQt([&] { return !Window->PopupShowing; }));
}

TEST_F(BoxMenuShell, MenuLoopEventsComeOnceForTheWholeLoop) {
  ASSERT_NO_FATAL_FAILURE(ShowActive());
  TLoopRecorder recorder;
  Window->installEventFilter(&recorder);
  using TSeen = std::vector<std::string>;

  // A menu of the bar, then a submenu of it.
  Menu->Datei1->popup(QPoint(10, 30));
  EXPECT_EQ(recorder.Take(), TSeen{"entered"});
  EXPECT_TRUE(Window->InMenuLoop);
  Menu->ChangeMode1->popup(QPoint(120, 60));
  ASSERT_TRUE(Menu->ChangeMode1->isVisible());
  // The submenu closing under its open parent says nothing.
  Menu->ChangeMode1->hide();
  EXPECT_EQ(recorder.Take(), TSeen{});
  EXPECT_TRUE(Window->InMenuLoop);
  Window->PopupShowing = true;
  Menu->Datei1->hide();
  EXPECT_EQ(recorder.Take(), (TSeen{"popup closed", "left"}));
  EXPECT_FALSE(Window->InMenuLoop);
  EXPECT_FALSE(Window->PopupShowing);

  // The right-click menu is a loop of its own.
  Menu->PopupMenu->popup(QPoint(40, 40));
  EXPECT_TRUE(Window->InMenuLoop);
  Menu->PopupMenu->hide();
  EXPECT_EQ(recorder.Take(), (TSeen{"entered", "popup closed", "left"}));

  // A menu deleted while open ends its loop too.
  auto* passing = new QMenu(Window.get());
  passing->addAction(QStringLiteral("one"));
  passing->popup(QPoint(50, 50));
  delete passing;
  EXPECT_EQ(recorder.Take(), (TSeen{"entered", "popup closed", "left"}));
  EXPECT_FALSE(Window->InMenuLoop);
  Window->removeEventFilter(&recorder);
}

TEST_F(BoxMenuShell, ATrayClickBringsTheWindowBackOnlyWhenNothingHoldsIt) {
  struct TCase {
    const char* Name;
    bool Dialog;
    Qt::MouseButton Button;
    bool Starting, Switching, Fullscreen;
    bool Shown;
  };
  const TCase kCases[] = {
      {"before the options dialog exists", false, Qt::LeftButton, false, false, false, false},
      {"the right button", true, Qt::RightButton, false, false, false, false},
      {"while starting", true, Qt::LeftButton, true, false, false, false},
      {"while switching", true, Qt::LeftButton, false, true, false, false},
      {"in full screen", true, Qt::LeftButton, false, false, true, false},
      {"a left click", true, Qt::LeftButton, false, false, false, true},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    if (c.Dialog && !Dialog) MakeOptionsDialog();
    Window->hide();
    ASSERT_NO_FATAL_FAILURE(ActivateOther());
    Starting = c.Starting;
    SwitchBusy = c.Switching;
    FullscreenActive = c.Fullscreen;
    Window->TrayMouseDown(c.Button);
    Starting = SwitchBusy = FullscreenActive = false;
    EXPECT_EQ(Window->isVisible(), c.Shown);
  }
  // From minimised, and with the splash closed.
  TFrmSplash splash;
  FrmSplash = &splash;
  splash.show();
  Window->showMinimized();
  ASSERT_NO_FATAL_FAILURE(ActivateOther());
  Window->TrayMouseDown(Qt::LeftButton);
  EXPECT_FALSE(Window->isMinimized());
  EXPECT_TRUE(Window->isVisible());
  EXPECT_FALSE(splash.isVisible());
  FrmSplash = nullptr;
}

TEST_F(BoxMenuShell, HelpShowsTheReadmeAndAboutCentresTheSplashOnTheWindow) {
  // There is no forum: its item is hidden. The wiki item shows the README
  // beside the program, or says in the status line that it cannot.
  EXPECT_FALSE(Menu->HelpOnline1->isVisible());
  EXPECT_TRUE(Menu->HowTo1->isVisible());
  std::vector<QUrl> opened;
  bool opens = true;
  const TShellOpenHandler previous = SetShellOpenHandler([&](const QUrl& Url) {
    opened.push_back(Url);
    return opens;
  });
  Menu->HowTo1->trigger();
  opens = false;
  Menu->HowTo1->trigger();
  SetShellOpenHandler(previous);
  const QUrl readme = QUrl::fromLocalFile(QString::fromStdString(AppDir() + "README.md"));
  EXPECT_EQ(opened, (std::vector<QUrl>{readme, readme}));
  EXPECT_EQ(Window->BoxStatus->LastText,
            "The desktop cannot open " + AppDir() + "README.md (no application for it)");

  Window->move(70, 40);
  ASSERT_NO_FATAL_FAILURE(ShowActive());
  TFrmSplash splash(Window.get());
  FrmSplash = &splash;
  QPoint shownAt;
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (!splash.isVisible()) return;
    shownAt = splash.pos();
    splash.hide();
  });
  closer.start();
  // Modal: returns once the splash is closed.
  Menu->About1->trigger();
  const QRect frame = Window->frameGeometry();
  EXPECT_EQ(shownAt, QPoint((frame.width() - splash.width()) / 2 + frame.left(),
                            (frame.height() - splash.height()) / 2 + frame.top()));
  FrmSplash = nullptr;
}

TEST_F(BoxMenuShell, ResetWindowPositionCentresOnTheWindowsMonitor) {
  // The arithmetic with the monitor as given: a second monitor right of the
  // first, one left of it, odd sizes (halves truncated).
  struct TCase {
    QRect Monitor;
    QSize Frame;
    QPoint Expected;
  };
  const TCase kCases[] = {
      {{1920, 0, 1280, 1024}, {394, 400}, {1920 + 640 - 197, 512 - 200}},
      {{-1024, 0, 1024, 768}, {301, 201}, {-1024 + 512 - 150, 384 - 100}},
      {{0, 0, 1280, 720}, {1281, 721}, {640 - 640, 360 - 360}},
  };
  for (const TCase& c : kCases) EXPECT_EQ(CentredOnMonitor(c.Monitor, c.Frame), c.Expected);

  // The tray item moves the window itself.
  Window->move(3, 4);
  ASSERT_NO_FATAL_FAILURE(ShowActive());
  Menu->ResetWindowPosition1->trigger();
  EXPECT_EQ(Window->frameGeometry().topLeft(),
            CentredOnMonitor(Window->screen()->geometry(), Window->frameGeometry().size()));
  EXPECT_NE(Window->pos(), QPoint(3, 4));
}

}  // namespace
