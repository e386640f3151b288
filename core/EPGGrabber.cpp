// The EPG grabber's thread: its start and stop, and the walk through the
// bouquets that follows the user's zapping.
#include "EPGGrabber.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include "Bouquet.h"
#include "Channel.h"
#include "Delay.h"
#include "GlobalFlags.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "Log.h"
#include "OptionDefaults.h"
#include "Options.h"
#include "TextHelpers.h"

using namespace epg_grabber;

namespace {

// The pause after each channel (the setting, else its default).
int32_t BetweenMs() {
  const TOptions* o = Options;
  return o ? std::max(0, o->delay_between_epgdata.load()) : kDefaultDelayBetweenEpgData;
}

// Sleeps Ms in steps of 50 ms, the steps in which StopEPGThread looks
// whether the thread has ended, so that a stop is noticed within one of
// them; false when a stop ended the sleep. The grabber sleeps for most of
// a session: shorter steps would only wake it more often.
bool Sleep(const TKelbo& Box, int64_t Ms) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(Ms);
  for (;;) {
    if (Stopping(Box)) return false;
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) return true;
    std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(50)));
  }
}

// The walk through the bouquets. Positions are re-read from the lists at
// every step: the GUI thread inserts sub-channels and reloads bouquets while
// the walk runs.
class TEPGWalk {
 public:
  explicit TEPGWalk(TKelbo& Box) : FBox(Box) {}
  void Run();

 private:
  void RunPass();
  // Walks bouquet J's channels; true when the pass ends there.
  bool WalkBouquet(int J, const std::shared_ptr<TBouquet>& Bouquet);
  // Fetches one channel (with Force: whatever its programmes look like);
  // false when a change check saw a zap.
  bool FetchChannel(const std::shared_ptr<TBouquet>& Bouquet,
                    const std::shared_ptr<TChannel>& Channel, bool Force);
  // Notices a zap to another bouquet or channel; true when it saw one.
  bool ChangeCheck();
  // While a radio channel plays, the walked bouquet's channel at the same
  // position gets a fetch every fourth position.
  void RadioRefresh(const std::shared_ptr<TBouquet>& Bouquet);
  // The pacing pauses, scaled only by tests.
  bool FixedPause(int32_t Ms) const;

  TKelbo& FBox;
  int32_t FStartBouquet = 0, FStartChannel = 0;
  int32_t FLastBouquet = -1, FLastChannel = 0;
  int32_t FCurrentChannel = 0;  // as the last change check read it
  int FPhase = 0;  // 0 walking; 1 a bouquet was incomplete; 2 walking it again
  // The channel the user zapped to, fetched when the walk reaches it.
  // Clearing its EPGCurrent is not enough: the check of every channel
  // before each step sets it again while its programmes look up to date.
  std::shared_ptr<TChannel> FZapped;
  bool FBouquetChanged = false, FChannelChanged = false, FStop = false;
};

bool TEPGWalk::FixedPause(int32_t Ms) const {
  const int64_t scaled = int64_t{Ms} * std::max(0, FBox.EPGPausePercent.load()) / 100;
  // Never 0: the pause loop would spin.
  return Sleep(FBox, std::max<int64_t>(scaled, 1));
}

void TEPGWalk::Run() {
  int32_t bouquetIndex = 0;
  {
    auto lock = FBox.LockModel();
    auto current = FBox.CurrentBouquet();
    bouquetIndex = current->Data.BouquetIndex;
    FLastChannel = current->LastChannelIndex;
  }
  FBox.SetCurrentBouquetIndex(bouquetIndex);
  FStartBouquet = bouquetIndex;
  if (NoEPGData()) return;
  // FLastBouquet starts at -1: the first check sees a bouquet change and
  // reads the current bouquet's running events before anything else.
  while (!FStop && !FBox.StopAll) {
    if (NoEPGData() || Stopping(FBox)) return;
    RunPass();
    if (Stopping(FBox)) FStop = true;
  }
}

void TEPGWalk::RunPass() {
  bool visited = false;
  for (int j = FStartBouquet;; ++j) {
    auto bouquet = FBox.GetBouquet(j);
    if (!bouquet) break;
    visited = true;
    if (WalkBouquet(j, bouquet)) return;
  }
  // No bouquets, or the walk was to start behind the last one (the list was
  // reloaded shorter): start over from the first after a walk's pause,
  // rather than spinning through empty passes.
  if (!visited) {
    FStartBouquet = 0;
    FixedPause(1000);
  }
}

