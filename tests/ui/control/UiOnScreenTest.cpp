// The status bar and the splash on a real X server (ctest runs this suite
// under xvfb-run): what reaches the screen, read back from the X server.
// Skipped on other Qt platforms. With LUMIVO_SCREENSHOT_DIR set, the screen
// is also saved there with ImageMagick's import, for a look by eye.

#include <gtest/gtest.h>

#include <cstdlib>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include "BoxStatus.h"
#include "FakeStatusSource.h"
#include "FrmSplash.h"
#include "ProgramIcon.h"
#include "ShellOpen.h"

namespace {

QImage GrabScreenArea(const QRect& Area) {
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height())
      .toImage();
}

QRect GlobalRect(const QWidget* W) { return QRect(W->mapToGlobal(QPoint(0, 0)), W->size()); }

int CountPixels(const QImage& Image, const QRect& Area, QRgb Colour) {
  int n = 0;
  for (int y = Area.top(); y <= Area.bottom(); ++y)
    for (int x = Area.left(); x <= Area.right(); ++x)
      if ((Image.pixel(x, y) & 0xFFFFFF) == (Colour & 0xFFFFFF)) ++n;
  return n;
}

}  // namespace

TEST(UiOnScreen, StatusBarAndSplashAsDrawn) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";

  // A box window stand-in: a grey area above the status bar.
  QWidget window;
  window.setWindowTitle("box");
  window.setGeometry(40, 40, 520, 300);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch();
  auto* status = new TBoxStatus(&window);
  layout->addWidget(status);

  FakeStatusSource box;
  box.Stats.f_demux_bitrate = 612;  // whole, as the statistics thread stores it
  box.Stats.i_lost_abuffers = 40;
  box.Now = EncodeDateTime(2024, 12, 24, 18, 5);
  status->Mode = pmStream;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  status->SetStatus(&box, "Zapping to channel 7");
  status->ClockTimer();

  TFrmSplash splash(&window);
  splash.LblVersion->setText(" v1.0.0.0");
  // Over the window's plain background, which must show in its corners.
  splash.move(80, 50);
  splash.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
  splash.SetStatus("Connecting to box...");
  QTest::qWait(300);

  // A double click on the status line with a desktop that has no opener.
  auto* panel0 = status->findChild<QWidget*>("Panel0");
  ASSERT_NE(panel0, nullptr);
  const QImage before = GrabScreenArea(GlobalRect(panel0));
  const TShellOpenHandler old = SetShellOpenHandler([](const QUrl&) { return false; });
  QTest::mouseDClick(panel0, Qt::LeftButton);
  SetShellOpenHandler(old);
  QTest::qWait(300);

  if (const char* dir = std::getenv("LUMIVO_SCREENSHOT_DIR"))
    QProcess::execute("import", {"-window", "root", QString(dir) + "/lumivo-status-splash.png"});

  // The gauge: a black frame with a red bar of 40 % in its lower part.
  auto* panel = status->findChild<QWidget*>("Panel1");
  ASSERT_NE(panel, nullptr);
  const QRect panelArea = GlobalRect(panel);
  const QImage gauge = GrabScreenArea(panelArea);
  const TGaugeShape shape = GaugeShape(QRect(QPoint(0, 0), panelArea.size()), 40);
  EXPECT_EQ(CountPixels(gauge, shape.Bar, qRgb(255, 0, 0)), shape.Bar.width() * shape.Bar.height());
  EXPECT_EQ(CountPixels(gauge, QRect(shape.Frame.topLeft(), QSize(shape.Frame.width(), 1)),
                        qRgb(0, 0, 0)),
            shape.Frame.width());
  // The bitrate text left of the gauge: dark glyph pixels.
  EXPECT_GT(CountPixels(gauge, QRect(0, 0, shape.Frame.left(), panelArea.height()), qRgb(0, 0, 0)),
            10);

  // The splash: the window's background shows through its cut-out corners;
  // the plate and the lime version text are on screen.
  const QRgb background = window.palette().color(QPalette::Window).rgb() & 0xFFFFFF;
  const QImage shown = GrabScreenArea(GlobalRect(&splash));
  const QImage picture = splash.Image1->pixmap().toImage();
  EXPECT_EQ(CountPixels(shown, QRect(0, 0, 3, 3), background), 9) << "corner not cut out";
  EXPECT_EQ(CountPixels(shown, QRect(246, 201, 3, 3), background), 9) << "corner not cut out";
  EXPECT_EQ(shown.pixel(20, 30) & 0xFFFFFF, picture.pixel(20, 30) & 0xFFFFFF);
  EXPECT_GT(CountPixels(shown, splash.LblVersion->geometry(), qRgb(0, 255, 0)), 10);

  // The program's icon at the top of the splash: its white screen with the
  // green play sign, and its lime arcs.
  const QImage icon = ProgramPicture(44).toImage();
  const int left = (TFrmSplash::kWidth - 44) / 2, top = 7;
  for (const QPoint at : {QPoint(22, 28), QPoint(12, 30), QPoint(22, 6)}) {
    SCOPED_TRACE(at.x() * 100 + at.y());
    const QColor want(icon.pixel(at)), got(shown.pixel(at + QPoint(left, top)));
    EXPECT_LE(std::abs(want.red() - got.red()) + std::abs(want.green() - got.green()) +
                  std::abs(want.blue() - got.blue()),
              24)
        << want.name().toStdString() << " shown as " << got.name().toStdString();
  }

  // The status line tells that the log could not be opened: its text changed
  // on screen.
  EXPECT_NE(GrabScreenArea(GlobalRect(panel0)), before) << "the status line stayed as it was";
  EXPECT_TRUE(status->PanelText(0).contains("The desktop cannot open"));
}
