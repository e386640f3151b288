// A bouquet of the "Bouquets" menu opened on a real X server (ctest runs
// this suite under xvfb-run with a window manager): the running channel's
// item on blue, every name in full. The screen is saved beside the test
// program (menuchannels-onscreen.png) for a look by eye.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <functional>
#include <memory>

#include "BoxMenu.h"
#include "QtWait.h"
#include "ScreenGrab.h"
#include "ZapFixture.h"

namespace zap_test {
namespace {

using onscreen::Grab;

class MenuChannelsOnScreen : public ZapTest {
 protected:
  MenuChannelsOnScreen() { BoxAddress = "127.0.0.72"; }
  bool Wait(const std::function<bool()>& Done) {
    return testsupport::WaitFor(Done, std::chrono::seconds(10), testsupport::PumpQtEvents);
  }
};

int Count(const QImage& Image, bool (*Kind)(QRgb)) {
  int n = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) n += Kind(Image.pixel(x, y));
  return n;
}

bool Blue(QRgb P) { return qBlue(P) > 200 && qRed(P) < 60 && qGreen(P) < 60; }
bool White(QRgb P) { return qRed(P) > 200 && qGreen(P) > 200 && qBlue(P) > 200; }

TEST_F(MenuChannelsOnScreen, OpenBouquetShowsTheRunningChannelOnBlue) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  Box->NotStarted = false;
  emit Window->BoxChanged();
  TBoxMenu* menu = Window->BoxMenu;
  ASSERT_FALSE(menu->Bouquets1->actions().isEmpty());
  QMenu* favourites = menu->Bouquets1->actions()[0]->menu();
  ASSERT_TRUE(favourites);
  favourites->popup(QPoint(80, 80));
  ASSERT_TRUE(Wait([&] { return favourites->isVisible(); }));
  // The window manager maps the popup, then it paints.
  testsupport::WaitFor([] { return false; }, std::chrono::milliseconds(500),
                       testsupport::PumpQtEvents);

  const QList<QAction*> items = favourites->actions();
  ASSERT_EQ(items.size(), 5);
  const QRect first(favourites->mapToGlobal(favourites->actionGeometry(items[0]).topLeft()),
                    favourites->actionGeometry(items[0]).size());
  const QRect second(favourites->mapToGlobal(favourites->actionGeometry(items[1]).topLeft()),
                     favourites->actionGeometry(items[1]).size());
  const QImage checked = Grab(first), plain = Grab(second);
  EXPECT_GT(Count(checked, Blue), first.width() * first.height() / 2)
      << "the running channel sits on blue";
  EXPECT_GT(Count(checked, White), 10) << "its name is written on the blue";
  EXPECT_EQ(Count(plain, Blue), 0) << "the other channels do not";

  // Every name fits its item (in bold).
  QFont bold = favourites->font();
  bold.setBold(true);
  for (QAction* item : items)
    EXPECT_GE(favourites->actionGeometry(item).width(),
              QFontMetrics(bold).horizontalAdvance(item->text()))
        << item->text().toStdString();

  const QString path = QCoreApplication::applicationDirPath() + "/menuchannels-onscreen.png";
  EXPECT_TRUE(Grab(favourites->geometry().adjusted(-20, -20, 20, 20)).save(path))
      << path.toStdString();
  onscreen::Save("menuchannels-screen.png");
  favourites->hide();
}

}  // namespace
}  // namespace zap_test
