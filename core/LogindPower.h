#pragma once
// TPowerControl through systemd-logind (org.freedesktop.login1.Manager) on
// the system bus. Each call opens its own bus connection, so one object
// serves every thread, and a bus that appears or restarts later is found.
// Every call waits at most kLogindTimeoutSeconds for logind's answer.

#include "Power.h"

inline constexpr int kLogindTimeoutSeconds = 10;

class TLogindPower : public TPowerControl {
 public:
  // logind's "yes" and "challenge" (allowed after asking the user) count as
  // allowed; "no", "na" and every failure as not allowed.
  bool CanHibernate() override;
  bool CanSuspend() override;
  // Requested non-interactively: polkit does not ask the user, it allows or
  // refuses. A refusal, an unreachable bus or no answer in time is logged
  // once with logind's or sd-bus's error text and answers false.
  bool Hibernate() override;
  bool Suspend() override;
  bool PowerOff() override;
};
