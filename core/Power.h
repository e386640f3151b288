#pragma once
// Power-off, suspend and hibernate of the PC. The system's power services sit
// behind TPowerControl so that tests install a fake; the program uses the
// default (TLogindPower). Safe from any thread.

#include <cstdint>
#include <memory>

// One request each to the system's power service. Can* answer whether the
// system allows the action now; the actions answer whether the system took
// the request. The implementation logs each failure once.
class TPowerControl {
 public:
  virtual ~TPowerControl() = default;
  virtual bool CanHibernate() = 0;
  virtual bool CanSuspend() = 0;
  virtual bool Hibernate() = 0;
  virtual bool Suspend() = 0;
  virtual bool PowerOff() = 0;
};

// Installs the power service used by the functions below; null restores the
// default, a TLogindPower. A call already running keeps the one it took.
void SetPowerControl(std::shared_ptr<TPowerControl> Control);
// The installed power service (the default until one is installed).
std::shared_ptr<TPowerControl> PowerControl();

// Powers the PC off; true when the system took the request. Flags (the kind
// of session end) and Force (end despite programs that object) are kept for
// the callers' sake but have no effect: logind decides, by polkit and its
// inhibitor locks, whether a power-off goes ahead, and a session end other
// than power-off is not offered.
bool ExitWindowsWithPrivilege(uint32_t Flags, bool Force);

// Suspends (Suspend true) or hibernates (false) the PC, after asking whether
// the system allows that action; nothing is done when it does not. True when
// the action was requested and taken. Used by the sleep timer.
bool SuspendOrHibernate(bool Suspend);
