/*
 * Converts between a hotkey's text (modifier prefixes before a key name), its modifier bits and
 * virtual-key code, and the single code that is their sum. A key name comes from kKeyNames first
 * and otherwise from the one character whose Windows-1252 byte is the code. Texts are read with
 * prefixes taken in Ctrl, Alt, Shift order and written in Alt, Shift, Ctrl order. HotKeyCodeToText
 * splits a code with kHotkeyModifierMask and rebuilds the text through HotKeyText, so a code reads
 * back only when its key part has a name.
 */
#include "HotkeyCodes.h"

#include <optional>

#include "TextHelpers.h"

namespace {

struct TKeyName {
  int32_t Key;
  const char* Name;
};

// Searched in this order by NameToKey, the last match counting: the
// main-keyboard "+", "," and "-" come after the keypad's.
constexpr TKeyName kKeyNames[] = {
    {8, "BACK"},    {12, "CLEAR"},   {13, "ENTER"},    {19, "PAUSE"},   {20, "CAPSLOCK"},
    {27, "ESC"},    {32, "SPACE"},   {33, "PGUP"},     {34, "PGDN"},    {35, "END"},
    {36, "HOME"},   {37, "LEFT"},    {38, "UP"},       {39, "RIGHT"},   {40, "DOWN"},
    {45, "INS"},    {46, "DEL"},     {93, "APPS"},     {96, "NUM0"},    {97, "NUM1"},
    {98, "NUM2"},   {99, "NUM3"},    {100, "NUM4"},    {101, "NUM5"},   {102, "NUM6"},
    {103, "NUM7"},  {104, "NUM8"},   {105, "NUM9"},    {106, "*"},      {107, "+"},
    {109, "-"},     {110, ","},      {111, ":"},       {112, "F1"},     {113, "F2"},
    {114, "F3"},    {115, "F4"},     {116, "F5"},      {117, "F6"},     {118, "F7"},
    {119, "F8"},    {120, "F9"},     {121, "F10"},     {122, "F11"},    {123, "F12"},
    {145, "SCROLL"}, {186, "Ü"},     {187, "+"},       {188, ","},      {189, "-"},
    {190, "."},     {191, "#"},      {192, "Ö"},       {219, "ß"},      {220, "^"},
    {221, "´"},     {222, "Ä"},      {226, "<"},
};

// Word found anywhere in the text counts the modifier; Prefix, with its " + ", is what is cut out
// when reading and written when composing.
struct TPrefix {
  const char* Word;
  const char* Prefix;
  int32_t Bit;
};

// The order in which a text's prefixes are taken out.
constexpr TPrefix kReadOrder[] = {
    {"CTRL", "CTRL + ", kHotkeyCtrl},
    {"ALT", "ALT + ", kHotkeyAlt},
    {"SHIFT", "SHIFT + ", kHotkeyShift},
};

// The order in which a text is composed.
constexpr TPrefix kWriteOrder[] = {
    {"ALT", "ALT + ", kHotkeyAlt},
    {"SHIFT", "SHIFT + ", kHotkeyShift},
    {"CTRL", "CTRL + ", kHotkeyCtrl},
};

// The code point of Text when it is exactly one well-formed UTF-8 character.
std::optional<char32_t> SingleCodePoint(std::string_view Text) {
  if (Text.empty() || !IsValidUtf8(Text)) return std::nullopt;
  const auto lead = static_cast<unsigned char>(Text[0]);
  // The lead byte gives the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
  // three, else four; a longer text holds more than one character.
  const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (Text.size() != length) return std::nullopt;
  if (length == 1) return lead;
  // 0xFF >> (length+1) keeps the lead's payload bits (0x1F for two bytes, 0x0F for three, 0x07 for
  // four); each following byte adds its low six bits.
  char32_t point = lead & (0xFF >> (length + 1));
  for (size_t i = 1; i < length; ++i)
    point = (point << 6) | (static_cast<unsigned char>(Text[i]) & 0x3F);
  return point;
}

}  // namespace

THotkeyParts ParseHotkeyText(std::string_view Text) {
  THotkeyParts parts;
  std::string rest(Text);
  for (const TPrefix& p : kReadOrder) {
    // Each table row adds its bit at most once, and ReplaceAll removes every copy of the prefix,
    // wherever it stands.
    if (rest.find(p.Word) == std::string::npos) continue;
    rest = ReplaceAll(rest, p.Prefix, "");
    parts.Modifiers += p.Bit;
  }
  // What is left after the prefixes must be exactly one key name or character.
  parts.VirtualKey = NameToKey(rest);
  return parts;
}

int32_t TextToHotKey(std::string_view Text) {
  const THotkeyParts parts = ParseHotkeyText(Text);
  // A prefix before nothing is no key either: its sum would be a code that
  // no key press gives.
  return parts.VirtualKey == kNoHotkey ? kNoHotkey : parts.Modifiers + parts.VirtualKey;
}

int32_t NameToKey(std::string_view Name) {
  int32_t key = kNoHotkey;
  // Every row is compared and the last match kept, so "+" gives 187 rather than the keypad's 107.
  for (const TKeyName& k : kKeyNames)
    if (Name == k.Name) key = k.Key;
  if (key != kNoHotkey) return key;
  const std::optional<char32_t> point = SingleCodePoint(Name);
  if (!point) return kNoHotkey;
  // The first byte 0..255 whose Windows-1252 character is that code point becomes the key: "A"
  // gives 65.
  for (int code = 0; code < 256; ++code)
    if (Cp1252ToCodePoint(static_cast<uint8_t>(code)) == *point) return code;
  return kNoHotkey;
}

std::string KeyToName(int32_t Key) {
  // Here the first row wins, so 107 and 187 both read "+", and the text of 107 parses back as 187.
  for (const TKeyName& k : kKeyNames)
    if (k.Key == Key) return k.Name;
  // Codes outside a byte have no name; the empty name makes HotKeyCodeToText return an empty text.
  if (Key < 0 || Key > 255) return {};
  return Cp1252ToUtf8(static_cast<uint8_t>(Key));
}

std::string HotKeyText(int32_t Modifiers, int32_t Key) {
  std::string text;
  for (const TPrefix& p : kWriteOrder)
    if (Modifiers & p.Bit) text += p.Prefix;
  return text + KeyToName(Key);
}

std::string HotKeyCodeToText(int32_t Code) {
  if (Code < 0) return {};
  const int32_t key = Code & ~kHotkeyModifierMask;
  const std::string name = KeyToName(key);
  if (name.empty()) return {};
  return HotKeyText(Code & kHotkeyModifierMask, key);
}

// Main-row digits 0 to 9 (48 to 57) and keypad digits 1 to 9 (97 to 105); keypad 0 (96) is not
// among them.
bool IsHotkeyDigit(int32_t Key) { return (Key >= 48 && Key <= 57) || (Key >= 97 && Key <= 105); }