bool TEPGWalk::WalkBouquet(int J, const std::shared_ptr<TBouquet>& Bouquet) {
  Log(lcEPG, "ReadEPGBouquetIndex=" + IntText(J));
  if (FChannelChanged) {
    FChannelChanged = false;
    return true;
  }
  if (FBouquetChanged) {
    FBouquetChanged = false;
    FPhase = 0;
    return true;
  }
  {
    auto lock = FBox.LockModel();
    if (FPhase == 1) {
      FStartChannel = 0;
      FPhase = 2;
    } else {
      FStartChannel = Bouquet->LastChannelIndex;
    }
  }
  if (FStartChannel < 0) FStartChannel = 0;

  for (int k = FStartChannel;; ++k) {
    std::shared_ptr<TChannel> channel;
    {
      auto lock = FBox.LockModel();
      channel = Bouquet->GetChannel(k);
    }
    if (!channel) break;
    while (FBox.PauseEPG && !Stopping(FBox)) FixedPause(100);
    if (Stopping(FBox)) {
      FStop = true;
      break;
    }
    FBox.CheckEPGData();
    if (ChangeCheck()) break;
    bool current;
    {
      auto lock = FBox.LockModel();
      current = channel->EPGCurrent;
    }
    const bool zapped = channel == FZapped;
    if (current && !zapped) {
      Sleep(FBox, BetweenMs());
      continue;
    }
    if (zapped) FZapped.reset();
    if (!FetchChannel(Bouquet, channel, zapped)) break;
  }
  if (FBouquetChanged || FChannelChanged || FStop) return true;

  if (FPhase == 2) {
    FPhase = 0;
    if (FStartBouquet == J) FStartBouquet = 0;
    return false;
  }
  bool incomplete = false;
  int32_t bouquetIndex;
  {
    auto lock = FBox.LockModel();
    for (const auto& item : Bouquet->Channels)
      if (!item.Object->EPGCurrent) {
        incomplete = true;
        break;
      }
    bouquetIndex = Bouquet->Data.BouquetIndex;
  }
  if (incomplete) {
    // Walk this bouquet once more from its first channel, then move on.
    FPhase = 1;
    Log(lcEPG, "EPG Infos noch unvollst\xC3\xA4ndig!!!");
    FStartBouquet = bouquetIndex;
    FStartChannel = 0;
    return true;
  }
  if (J + 1 >= FBox.BouquetCount()) {
    FStartBouquet = 0;
    FixedPause(1000);
    return true;
  }
  return false;
}

bool TEPGWalk::FetchChannel(const std::shared_ptr<TBouquet>& Bouquet,
                            const std::shared_ptr<TChannel>& Channel, bool Force) {
  // One channel's failure must not end the walk.
  try {
    std::string channelName, bouquetName;
    {
      auto lock = FBox.LockModel();
      channelName = Channel->Name;
      bouquetName = Bouquet->Data.Name;
    }
    Log(lcEPG, "Kelbo: " + IntText(FBox.Index) + ", Get EPG for " + channelName + "(" +
                   bouquetName + ")");
    FBox.FetchEPGForChannel(Bouquet, Channel, Force);
    {
      auto lock = FBox.LockModel();
      Channel->EPGCurrent = true;
    }
    if (ChangeCheck()) return false;
    RadioRefresh(Bouquet);
    FixedPause(20);
    if (!FBox.StopEPG) Sleep(FBox, BetweenMs());
  } catch (const std::exception& e) {
    Log(lcEPG, std::string("ERROR: ") + e.what());
    FixedPause(20);
  } catch (...) {
    Log(lcEPG, "ERROR: unknown failure");
    FixedPause(20);
  }
  return true;
}

