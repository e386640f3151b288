// The main form's remembered place on a real X server with a window manager
// (ctest runs this suite under xvfb-run with openbox, whose frame has a
// caption above the client area): a start opens the window with its frame
// where the frame stood at the last close, run after run. The screen is
// saved beside the test program (mainform-place*.png) for a look by eye.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <fstream>
#include <functional>

#include "IniFile.h"
#include "MainFormFixture.h"
#include "Options.h"
#include "ScreenGrab.h"
#include "LibVLCFixture.h"
#include "Settings.h"

namespace {

using onscreen::Grab;
using vlctest::WaitFor;

class MainFormOnScreen : public MainFormFixture {
 protected:
  MainFormOnScreen() : MainFormFixture("lumivo-mainform-onscreen") {}

  // One run in stream mode (no box to reach) with the remembered place
  // the settings file holds; the window is closed as the user closes it.
  void Run(const std::function<void()>& WhileShown) {
    Settings = std::make_unique<TSettings>(Data + "Lumivo.ini");
    Settings->LoadSettings(true);
    Settings->Opt().mode = static_cast<uint8_t>(pmStream);
    Form = std::make_unique<TFrmLumivo>(*Settings);
    Form->PluginFolder = PluginFolder;
    EXPECT_TRUE(Form->StartUp(false));
    Form->show();
    // Framed by the window manager.
    EXPECT_TRUE(WaitFor([&] { return Form->frameGeometry() != Form->geometry(); }, 5000));
    WhileShown();
    Form->close();
    EndForm();
  }

  QPoint Remembered() const {
    const TIniFile ini(Data + "Lumivo.ini");
    return {ini.ReadInteger("Remember", "left", -1), ini.ReadInteger("Remember", "top", -1)};
  }
};

// The pixel is the bare desktop's (openbox leaves the root black).
bool Desktop(const QPoint& At) { return qGray(Grab(QRect(At, QSize(1, 1))).pixel(0, 0)) < 8; }

TEST_F(MainFormOnScreen, TheWindowOpensWhereItWasClosed) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  const QPoint place(100, 100);
  {
    std::ofstream ini(Data + "Lumivo.ini");
    ini << "[General]\nip_pc=127.0.0.1\nrememberstate=1\nbroadcastport_udp=" << UdpPort
        << "\nserver_port=0\n\n[Remember]\nleft=100\ntop=100\nwidth=384\nheight=288\n";
  }
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Run([&] {
      EXPECT_TRUE(WaitFor([&] { return Form->frameGeometry().topLeft() == place; }, 3000))
          << "the frame stands at " << Form->frameGeometry().x() << ","
          << Form->frameGeometry().y();
      // On the screen: the frame's caption begins at the place, the desktop
      // lies above and left of it.
      const QPoint caption = place + QPoint(40, 3);
      EXPECT_TRUE(WaitFor([&] { return !Desktop(caption); }, 3000)) << "no caption at the place";
      EXPECT_TRUE(Desktop(place + QPoint(40, -3))) << "the window reaches above the place";
      EXPECT_TRUE(Desktop(place + QPoint(-3, 40))) << "the window reaches left of the place";
      if (run == 3)
        Grab(QGuiApplication::primaryScreen()->geometry())
            .save(QCoreApplication::applicationDirPath() + "/mainform-place.png");
    });
    EXPECT_EQ(Remembered(), place) << "remembered " << Remembered().x() << "," << Remembered().y();
  }
}

}  // namespace
