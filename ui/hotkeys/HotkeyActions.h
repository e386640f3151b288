#pragma once
// The fixed table of keyboard actions: 51 rows, in display order, which is
// also the order of every search (the first row wins a tie). The name is
// the action's key in [hotkeys]. The four rows that are not editable only
// document fixed inputs (the digit keys, three mouse gestures); their texts
// name no key.

#include <cstddef>

struct THotkeyAction {
  const char* Name;
  const char* Caption;
  const char* DefaultKey;
  const char* WindowOnly;  // "1" or "0"
  const char* Editable;    // "1" or "0"
  const char* Comment;
};

inline constexpr size_t kHotkeyActionCount = 51;
extern const THotkeyAction HotkeyActions[kHotkeyActionCount];

// The row of the action Name, -1 when there is none.
int HotkeyActionRow(const char* Name);