bool TEPGWalk::ChangeCheck() {
  const int32_t bouquetIndex = FBox.GetCurrentBouquetIndex();
  if (bouquetIndex != FLastBouquet) {
    // A zap to a bouquet the list does not hold (yet) is no change; the
    // check sees it again once the bouquet exists.
    auto bouquet = FBox.GetBouquet(bouquetIndex);
    if (!bouquet) return false;
    std::string name;
    {
      auto lock = FBox.LockModel();
      name = bouquet->Data.Name;
    }
    Log(lcEPG, "Bouquet Change detected! (" + name + ")");
    FBox.ReadCurrentEPG(bouquet);
    FStartBouquet = bouquetIndex;
    FLastBouquet = bouquetIndex;
    FBouquetChanged = true;
    return true;
  }

  FCurrentChannel = FBox.GetCurrentChannelIndex();
  if (FCurrentChannel == FLastChannel) return false;
  // The channel and the bouquet it belongs to, read together: the user may
  // zap again during the pause below.
  std::shared_ptr<TBouquet> bouquet;
  std::shared_ptr<TChannel> channel;
  std::string name;
  {
    auto lock = FBox.LockModel();
    bouquet = FBox.CurrentBouquet();
    channel = bouquet->GetChannel(FCurrentChannel);
    if (channel) name = channel->Name;
  }
  if (!channel) return false;  // as above: no change until it exists
  Log(lcEPG, "Channel Change detected! (" + name + ")");
  // The user may be zapping through: wait until they settle.
  FixedPause(3000);
  {
    auto lock = FBox.LockModel();
    FStartChannel = FCurrentChannel;
    channel->EPGCurrent = false;
    FStartBouquet = channel->BouquetIndex;
    // The next pass starts in the zapped channel's bouquet at its
    // LastChannelIndex, whichever bouquet the walk was in.
    bouquet->LastChannelIndex = FCurrentChannel;
  }
  FZapped = channel;
  FLastChannel = FCurrentChannel;
  FChannelChanged = true;
  return true;
}

void TEPGWalk::RadioRefresh(const std::shared_ptr<TBouquet>& Bouquet) {
  std::shared_ptr<TChannel> target;
  std::string name;
  bool allTvCurrent = true;
  {
    auto lock = FBox.LockModel();
    // The box's own placeholder channel is no radio channel being listened to.
    if (!FBox.HasCurrentChannel() || FBox.CurrentChannel()->TV() || FCurrentChannel % 4 != 0)
      return;
    const int shared = std::min(Bouquet->Channels.Count(), FBox.CurrentBouquet()->Channels.Count());
    for (int m = 0; m < shared; ++m) {
      const auto channel = Bouquet->GetChannel(m);
      if (channel->TV() && !channel->EPGCurrent) {
        allTvCurrent = false;
        break;
      }
    }
    target = Bouquet->GetChannel(FCurrentChannel);
    if (target) name = target->Name;
  }
  if (target) {
    Log(lcEPG, "Kelbo: " + IntText(FBox.Index) + ", Get EPG for " + name + "...");
    FBox.FetchEPGForChannel(Bouquet, target, false);
  }
  if (allTvCurrent)
    FixedPause(5000);
  else
    Sleep(FBox, BetweenMs());
}

}  // namespace

void TKelbo::EPGThreadExecute() {
  try {
    TEPGWalk(*this).Run();
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("ERROR: EPGThreadExecute(), ") + e.what());
  } catch (...) {
    Log(lcFunc, "ERROR: EPGThreadExecute(), unknown failure");
  }
}

void TKelbo::StartEPGThread() {
  std::lock_guard lock(FEPGThreadLock);
  if (FEPGStopping || FEPGRunning) return;
  if (FEPGThread.joinable()) FEPGThread.join();  // it ended by itself
  FEPGRunning = true;
  try {
    FEPGThread = std::thread([this] {
      pthread_setname_np(pthread_self(), "lumivo-epg");
      EPGThreadExecute();
      FEPGRunning = false;
    });
  } catch (const std::system_error& e) {
    FEPGRunning = false;
    Log(lcFunc, std::string("ERROR: StartEPGThread(), ") + e.what());
  }
}

void TKelbo::StopEPGThread() {
  if (FEPGStopping.exchange(true)) return;  // a stop is already waiting
  std::thread thread;
  {
    std::lock_guard lock(FEPGThreadLock);
    thread = std::move(FEPGThread);
  }
  if (thread.joinable()) {
    StopEPG = true;
    EPGHttpClient->Abort();
    if (thread.get_id() == std::this_thread::get_id()) {
      // The box is being released from inside its own grabber (a callback
      // held the last reference): it cannot wait for itself. StopEPG stays
      // set so that the walk ends.
      Log(lcFunc, "ERROR: StopEPGThread() called by the EPG thread");
      thread.detach();
      FEPGStopping = false;
      return;
    }
    while (FEPGRunning) DelayEx(50, false, true);
    thread.join();
  }
  StopEPG = false;
  EPGHttpClient->ResetAbort();
  FEPGStopping = false;
}
