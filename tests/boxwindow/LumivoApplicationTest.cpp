/*
 * Checks that an exception thrown from a queued slot or a timer callback is caught by the
 * application and logged as an "EXCEPTION:" line, and that it neither ends the event loop nor
 * shows a dialog. The fixture makes one TLumivoApplication for the whole suite. Each test opens a
 * fresh log in its own temporary folder and reads the whole file back as text.
 */
#include "LumivoApplication.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QMetaObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Log.h"

namespace {

// Its own application: the exception handling lives in the application's
// class, so the suite cannot share another suite's plain QApplication.
class LumivoApplicationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // When another QApplication already exists, App stays null and SetUp skips every test.
    if (QCoreApplication::instance()) return;
    // Static, because the application keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "test_boxwindow";
    static char* argv[] = {name, nullptr};
    App = new TLumivoApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete App;
    App = nullptr;
  }
  void SetUp() override {
    if (!App) GTEST_SKIP() << "another QApplication is alive in this process";
    // A test that hangs in the event loop is ended by SIGALRM after 60 seconds; TearDown cancels
    // the alarm.
    alarm(60);
    // The switch is set before the log opens and cleared after it closes, bracketing each test.
    LogSwitches.SettingsReady = true;
    ASSERT_TRUE(OpenLog(LogFile()));
  }
  void TearDown() override {
    CloseLog();
    LogSwitches.SettingsReady = false;
    alarm(0);
  }
  std::string LogFile() const { return Folder.filePath("Lumivo.log").toStdString(); }
  std::string LogText() const {
    std::ifstream in(LogFile(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  static inline TLumivoApplication* App = nullptr;
  QTemporaryDir Folder;
};

}  // namespace

TEST_F(LumivoApplicationTest, ExceptionFromASlotIsLoggedAndTheLoopGoesOn) {
  struct Case {
    const char* name;
    void (*thrower)();
    const char* logged;
  } const kCases[] = {
      {"std::exception", [] { throw std::runtime_error("boom"); }, "EXCEPTION: boom"},
      {"other type", [] { throw 42; }, "EXCEPTION: unknown exception"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    QObject receiver;
    bool laterRan = false;
    // Queued calls arrive as events, the way timers and sockets call slots.
    QMetaObject::invokeMethod(&receiver, c.thrower, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&receiver, [&] { laterRan = true; }, Qt::QueuedConnection);
    // Delivers both queued calls; the second runs only if the application caught the first call's
    // throw.
    QCoreApplication::processEvents();
    EXPECT_TRUE(laterRan) << "the event after the exception is still delivered";
    EXPECT_NE(LogText().find(std::string(", FUNC  , ") + c.logged + "\r\n"), std::string::npos)
        << LogText();
  }
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "no dialog was shown";
}

TEST_F(LumivoApplicationTest, TimerSlotThrowingInsideExec) {
  QTimer::singleShot(0, App, [] { throw std::logic_error("from a timer"); });
  // The exit at 10 ms makes exec return 7, which shows the loop outlived the throw at 0 ms.
  QTimer::singleShot(10, App, [] { QCoreApplication::exit(7); });
  EXPECT_EQ(QCoreApplication::exec(), 7);
  EXPECT_NE(LogText().find(", FUNC  , EXCEPTION: from a timer\r\n"), std::string::npos);
}
