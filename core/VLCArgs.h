#pragma once
// TVLCArgs: the argument vector a libvlc instance is made with. A fixed
// number of slots, all empty at first; Add writes a text into the first
// empty slot and drops it when every slot is taken. The whole vector, empty
// slots included, goes to the instance (which leaves the empty ones out:
// libvlc would read an empty argument as a playlist item). A plain value,
// used on one thread.

#include <array>
#include <string>
#include <string_view>
#include <vector>

class TVLCArgs {
 public:
  static constexpr size_t kSlots = 31;

  // Every slot empty again (ClearVLCArgs).
  void Clear();
  // Text into the first empty slot (AddVLCArg); false, and nothing
  // written, when there is none. An empty text writes nothing.
  bool Add(std::string_view Text);
  // All kSlots slots in order.
  std::vector<std::string> Slots() const { return {FSlots.begin(), FSlots.end()}; }
  // How many slots hold a text.
  size_t Count() const;

 private:
  std::array<std::string, kSlots> FSlots;
};
