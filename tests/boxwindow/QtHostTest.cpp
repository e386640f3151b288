/*
 * Tests the Qt host hooks that InstallQtHost installs once per suite, after the QApplication
 * exists. Delay runs Qt timers and handlers while it waits, and a handler that sets Closing ends a
 * 10-second wait within 5 seconds. The hourglass sets and clears the wait override cursor.
 * PostToMessageLoop queues jobs for the GUI thread.
 */
#include "QtHost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>
#include <thread>
#include <vector>

#include "Delay.h"
#include "GlobalFlags.h"
#include "Host.h"

namespace {

class QtHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_boxwindow";
    static char* argv[] = {name, nullptr};
    App = new QApplication(argc, argv);
    InstallQtHost();
  }
  static void TearDownTestSuite() {
    SetMessagePump(nullptr);
    SetHourglassHandler(nullptr);
    SetPostHandler(nullptr);
    delete App;
    App = nullptr;
  }
  // Clears the flags a test may set, such as Closing, so they cannot cut a later test's waits
  // short.
  void TearDown() override {
    StopAllThreads = false;
    Closing = false;
  }
  static QApplication* App;
};
QApplication* QtHostTest::App = nullptr;

}  // namespace

TEST_F(QtHostTest, TimersRunInsideAWaitOnTheGuiThread) {
  int fired = 0;
  QTimer::singleShot(5, [&] { ++fired; });
  Delay(200);
  EXPECT_EQ(fired, 1);
}

TEST_F(QtHostTest, AHandlerRunInsideTheWaitCanEndIt) {
  QTimer::singleShot(10, [] { Closing = true; });
  QElapsedTimer timer;
  timer.start();
  Delay(10000);
  EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(QtHostTest, HourglassSwitchesTheCursor) {
  HourglassOn();
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  HourglassOff();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  HourglassOff();  // one too many does no harm
}

// A job handed to the loop runs on the GUI thread after the events already
// waiting there, never inside the call that hands it on.
TEST_F(QtHostTest, PostedJobsRunInTheLoopOnTheGuiThreadInTurn) {
  std::vector<int> order;
  // This queued call enters the loop before the posted job, so the order {1, 2} shows that the job
  // waits behind pending events.
  QMetaObject::invokeMethod(App, [&] { order.push_back(1); }, Qt::QueuedConnection);
  PostToMessageLoop([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty());
  std::thread::id ranOn;
  // The job is posted from a joined worker thread; ranOn equal to this thread's id shows it ran on
  // the GUI thread instead.
  std::thread([&] { PostToMessageLoop([&] { ranOn = std::this_thread::get_id(); }); }).join();
  Delay(50);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}
