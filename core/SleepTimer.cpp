/*
 * Runs the sleep countdown on the settings object. SleepStep sets or clears the length,
 * SleepTimerTick fires the sleep_mode action once, and SleepTimerSessionStart cancels a running
 * countdown. Each tick recomputes the minutes left from SleepStart and BoxNow rather than counting
 * down, so a missed tick loses nothing.
 */
#include "SleepTimer.h"

#include <charconv>
#include <string>

#include "Log.h"
#include "Options.h"
#include "Power.h"
#include "WordTables.h"

namespace {

// These are compared directly with sleep_mode. A value outside 0 to 3 falls to the switch's
// default, so only the stream stops.
enum TSleepMode : int { smHibernate, smPowerOff, smSuspend, smClose };

// ExitWindowsEx's power-off and force flags; logind ignores them.
constexpr uint32_t kPowerOffFlags = 0x00000008 | 0x00000004;

std::string Number(int64_t Value) {
  // 24 bytes hold any int64_t in decimal, sign included (at most 20 characters), so to_chars
  // cannot run out of room here.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, Value);
  (void)ec;
  return std::string(buf, end);
}

}  // namespace

void SleepStep(TOptions& Opt, bool InfoOSDShown, TDateTime BoxNow) {
  if (Opt.SleepRemaining >= 120) {
    Opt.SleepActive = false;
    Opt.SleepRemaining = 0;
    return;
  }
  if (!InfoOSDShown && Opt.SleepActive) return;
  Opt.SleepActive = true;
  Opt.SleepStart = BoxNow;
  int whole = Opt.SleepRemaining > 0 ? Opt.SleepRemaining : 0;
  // Rounds down to a multiple of 15 and adds 15: 0 gives 15, 20 gives 30, 105 gives 120. The next
  // press, at 120, turns the timer off.
  Opt.SleepRemaining = whole / 15 * 15 + 15;
  Opt.SleepMinutes = Opt.SleepRemaining;
}

bool SleepTimerTick(TOptions& Opt, TDateTime BoxNow, const TSleepActions& Actions) {
  if (!Opt.SleepActive) return false;
  // Whole minutes of box time, truncated: 89 seconds counts as 1.
  int64_t elapsed = (LocalDateTimeToUnix(BoxNow) - LocalDateTimeToUnix(Opt.SleepStart)) / 60;
  Opt.SleepRemaining = static_cast<int32_t>(Opt.SleepMinutes - elapsed);
  Log(lcFunc, "SleepTime: " + Number(Opt.SleepMinutes) + " ElapsedTime: " + Number(elapsed) +
                  " SleepTimer: " + Number(Opt.SleepRemaining));
  if (Actions.ShowRemaining) Actions.ShowRemaining(Opt.SleepRemaining);
  if (Opt.SleepRemaining > 0) return false;

  Opt.SleepActive = false;
  Opt.SleepRemaining = 0;
  Log(lcFunc, "SleepTimer: " + std::string(LookupWord(SleepModeNames, Opt.sleep_mode)) +
                  " activated!");
  if (Actions.StopStream) Actions.StopStream();
  switch (Opt.sleep_mode) {
    case smHibernate:
      SuspendOrHibernate(false);
      break;
    case smPowerOff:
      ExitWindowsWithPrivilege(kPowerOffFlags, true);
      break;
    case smSuspend:
      SuspendOrHibernate(true);
      break;
    case smClose:
      if (Actions.StopStream) Actions.StopStream();
      if (Actions.CloseMainForm) Actions.CloseMainForm();
      break;
    default:
      break;
  }
  return true;
}

bool SleepTimerSessionStart(TOptions& Opt) {
  // A length of 0 on a running timer would make the next tick's minutes
  // left 0 or less: the action would run at once.
  const bool running = Opt.SleepActive;
  Opt.SleepActive = false;
  Opt.SleepMinutes = 0;
  Opt.SleepRemaining = 0;
  if (running) Log(lcFunc, "SleepTimer: off (new box session)");
  return running;
}
