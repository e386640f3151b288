#pragma once
// The single-instance guard: an exclusive lock on a file of the user's
// runtime folder, held for the life of the process. The system drops it when
// the process ends, however it ends, so a crashed run never blocks the next.
// Taken on the main thread before anything touches the settings file.

#include <string>
#include <string_view>

// What a second instance shows before it ends.
inline constexpr std::string_view kAlreadyRunningText = "Lumivo is already running!";
// Logged when the lock could not be tried at all; the program then starts.
inline constexpr std::string_view kLockErrorText = "ERROR: mutex creation error!";

// $XDG_RUNTIME_DIR/Lumivo.lock, else /tmp/Lumivo-<uid>.lock.
std::string InstanceLockFileName();

enum class TLockResult {
  Taken,    // this process is the only instance
  Refused,  // another process holds the lock
  Failed,   // the lock file could not be opened or locked (Error says why)
};

class TInstanceLock {
 public:
  TInstanceLock() = default;
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  // Tries the lock once without waiting; creates the file (mode 0600) when
  // missing and writes nothing into it. Calling it again while held answers
  // Taken. Only Taken keeps the file open.
  TLockResult Take(const std::string& FileName);
  bool Held() const { return FFile >= 0; }
  // The system's reason for the last Failed, empty otherwise.
  const std::string& Error() const { return FError; }

 private:
  int FFile = -1;
  std::string FError;
};
