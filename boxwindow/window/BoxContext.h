#pragma once
// What a box window's component needs of its window: the box the window
// shows and where status texts go. A component takes this small context
// instead of the window, so that it is made and tested without a widget.
// GUI thread only, as the components.

#include <functional>
#include <string_view>

class TKelbo;

struct TBoxContext {
  // The box the window shows now (it changes with a box switch); may give
  // null.
  std::function<TKelbo*()> Box;
  // The window's status line (logged under STATE when LogIt); may be empty.
  std::function<void(std::string_view Text, bool LogIt)> Status;

  TKelbo* CurrentBox() const { return Box ? Box() : nullptr; }
  void SetStatus(std::string_view Text, bool LogIt) const {
    if (Status) Status(Text, LogIt);
  }
};
