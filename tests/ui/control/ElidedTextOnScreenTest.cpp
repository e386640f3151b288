// Texts wider than their place on a real X server (ctest runs this suite
// under xvfb-run): the status line and a two-line programme label end in
// "…" before their right edge instead of running to it mid-character. With
// LUMIVO_SCREENSHOT_DIR set the screen is saved there for a look by eye.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include "BoxStatus.h"
#include "ElidedLabel.h"
#include "FakeStatusSource.h"

namespace {

// The rightmost Columns columns of W on the screen hold one colour only: no
// text reaches them.
bool RightEdgeClear(const QWidget* W, int Columns) {
  const QPoint origin = W->mapToGlobal(QPoint(W->width() - Columns, 0));
  const QImage image = QGuiApplication::primaryScreen()
                           ->grabWindow(0, origin.x(), origin.y(), Columns, W->height())
                           .toImage();
  if (image.isNull()) return false;
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != first) return false;
  return true;
}

}  // namespace

TEST(UiOnScreen, TextsWiderThanTheirPlaceEndInAnEllipsis) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";

  QWidget window;
  window.setGeometry(40, 40, 420, 200);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  // A programme label as the info bar has it: white on navy, two lines.
  auto* programmes = new TElidedLabel(&window);
  programmes->setFixedSize(165, 30);
  programmes->setAutoFillBackground(true);
  QPalette navy = programmes->palette();
  navy.setColor(QPalette::Window, QColor(0, 0, 128));
  navy.setColor(QPalette::WindowText, Qt::white);
  programmes->setPalette(navy);
  programmes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(programmes);
  layout->addStretch();
  auto* status = new TBoxStatus(&window);
  layout->addWidget(status);
  FakeStatusSource box;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  const QString statusText =
      "playing HTTP stream...(720x576/4500kbit/stereo) WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
  status->SetStatus(&box, statusText.toStdString());
  const QString programmeText =
      "21:30 Spielfilm: Die Brücke am Fluss und weiter\n22:45 Nachrichten aus aller Welt";
  programmes->setText(programmeText);
  QTest::qWait(300);
  if (const char* dir = std::getenv("LUMIVO_SCREENSHOT_DIR"))
    QProcess::execute("import", {"-window", "root", QString(dir) + "/lumivo-elided.png"});

  auto* panel0 = status->findChild<QWidget*>("Panel0");
  ASSERT_NE(panel0, nullptr);
  const struct {
    const char* Name;
    const QWidget* Widget;
  } kCases[] = {{"status line", panel0}, {"programme label", programmes}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_TRUE(RightEdgeClear(c.Widget, 2));
  }
  // The whole texts stay: the status bar's tip and the label's text.
  EXPECT_EQ(status->PanelText(0), " " + statusText);
  EXPECT_EQ(programmes->text(), programmeText);
}
