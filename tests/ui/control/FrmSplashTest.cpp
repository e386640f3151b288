/*
 * Exercises the splash window through its own widgets: design-time captions, size and flags,
 * SetStatus, clicks, the modal show and the window mask. SetStatus must have run every event
 * queued before it by the time it returns, so a start-up step that blocks afterwards still has the
 * new line painted. A click closes the splash only when it has a parent main form that is visible;
 * the hot link instead hands README.md to the shell opener. The tests that replace the opener
 * through SetShellOpenHandler keep the returned handler and put it back before asserting.
 */
#include "FrmSplash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "Paths.h"
#include "ShellOpen.h"

namespace {

TEST(FrmSplashTest, DesignTexts) {
  TFrmSplash splash;
  EXPECT_EQ(splash.objectName(), "FrmSplash");
  EXPECT_EQ(splash.windowTitle(), "Lumivo");
  // The mask test's corner point at 249,204 depends on this size.
  EXPECT_EQ(splash.size(), QSize(250, 205));
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
  struct Case {
    QLabel* label;
    const char* name;
    const char* caption;
  } const kCases[] = {
      {splash.LblVersion, "LblVersion", "v1.1.1.1"},
      {splash.LblStatus, "LblStatus", "Loading Settings..."},
      {splash.Label1, "Label1", "..."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.label->objectName(), c.name);
    EXPECT_EQ(c.label->text(), c.caption);
  }
  // Label1 has a caption but stays hidden.
  EXPECT_TRUE(splash.Label1->isHidden());
  EXPECT_TRUE(splash.LblStatus->wordWrap());
}

TEST(FrmSplashTest, StatusLinesShowAtOnceWhileTheCallerBlocks) {
  TFrmSplash splash;
  splash.show();
  // Besides plain lines, the list holds non-ASCII text and the empty string, so the status text
  // must survive the trip from std::string and back and may also be cleared.
  const std::vector<std::string> kLines = {
      "Loading Settings...",
      "Connecting to box...",
      "ERROR: no connection to box!",
      "Umschalten auf Kanal Ü",
      "",
  };
  for (const auto& line : kLines) {
    SCOPED_TRACE(line);
    // A start-up step blocks the event loop; what was queued before the line
    // (its repaint among it) must have run by the time SetStatus returns.
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    splash.SetStatus(line);
    EXPECT_EQ(splash.LblStatus->text().toStdString(), line);
    // ran is only set from the event loop, so true here shows that SetStatus processed the pending
    // events itself.
    EXPECT_TRUE(ran);
  }
}

TEST(FrmSplashTest, ClickClosesOnlyOnceTheMainFormIsVisible) {
  struct Case {
    const char* name;
    bool hasMain, mainVisible;
    const char* target;
    bool closes;
  } const kCases[] = {
      {"start-up: picture", true, false, "Image1", false},
      {"start-up: status line", true, false, "LblStatus", false},
      {"no main form", false, false, "Image1", false},
      {"main form shown: picture", true, true, "Image1", true},
      {"main form shown: version", true, true, "LblVersion", true},
      {"main form shown: status line", true, true, "LblStatus", true},
      {"main form shown: link does not close", true, true, "BUHotLink1", false},
  };
  std::vector<QUrl> opened;
  // The replacement records every URL and reports success, so the link case neither closes the
  // splash nor changes its status line.
  const TShellOpenHandler old = SetShellOpenHandler([&](const QUrl& U) {
    opened.push_back(U);
    return true;
  });
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    QWidget main;
    if (c.mainVisible) main.show();
    // With a main form the splash becomes its child; the null-parent case stays open, as during
    // start-up.
    auto* splash = new TFrmSplash(c.hasMain ? &main : nullptr);
    splash->show();
    auto* target = splash->findChild<QWidget*>(c.target);
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton);
    EXPECT_EQ(splash->isVisible(), !c.closes);
    if (!c.hasMain) delete splash;  // else the main form owns it
  }
  SetShellOpenHandler(old);
  // Of the seven clicks only the one on BUHotLink1 reaches the opener, so exactly one URL is
  // recorded: README.md as a local file in the application directory.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.front(), QUrl::fromLocalFile(QString::fromStdString(AppDir() + "README.md")));
}

// The link's README that the desktop cannot open: the splash's status line,
// the one the user looks at, says so.
TEST(FrmSplashTest, ALinkTheDesktopCannotOpenIsToldInTheStatusLine) {
  QWidget main;
  main.show();
  auto* splash = new TFrmSplash(&main);
  splash->show();
  // An opener that reports failure makes the splash write the failure and the file name into
  // LblStatus.
  const TShellOpenHandler old = SetShellOpenHandler([](const QUrl&) { return false; });
  QTest::mouseClick(splash->BUHotLink1, Qt::LeftButton);
  SetShellOpenHandler(old);
  EXPECT_TRUE(splash->LblStatus->text().startsWith("The desktop cannot open "));
  EXPECT_TRUE(splash->LblStatus->text().contains("README.md"));
}

TEST(FrmSplashTest, ModalShowEndsWhenAClickClosesIt) {
  QWidget main;
  main.show();
  TFrmSplash* splash = new TFrmSplash(&main);
  bool clicked = false;
  // The timer is tied to splash, so it is dropped if the splash goes first; it fires inside
  // ShowModal's own event loop.
  QTimer::singleShot(20, splash, [&] {
    clicked = true;
    QTest::mouseClick(splash->Image1, Qt::LeftButton);
  });
  // A hang would otherwise end here, and the check below fails.
  QTimer::singleShot(10000, splash, &QWidget::hide);
  splash->ShowModal();
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(splash->isVisible());
  // The modality lasts only while ShowModal runs.
  EXPECT_EQ(splash->windowModality(), Qt::NonModal);
}

TEST(FrmSplashTest, BlackOfThePictureIsCutOutOfTheWindow) {
  TFrmSplash splash;
  splash.show();
  const QRegion mask = splash.mask();
  ASSERT_FALSE(mask.isEmpty());
  // At 250 by 205, the points 0,0 and 249,204 are the two outermost corner pixels, both cut away;
  // the centre and a point three pixels below the top middle stay in the window.
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));
  EXPECT_FALSE(mask.contains(QPoint(249, 204)));
  EXPECT_TRUE(mask.contains(QPoint(125, 100)));
  EXPECT_TRUE(mask.contains(QPoint(125, 3)));
}

}  // namespace
