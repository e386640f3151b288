// A bouquet of "Bouquets" opened from the menu bar of a box window over the
// simulator, on a real X server (ctest runs this suite under xvfb-run with
// a window manager): the channel items are drawn as channel items, the
// running channel's on blue with white text, the others' names dark on the
// menu's light ground, each item as wide as its longest programme line.
// The screen with the open menu is saved beside the test program
// (menu-bouquet-onscreen.png) for a look by eye.

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <functional>

#include "BoxMenu.h"
#include "ScreenGrab.h"
#include "ZapFixture.h"

namespace menuchannels_onscreen {

using namespace zap_test;
using onscreen::Grab;

// The share of Image's pixels that Is holds for, 0 to 1.
double Share(const QImage& Image, const std::function<bool(QRgb)>& Is) {
  int n = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) n += Is(Image.pixel(x, y));
  return double(n) / std::max(1, Image.width() * Image.height());
}

// The first column of Image that holds a pixel Is holds for; -1: none.
int FirstColumn(const QImage& Image, const std::function<bool(QRgb)>& Is) {
  for (int x = 0; x < Image.width(); ++x)
    for (int y = 0; y < Image.height(); ++y)
      if (Is(Image.pixel(x, y))) return x;
  return -1;
}

bool Blue(QRgb P) { return qBlue(P) > 200 && qRed(P) < 60 && qGreen(P) < 60; }
bool White(QRgb P) { return qGray(P) > 220; }
bool Dark(QRgb P) { return qGray(P) < 100; }
bool Light(QRgb P) { return qGray(P) > 170; }

class MenuChannelsOnScreen : public ZapTest {
 protected:
  MenuChannelsOnScreen() { BoxAddress = "127.0.0.30"; }
  void TearDown() override {
    if (Window) Window->hide();
    ZapTest::TearDown();
  }

  bool Wait(const std::function<bool()>& Done) { return WaitFor(Done, 10000); }

  // The window on the screen, active, its box as the session start leaves
  // it: the channel menus are built.
  bool ShowStarted() {
    Window->move(60, 40);
    Window->SetVideoSize(384, 288);
    Window->show();
    Window->activateWindow();
    if (!Wait([&] { return QApplication::activeWindow() == Window.get(); })) return false;
    Box->NotStarted = false;
    emit Window->BoxChanged();
    return true;
  }

  // The area of Item of Menu on the screen, inside its edges.
  static QRect ItemArea(const QMenu* Menu, QAction* Item) {
    const QRect r = Menu->actionGeometry(Item);
    return {Menu->mapToGlobal(r.topLeft()), r.size()};
  }
};

