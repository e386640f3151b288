#pragma once
// A power service for tests: records every call and answers as set (by
// default it allows and accepts everything).

#include <string>
#include <vector>

#include "Power.h"

class RecordingPower : public TPowerControl {
 public:
  bool AllowHibernate = true;
  bool AllowSuspend = true;
  bool Accept = true;  // what the actions answer
  std::vector<std::string> Calls;

  bool CanHibernate() override { return Record("CanHibernate", AllowHibernate); }
  bool CanSuspend() override { return Record("CanSuspend", AllowSuspend); }
  bool Hibernate() override { return Record("Hibernate", Accept); }
  bool Suspend() override { return Record("Suspend", Accept); }
  bool PowerOff() override { return Record("PowerOff", Accept); }

 private:
  bool Record(const char* Name, bool Answer) {
    Calls.emplace_back(Name);
    return Answer;
  }
};
