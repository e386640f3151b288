/*
 * Tests TInstanceLock, the lock that lets only one program instance run. Its file sits in
 * XDG_RUNTIME_DIR, or in a per-user file under /tmp when that variable is empty or unset. EnvGuard
 * points the variable at a TempFolder, and TakeInChild tries the same lock from a forked process.
 * The tests cover refusal within the process and across processes, release when the holder is
 * destroyed, and a failure that names the file.
 */
#include "InstanceLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "TempFolder.h"

namespace {

// Sets or unsets one environment variable for the test's life.
class EnvGuard {
 public:
  // The previous value is saved before changing it, so the destructor can restore it or unset a
  // variable that was absent; a nullopt Value unsets the variable.
  EnvGuard(const char* Name, std::optional<std::string> Value) : FName(Name) {
    if (const char* old = std::getenv(Name)) FOld = old;
    if (Value)
      setenv(Name, Value->c_str(), 1);
    else
      unsetenv(Name);
  }
  ~EnvGuard() {
    if (FOld)
      setenv(FName, FOld->c_str(), 1);
    else
      unsetenv(FName);
  }

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

// What another process gets when it tries the lock now.
TLockResult TakeInChild(const std::string& File) {
  pid_t pid = fork();
  if (pid == 0) {
    TInstanceLock lock;
    // The child reports the TLockResult as its exit status, so the enum values must fit in 0..255.
    // _exit skips the parent's atexit and test teardown code copied into the child.
    _exit(static_cast<int>(lock.Take(File)));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return static_cast<TLockResult>(WEXITSTATUS(status));
}

}  // namespace

TEST(InstanceLock, FileNameFollowsRuntimeFolder) {
  // The fallback name includes the uid, so different users never share a lock file.
  const std::string fallback = "/tmp/Lumivo-" + std::to_string(getuid()) + ".lock";
  struct Case {
    const char* name;
    std::optional<std::string> runtime;
    std::string expected;
  } const kCases[] = {
      {"set", "/run/user/1000", "/run/user/1000/Lumivo.lock"},
      {"empty", "", fallback},
      {"unset", std::nullopt, fallback},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EnvGuard env("XDG_RUNTIME_DIR", c.runtime);
    EXPECT_EQ(InstanceLockFileName(), c.expected);
  }
}

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstEnds) {
  TempFolder folder;
  EnvGuard env("XDG_RUNTIME_DIR", folder.Path.string());
  const std::string file = InstanceLockFileName();

  auto first = std::make_unique<TInstanceLock>();
  ASSERT_EQ(first->Take(file), TLockResult::Taken);
  EXPECT_TRUE(first->Held());
  // A second Take on a lock already held still answers Taken.
  EXPECT_EQ(first->Take(file), TLockResult::Taken) << "taking again while held";

  TInstanceLock second;
  // A separate TInstanceLock in the same process is refused, so the lock conflicts between opens
  // and not only between processes. A refusal leaves Error empty.
  EXPECT_EQ(second.Take(file), TLockResult::Refused) << "another open of the file";
  EXPECT_FALSE(second.Held());
  EXPECT_EQ(second.Error(), "");
  EXPECT_EQ(TakeInChild(file), TLockResult::Refused) << "another process";

  // Destroying the holder frees the lock for the child and for the earlier refused object.
  first.reset();
  EXPECT_EQ(TakeInChild(file), TLockResult::Taken) << "free once the first instance ended";
  EXPECT_EQ(second.Take(file), TLockResult::Taken);
  EXPECT_EQ(std::filesystem::file_size(file), 0u) << "the lock file stays empty";
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(InstanceLock, UnusableFolderFailsWithItsCause) {
  TempFolder folder;
  const std::string file = folder.File("missing/Lumivo.lock");
  TInstanceLock lock;
  EXPECT_EQ(lock.Take(file), TLockResult::Failed);
  EXPECT_FALSE(lock.Held());
  // Failure is a separate result from Refused, and its message contains the path that could not be
  // used.
  EXPECT_NE(lock.Error().find(file), std::string::npos) << lock.Error();
}
