#include "Host.h"

#include <mutex>
#include <thread>

namespace {
std::mutex HostLock;  // guards the installation, not the calls
std::function<void()> MessagePump;
std::thread::id GuiThread;
std::function<void(bool)> Hourglass;
}  // namespace

void SetMessagePump(std::function<void()> Pump) {
  std::lock_guard lock(HostLock);
  MessagePump = std::move(Pump);
  GuiThread = std::this_thread::get_id();
}

bool IsGuiThread() {
  std::lock_guard lock(HostLock);
  return MessagePump && GuiThread == std::this_thread::get_id();
}

void PumpMessages() {
  std::function<void()> pump;
  {
    std::lock_guard lock(HostLock);
    if (!MessagePump || GuiThread != std::this_thread::get_id()) return;
    pump = MessagePump;
  }
  pump();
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
