// The telnet console in the box window, off screen, on a box of the
// simulator: T opens it and logs in; keys typed at the keyboard then reach
// the box through the console's view while the window's hotkeys see them
// too (the input hook swallows nothing): a letter or Backspace neither
// closes the console nor runs an action, Esc closes it without full screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "BoxVideo.h"
#include "FrmOSD_Info.h"
#include "FrmOSD_Telnet.h"
#include "HotkeyManager.h"
#include "IniFile.h"
#include "InputHook.h"
#include "OSDForms.h"
#include "TelnetView.h"
#include "ZapFixture.h"

namespace telnet_window_test {

using namespace zap_test;

class TTelnetWindow : public TBoxWindow {
 public:
  void ToggleFullscreen() override { ++Toggles; }
  int Toggles = 0;
};

class BoxWindowTelnet : public ZapTest {
 protected:
  BoxWindowTelnet() { BoxAddress = "127.0.0.214"; }

  void SetUp() override {
    ZapTest::SetUp();
    if (HasFatalFailure()) return;
    Window.reset();
    auto* window = new TTelnetWindow;
    Window.reset(window);
    W = window;
    W->SetWindowBox(Box);
    Box->telnet_port = std::to_string(Sim->TelnetPort());
    Handler.RegisterMainWindow(W);
    WindowHandler = &Handler;
    Ini = std::make_unique<TIniFile>((Folder / "Lumivo.ini").string());
    Scroll.setWidget(new QWidget);
    HotkeyManager = new THotkeyManager(*Ini);
    HotkeyManager->LoadFromIni(&Scroll);
    Console = TelnetForm(W->OSD());
    ASSERT_TRUE(Console);
    W->show();
    W->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == W; }, 5000));
    HookMouseKey();
  }

  void TearDown() override {
    UnHookMouseKey();
    delete HotkeyManager;
    HotkeyManager = nullptr;
    W = nullptr;
    ZapTest::TearDown();
  }

  // A key at the keyboard: the focused widget gets it, the hook posts it to
  // the window, whose key block of the key before is over.
  void Type(Qt::Key Key) {
    W->KeyBlock.Clear();
    QTest::keyClick(W->windowHandle(), Key);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  std::vector<std::string> Commands() const { return Sim->State().TelnetCommands; }

  TWindowHandler Handler;
  std::unique_ptr<TIniFile> Ini;
  QScrollArea Scroll;
  TTelnetWindow* W = nullptr;
  TFrmOSD_Telnet* Console = nullptr;
};

TEST_F(BoxWindowTelnet, TOpensTheConsoleWhoseViewTakesTheTypedKeys) {
  W->ShowInfoBar();
  Type(Qt::Key_T);
  ASSERT_TRUE(Console->IsShown());
  EXPECT_TRUE(Box->TelnetLoggedIn);
  EXPECT_FALSE(InfoForm(W->OSD())->IsShown()) << "all OSDs hide first";
  ASSERT_EQ(QApplication::focusWidget(), Console->View);
  ASSERT_TRUE(WaitFor([&] { return Console->View->Text().endsWith("# "); }, 5000));

  // T again is a letter for the box, Backspace takes back the B, I shows no
  // info bar over the console.
  for (Qt::Key key : {Qt::Key_T, Qt::Key_B, Qt::Key_Backspace, Qt::Key_I, Qt::Key_Return})
    Type(key);
  ASSERT_TRUE(WaitFor([&] { return !Commands().empty(); }, 5000));
  EXPECT_EQ(Commands(), std::vector<std::string>{"ti"});
  // The box takes the line before it answers: its answer comes a moment later.
  ASSERT_TRUE(WaitFor([&] { return Console->View->Text().contains("ti: not found"); }, 5000));
  EXPECT_TRUE(Console->IsShown());
  EXPECT_FALSE(InfoForm(W->OSD())->IsShown());
  EXPECT_EQ(W->Toggles, 0);

  // Esc closes the console and is not the full-screen key meanwhile.
  Type(Qt::Key_Escape);
  EXPECT_FALSE(Console->IsShown());
  EXPECT_EQ(W->Toggles, 0);

  // Opened again it still shows the session's text and does not log in again.
  Type(Qt::Key_T);
  ASSERT_TRUE(Console->IsShown());
  EXPECT_TRUE(Console->View->Text().contains("ti: not found"));
  EXPECT_EQ(Sim->State().TelnetLogins, 1);
}

}  // namespace telnet_window_test
