// The control bar under the simulator's playing video on a real X server
// (ctest runs this suite under xvfb-run with a window manager): its drawn
// pictures are on the screen where the bar places them, and the video plays
// above it; the combo's text ends in "…" where it is cut, its open list of
// a long bouquet shows sixteen whole rows, a wider window widens the combo,
// and the volume bar follows every step of the wheel and the keys. The
// screen of the window is saved beside the test program
// (controlbar-onscreen*.png) for a look by eye.

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QStyleOptionComboBox>
#include <cstdlib>
#include <functional>
#include <memory>

#include "Bouquet.h"
#include "BoxVideo.h"
#include "Channel.h"
#include "ControlBarFixture.h"
#include "HotkeyManager.h"
#include "IniFile.h"
#include "InputHook.h"
#include "Kelbo.h"
#include "ScreenGrab.h"
#include "WindowHandler.h"

namespace controlbar_test {

using onscreen::Grab;

class ControlBarOnScreen : public ControlBarTest {
 protected:
  void TearDown() override {
    if (Window) Window->hide();
    ControlBarTest::TearDown();
  }
};

QRect OnScreen(const QWidget* Widget) {
  return {Widget->mapToGlobal(QPoint(0, 0)), Widget->size()};
}

// How many pixels of Area on the screen are of the kind.
int Count(const QRect& Area, const std::function<bool(QRgb)>& Kind) {
  const QImage image = Grab(Area);
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += Kind(image.pixel(x, y));
  return n;
}

bool Bluish(QRgb P) { return qBlue(P) > qRed(P) + 60 && qBlue(P) > qGreen(P) + 20; }
bool Reddish(QRgb P) { return qRed(P) > 150 && qGreen(P) < 80 && qBlue(P) < 80; }
bool Lit(QRgb P) { return qGray(P) > 40; }

bool Dark(QRgb P) { return qGray(P) < 100; }

// The combo's text field (without the arrow) on the screen.
QRect FieldOnScreen(const QComboBox* Combo) {
  QStyleOptionComboBox option;
  option.initFrom(Combo);
  const QRect field = Combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, Combo);
  return {Combo->mapToGlobal(field.topLeft()), field.size()};
}

void SaveWindow(const QWidget* Window, const QString& Name) {
  const QString path = QCoreApplication::applicationDirPath() + "/" + Name;
  EXPECT_TRUE(Grab(Window->frameGeometry()).save(path)) << path.toStdString();
}

