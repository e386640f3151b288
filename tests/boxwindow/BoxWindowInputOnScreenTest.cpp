// The box window's input on a real X server with a window manager (ctest
// runs this suite under xvfb-run): libvlc plays the simulator's stream in
// the window, and xdotool presses Esc over the video and double-clicks it,
// as a user does. The keys and clicks go the whole way: X, Qt, the input
// hook, the window's filters and the hotkeys. In full screen a move shows
// the cursor for a second. Fails on other platforms.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QScrollArea>
#include <memory>

#include "BoxVideo.h"
#include "FormFS.h"
#include "HotkeyManager.h"
#include "IniFile.h"
#include "InputHook.h"
#include "OnScreenZapFixture.h"

namespace input_test {

using namespace zap_test;

class BoxWindowInputOnScreen : public onscreen::OnScreenZapTest {
 protected:
  BoxWindowInputOnScreen() : OnScreenZapTest("127.0.0.141") {}
  void TearDown() override {
    UnHookMouseKey();
    OnScreenZapTest::TearDown();
  }
};

// xdotool with its arguments; true when it ran and succeeded.
bool XDoTool(const QStringList& Arguments) { return QProcess::execute("xdotool", Arguments) == 0; }

QPoint Centre(const QWidget* W) { return W->mapToGlobal(W->rect().center()); }

TEST_F(BoxWindowInputOnScreen, EscOverTheVideoEntersFullScreenAndADoubleClickLeavesIt) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  LoadHotkeys();

  Window->setGeometry(60, 60, 480, 360);
  ASSERT_TRUE(ShowAndPlay());
  HookMouseKey();
  Opt->log_messages = true;

  const QPoint video = Centre(Window->BoxVideo);
  ASSERT_TRUE(XDoTool({"mousemove", QString::number(video.x()), QString::number(video.y())}));
  // The window has the keyboard (the video's output may have taken it for a
  // moment while it made its window).
  Window->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == Window.get(); }, 5000));
  Logged();
  ASSERT_TRUE(XDoTool({"key", "Escape"}));
  const TFormFS* form = Box->VLC->VlcPlay->FullScreenForm();
  ASSERT_TRUE(WaitFor([&] { return FullscreenActive && Window->BoxVideo->window() == form; },
                      10000))
      << "Esc did not enter full screen\n" << Logged();
  EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == form; }, 5000));

  const QPoint full = Centre(Window->BoxVideo);
  // A move shows the cursor; a second later it hides again.
  ASSERT_TRUE(XDoTool({"mousemove", QString::number(full.x()), QString::number(full.y())}));
  EXPECT_TRUE(WaitFor([&] { return Window->BoxVideo->cursor().shape() == Qt::ArrowCursor; },
                      5000));
  EXPECT_TRUE(WaitFor([&] { return Window->BoxVideo->cursor().shape() == Qt::BlankCursor; },
                      5000));
  ASSERT_TRUE(XDoTool({"click", "--repeat", "2", "--delay", "80", "1"}));
  EXPECT_TRUE(WaitFor([&] { return !FullscreenActive && Window->BoxVideo->window() == Window.get(); },
                      5000))
      << "the double-click did not leave full screen";
  EXPECT_TRUE(Box->VLC->VlcPlay->IsPlaying()) << "the stream goes on through both";
}

}  // namespace input_test
