#pragma once
// Qt key events as the Windows virtual-key codes and modifier bits that the
// hotkey codes are made of (HotkeyCodes.h). GUI thread or any: no state.
//
// Letters, digits, F-keys, navigation and the keypad (96 to 111, told apart
// by Qt::KeypadModifier) map by their Qt key. The punctuation keys and the
// main row map by their place on the keyboard, as the German layout names
// them (186 to 226): the native scan code decides where it is known, so
// that Shift, which changes the Qt key ("_" for "-"), does not change the
// code. Without a scan code (a synthetic event) the Qt key decides, with the
// German layout's shifted characters taken back to their key.

#include <cstdint>

#include <Qt>

class QKeyEvent;

// The virtual-key code of a key press; 0 for a key that has none.
// NativeScanCode is the X11 key code (evdev code + 8), 0 when unknown.
int VirtualKeyFromQt(int QtKey, Qt::KeyboardModifiers Modifiers, uint32_t NativeScanCode);
int VirtualKeyOf(const QKeyEvent& Event);

// The hotkey modifier bits of Modifiers: Alt, Shift and Ctrl (keypad and
// Meta add nothing).
int32_t HotkeyModifierBits(Qt::KeyboardModifiers Modifiers);