TEST_F(MenuChannelsOnScreen, TheRunningChannelIsOnBlueTheOthersDarkOnLight) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  // A programme line longer than any channel name: the items take its
  // width.
  const std::string longTitle = "Die lange Nacht der ausgesprochen ausführlichen Programmtitel";
  {
    const auto lock = Box->LockModel();
    ChannelAt(0, 1)->CurrentProgram.Title = longTitle;
  }
  TBoxMenu& menu = *Window->BoxMenu;
  ASSERT_TRUE(ShowStarted());
  ASSERT_EQ(menu.Bouquets1->actions().size(), 3);

  // "Bouquets" from the bar, then its first bouquet.
  const QRect entry = menu.MainMenu->actionGeometry(menu.Bouquets1->menuAction());
  ASSERT_TRUE(entry.isValid());
  QTest::mouseClick(menu.MainMenu, Qt::LeftButton, {}, entry.center());
  ASSERT_TRUE(Wait([&] { return menu.Bouquets1->isVisible(); }));
  QMenu* bouquet = menu.Bouquets1->actions()[0]->menu();
  ASSERT_TRUE(bouquet);
  const QRect bouquetItem = menu.Bouquets1->actionGeometry(bouquet->menuAction());
  QTest::mouseMove(menu.Bouquets1, bouquetItem.center());
  QTest::mouseClick(menu.Bouquets1, Qt::LeftButton, {}, bouquetItem.center());
  ASSERT_TRUE(Wait([&] { return bouquet->isVisible(); }));
  const QList<QAction*> items = bouquet->actions();
  ASSERT_EQ(items.size(), 5);
  ASSERT_TRUE(items[0]->isChecked()) << "the running channel";
  const QRect running = ItemArea(bouquet, items[0]);
  const QRect other = ItemArea(bouquet, items[1]);

  // The running channel's item on blue, its name in white.
  ASSERT_TRUE(Wait([&] { return Share(Grab(running), Blue) > 0.5; }))
      << "blue share " << Share(Grab(running), Blue);
  EXPECT_GT(Share(Grab(running), White), 0.02) << "its name";
  // Another item: no blue, its name dark on the light ground.
  const QImage otherImage = Grab(other);
  EXPECT_LT(Share(otherImage, Blue), 0.01);
  EXPECT_GT(Share(otherImage, Light), 0.5);
  EXPECT_GT(Share(otherImage, Dark), 0.02) << "its name";
  // The names start at the item's left: no room for a check mark.
  const int nameAt = FirstColumn(otherImage, Dark);
  EXPECT_GE(nameAt, 0);
  EXPECT_LT(nameAt, 12);
  EXPECT_LT(FirstColumn(Grab(running), White), 12);
  // As wide as the long programme line (start time and title).
  const QFontMetrics metrics(bouquet->font());
  EXPECT_GE(other.width(), metrics.horizontalAdvance("00:00 " + QString::fromStdString(longTitle)));
  EXPECT_EQ(items[1]->toolTip().toStdString(), longTitle);
  EXPECT_TRUE(bouquet->toolTipsVisible());

  EXPECT_TRUE(Grab(Window->frameGeometry().united(bouquet->geometry()))
                  .save(QCoreApplication::applicationDirPath() + "/menu-bouquet-onscreen.png"));
  QTest::keyClick(bouquet, Qt::Key_Escape);
  QTest::keyClick(menu.Bouquets1, Qt::Key_Escape);
  EXPECT_TRUE(Wait([&] { return !menu.Bouquets1->isVisible(); }));
}

// "SubChannels" is on the menu bar while the channel has sub-channels: it
// opens from the bar, its item zaps; a channel without any takes it away.
TEST_F(MenuChannelsOnScreen, SubChannelsOpensFromTheBarWhileTheChannelHasThem) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  TBoxMenu& menu = *Window->BoxMenu;
  ASSERT_TRUE(ShowStarted());
  QAction* entry = menu.SubChannels1->menuAction();
  EXPECT_FALSE(entry->isVisible()) << "the first channel has none";

  Window->ZapTo(ChannelAt(0, 2));  // Sport Süd brings three sub-channels
  ASSERT_TRUE(Wait([&] { return menu.SubChannels1->actions().size() == 3; }));
  ASSERT_TRUE(entry->isVisible());
  const QRect place = menu.MainMenu->actionGeometry(entry);
  ASSERT_TRUE(place.isValid()) << "on the bar";
  QTest::mouseClick(menu.MainMenu, Qt::LeftButton, {}, place.center());
  ASSERT_TRUE(Wait([&] { return menu.SubChannels1->isVisible(); }));
  QAction* second = menu.SubChannels1->actions()[1];
  EXPECT_EQ(second->text().toStdString(), "Sport Süd Kamera 2");
  // Drawn on the screen: the item's name dark on the menu's light ground.
  EXPECT_TRUE(Wait([&] {
    const QImage drawn = Grab(ItemArea(menu.SubChannels1, second));
    return Share(drawn, Light) > 0.5 && Share(drawn, Dark) > 0.02;
  }));
  EXPECT_TRUE(Grab(Window->frameGeometry().united(menu.SubChannels1->geometry()))
                  .save(QCoreApplication::applicationDirPath() + "/menu-subchannels-onscreen.png"));
  const QRect item = menu.SubChannels1->actionGeometry(second);
  QTest::mouseMove(menu.SubChannels1, item.center());
  QTest::mouseClick(menu.SubChannels1, Qt::LeftButton, {}, item.center());
  ASSERT_TRUE(Wait([&] {
    const auto lock = Box->LockModel();
    return Box->CurrentChannel()->Name == "Sport Süd Kamera 2";
  }));
  EXPECT_TRUE(entry->isVisible()) << "a sub-channel keeps its siblings";

  Window->ZapTo(ChannelAt(0, 1));
  EXPECT_TRUE(Wait([&] { return !entry->isVisible(); }));
  EXPECT_FALSE(menu.MainMenu->actionGeometry(entry).isValid());
}

}  // namespace menuchannels_onscreen
