/*
 * Builds the lock file's path and takes the single-instance lock. Take opens or creates the file
 * and tries one non-blocking exclusive flock. On success the descriptor stays in FFile, and the
 * lock lasts until the destructor closes it. Every other outcome closes the descriptor and reports
 * Refused or Failed.
 */
#include "InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

std::string InstanceLockFileName() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/Lumivo.lock";
  // /tmp is shared by every user: the uid keeps one user's run from
  // refusing another's.
  char uid[16];
  auto [end, ec] = std::to_chars(uid, uid + sizeof uid, static_cast<unsigned long>(getuid()));
  (void)ec;
  return "/tmp/Lumivo-" + std::string(uid, end) + ".lock";
}

TInstanceLock::~TInstanceLock() {
  if (FFile >= 0) ::close(FFile);
}

TLockResult TInstanceLock::Take(const std::string& FileName) {
  if (FFile >= 0) return TLockResult::Taken;
  FError.clear();
  // With O_NOFOLLOW, a symbolic link at this path makes open fail instead of locking the file it
  // leads to. O_CLOEXEC keeps the descriptor out of child processes.
  int fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    FError = FileName + ": " + std::strerror(errno);
    return TLockResult::Failed;
  }
  int rc;
  // LOCK_NB means flock never waits for another holder, so only an interrupting signal (EINTR) is
  // retried.
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    int err = errno;
    ::close(fd);
    // EWOULDBLOCK is the one case where another instance holds the lock, so FError stays empty for
    // Refused.
    if (err == EWOULDBLOCK) return TLockResult::Refused;
    FError = FileName + ": " + std::strerror(err);
    return TLockResult::Failed;
  }
  FFile = fd;
  return TLockResult::Taken;
}
