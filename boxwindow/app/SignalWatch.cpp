/*
 * Forwards SIGTERM and SIGINT to the GUI thread through a self-pipe. The handler writes the signal
 * number as one byte into the non-blocking write end, and a socket notifier on the read end calls
 * ReadSignals. ReadSignals drains the pipe and reports only the last signal read. WriteEnd and the
 * pipe are process-wide, so a second construction while one watch is installed logs an error and
 * stays uninstalled.
 */
#include "SignalWatch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

#include "Log.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
// The pipe's write end for the handler; -1 while no watch is installed.
std::atomic<int> WriteEnd{-1};
int Pipe[2] = {-1, -1};

extern "C" void OnSignal(int Signal) {
  // errno is saved and restored because write may change it under the code the signal interrupted.
  const int saved = errno;
  const int fd = WriteEnd.load();
  const unsigned char byte = static_cast<unsigned char>(Signal);
  if (fd >= 0) {
    const ssize_t written = write(fd, &byte, 1);
    static_cast<void>(written);  // a full pipe already holds a signal
  }
  errno = saved;
}

}  // namespace

TSignalWatch::TSignalWatch(std::function<void(int)> OnSignal_, QObject* Parent)
    : QObject(Parent), FOnSignal(std::move(OnSignal_)) {
  if (WriteEnd.load() >= 0 || pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    Log(lcFunc, "ERROR: signal watch not installed!");
    return;
  }
  WriteEnd = Pipe[1];
  FNotifier = new QSocketNotifier(Pipe[0], QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, &TSignalWatch::ReadSignals);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
  FInstalled = true;
}

TSignalWatch::~TSignalWatch() {
  if (!FInstalled) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
  WriteEnd = -1;
  delete FNotifier;
  close(Pipe[0]);
  close(Pipe[1]);
  Pipe[0] = Pipe[1] = -1;
}

void TSignalWatch::ReadSignals() {
  unsigned char bytes[16];
  ssize_t count;
  int last = 0;
  while ((count = read(Pipe[0], bytes, sizeof bytes)) > 0) last = bytes[count - 1];
  if (last && FOnSignal) FOnSignal(last);
}
