#include "Power.h"

#include <mutex>

#include "LogindPower.h"

namespace {
std::mutex PowerLock;  // guards the installation, not the calls
std::shared_ptr<TPowerControl> Installed;
}  // namespace

void SetPowerControl(std::shared_ptr<TPowerControl> Control) {
  std::lock_guard lock(PowerLock);
  Installed = std::move(Control);
}

std::shared_ptr<TPowerControl> PowerControl() {
  std::lock_guard lock(PowerLock);
  if (!Installed) Installed = std::make_shared<TLogindPower>();
  return Installed;
}

bool ExitWindowsWithPrivilege(uint32_t /*Flags*/, bool /*Force*/) {
  return PowerControl()->PowerOff();
}

bool SuspendOrHibernate(bool Suspend) {
  const auto power = PowerControl();
  // Only the action wanted is asked about: hibernation is "na" on most PCs,
  // and asking anyway would log that before every suspend.
  if (Suspend) return power->CanSuspend() && power->Suspend();
  return power->CanHibernate() && power->Hibernate();
}
