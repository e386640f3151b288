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

// What a libvlc instance is for; it decides the instance's outputs.
enum class TVLCInstanceKind {
  // Reads a stream and writes it out again (vlc_base, vlc_record,
  // vlc_provide, vlc_custom): neither picture nor sound of its own.
  Restream,
  // Shows the picture in the X window bound to its player (vlc_play on an
  // X display) through the chosen X11 video output.
  PictureInWindow,
  // vlc_play without an X window to draw into (offscreen, a Wayland
  // session without XWayland): sound only, the picture goes nowhere. Left
  // to itself libvlc would pick an output of its own, even one that takes
  // over the terminal.
  SoundOnly,
};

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

  // The whole vector an instance of Kind is made with; Output (a word of
  // VideoOutputs) is the video output of a picture in a window.
  static std::vector<std::string> ForInstance(TVLCInstanceKind Kind,
                                              std::string_view Output = "default");

 private:
  std::array<std::string, kSlots> FSlots;
};