TEST_F(ControlBarOnScreen, BarUnderThePlayingVideo) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  Window->move(60, 60);
  Window->SetVideoSize(384, 288);
  ASSERT_TRUE(ShowAndPlay([&] {
    ListChannels();
    Window->SetVolume(50);
  }));

  // The bar lies under the video, the width of the video.
  const QRect video = OnScreen(Window->BoxVideo);
  const QRect bar = OnScreen(Bar);
  EXPECT_EQ(bar.top(), video.bottom() + 1 + 5);
  EXPECT_EQ(bar.width(), video.width());
  EXPECT_TRUE(WaitFor([&] { return Count(video.adjusted(20, 20, -20, -20), Lit) > 1000; }, 5000))
      << "no video above the bar";

  // The channel has no logo file: the TV picture, with its blue screen.
  EXPECT_TRUE(WaitFor([&] { return Count(OnScreen(Bar->Logo), Bluish) > 40; }, 5000));
  // The pause button shows while the channel plays; record is red.
  EXPECT_TRUE(Bar->BtnPause->isVisible());
  EXPECT_FALSE(Bar->BtnPlay->isVisible());
  EXPECT_GT(Count(OnScreen(Bar->BtnPause), Bluish), 20);
  EXPECT_GT(Count(OnScreen(Bar->BtnRecordOff), Reddish), 20);
  // The volume bar is half full: its two ends differ.
  const QImage volume = Grab(OnScreen(Bar->Volume));
  EXPECT_NE(volume.pixel(6, volume.height() / 2), volume.pixel(volume.width() - 6,
                                                               volume.height() / 2));
  // The current item is wider than the combo at the designed width: it
  // ends in "…" clear of the field's right edge, not cut at it.
  const QRect field = FieldOnScreen(Bar->CmbChannels);
  EXPECT_GT(Count(field.adjusted(40, 0, -field.width() / 2, 0), Dark), 20) << "no text";
  EXPECT_EQ(Count(QRect(field.right() - 1, field.top() + 3, 2, field.height() - 6), Dark), 0)
      << "the text runs to the field's edge";
  SaveWindow(Window.get(), "controlbar-onscreen.png");

  // The combo's list open over the video: its items painted, the current
  // channel highlighted.
  Bar->CmbChannels->showPopup();
  QWidget* list = Bar->CmbChannels->view()->window();
  ASSERT_TRUE(WaitFor([&] { return list->isVisible(); }, 3000));
  EXPECT_TRUE(Bar->ListShown());
  EXPECT_GE(list->width(), Bar->CmbChannels->width());
  // The highlight and the items' blue progress boxes, wherever the list
  // lies once it is placed (the combo may still move it after the show).
  QRect shown;
  const bool painted = WaitFor(
      [&] {
        shown = OnScreen(list);
        return Count(shown, Bluish) > 200;
      },
      10000);
  EXPECT_TRUE(painted) << "list shown: " << list->isVisible() << " at " << shown.x() << ","
                       << shown.y() << " " << shown.width() << "x" << shown.height()
                       << ", blue pixels " << Count(shown, Bluish);
  QApplication::processEvents();
  SaveWindow(Window.get(), "controlbar-onscreen-list.png");
  QImage both = Grab(Window->frameGeometry().united(shown));
  EXPECT_TRUE(both.save(QCoreApplication::applicationDirPath() +
                        "/controlbar-onscreen-list-all.png"));
  Bar->CmbChannels->hidePopup();
  EXPECT_FALSE(Bar->ListShown());
}

// How much of the volume bar on the screen is filled, in percent: the blue
// pixels (the fill and its edge) of its middle row inside its 1-pixel frame.
int ShownPercent(const QProgressBar* Volume) {
  const QImage bar = Grab(OnScreen(Volume));
  const int y = bar.height() / 2, inside = bar.width() - 2;
  int filled = 0;
  for (int x = 1; x <= inside; ++x) filled += Bluish(bar.pixel(x, y));
  return (filled * 100 + inside / 2) / inside;
}

