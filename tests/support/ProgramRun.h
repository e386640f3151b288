#pragma once
// The program as a process for tests: one run of an executable offscreen
// with its configuration, data and runtime folders under a test's folder,
// its standard error in a pipe, optionally in a network of its own; and
// what a test asks of a running process.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Exit code of a run whose network could not be made its own.
inline constexpr int kNoOwnNetwork = 126;

// Puts the calling process (a forked child, single-threaded) into a network
// namespace of its own with only the loopback up: a first run takes the
// PC's first address as ip_pc and broadcasts there, and listens on the
// default ports. As root in the current user namespace a network namespace
// is enough; otherwise a user namespace comes with it, mapping the user to
// itself. False when the system allows neither.
bool EnterLoopbackOnlyNetwork();
// Whether a child could enter such a network here.
bool CanHaveOwnNetwork();

// Pid has a handler for SIGTERM (its bit in SigCgt of /proc/<pid>/status).
bool CatchesSigterm(pid_t Pid);

// One run of Exe with Args, QT_QPA_PLATFORM=offscreen and XDG_CONFIG_HOME,
// XDG_DATA_HOME and XDG_RUNTIME_DIR at Home's "config", "share" and
// "runtime", and the "NAME=value" entries of Env in its environment (each in
// place of the above of its name); with OwnNetwork in a network of its own
// that has only the loopback, whose addresses are 127.0.0.1 and those of
// LoopbackAddresses (dotted 127.x.y.z texts), as PCs of their own on one
// network. A run still going at destruction is killed.
class TProgramRun {
 public:
  TProgramRun(const std::string& Exe, const std::filesystem::path& Home,
              std::vector<std::string> Args, bool OwnNetwork = false,
              const std::vector<std::string>& Env = {},
              const std::vector<std::string>& LoopbackAddresses = {});
  ~TProgramRun();
  TProgramRun(const TProgramRun&) = delete;
  TProgramRun& operator=(const TProgramRun&) = delete;

  // What the program wrote to standard error so far.
  const std::string& Stderr();
  // The exit code (128 + the signal for a killed run) once it ended within
  // Limit; -1 when it still runs.
  int WaitExit(std::chrono::milliseconds Limit);

  pid_t Pid = -1;

 private:
  int FErr = -1;
  std::string FErrText;
  bool FEnded = false;
};

}  // namespace testsupport
