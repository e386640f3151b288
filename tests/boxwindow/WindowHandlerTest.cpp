#include "WindowHandler.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <vector>

#include "Kelbo.h"
#include "QtAppFixture.h"

namespace {

// A box window as the registry sees it: records what was asked of it.
class FakeWindow : public IBoxWindow {
 public:
  explicit FakeWindow(TKelbo* Box = nullptr) : FBox(Box) {}
  TKelbo* WindowBox() const override { return FBox; }
  void SetWindowBox(TKelbo* Box) override { FBox = Box; }
  QWidget* WindowWidget() override { return &Widget; }
  void ToggleFullscreen() override { ++Toggles; }
  void StartWithVolume(int Volume) override {
    Volumes.push_back(Volume);
    Widget.show();
  }

  QWidget Widget;
  int Toggles = 0;
  std::vector<int> Volumes;

 private:
  TKelbo* FBox;
};

class WindowHandlerTest : public QtAppFixture {
 protected:
  // Boxes 0..3 of the box list, named "Box 0".."Box 3".
  void SetUp() override {
    QtAppFixture::SetUp();
    for (int i = 0; i < 4; ++i) {
      Boxes.push_back(std::make_unique<TKelbo>());
      Boxes.back()->Index = i;
      Boxes.back()->name = "Box " + std::to_string(i);
    }
  }
  TKelbo& Box(int I) { return *Boxes[static_cast<size_t>(I)]; }

  std::vector<std::unique_ptr<TKelbo>> Boxes;
  TWindowHandler Handler;
};

TEST_F(WindowHandlerTest, TheMainWindowOfTheSelectedBoxIsActiveAfterRegistrationAndActivation) {
  FakeWindow main(&Box(2));
  Handler.RegisterMainWindow(&main);
  ASSERT_EQ(Handler.Count(), 1);
  EXPECT_EQ(Handler.Entries()[0].Name, "Box 2");
  EXPECT_EQ(Handler.ActiveBoxIndex, 2);
  EXPECT_EQ(Handler.ActiveWindow(), &main);
  EXPECT_EQ(Handler.ActiveBox(), &Box(2));
  EXPECT_EQ(Handler.ActiveWindowHandle(), &main.Widget);

  // Activation of the window (FormActivate) sets its box again.
  for (int i = 0; i < 2; ++i) {
    Handler.SetActiveBox(*main.WindowBox());
    EXPECT_EQ(Handler.ActiveWindow(), &main);
    EXPECT_EQ(Handler.ActiveBox(), &Box(2));
  }
}

TEST_F(WindowHandlerTest, LookupsFollowTheActiveIndexAndAnswerNullWithoutAWindow) {
  FakeWindow a(&Box(0)), b(&Box(1)), c(&Box(1));
  Handler.RegisterMainWindow(&a);
  Handler.RegisterMainWindow(&b);
  Handler.RegisterMainWindow(&c);
  EXPECT_EQ(Handler.ActiveBoxIndex, 1);  // the last registration wins

  // The first window of the box for ActiveWindow, the last for the handle.
  EXPECT_EQ(Handler.ActiveWindow(), &b);
  EXPECT_EQ(Handler.ActiveWindowHandle(), &c.Widget);

  // A box that no window shows.
  Handler.SetActiveBox(Box(3));
  EXPECT_EQ(Handler.ActiveWindow(), nullptr);
  EXPECT_EQ(Handler.ActiveBox(), nullptr);
  EXPECT_EQ(Handler.ActiveWindowHandle(), nullptr);

  // A window that has no box yet matches no index.
  FakeWindow empty;
  Handler.RegisterMainWindow(&empty);
  Handler.ActiveBoxIndex = 0;
  EXPECT_EQ(Handler.ActiveWindow(), &a);
}

TEST_F(WindowHandlerTest, RemoveBoxRemovesEveryEntryOfTheBoxAlsoTwoInARow) {
  // Boxes are matched by index: a second object for box 1 stands for the same box.
  TKelbo sameAsOne;
  sameAsOne.Index = 1;
  FakeWindow a(&Box(0)), b(&Box(1)), c(&sameAsOne), d(&Box(2)), e(&Box(1));
  for (FakeWindow* w : {&a, &b, &c, &d, &e}) Handler.RegisterMainWindow(w);

  Handler.RemoveBox(Box(1));
  ASSERT_EQ(Handler.Count(), 2);
  EXPECT_EQ(Handler.Entries()[0].Window, &a);
  EXPECT_EQ(Handler.Entries()[1].Window, &d);

  Handler.RemoveBox(Box(3));  // not registered: nothing changes
  EXPECT_EQ(Handler.Count(), 2);
  Handler.RemoveBox(Box(0));
  Handler.RemoveBox(Box(2));
  EXPECT_EQ(Handler.Count(), 0);
}

TEST_F(WindowHandlerTest, IsBoxShownElsewhereIgnoresTheAskingWindow) {
  FakeWindow a(&Box(0)), b(&Box(1));
  Handler.RegisterMainWindow(&a);
  Handler.RegisterMainWindow(&b);
  EXPECT_FALSE(Handler.IsBoxShownElsewhere(&a, Box(0)));
  EXPECT_TRUE(Handler.IsBoxShownElsewhere(&a, Box(1)));
  EXPECT_FALSE(Handler.IsBoxShownElsewhere(&b, Box(1)));
  EXPECT_FALSE(Handler.IsBoxShownElsewhere(&a, Box(3)));
  EXPECT_TRUE(Handler.IsBoxShownElsewhere(nullptr, Box(0)));
}

TEST_F(WindowHandlerTest, OpenBoxWindowOpensOneWindowPerBox) {
  std::vector<std::unique_ptr<FakeWindow>> made;
  // Without a factory nothing is opened.
  EXPECT_EQ(Handler.OpenBoxWindow(Box(1)), nullptr);
  EXPECT_EQ(Handler.Count(), 0);

  Handler.Factory = [&]() -> IBoxWindow* {
    made.push_back(std::make_unique<FakeWindow>());
    return made.back().get();
  };
  FakeWindow main(&Box(0));
  Handler.RegisterMainWindow(&main);

  IBoxWindow* opened = Handler.OpenBoxWindow(Box(1));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->WindowBox(), &Box(1));
  ASSERT_EQ(Handler.Count(), 2);
  EXPECT_EQ(Handler.Entries()[1].Name, "Box 1");
  EXPECT_EQ(Handler.Entries()[1].Window, opened);
  EXPECT_EQ(Handler.ActiveBoxIndex, 0);  // opening does not activate