// The wheel over the video and the volume keys (Home, End) step the volume
// by 5 through the whole way a user's input takes (X, Qt, the input hook,
// the window's filters, the hotkeys); the bar on the screen follows every
// step, however few pixels a step moves its end.
TEST_F(ControlBarOnScreen, VolumeBarShowsEveryWheelAndKeyStep) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  // The input hook posts to the registered windows; the keys are the
  // hotkeys of the settings file (its defaults).
  TWindowHandler handler;
  handler.RegisterMainWindow(Window.get());
  WindowHandler = &handler;
  TIniFile ini((Folder / "Lumivo.ini").string());
  QScrollArea hotkeyHost;
  hotkeyHost.setWidget(new QWidget);
  HotkeyManager = new THotkeyManager(ini);
  HotkeyManager->LoadFromIni(&hotkeyHost);
  // The window outlives this registry: it must not find it at its end.
  struct TEnd {
    ~TEnd() {
      UnHookMouseKey();
      delete HotkeyManager;
      HotkeyManager = nullptr;
      WindowHandler = nullptr;
    }
  } end;

  Window->move(60, 60);
  Window->SetVideoSize(384, 288);
  ASSERT_TRUE(ShowAndPlay([&] {
    ListChannels();
    Window->SetVolume(61);
  }));
  HookMouseKey();
  EXPECT_TRUE(WaitFor([&] { return std::abs(ShownPercent(Bar->Volume) - 61) <= 6; }, 5000))
      << ShownPercent(Bar->Volume);
  const QPoint video = Window->BoxVideo->mapToGlobal(Window->BoxVideo->rect().center());
  ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", QString::number(video.x()),
                                          QString::number(video.y())}),
            0);
  // The keys go to the active window.
  Window->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == Window.get(); }, 5000));

  const struct {
    const char* Name;
    QStringList Input;
    int Step;
  } kInputs[] = {
      {"wheel down", {"click", "5"}, -5},
      {"End", {"key", "End"}, -5},
      {"wheel up", {"click", "4"}, +5},
      {"Home", {"key", "Home"}, +5},
  };
  int wanted = 61;
  for (int round = 0; round < 3; ++round)
    for (const auto& input : kInputs) {
      SCOPED_TRACE(std::string(input.Name) + " in round " + std::to_string(round));
      // Two steps down for each one up: the volume wanders down from 61.
      for (int times = 0; times < (input.Step < 0 ? 2 : 1); ++times) {
        wanted += input.Step;
        // A key within 100 ms of the last one is taken for a repeat and
        // dropped.
        ASSERT_TRUE(WaitFor([&] { return !Window->KeyBlock.Active(); }, 3000));
        // libvlc's video output may take the keyboard for a moment while it
        // makes its window: the keys go to the window once it is active.
        if (input.Input.front() == "key") {
          Window->activateWindow();
          ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == Window.get(); }, 5000));
        }
        ASSERT_EQ(QProcess::execute("xdotool", input.Input), 0);
        ASSERT_TRUE(WaitFor([&] { return Window->Volume() == wanted; }, 5000))
            << "the volume is " << Window->Volume() << ", not " << wanted << "\n"
            << Logged();
        EXPECT_TRUE(
            WaitFor([&] { return std::abs(ShownPercent(Bar->Volume) - wanted) <= 6; }, 3000))
            << "the bar shows " << ShownPercent(Bar->Volume) << " %, the volume is " << wanted;
      }
    }
  SaveWindow(Window.get(), "controlbar-onscreen-volume.png");
}

// A bouquet of more channels than the list shows: the open list is sixteen
// whole rows high and scrolls, its last row on the screen whole, also with
// the bouquet's last channel selected; never as high as the screen.
TEST_F(ControlBarOnScreen, ALongBouquetsListShowsSixteenWholeRows) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  const std::shared_ptr<TBouquet> bouquet = Box->CurrentBouquet();
  ASSERT_TRUE(bouquet);
  {
    const auto lock = Box->LockModel();
    const std::shared_ptr<TChannel> first = bouquet->GetChannel(0);
    ASSERT_TRUE(first);
    for (int i = bouquet->Channels.Count(); i < 80; ++i) {
      auto channel = std::make_shared<TChannel>();
      channel->Name = "Kanal " + std::to_string(i + 1);
      channel->ChannelID = first->ChannelID + "-" + std::to_string(i);
      channel->IsTV = first->IsTV;
      TChannel::CopyProgram(first->CurrentProgram, channel->CurrentProgram);
      bouquet->Channels.Add(channel->Name, channel);
    }
  }
  Window->move(60, 60);
  Window->SetVideoSize(384, 288);
  Window->show();
  Window->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == Window.get(); }, 5000));
  ListChannels();
  ASSERT_EQ(Bar->CmbChannels->count(), 80);
  QAbstractItemView* view = Bar->CmbChannels->view();
  const int rows = TComboBoxLumivo::kVisibleItems;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();

  for (int selected : {0, 79}) {
    SCOPED_TRACE("selected " + std::to_string(selected));
    Bar->SelectChannel(selected);
    Bar->CmbChannels->showPopup();
    QWidget* list = view->window();
    ASSERT_TRUE(WaitFor([&] { return list->isVisible(); }, 3000));
    QApplication::processEvents();
    EXPECT_EQ(view->viewport()->height(), rows * TComboBoxLumivo::kItemHeight);
    EXPECT_TRUE(screen.contains(OnScreen(list))) << "the list leaves the screen";
    // The selection and the row at the list's bottom are whole.
    const QRect selectedRow = view->visualRect(view->model()->index(selected, 0));
    EXPECT_TRUE(view->viewport()->rect().contains(selectedRow));
    const QModelIndex bottom = view->indexAt(QPoint(4, view->viewport()->height() - 1));
    ASSERT_TRUE(bottom.isValid());
    const QRect row = view->visualRect(bottom);
    EXPECT_EQ(row.bottom(), view->viewport()->height() - 1) << "the last row is cut";
    // On the screen: the bottom row's progress box has its frame's lower
    // edge (black) one pixel above the row's end.
    const QRect rowOnScreen(view->viewport()->mapToGlobal(row.topLeft()), row.size());
    EXPECT_TRUE(WaitFor(
        [&] {
          return Count(QRect(rowOnScreen.left() + 6, rowOnScreen.bottom() - 1, 30, 1), Dark) == 30;
        },
        3000))
        << "the bottom row's box is not whole";
    SaveWindow(list, selected ? "controlbar-onscreen-long-list-end.png"
                              : "controlbar-onscreen-long-list.png");
    Bar->CmbChannels->hidePopup();
    ASSERT_TRUE(WaitFor([&] { return !list->isVisible(); }, 3000));
  }
}

