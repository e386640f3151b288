#include "VirtualKeys.h"

#include <QKeyEvent>

#include "HotkeyCodes.h"

namespace {

struct TKeyCode {
  int From;
  int Vk;
};

// Keys of the keypad (Qt::KeypadModifier) whose code differs from the main
// keyboard's; with Num Lock off the keypad gives navigation keys, which map
// as such below.
constexpr TKeyCode kKeypadKeys[] = {
    {Qt::Key_0, 96},         {Qt::Key_1, 97},     {Qt::Key_2, 98},      {Qt::Key_3, 99},
    {Qt::Key_4, 100},        {Qt::Key_5, 101},    {Qt::Key_6, 102},     {Qt::Key_7, 103},
    {Qt::Key_8, 104},        {Qt::Key_9, 105},    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},
    {Qt::Key_Minus, 109},    {Qt::Key_Comma, 110}, {Qt::Key_Period, 110}, {Qt::Key_Slash, 111},
    {Qt::Key_Enter, 13},
};

// X11 key codes of the main row and the punctuation keys, and the codes
// their keys have on the German layout.
constexpr TKeyCode kPlaces[] = {
    {49, 220},  // TLDE: ^
    {10, 49},  {11, 50}, {12, 51}, {13, 52}, {14, 53},  // AE01..AE05
    {15, 54},  {16, 55}, {17, 56}, {18, 57}, {19, 48},  // AE06..AE10
    {20, 219},  // AE11: ß
    {21, 221},  // AE12: ´
    {34, 186},  // AD11: Ü
    {35, 187},  // AD12: +
    {47, 192},  // AC10: Ö
    {48, 222},  // AC11: Ä
    {51, 191},  // BKSL: #
    {59, 188},  // AB08: ,
    {60, 190},  // AB09: .
    {61, 189},  // AB10: -
    {94, 226},  // LSGT: <
};

// Keys by their Qt key. Letters, digits and F-keys are ranges (below).
constexpr TKeyCode kQtKeys[] = {
    {Qt::Key_Backspace, 8},   {Qt::Key_Tab, 9},          {Qt::Key_Backtab, 9},
    {Qt::Key_Clear, 12},      {Qt::Key_Return, 13},      {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},      {Qt::Key_Control, 17},     {Qt::Key_Alt, 18},
    {Qt::Key_AltGr, 18},      {Qt::Key_Pause, 19},       {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},     {Qt::Key_Space, 32},       {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},   {Qt::Key_End, 35},         {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},       {Qt::Key_Up, 38},          {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},       {Qt::Key_Select, 41},      {Qt::Key_Print, 44},
    {Qt::Key_SysReq, 44},     {Qt::Key_Insert, 45},      {Qt::Key_Delete, 46},
    {Qt::Key_Help, 47},       {Qt::Key_Meta, 91},        {Qt::Key_Super_L, 91},
    {Qt::Key_Super_R, 92},    {Qt::Key_Menu, 93},        {Qt::Key_Sleep, 95},
    {Qt::Key_NumLock, 144},   {Qt::Key_ScrollLock, 145},
    // The German layout's own keys, unshifted.
    {Qt::Key_Udiaeresis, 186}, {Qt::Key_Plus, 187},      {Qt::Key_Comma, 188},
    {Qt::Key_Minus, 189},     {Qt::Key_Period, 190},     {Qt::Key_NumberSign, 191},
    {Qt::Key_Odiaeresis, 192}, {Qt::Key_ssharp, 219},    {Qt::Key_AsciiCircum, 220},
    {Qt::Key_Dead_Circumflex, 220}, {Qt::Key_acute, 221}, {Qt::Key_Dead_Acute, 221},
    {Qt::Key_Adiaeresis, 222}, {Qt::Key_Less, 226},
    // ... and shifted: the key that gives the character there.
    {Qt::Key_degree, 220},    {Qt::Key_Exclam, 49},      {Qt::Key_QuoteDbl, 50},
    {Qt::Key_section, 51},    {Qt::Key_Dollar, 52},      {Qt::Key_Percent, 53},
    {Qt::Key_Ampersand, 54},  {Qt::Key_Slash, 55},       {Qt::Key_ParenLeft, 56},
    {Qt::Key_ParenRight, 57}, {Qt::Key_Equal, 48},       {Qt::Key_Question, 219},
    {Qt::Key_QuoteLeft, 221}, {Qt::Key_Dead_Grave, 221}, {Qt::Key_Asterisk, 187},
    {Qt::Key_Semicolon, 188}, {Qt::Key_Colon, 190},      {Qt::Key_Underscore, 189},
    {Qt::Key_Apostrophe, 191}, {Qt::Key_Greater, 226},
};

template <size_t N>
int Find(const TKeyCode (&Table)[N], int From) {
  for (const TKeyCode& k : Table)
    if (k.From == From) return k.Vk;
  return 0;
}

}  // namespace

int VirtualKeyFromQt(int QtKey, Qt::KeyboardModifiers Modifiers, uint32_t NativeScanCode) {
  if (Modifiers & Qt::KeypadModifier)
    if (const int vk = Find(kKeypadKeys, QtKey)) return vk;
  if (NativeScanCode != 0)
    if (const int vk = Find(kPlaces, static_cast<int>(NativeScanCode))) return vk;
  if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) return QtKey;  // 65..90, as the codes
  if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) return QtKey;  // 48..57
  if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24) return 112 + (QtKey - Qt::Key_F1);
  return Find(kQtKeys, QtKey);
}

int VirtualKeyOf(const QKeyEvent& Event) {
  return VirtualKeyFromQt(Event.key(), Event.modifiers(), Event.nativeScanCode());
}

int32_t HotkeyModifierBits(Qt::KeyboardModifiers Modifiers) {
  int32_t bits = 0;
  if (Modifiers & Qt::AltModifier) bits |= kHotkeyAlt;
  if (Modifiers & Qt::ShiftModifier) bits |= kHotkeyShift;
  if (Modifiers & Qt::ControlModifier) bits |= kHotkeyCtrl;
  return bits;
}
