// "UDP Stream" switched off while the stream watch plays a UDP stream again
// that never comes (a box that does not answer its UDP stream command and
// sends nothing; one that refuses it is not played again), on a real X server:
// the window plays the box's HTTP stream. With LUMIVO_SCREENSHOT_DIR set the
// screen is saved there.

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>
#include <memory>
#include <string>

#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "BoxStatus.h"
#include "BoxVideo.h"
#include "BoxWindowGlobals.h"
#include "OSDForms.h"
#include "OnScreenZapFixture.h"
#include "ScreenGrab.h"
#include "VLCThread.h"

namespace udp_toggle_onscreen_test {

using namespace zap_test;

class UdpToggleOnScreen : public onscreen::OnScreenZapTest {
protected:
  UdpToggleOnScreen() : OnScreenZapTest("127.0.0.229") {}

  void TearDown() override {
    if (Window && Window->VLCThread)
      Window->StopVLCThread();
    OnScreenZapTest::TearDown();
  }

  std::string Status() const { return Window->BoxStatus->LastText; }

  int32_t Displayed() const {
    TVLCStats stats;
    if (Box->VLC->VlcPlay)
      Box->VLC->VlcPlay->GetStats(stats);
    return stats.i_displayed_pictures;
  }
};

TEST_F(UdpToggleOnScreen,
       UdpOffWhileALostUdpStreamIsPlayedAgainPlaysTheHttpStream) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  Window->move(60, 60);
  Window->SetVideoSize(640, 360);
  ASSERT_TRUE(ShowAndPlay());
  Window->VLCThread = std::make_unique<TVLCThread>(*Window);
  Window->StartVLCThread();

  // The box does not answer its UDP stream command and sends nothing.
  TBoxFaults faults;
  faults.Web = TWebFault::NoAnswer;
  faults.HangMs = 1500;
  faults.OnlyPath = "/control/exec";
  Sim->SetFaults(faults);
  // The user's "UDP Stream".
  Window->MenuCommands->UDPStream1Click();
  ASSERT_TRUE(Box->UseUDP);
  ASSERT_TRUE(WaitFor([&] { return Window->StreamLost(); }, 20000)) << Logged();

  // The switch comes while a replay waits for its stream: its start pumps
  // messages, so a menu click or a hotkey runs in the middle of it.
  bool toggled = false;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (toggled || !Window->StreamLost() || !SwitchBusy ||
        !Status().starts_with("caching..."))
      return;
    toggled = true;
    Window->MenuCommands->UDPStream1Click();
  });
  poll.start();
  ASSERT_TRUE(WaitFor([&] { return toggled; }, 20000)) << Logged();
  poll.stop();
  EXPECT_FALSE(Box->UseUDP);
  EXPECT_FALSE(Window->BoxMenu->UDPStream1->isChecked());

  // The HTTP stream plays: pictures are shown again, the window's video is
  // not black, and the status line says what plays.
  const int32_t before = Displayed();
  EXPECT_TRUE(
      WaitFor([&] { return !SwitchBusy && Displayed() > before + 10; }, 20000))
      << Status() << "\n"
      << Logged();
  EXPECT_TRUE(Status().starts_with("playing HTTP stream...(")) << Status();
  EXPECT_FALSE(Window->StreamLost());
  EXPECT_TRUE(Box->LiveURL.starts_with("http://")) << Box->LiveURL;
  Window->OSD()->HideAll();
  const QWidget *panel = Window->BoxVideo->Panel1;
  const QRect video(panel->mapToGlobal(QPoint(0, 0)), panel->size());
  double lit = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        return (lit = onscreen::LitShare(video.adjusted(40, 40, -40, -40))) >
               0.3;
      },
      5000))
      << "the video is black: " << lit << " of it lit";
  onscreen::Save("lumivo-udp-off-http.png");
  Sim->SetFaults({});
}

} // namespace udp_toggle_onscreen_test
