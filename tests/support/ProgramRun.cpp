/*
 * Starts the program under test as a child process and watches it. The constructor builds the
 * child's arguments, environment and loopback alias requests before the fork. After the fork the
 * child only enters its own network, adds the aliases, points standard error into a pipe and calls
 * execve. The parent keeps the pipe's read end non-blocking: Stderr drains it into FErrText, and
 * WaitExit drains it while polling waitpid, so a chatty child cannot stall. The destructor kills
 * and reaps a child that WaitExit has not seen end.
 */
#include "ProgramRun.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string_view>
#include <thread>

namespace testsupport {

namespace {

// Makes a single write of the whole text without allocating, so a forked child may call it. It
// returns false when open fails or fewer than strlen(Text) bytes are written.
bool WriteText(const char* Path, const char* Text) {
  const int fd = open(Path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t length = static_cast<ssize_t>(strlen(Text));
  const bool ok = write(fd, Text, static_cast<size_t>(length)) == length;
  close(fd);
  return ok;
}

// The requests that put one more address on the loopback (an alias
// "lo:<n>" with the loopback's mask), made before a fork.
struct TAliasRequest {
  ifreq Address{}, Mask{};
};

TAliasRequest AliasRequest(int Number, const std::string& Address) {
  TAliasRequest r;
  // The constructor numbers aliases from 1, so three addresses become lo:1, lo:2 and lo:3. The
  // name is copied into Mask because both ioctls address the interface by name.
  snprintf(r.Address.ifr_name, IFNAMSIZ, "lo:%d", Number);
  memcpy(r.Mask.ifr_name, r.Address.ifr_name, IFNAMSIZ);
  auto* address = reinterpret_cast<sockaddr_in*>(&r.Address.ifr_addr);
  address->sin_family = AF_INET;
  inet_pton(AF_INET, Address.c_str(), &address->sin_addr);
  auto* mask = reinterpret_cast<sockaddr_in*>(&r.Mask.ifr_netmask);
  mask->sin_family = AF_INET;
  inet_pton(AF_INET, "255.0.0.0", &mask->sin_addr);
  return r;
}

// In a forked child: nothing that allocates.
bool AddAlias(TAliasRequest& R) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The address is set before the mask, and && skips the mask when the address fails. Either
  // failure makes the child exit with kNoOwnNetwork.
  const bool ok = ioctl(fd, SIOCSIFADDR, &R.Address) == 0 && ioctl(fd, SIOCSIFNETMASK, &R.Mask) == 0;
  close(fd);
  return ok;
}

}  // namespace

bool EnterLoopbackOnlyNetwork() {
  // A caller with the privilege in its current user namespace gets a network namespace directly.
  // Anyone else falls back to a new user namespace created together with the network namespace.
  if (unshare(CLONE_NEWNET) != 0) {
    // The ids are read before the unshare, because afterwards they are unmapped inside the new
    // user namespace.
    const unsigned uid = getuid(), gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    char map[64];
    // An unprivileged process may write gid_map only after setgroups has been denied.
    WriteText("/proc/self/setgroups", "deny");
    // Each map is one line mapping the id to itself, for example uid 1000 gives "1000 1000 1", so
    // files keep their owner.
    snprintf(map, sizeof map, "%u %u 1", uid, uid);
    if (!WriteText("/proc/self/uid_map", map)) return false;
    snprintf(map, sizeof map, "%u %u 1", gid, gid);
    if (!WriteText("/proc/self/gid_map", map)) return false;
  }
  // The loopback of a fresh network namespace starts down. The flags are read first so that only
  // IFF_UP is added.
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  ok = ok && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  close(fd);
  return ok;
}

bool CanHaveOwnNetwork() {
  const pid_t pid = fork();
  // The probe runs in a throwaway child because unshare changes the calling process itself. A
  // failed fork, or any exit other than a normal 0, gives false.
  if (pid == 0) _exit(EnterLoopbackOnlyNetwork() ? 0 : 1);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

bool CatchesSigterm(pid_t Pid) {
  // SigCgt is a hex mask in which bit n-1 stands for signal n, so SIGTERM (15) is bit 14. The
  // answer is false when the file or the line is missing.
  std::ifstream in("/proc/" + std::to_string(Pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
  return false;
}

TProgramRun::TProgramRun(const std::string& Exe, const std::filesystem::path& Home,
                         std::vector<std::string> Args, bool OwnNetwork,
                         const std::vector<std::string>& Env,
                         const std::vector<std::string>& LoopbackAddresses) {
  int pipeEnds[2];
  // Without the pipe the constructor returns with Pid -1 and FErr -1. Stderr then stays empty and
  // the destructor does nothing.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return;
  // Everything the child needs is made before the fork: the test may run
  // threads (a box simulator), so the child calls nothing that allocates.
  std::string exe = Exe;
  std::vector<std::string> env;
  std::vector<std::string> own = {
      "XDG_CONFIG_HOME=" + (Home / "config").string(),
      "XDG_DATA_HOME=" + (Home / "share").string(),
      "XDG_RUNTIME_DIR=" + (Home / "runtime").string(),
      "QT_QPA_PLATFORM=offscreen",
  };
  // An entry of Env takes the place of the default of its name.
  const auto key = [](const std::string& Entry) { return Entry.substr(0, Entry.find('=') + 1); };
  // An Env entry removes the default of its name, for example "QT_QPA_PLATFORM=xcb" drops the
  // offscreen default. The Env entries are then appended.
  for (const std::string& e : Env)
    std::erase_if(own, [&](const std::string& o) { return key(o) == key(e); });
  own.insert(own.end(), Env.begin(), Env.end());
  // Inherited entries whose name own sets are skipped, so each name appears once and the run's own
  // value wins.
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    const bool replaced = std::any_of(own.begin(), own.end(), [&](const std::string& o) {
      return entry.substr(0, entry.find('=') + 1) == key(o);
    });
    if (!replaced) env.emplace_back(entry);
  }
  env.insert(env.end(), own.begin(), own.end());
  // argv and envp point into exe, Args and env. These are not changed again before execve, so the
  // pointers stay valid in the child.
  std::vector<char*> argv{exe.data()}, envp;
  for (std::string& arg : Args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<TAliasRequest> aliases;
  for (const std::string& address : LoopbackAddresses)
    aliases.push_back(AliasRequest(static_cast<int>(aliases.size()) + 1, address));
  Pid = fork();
  if (Pid == 0) {
    if (OwnNetwork && !EnterLoopbackOnlyNetwork()) _exit(kNoOwnNetwork);
    // Aliases are only ever added inside the run's own namespace. Asking for any without
    // OwnNetwork ends the run with kNoOwnNetwork.
    for (TAliasRequest& alias : aliases)
      if (!OwnNetwork || !AddAlias(alias)) _exit(kNoOwnNetwork);
    // The copy made by dup2 lacks FD_CLOEXEC, so standard error survives execve while both
    // original pipe descriptors close.
    dup2(pipeEnds[1], STDERR_FILENO);
    execve(exe.c_str(), argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the test process's atexit handlers and stdio
    // buffers.
    _exit(127);
  }
  // Closing the parent's write end lets reads see end of file once the program closes its standard
  // error.
  close(pipeEnds[1]);
  FErr = pipeEnds[0];
  // Non-blocking, so Stderr returns what is buffered instead of waiting for the program's next
  // write.
  fcntl(FErr, F_SETFL, O_NONBLOCK);
}

TProgramRun::~TProgramRun() {
  // Only WaitExit sets FEnded, after reaping. Otherwise the child may still run or be an unreaped
  // zombie, and SIGKILL followed by waitpid handles both.
  if (Pid > 0 && !FEnded) {
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
  }
  if (FErr >= 0) close(FErr);
}

const std::string& TProgramRun::Stderr() {
  char buffer[4096];
  ssize_t n;
  // Reads until read gives 0 (writer closed) or -1 (nothing buffered now). Text accumulates across
  // calls, so every call returns all output so far.
  while (FErr >= 0 && (n = read(FErr, buffer, sizeof buffer)) > 0)
    FErrText.append(buffer, static_cast<size_t>(n));
  return FErrText;
}

// Checks every 20 ms until Limit passes. A -1 leaves the child running, for a later WaitExit or
// the destructor.
int TProgramRun::WaitExit(std::chrono::milliseconds Limit) {
  const auto end = std::chrono::steady_clock::now() + Limit;
  while (std::chrono::steady_clock::now() < end) {
    // A full pipe would hold the program up in its next write.
    Stderr();
    int status = 0;
    if (waitpid(Pid, &status, WNOHANG) == Pid) {
      FEnded = true;
      // A signal gives 128 plus its number, as the shell reports it; for example SIGKILL (9) gives
      // 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

}  // namespace testsupport
