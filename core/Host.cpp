/*
 * Holds the hooks the GUI host installs: message pump, post handler, hourglass, message box and
 * input dialogs, all behind one mutex. Each call copies the installed std::function under the lock
 * and runs the copy outside it, so a handler may install handlers or call these functions again
 * without blocking on HostLock. SetMessagePump also records its caller as the GUI thread, and
 * pumping happens only there. Without a handler, a posted job runs inline, a message goes to the
 * log, and the input dialogs answer nullopt or an empty string.
 */
#include "Host.h"

#include "Log.h"

#include <mutex>
#include <thread>

namespace {
std::mutex HostLock;  // guards the installation, not the calls
std::function<void()> MessagePump;
std::thread::id GuiThread;
std::function<void(bool)> Hourglass;
// Counts nested PumpMessages calls; it is read without the lock.
int Depth = 0;  // GUI thread only
}  // namespace

void SetMessagePump(std::function<void()> Pump) {
  std::lock_guard lock(HostLock);
  MessagePump = std::move(Pump);
  // The thread that installs the pump becomes the GUI thread; installing again from another thread
  // moves it.
  GuiThread = std::this_thread::get_id();
}

bool IsGuiThread() {
  std::lock_guard lock(HostLock);
  // False on every thread until a pump is installed.
  return MessagePump && GuiThread == std::this_thread::get_id();
}

void PumpMessages() {
  std::function<void()> pump;
  {
    std::lock_guard lock(HostLock);
    if (!MessagePump || GuiThread != std::this_thread::get_id()) return;
    pump = MessagePump;
  }
  ++Depth;
  // Decrements Depth even when the pump throws.
  struct TLeave {
    ~TLeave() { --Depth; }
  } leave;
  pump();
}

int PumpDepth() { return Depth; }

namespace {
std::function<void(std::function<void()>)> Poster;
}

void SetPostHandler(std::function<void(std::function<void()>)> Post) {
  std::lock_guard lock(HostLock);
  Poster = std::move(Post);
}

void PostToMessageLoop(std::function<void()> Job) {
  std::function<void(std::function<void()>)> post;
  {
    std::lock_guard lock(HostLock);
    post = Poster;
  }
  // Without a post handler, the job runs at once on the caller's thread.
  if (post)
    post(std::move(Job));
  else
    Job();
}

void SetHourglassHandler(std::function<void(bool)> Handler) {
  std::lock_guard lock(HostLock);
  Hourglass = std::move(Handler);
}

static void SetHourglass(bool On) {
  std::function<void(bool)> handler;
  {
    std::lock_guard lock(HostLock);
    handler = Hourglass;
  }
  if (handler) handler(On);
}

void HourglassOn() { SetHourglass(true); }
void HourglassOff() { SetHourglass(false); }

namespace {
std::function<void(const std::string&)> MessageBox;
}

void SetMessageBoxHandler(std::function<void(const std::string&)> Handler) {
  std::lock_guard lock(HostLock);
  MessageBox = std::move(Handler);
}

void ShowMessage(const std::string& Text) {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard lock(HostLock);
    handler = MessageBox;
  }
  if (handler)
    handler(Text);
  else
    Log(lcFunc, "Message: " + Text);
}

namespace {
TInputQueryHandler InputQueryHandler;
}

void SetInputQueryHandler(TInputQueryHandler Handler) {
  std::lock_guard lock(HostLock);
  InputQueryHandler = std::move(Handler);
}

std::optional<std::string> InputQuery(const std::string& Caption, const std::string& Prompt,
                                      bool Masked) {
  TInputQueryHandler handler;
  {
    std::lock_guard lock(HostLock);
    handler = InputQueryHandler;
  }
  // nullopt when no handler is installed; otherwise whatever the handler returns.
  if (!handler) return std::nullopt;
  return handler(Caption, Prompt, Masked);
}

namespace {
TInputComboHandler InputComboHandler;
}

void SetInputComboHandler(TInputComboHandler Handler) {
  std::lock_guard lock(HostLock);
  InputComboHandler = std::move(Handler);
}

std::string InputCombo(const std::string& Caption, const std::string& Prompt,
                       const std::vector<std::string>& Items, int DefaultIndex) {
  TInputComboHandler handler;
  {
    std::lock_guard lock(HostLock);
    handler = InputComboHandler;
  }
  // An empty string when no handler is installed, the same as an empty choice.
  if (!handler) return {};
  return handler(Caption, Prompt, Items, DefaultIndex);
}
