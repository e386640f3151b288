#include "GlobalFlags.h"

#include "Log.h"

std::atomic<bool> StopAllThreads{false};
std::atomic<bool> Closing{false};

bool CloseAskedNotBegun() { return StopAllThreads.load() && !Closing.load(); }

bool CloseAskedOrBegun() { return StopAllThreads.load() || Closing.load(); }

void ResetProgramFlags() {
  StopAllThreads = false;
  Closing = false;
  // Every switch goes back to the value its declaration gives it; a switch
  // added to TLogSwitches changes the size and stops the build here until it
  // is reset as well.
  static_assert(sizeof(TLogSwitches) == 7 * sizeof(std::atomic<bool>),
                "reset the new log switch below");
  const TLogSwitches start;
  LogSwitches.SettingsReady = start.SettingsReady.load();
  LogSwitches.NoLogging = start.NoLogging.load();
  LogSwitches.LogVlc = start.LogVlc.load();
  LogSwitches.LogEpg = start.LogEpg.load();
  LogSwitches.LogMessages = start.LogMessages.load();
  LogSwitches.LogTimer = start.LogTimer.load();
  LogSwitches.LogUdp = start.LogUdp.load();
}
