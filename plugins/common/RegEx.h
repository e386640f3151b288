#pragma once
// TRegEx: a regular expression that lives in the program, reached through
// the regular-expression callbacks. Caches the group texts of the current
// match, group 0 (the whole match) first.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DataDLL.h"

class TRegEx {
 public:
  TRegEx(TRegExCreateFn Create, TRegExSetExpressionFn SetExpression, TRegExMatchFn Match,
         TRegExExecFn Exec, TRegExExecNextFn ExecNext, TFreeTextFn FreeText);

  void SetExpression(const std::string& Pattern, bool DotAll);
  // One more than the highest group that took part (1: no match, 0: empty input).
  int32_t Exec(const std::string& Input);
  // The next match; whether one was found. Keeps as many groups as before.
  bool ExecNext();
  // The cached text of group I; empty when I is not below the cached count.
  const std::string& Match(size_t I) const;
  size_t GroupCount() const { return FGroups.size(); }
  int32_t Handle() const { return FHandle; }

 private:
  void FetchGroups(size_t Count);

  int32_t FHandle;
  TRegExSetExpressionFn FSetExpression;
  TRegExMatchFn FMatch;
  TRegExExecFn FExec;
  TRegExExecNextFn FExecNext;
  TFreeTextFn FFreeText;
  std::vector<std::string> FGroups;
};

// Text placed into a pattern literally: every ASCII character other than a
// letter, a digit or "_" gets a backslash; other bytes stay.
std::string EscapeRegEx(std::string_view Text);
