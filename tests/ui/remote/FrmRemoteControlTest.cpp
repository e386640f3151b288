// The remote keypad and the box OSD viewer on the fake box window: the key
// table's hit test, the artwork and the mask, the hand cursor, the viewer's
// panel and keypad on a box whose telnet refuses, full screen, and the
// viewer's keys. The box itself (telnet, screenshots, keys sent) is tested
// with the simulator in tests/boxwindow.

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FakeBoxWindow.h"
#include "FrmOSD_KelboOSD.h"
#include "FrmRemoteControl.h"
#include "FreePort.h"
#include "HotkeyManager.h"
#include "IniFile.h"
#include "QtWait.h"
#include "TempFolder.h"

namespace {

// Copies the string views that RemoteKeysAt returns into strings so that gtest can compare and
// print them.
std::vector<std::string> Names(const std::vector<std::string_view>& Keys) {
  return {Keys.begin(), Keys.end()};
}

// --- The key table

TEST(RemoteKeys, EachKeyAnswersOnItsWholeRectangleAndNowhereElse) {
  // Collects the names seen so far; a failed insert means that a key name appears twice in
  // kRemoteKeys.
  std::set<std::string_view> names;
  for (const TRemoteKey& k : kRemoteKeys) {
    SCOPED_TRACE(std::string(k.Name));
    EXPECT_TRUE(names.insert(k.Name).second) << "each key once";
    // The midpoint uses integer division; for example, a key from 10 to 21 gives 15.
    const int cx = (k.XFrom + k.XTo) / 2, cy = (k.YFrom + k.YTo) / 2;
    // Centre and the four corners (the bounds are inclusive).
    for (const QPoint p : {QPoint(cx, cy), QPoint(k.XFrom, k.YFrom), QPoint(k.XTo, k.YFrom),
                           QPoint(k.XFrom, k.YTo), QPoint(k.XTo, k.YTo)})
      EXPECT_EQ(Names(RemoteKeysAt(p.x(), p.y())), std::vector<std::string>{std::string(k.Name)})
          << p.x() << "," << p.y();
    // One pixel beyond each side is not this key.
    for (const QPoint p : {QPoint(k.XFrom - 1, cy), QPoint(k.XTo + 1, cy), QPoint(cx, k.YFrom - 1),
                           QPoint(cx, k.YTo + 1)}) {
      // The probe one pixel outside may fall inside a neighbouring key, so only this key's name
      // has to be absent; the result need not be empty.
      const std::vector<std::string> at = Names(RemoteKeysAt(p.x(), p.y()));
      EXPECT_EQ(std::count(at.begin(), at.end(), std::string(k.Name)), 0) << p.x() << "," << p.y();
    }
  }
}

// Each point lies in a gap between keys or just outside the 128 by 473 picture, and RemoteKeysAt
// must name no key for it; −1, 128 and 473 are the first coordinates past the picture's edges.
TEST(RemoteKeys, PointsBetweenKeysAndOutsideThePictureHitNothing) {
  struct Case {
    const char* Name;
    int X, Y;
  };
  const Case kCases[] = {
      {"between 1 and 2", 71, 50},      {"between POWER and 1", 47, 55},
      {"between HOME and SETUP", 25, 92}, {"above the digits", 80, 20},
      {"between OK and RIGHT", 85, 235}, {"between UP and OK", 60, 216},
      {"below HELP", 100, 360},          {"the lower end", 64, 440},
      {"left of the picture", -1, 55},   {"above the picture", 60, -1},
      {"right of the picture", 128, 50}, {"below the picture", 60, 473},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_TRUE(RemoteKeysAt(c.X, c.Y).empty());
  }
}

// --- The artwork

TEST(RemoteArtwork, PictureAndMaskHoldEveryKeyAndTheCloseLabel) {
  const QImage& picture = TFrmRemoteControl::KeypadPicture();
  const QImage mask = TFrmRemoteControl::KeypadMask().toImage();
  ASSERT_EQ(picture.size(), QSize(128, 473));
  ASSERT_EQ(mask.size(), QSize(128, 473));
  // A point counts as inside the outline only when it lies within the mask image and its pixel
  // index is 1; points off the image count as outside.
  auto inMask = [&](int X, int Y) {
    return mask.rect().contains(X, Y) && mask.pixelIndex(X, Y) == 1;
  };
  // Every pixel of every key rectangle must be inside the mask and fully opaque in the picture, so
  // no part of a key is cut away from the window or shows through it.
  for (const TRemoteKey& k : kRemoteKeys) {
    SCOPED_TRACE(std::string(k.Name));
    int outside = 0;
    for (int y = k.YFrom; y <= k.YTo; ++y)
      for (int x = k.XFrom; x <= k.XTo; ++x)
        if (!inMask(x, y) || qAlpha(picture.pixel(x, y)) != 255) ++outside;
    EXPECT_EQ(outside, 0);
  }
  TFrmRemoteControl keypad(nullptr, nullptr);
  // The close label sits at (113, 6), and all four of its corners must be inside the outline so
  // that the whole label can be clicked.
  const QRect close = keypad.LblRemoteControlClose->geometry();
  EXPECT_EQ(close.topLeft(), QPoint(113, 6));
  for (const QPoint p : {close.topLeft(), close.topRight(), close.bottomLeft(), close.bottomRight()})
    EXPECT_TRUE(inMask(p.x(), p.y())) << p.x() << "," << p.y();
  // The window is cut to the outline: its corners are gone.
  EXPECT_FALSE(inMask(0, 0));
  EXPECT_FALSE(inMask(127, 472));
  // This checks the widget's own mask: a point beyond the picture is outside, and one in the
  // middle of the keypad is inside.
  EXPECT_FALSE(keypad.mask().contains(QPoint(129, 480)));
  EXPECT_TRUE(keypad.mask().contains(QPoint(64, 200)));
}

// The keypad window is 130 by 489, larger than the 128 by 473 picture placed at (0, 0), and its
// size cannot change because its minimum equals its maximum.
TEST(RemoteArtwork, KeypadWindowIsAFramelessToolOfFixedSize) {
  TFrmRemoteControl keypad(nullptr, nullptr);
  EXPECT_TRUE(keypad.isWindow());
  EXPECT_TRUE(keypad.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(keypad.windowType(), Qt::Tool);
  EXPECT_EQ(keypad.size(), QSize(130, 489));
  EXPECT_EQ(keypad.minimumSize(), keypad.maximumSize());
  EXPECT_EQ(keypad.Image1->geometry(), QRect(0, 0, 128, 473));
  const QFont font = keypad.LblRemoteControlClose->font();
  EXPECT_TRUE(font.bold());
  EXPECT_EQ(font.pixelSize(), 12);
  EXPECT_EQ(keypad.LblRemoteControlClose->text(), "x");
  EXPECT_EQ(keypad.LblRemoteControlClose->cursor().shape(), Qt::PointingHandCursor);
}

TEST(RemoteArtwork, HandOverKeysArrowBetweenAndNoChangeUnderTheHourglass) {
  TFrmRemoteControl keypad(nullptr, nullptr);
  // Sends a mouse move straight to the picture label, with the global position mapped from the
  // label point, then reads back the cursor the label has afterwards.
  auto move = [&](int X, int Y) {
    QMouseEvent event(QEvent::MouseMove, QPointF(X, Y), keypad.Image1->mapToGlobal(QPointF(X, Y)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(keypad.Image1, &event);
    return keypad.Image1->cursor().shape();
  };
  EXPECT_EQ(move(60, 234), Qt::PointingHandCursor);  // OK
  EXPECT_EQ(move(71, 50), Qt::ArrowCursor);          // between 1 and 2
  // A corner pixel of POWER still gives the hand, in line with the inclusive bounds the key table
  // test checks.
  EXPECT_EQ(move(12, 50), Qt::PointingHandCursor);   // POWER's corner
  // While an application override cursor is set, moves leave the label's cursor as it was, so the
  // hand from the previous move remains; after the restore, the same move sets the arrow again.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  EXPECT_EQ(move(71, 50), Qt::PointingHandCursor) << "unchanged while the hourglass shows";
  QGuiApplication::restoreOverrideCursor();
  EXPECT_EQ(move(71, 50), Qt::ArrowCursor);
}

// --- The viewer on the fake window

class KelboViewerFake : public ::testing::Test {
 protected:
  // The default hotkeys are loaded into the global HotkeyManager before the window and its forms
  // are created; the key test below relies on Esc and R being assigned.
  void SetUp() override {
    Scroll.setWidget(new QWidget);
    HotkeyManager = new THotkeyManager(Ini);
    HotkeyManager->LoadFromIni(&Scroll);
    W = std::make_unique<FakeBoxWindow>();
    W->move(300, 100);
    Viewer = KelboOSDForm(W->OSD());
    ASSERT_NE(Viewer, nullptr);
    Viewer->WaitPercent = 5;
    // Nothing listens there: the telnet connect is refused at once.
    W->Box->ip = "127.0.0.200";
    W->Box->telnet_port = std::to_string(testsupport::FreePort());
  }
  void TearDown() override {
    W.reset();
    delete HotkeyManager;
    HotkeyManager = nullptr;
  }
  void Open(bool FullScreen = false) { Viewer->ShowKelboOSD(W->Box.get(), false, FullScreen); }
  // Where the keypad docks: 130 is the keypad's width, so its right edge overlaps the left edge of
  // the window frame by 2 pixels, and it sits 8 pixels above the frame's top; for example, a frame
  // at (300, 100) gives (172, 92).
  QPoint DockPlace() const {
    const QRect frame = W->frameGeometry();
    return QPoint(frame.left() - 130 + 2, frame.top() - 8);
  }

  FakeOptions Opt;
  testsupport::TempFolder Temp{"lumivo-keypad"};
  TIniFile Ini{(Temp.Path / "Lumivo.ini").string()};
  QScrollArea Scroll;
  std::unique_ptr<FakeBoxWindow> W;
  TFrmOSD_KelboOSD* Viewer = nullptr;
};

// With the telnet connection refused, exactly one message appears, and the viewer and its keypad
// stay shown with a null picture and no busy state.
TEST_F(KelboViewerFake, LoginFailureShowsTheMessageAndKeepsPanelAndKeypadWithoutPicture) {
  Open();
  EXPECT_EQ(W->Messages, std::vector<std::string>{"telnet login failed!"});
  EXPECT_TRUE(Viewer->IsShown());
  EXPECT_TRUE(Viewer->KeypadShown());
  EXPECT_TRUE(Viewer->Picture().isNull());
  EXPECT_FALSE(Viewer->Busy());
  // 8 pixels inside the video, with the title bar and the black picture.
  EXPECT_EQ(Viewer->PnlEPGKelboOSD->geometry(),
            QRect(8, 8, FakeBoxWindow::kVideoWidth - 16, FakeBoxWindow::kVideoHeight - 16));
  EXPECT_EQ(Viewer->LblEPGKelboOSDHeader->text(), "Box OSD");
  // Panel6 is the 19-pixel title bar, and PnlRealOSD fills the rest of the panel below it at full
  // width.
  EXPECT_EQ(Viewer->Panel6->height(), 19);
  EXPECT_EQ(Viewer->PnlRealOSD->geometry(),
            QRect(0, 19, Viewer->PnlEPGKelboOSD->width(), Viewer->PnlEPGKelboOSD->height() - 19));
  EXPECT_FALSE(Viewer->PnlEPGKelboOSDF->isVisible());
  EXPECT_EQ(Viewer->RemoteControl->pos(), DockPlace());
}

// In full screen, nothing is shown and no login is tried; the empty message list is the proof that
// no connection was attempted.
TEST_F(KelboViewerFake, FullScreenShowsNeitherPanelNorKeypadNorConnects) {
  Open(true);
  EXPECT_FALSE(Viewer->IsShown());
  EXPECT_FALSE(Viewer->KeypadShown());
  EXPECT_TRUE(W->Messages.empty()) << "no login was tried";
}

// The keypad takes the window's on-top state when it is shown, and while the viewer is open it
// moves back to the dock place whenever the window moves.
TEST_F(KelboViewerFake, KeypadFollowsTheWindowWhileTheViewerShowsAndTakesItsOnTopState) {
  W->OnTop = true;
  Open();
  ASSERT_TRUE(Viewer->KeypadShown());
  ASSERT_NE(Viewer->RemoteControl->windowHandle(), nullptr);
  EXPECT_TRUE(Viewer->RemoteControl->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  W->move(420, 180);
  // This polls because the keypad follows the window only once the move events have been
  // delivered.
  ASSERT_TRUE(testsupport::WaitFor([&] { return Viewer->RemoteControl->pos() == DockPlace(); },
                                   std::chrono::seconds(5), testsupport::PumpQtEvents));
  Viewer->CloseOSD();
  EXPECT_FALSE(Viewer->KeypadShown());
  const QPoint before = Viewer->RemoteControl->pos();
  W->move(500, 200);
  testsupport::PumpQtEvents();
  EXPECT_EQ(Viewer->RemoteControl->pos(), before) << "a closed viewer's keypad stays put";
  EXPECT_FALSE(Viewer->KeypadShown());
  // Not on top any more at the next show.
  W->OnTop = false;
  Open();
  EXPECT_FALSE(Viewer->RemoteControl->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

// Each case opens the viewer, sends one key and closes it again, so every case starts from a
// freshly shown viewer; a consumed key must hide both the viewer and the keypad, and a key it
// passes on must leave both shown.
TEST_F(KelboViewerFake, EscAndItsOwnKeyCloseViewerAndKeypadOtherKeysPass) {
  struct Case {
    const char* Name;
    int Key;
    bool Consumed;
  };
  const Case kCases[] = {
      {"Esc (key_fullscreen)", 27, true},
      {"R (key_osd_kelbo)", 'R', true},
      {"I (key_osd_info) goes on", 'I', false},
      {"Q (no action) goes on", 'Q', false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Open();
    ASSERT_TRUE(Viewer->IsShown());
    EXPECT_EQ(Viewer->HandleKey(TKeyPress{c.Key, 0}), c.Consumed);
    EXPECT_EQ(Viewer->IsShown(), !c.Consumed);
    EXPECT_EQ(Viewer->KeypadShown(), !c.Consumed);
    Viewer->CloseOSD();
  }
  EXPECT_FALSE(Viewer->HandleKey(TKeyPress{27, 0})) << "a closed viewer takes no key";
}

TEST_F(KelboViewerFake, TheKeypadsCloseLabelAndTheWindowsHideCloseTheViewer) {
  Open();
  // A left press at (3, 3) on the keypad's close label is enough to close the viewer and the
  // keypad together.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3),
                    Viewer->RemoteControl->LblRemoteControlClose->mapToGlobal(QPointF(3, 3)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Viewer->RemoteControl->LblRemoteControlClose, &press);
  EXPECT_FALSE(Viewer->IsShown());
  EXPECT_FALSE(Viewer->KeypadShown());

  Open();
  ASSERT_TRUE(Viewer->KeypadShown());
  // Hiding the main window hides the keypad and also closes the viewer, not only its keypad
  // window.
  W->hide();
  EXPECT_FALSE(Viewer->KeypadShown());
  EXPECT_FALSE(Viewer->IsShown());
}

// DecodeShot returns false for no bytes, for a BMP header that is too short, for the PNG signature
// with nothing after it, and for 100 filler bytes, and each time out keeps its red fill.
TEST(KelboViewerDecode, BytesThatAreNoPictureLeaveTheOutputAlone) {
  QImage out(4, 4, QImage::Format_RGB32);
  out.fill(Qt::red);
  const std::string png = "\x89PNG\r\n\x1a\n";
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>{}, std::vector<uint8_t>{'B', 'M', 0, 0},
        std::vector<uint8_t>(png.begin(), png.end()), std::vector<uint8_t>(100, 0xAB)}) {
    EXPECT_FALSE(TFrmOSD_KelboOSD::DecodeShot(bytes, out));
    EXPECT_EQ(out.pixel(0, 0), QColor(Qt::red).rgb());
  }
}

}  // namespace