// Wider than designed, the bar gives the room to the channel combo: its
// field reaches up to the play button, and the buttons, the sound symbol
// and the volume bar keep their size at the bar's right end.
TEST_F(ControlBarOnScreen, AWiderWindowWidensTheChannelCombo) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  Window->move(60, 60);
  Window->SetVideoSize(640, 288);
  Window->show();
  Window->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == Window.get(); }, 5000));
  ListChannels();
  Window->SetVolume(50);
  ASSERT_EQ(Bar->width(), 640);
  const int extra = 640 - TBoxControl::kDesignWidth;
  EXPECT_EQ(Bar->CmbChannels->geometry(), QRect(84, 0, 188 + extra, 23));
  const struct {
    const char* Name;
    const QWidget* Widget;
    QRect Place;  // at the designed width
  } kRight[] = {
      {"play", Bar->BtnPlay, {276, 0, 22, 22}},
      {"pause", Bar->BtnPause, {276, 0, 22, 22}},
      {"record", Bar->BtnRecordOff, {300, 0, 22, 22}},
      {"stop", Bar->BtnRecordOn, {300, 0, 22, 22}},
      {"sound on", Bar->ImgVolOn, {326, 4, 17, 22}},
      {"sound off", Bar->ImgVolOff, {326, 4, 17, 18}},
      {"volume", Bar->Volume, {348, 0, 36, 23}},
  };
  for (const auto& c : kRight) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Widget->geometry(), c.Place.translated(extra, 0));
  }
  // On the screen: the combo's white field runs on where the bar was bare,
  // and the volume bar is at the bar's right end.
  const QRect bar = OnScreen(Bar);
  const QRgb base = Bar->CmbChannels->palette().color(QPalette::Base).rgb();
  const QRect widened(bar.left() + 272 + 10, bar.top() + 4, extra - 40, 14);
  EXPECT_TRUE(WaitFor(
      [&] {
        return Count(widened, [&](QRgb P) { return onscreen::Near(P, base); }) >
               widened.width() * widened.height() * 3 / 4;
      },
      5000))
      << "no combo where the bar widened";
  const QRgb panel = Bar->PnlControls->palette().color(QPalette::Window).rgb();
  const QRect end(bar.right() - 33, bar.top() + 3, 30, 17);
  EXPECT_GT(Count(end, [&](QRgb P) { return !onscreen::Near(P, panel); }),
            end.width() * end.height() / 2)
      << "no volume bar at the bar's end";
  SaveWindow(Window.get(), "controlbar-onscreen-wide.png");
}

}  // namespace controlbar_test
