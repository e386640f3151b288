#pragma once
// The hotkey code and its text form, both ways. Qt-free, no state.
//
// A hotkey code is one int32: the Windows virtual-key code of the key plus
// kHotkeyAlt, kHotkeyShift and kHotkeyCtrl for the modifiers held. The text
// form is what the hotkey edits show and [hotkeys] stores: the prefixes
// "ALT + ", "SHIFT + ", "CTRL + " (composed always in that order, read in
// any order, matched case-sensitively) and the key's name. Key names follow
// the German layout for the codes 186 to 226; any other code is named by
// the one Windows-1252 character of that code ("O", "5"), in UTF-8.
//
// kNoHotkey (-1) is the code of every text that names no key: an empty
// text, "0-9", "MOUSE WHEEL", "ctrl + o", "CTRL + " alone.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int32_t kHotkeyAlt = 0x1000000;
inline constexpr int32_t kHotkeyShift = 0x2000000;
inline constexpr int32_t kHotkeyCtrl = 0x4000000;
inline constexpr int32_t kHotkeyModifierMask = kHotkeyAlt | kHotkeyShift | kHotkeyCtrl;
inline constexpr int32_t kNoHotkey = -1;

// Some virtual-key codes by name.
inline constexpr int kVkShift = 16, kVkControl = 17, kVkMenu = 18, kVkNumpad0 = 96,
                     kVkNumLock = 144;

// The modifier bits and the key that a text names, parsed apart.
struct THotkeyParts {
  int32_t Modifiers = 0;
  int32_t VirtualKey = kNoHotkey;
};

// Takes the prefixes out of Text (every "CTRL + ", then "ALT + ", then
// "SHIFT + ", each only when the text contains the word), giving their bits
// and the key NameToKey finds in what remains.
THotkeyParts ParseHotkeyText(std::string_view Text);

// The code of Text: the modifier bits plus the key; kNoHotkey when the text
// names no key, whatever its prefixes.
int32_t TextToHotKey(std::string_view Text);

// The virtual-key code named Name. The names of the table are compared
// exactly; where a name appears twice ("+", ",", "-") the main keyboard's
// key wins over the keypad's. Else a text of exactly one character gives
// that character's Windows-1252 code (a small "o" gives 111); anything else
// gives kNoHotkey.
int32_t NameToKey(std::string_view Name);

// The name of the virtual-key code Key: its name in the table, else the
// Windows-1252 character of that code. Empty for a code outside 0..255.
std::string KeyToName(int32_t Key);

// The text of Code: prefixes in the order Alt, Shift, Ctrl, then the key's
// name. The empty text for a negative code or one whose key has no name.
std::string HotKeyCodeToText(int32_t Code);

// The text of a key press: the prefixes of Modifiers, then KeyToName(Key).
std::string HotKeyText(int32_t Modifiers, int32_t Key);

// Whether a virtual-key code is a digit key: the main row (48 to 57) or the
// keypad 1 to 9 (97 to 105). Keypad 0 is not one: it has an action.
bool IsHotkeyDigit(int32_t Key);