  // A box already shown, by the opened or by the main window.
  EXPECT_EQ(Handler.OpenBoxWindow(Box(1)), nullptr);
  EXPECT_EQ(Handler.OpenBoxWindow(Box(0)), nullptr);
  EXPECT_EQ(made.size(), 1u);
  EXPECT_EQ(Handler.Count(), 2);
}

TEST_F(WindowHandlerTest, FullScreenTogglesEveryWindowOfTheActiveBoxOnly) {
  FakeWindow a(&Box(0)), b(&Box(1)), c(&Box(1));
  for (FakeWindow* w : {&a, &b, &c}) Handler.RegisterMainWindow(w);
  Handler.ToggleFullscreenActive();
  EXPECT_EQ(a.Toggles, 0);
  EXPECT_EQ(b.Toggles, 1);
  EXPECT_EQ(c.Toggles, 1);
}

TEST_F(WindowHandlerTest, ARemovalDuringAToggleDoesNotBreakTheWalk) {
  // Leaving full screen pumps messages; a window may close in there.
  struct ClosingWindow : FakeWindow {
    using FakeWindow::FakeWindow;
    TWindowHandler* Registry = nullptr;
    void ToggleFullscreen() override {
      FakeWindow::ToggleFullscreen();
      Registry->RemoveBox(*WindowBox());
    }
  };
  ClosingWindow a(&Box(1));
  a.Registry = &Handler;
  FakeWindow b(&Box(1));
  Handler.RegisterMainWindow(&a);
  Handler.RegisterMainWindow(&b);
  Handler.ToggleFullscreenActive();
  EXPECT_EQ(a.Toggles, 1);
  EXPECT_EQ(b.Toggles, 1);
  EXPECT_EQ(Handler.Count(), 0);
}

TEST_F(WindowHandlerTest, StartBoxWindowsStartsTheHiddenWindowsOfTheBox) {
  FakeWindow shown(&Box(1)), hidden(&Box(1)), other(&Box(2));
  shown.Widget.show();
  for (FakeWindow* w : {&shown, &hidden, &other}) Handler.RegisterMainWindow(w);

  Handler.StartBoxWindows(Box(1), 40);
  EXPECT_TRUE(shown.Volumes.empty());
  EXPECT_EQ(hidden.Volumes, std::vector<int>{40});
  EXPECT_TRUE(other.Volumes.empty());

  // Started windows are visible now: a second call starts nothing.
  Handler.StartBoxWindows(Box(1), 70);
  EXPECT_EQ(hidden.Volumes, std::vector<int>{40});
}

}  // namespace
