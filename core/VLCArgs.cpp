#include "VLCArgs.h"

#include <algorithm>

void TVLCArgs::Clear() {
  for (std::string& slot : FSlots) slot.clear();
}

bool TVLCArgs::Add(std::string_view Text) {
  if (Text.empty()) return true;
  auto free =
      std::find_if(FSlots.begin(), FSlots.end(), [](const std::string& s) { return s.empty(); });
  if (free == FSlots.end()) return false;
  *free = std::string(Text);
  return true;
}

size_t TVLCArgs::Count() const {
  return static_cast<size_t>(
      std::count_if(FSlots.begin(), FSlots.end(), [](const std::string& s) { return !s.empty(); }));
}
