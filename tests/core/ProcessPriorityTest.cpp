// The priority setting as nice values of every thread of the process.
#include "ProcessPriority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

TEST(ProcessPriorityTest, WordsGiveNiceValues) {
  const struct {
    uint8_t Priority;
    int Nice;
  } kCases[] = {{0, 19}, {1, 0}, {2, -5}, {7, 0}};
  for (const auto& c : kCases) EXPECT_EQ(NiceForPriority(c.Priority), c.Nice) << +c.Priority;
}

// "idle" reaches a thread that was running before the change; checked in a
// child process, since an unprivileged process cannot raise its priority
// again.
TEST(ProcessPriorityTest, IdleLowersEveryRunningThread) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<int> tid{0};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
      tid = static_cast<int>(syscall(SYS_gettid));
      while (!stop) usleep(1000);
    });
    while (!tid) usleep(1000);
    const bool set = SetProcessPriority(0);
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, 0);
    const int other = getpriority(PRIO_PROCESS, static_cast<id_t>(tid.load()));
    stop = true;
    worker.join();
    _exit(set && own == 19 && other == 19 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
