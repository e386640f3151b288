#include <chrono>
#include <mutex>
#include <thread>

#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "VLC.h"
#include "VLCThread.h"
#include "WordTables.h"

namespace {

// How long a stop waits for the thread to leave its loop. A round's sleep
// wakes on the stop, an idle step lasts 10 ms; this bound only matters if
// it hangs in libvlc.
constexpr std::chrono::milliseconds kStopWait{3000};

}  // namespace

void TBoxWindow::StartVLCThread() {
  if (!VLCThread || Closing) return;
  VLCThread->Start(Options && Options->mode == pmServer);
}

void TBoxWindow::StopVLCThread() {
  if (!VLCThread) return;
  using Clock = std::chrono::steady_clock;
  StopVLCThreadFlag = true;
  VLCThread->RequestStop();
  // 50 ms steps that pump messages; the closing flags do not end them, the
  // thread sees those itself.
  const auto giveUp = Clock::now() + kStopWait;
  while (VLCThread->Running() && Clock::now() < giveUp) {
    const auto stepEnd = Clock::now() + std::chrono::milliseconds(50);
    while (VLCThread->Running() && Clock::now() < stepEnd)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    PumpMessages();
  }
  if (!VLCThread->Join())
    Log(lcFunc, "ERROR: VLC statistics thread did not stop within " +
                    std::to_string(kStopWait.count()) + " ms");
  StopVLCThreadFlag = false;
  std::lock_guard<std::recursive_mutex> lock(WindowLock);
  if (Box && Box->VLC) Box->VLC->Stats.i_lost_abuffers = Box->VLC->Stats.i_lost_pictures = 0;
}
