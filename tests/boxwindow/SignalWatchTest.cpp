// SIGTERM and SIGINT reach the GUI thread as calls; the default handling
// comes back with the watch's end.
#include "SignalWatch.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <vector>

#include "QtAppFixture.h"

namespace {

class SignalWatchTest : public QtAppFixture {};

TEST_F(SignalWatchTest, SignalsBecomeCallsOnTheEventLoop) {
  std::vector<int> seen;
  {
    TSignalWatch watch([&](int Signal) { seen.push_back(Signal); });
    ASSERT_TRUE(watch.Installed());
    // A second watch cannot take the handlers over.
    TSignalWatch second([](int) {});
    EXPECT_FALSE(second.Installed());

    for (int signal : {SIGTERM, SIGINT}) {
      ASSERT_EQ(raise(signal), 0);
      // The handler only wrote into the pipe; the call waits for the loop.
      EXPECT_EQ(seen.size(), signal == SIGTERM ? 0u : 1u);
      QElapsedTimer waited;
      waited.start();
      while (seen.size() < (signal == SIGTERM ? 1u : 2u) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
  }
  EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGINT}));
  for (int signal : {SIGTERM, SIGINT}) {
    struct sigaction now {};
    ASSERT_EQ(sigaction(signal, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
  }
}

}  // namespace
