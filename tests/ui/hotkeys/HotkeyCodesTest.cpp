// The hotkey code's text form both ways, the action table, and key presses
// as virtual-key codes.

#include "HotkeyCodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <QKeyEvent>

#include "HotKeyLumivo.h"
#include "HotkeyActions.h"
#include "VirtualKeys.h"

namespace {

// All three modifier bits together, used for codes with every prefix.
constexpr int32_t kAll = kHotkeyAlt | kHotkeyShift | kHotkeyCtrl;

TEST(HotkeyCodes, TextToCode) {
  const struct {
    const char* Text;
    // Modifiers and Key are what ParseHotkeyText splits the text into; Code is what TextToHotKey
    // gives, the modifier bits added to the key, or -1 when no key is named.
    int32_t Modifiers, Key, Code;
  } kCases[] = {
      {"CTRL + O", kHotkeyCtrl, 79, 0x400004F},
      {"ALT + SHIFT + CTRL + F1", kAll, 112, kAll + 112},
      // Prefixes are read in any order.
      {"CTRL + SHIFT + ALT + F1", kAll, 112, kAll + 112},
      {"SHIFT + ESC", kHotkeyShift, 27, kHotkeyShift + 27},
      {"SPACE", 0, 32, 32},
      {"NUM0", 0, 96, 96},
      {"5", 0, 53, 53},
      // Names that appear twice are the main keyboard's keys.
      {"+", 0, 187, 187},
      {",", 0, 188, 188},
      {"-", 0, 189, 189},
      {"*", 0, 106, 106},
      {":", 0, 111, 111},
      {"Ü", 0, 186, 186},
      {"ß", 0, 219, 219},
      {"´", 0, 221, 221},
      {"Ä", 0, 222, 222},
      {"<", 0, 226, 226},
      // One character is its own code, also a small letter; Windows-1252.
      {"o", 0, 111, 111},
      {"€", 0, 128, 128},
      // Texts that name no key, whatever their prefixes.
      {"ctrl + o", 0, -1, -1},
      {"Esc", 0, -1, -1},
      {"0-9", 0, -1, -1},
      {"MOUSE WHEEL", 0, -1, -1},
      {"MOUSE DOUBLE LEFT", 0, -1, -1},
      {"", 0, -1, -1},
      {"CTRL + ", kHotkeyCtrl, -1, -1},
      {"日", 0, -1, -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Text);
    const THotkeyParts parts = ParseHotkeyText(c.Text);
    EXPECT_EQ(parts.Modifiers, c.Modifiers);
    EXPECT_EQ(parts.VirtualKey, c.Key);
    // The "CTRL + " row shows that parsed prefixes alone still give -1: a code needs a key.
    EXPECT_EQ(TextToHotKey(c.Text), c.Code);
  }
}

TEST(HotkeyCodes, CodeToTextAndBack) {
  // HotKeyText writes the prefixes in the fixed order ALT, SHIFT, CTRL.
  EXPECT_EQ(HotKeyText(kAll, 79), "ALT + SHIFT + CTRL + O");
  EXPECT_EQ(HotKeyCodeToText(kHotkeyCtrl + 112), "CTRL + F1");
  EXPECT_EQ(HotKeyCodeToText(kHotkeyShift + 186), "SHIFT + Ü");
  // No key: the empty text, not every prefix and a stray character.
  EXPECT_EQ(HotKeyCodeToText(-1), "");
  // -2 also gives the empty text; it is the PreviousCode an edit starts with.
  EXPECT_EQ(HotKeyCodeToText(-2), "");
  // A key beyond the name table gives "" even with a modifier, not the prefix alone.
  EXPECT_EQ(HotKeyCodeToText(kHotkeyCtrl + 300), "");
  EXPECT_EQ(KeyToName(300), "");

  // Every code the key table gives reads back as itself, with and without
  // modifiers; the keypad's "+", "-" and "," read back as the main keys.
  std::set<int> codes = {8, 9, 12, 13, 19, 20, 27, 45, 46, 93, 145, 186, 187, 188, 189, 190,
                         191, 192, 219, 220, 221, 222, 226};
  for (int c = 32; c <= 40; ++c) codes.insert(c);
  for (int c = 48; c <= 57; ++c) codes.insert(c);
  for (int c = 65; c <= 90; ++c) codes.insert(c);
  // 96 to 135 runs through the keypad and, as QtKeyToCode's rows show, F1 at 112 to F24 at 135.
  for (int c = 96; c <= 135; ++c) codes.insert(c);
  codes.erase(108);  // the keypad separator, no key here
  for (const int key : codes) {
    // Each key is tried bare, with one modifier, with two and with all three.
    for (const int32_t mods : {0, kHotkeyAlt, kHotkeyCtrl | kHotkeyShift, kAll}) {
      SCOPED_TRACE(std::to_string(key) + " " + std::to_string(mods));
      const std::string text = HotKeyText(mods, key);
      // The keypad +, - and , share their names with the main keys, so their text reads back as
      // the main code: key 107 with ALT gives the text "ALT + +", which TextToHotKey turns into
      // kHotkeyAlt + 187.
      const int expected = key == 107 ? 187 : key == 109 ? 189 : key == 110 ? 188 : key;
      EXPECT_EQ(TextToHotKey(text), mods + expected) << text;
      // The keypad codes 107, 109 and 110 are left out of the code-to-text check.
      if (expected == key) {
        EXPECT_EQ(HotKeyCodeToText(mods + key), text);
      }
    }
  }
}

TEST(HotkeyCodes, DigitKeys) {
  for (int key = 40; key <= 110; ++key) {
    // The digits are the main row 48 to 57 and the keypad's 97 to 105; keypad 0 at 96 is not one,
    // and the loop from 40 to 110 crosses both edges of each range.
    const bool digit = (key >= 48 && key <= 57) || (key >= 97 && key <= 105);
    EXPECT_EQ(IsHotkeyDigit(key), digit) << key;
  }
}

TEST(HotkeyActions, TableRows) {
  std::set<std::string> names, keys;
  int readOnly = 0;
  for (const THotkeyAction& a : HotkeyActions) {
    SCOPED_TRACE(a.Name);
    EXPECT_TRUE(names.insert(a.Name).second) << "name twice";
    // Names so far minus one equals the row index only while every name is new, so this also
    // checks that HotkeyActionRow finds each name at its own place in the table.
    EXPECT_EQ(HotkeyActionRow(a.Name), static_cast<int>(names.size() - 1));
    // The flags are the strings "1" or "0", not booleans.
    EXPECT_TRUE(std::string(a.Editable) == "1" || std::string(a.Editable) == "0");
    EXPECT_TRUE(std::string(a.WindowOnly) == "1" || std::string(a.WindowOnly) == "0");
    if (std::string(a.Editable) == "0") {
      ++readOnly;
      // Fixed inputs: their text names no key.
      EXPECT_EQ(TextToHotKey(a.DefaultKey), -1);
      continue;
    }
    // Each editable default is a key, and no two actions share one.
    const int32_t code = TextToHotKey(a.DefaultKey);
    EXPECT_NE(code, -1);
    // The default text must be exactly the form HotKeyCodeToText writes, so an unchanged default
    // prints back as the same text.
    EXPECT_EQ(HotKeyCodeToText(code), a.DefaultKey);
    EXPECT_TRUE(keys.insert(a.DefaultKey).second) << "default key twice";
  }
  // Four rows are fixed inputs.
  EXPECT_EQ(readOnly, 4);
  // An unknown action name gives -1.
  EXPECT_EQ(HotkeyActionRow("key_nothing"), -1);
  EXPECT_STREQ(HotkeyActions[HotkeyActionRow("key_ar_window")].WindowOnly, "1");
}

TEST(VirtualKeys, QtKeyToCode) {
  const Qt::KeyboardModifiers none = Qt::NoModifier, pad = Qt::KeypadModifier,
                              shift = Qt::ShiftModifier;
  const struct {
    const char* Name;
    int QtKey;
    Qt::KeyboardModifiers Modifiers;
    // 0 stands for an event without a scan code; then the Qt key and the modifiers alone decide.
    uint32_t ScanCode;
    int Vk;
  } kCases[] = {
      {"letter", Qt::Key_O, none, 0, 79},
      {"shifted letter", Qt::Key_O, shift, 32, 79},
      {"digit", Qt::Key_5, none, 0, 53},
      {"F1", Qt::Key_F1, none, 0, 112},
      {"F12", Qt::Key_F12, none, 0, 123},
      {"F24", Qt::Key_F24, none, 0, 135},
      {"escape", Qt::Key_Escape, none, 0, 27},
      {"space", Qt::Key_Space, none, 0, 32},
      {"backspace", Qt::Key_Backspace, none, 0, 8},
      {"return", Qt::Key_Return, none, 0, 13},
      {"page down", Qt::Key_PageDown, none, 0, 34},
      {"home", Qt::Key_Home, none, 0, 36},
      {"delete", Qt::Key_Delete, none, 0, 46},
      {"menu", Qt::Key_Menu, none, 0, 93},
      {"meta", Qt::Key_Meta, none, 0, 91},
      {"num lock", Qt::Key_NumLock, none, 0, 144},
      {"control", Qt::Key_Control, none, 0, 17},
      {"keypad 0", Qt::Key_0, pad, 90, 96},
      {"keypad 9", Qt::Key_9, pad, 81, 105},
      {"keypad *", Qt::Key_Asterisk, pad, 63, 106},
      {"keypad +", Qt::Key_Plus, pad, 86, 107},
      {"keypad -", Qt::Key_Minus, pad, 82, 109},
      {"keypad ,", Qt::Key_Comma, pad, 91, 110},
      {"keypad .", Qt::Key_Period, pad, 91, 110},
      {"keypad /", Qt::Key_Slash, pad, 106, 111},
      {"keypad enter", Qt::Key_Enter, pad, 104, 13},
      {"keypad without num lock", Qt::Key_Insert, pad, 90, 45},
      {"keypad 5 without num lock", Qt::Key_Clear, pad, 84, 12},
      {"Ü", Qt::Key_Udiaeresis, none, 0, 186},
      {"+", Qt::Key_Plus, none, 0, 187},
      {",", Qt::Key_Comma, none, 0, 188},
      {"-", Qt::Key_Minus, none, 0, 189},
      {".", Qt::Key_Period, none, 0, 190},
      {"#", Qt::Key_NumberSign, none, 0, 191},
      {"Ö", Qt::Key_Odiaeresis, none, 0, 192},
      {"ß", Qt::Key_ssharp, none, 0, 219},
      {"dead ^", Qt::Key_Dead_Circumflex, none, 0, 220},
      {"dead ´", Qt::Key_Dead_Acute, none, 0, 221},
      {"Ä", Qt::Key_Adiaeresis, none, 0, 222},
      {"<", Qt::Key_Less, none, 0, 226},
      {"Ü with its scan code", Qt::Key_Udiaeresis, none, 34, 186},
      // Shift changes the Qt key, not the code: the scan code decides.
      {"shift -", Qt::Key_Underscore, shift, 61, 189},
      {"shift +", Qt::Key_Asterisk, shift, 35, 187},
      {"shift <", Qt::Key_Greater, shift, 94, 226},
      {"shift 1", Qt::Key_Exclam, shift, 10, 49},
      {"shift 7", Qt::Key_Slash, shift, 16, 55},
      {"shift ß", Qt::Key_Question, shift, 20, 219},
      // The key to the right of 0 on another layout: its place counts.
      {"_ beside 0", Qt::Key_Underscore, shift, 20, 219},
      // Without a scan code, the German layout's key of the character.
      {"shift - synthetic", Qt::Key_Underscore, shift, 0, 189},
      {"shift # synthetic", Qt::Key_Apostrophe, shift, 0, 191},
      {"no code", Qt::Key_VolumeUp, none, 0, 0},
      {"unknown", 0x01ffffff, none, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(VirtualKeyFromQt(c.QtKey, c.Modifiers, c.ScanCode), c.Vk);
    // QKeyEvent takes the scan code as its native scan code, with native virtual key and native
    // modifiers 0, so VirtualKeyOf must read the same fields and agree with VirtualKeyFromQt.
    const QKeyEvent event(QEvent::KeyPress, c.QtKey, c.Modifiers, c.ScanCode, 0, 0);
    EXPECT_EQ(VirtualKeyOf(event), c.Vk);
  }
}

TEST(VirtualKeys, ModifierBits) {
  EXPECT_EQ(HotkeyModifierBits(Qt::NoModifier), 0);
  EXPECT_EQ(HotkeyModifierBits(Qt::ControlModifier), kHotkeyCtrl);
  EXPECT_EQ(HotkeyModifierBits(Qt::AltModifier | Qt::ShiftModifier), kHotkeyAlt | kHotkeyShift);
  // Keypad and Meta have no hotkey bit and drop out; only the three modifier bits remain.
  EXPECT_EQ(HotkeyModifierBits(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier |
                               Qt::KeypadModifier | Qt::MetaModifier),
            kAll);
}

// The edit's own conversions (the page's tests press real keys).
TEST(HotKeyLumivo, TakesTextsKeysAndCodes) {
  // The action name serves as both Name and objectName, which lets findChild look an edit up by
  // it.
  THotKeyLumivo edit(nullptr, "key_options");
  EXPECT_EQ(edit.Name, "key_options");
  EXPECT_EQ(edit.objectName(), "key_options");
  // -2 marks that no code has been set yet.
  EXPECT_EQ(edit.PreviousCode, -2);
  EXPECT_EQ(edit.Modifiers, 0);
  // Qt's read-only keeps typed characters out of the text; the edit's own IsReadOnly flag, which
  // greys a fixed row, is separate and starts false.
  EXPECT_TRUE(edit.isReadOnly());
  EXPECT_FALSE(edit.IsReadOnly());

  edit.SetHotKeyText("CTRL + O");
  EXPECT_EQ(edit.Modifiers, kHotkeyCtrl);
  EXPECT_EQ(edit.VirtualKey, 79);
  EXPECT_EQ(edit.Tag, 0x400004F);
  // SetHotKeyText also makes the new code the previous one.
  EXPECT_EQ(edit.PreviousCode, 0x400004F);

  std::string text;
  edit.HotKeyFromKey(79, kAll, text);
  EXPECT_EQ(text, "ALT + SHIFT + CTRL + O");
  EXPECT_EQ(edit.text(), "ALT + SHIFT + CTRL + O");
  EXPECT_EQ(edit.Tag, kAll + 79);
  // HotKeyFromKey leaves PreviousCode alone, so it still holds the code from before the key press.
  EXPECT_EQ(edit.PreviousCode, 0x400004F);

  // Modifier keys, the Windows keys and Num Lock change nothing.
  for (const uint16_t key : {16, 17, 18, 91, 92, 144, 160, 161, 162, 163}) {
    // Pressed with CTRL, these keys give the empty text and leave Tag at the last real key.
    edit.HotKeyFromKey(key, kHotkeyCtrl, text);
    EXPECT_EQ(text, "") << key;
    EXPECT_EQ(edit.Tag, kAll + 79) << key;
  }

  // The keypad "+": the key pressed, the text of the main keyboard's.
  edit.HotKeyFromKey(107, 0, text);
  EXPECT_EQ(text, "+");
  // VirtualKey keeps the keypad code while Tag takes the main keyboard's 187, the code the text
  // "+" reads back as.
  EXPECT_EQ(edit.VirtualKey, 107);
  EXPECT_EQ(edit.Tag, 187);
  edit.HotKeyFromKey(111, 0, text);
  EXPECT_EQ(text, ":");
  // The keypad divide's ":" names only that key, so it reads back as 111 itself.
  EXPECT_EQ(TextToHotKey(text), 111);

  edit.SetHotKeyCode(kHotkeyShift + 112, text);
  EXPECT_EQ(text, "SHIFT + F1");
  EXPECT_EQ(edit.text(), "SHIFT + F1");
  EXPECT_EQ(edit.Modifiers, kHotkeyShift);
  EXPECT_EQ(edit.VirtualKey, 112);
  // PreviousCode now holds 111, the code of the keypad divide pressed before.
  EXPECT_EQ(edit.PreviousCode, 111);

  // No key: the empty text, which reads back as no key.
  edit.SetHotKeyCode(-1, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(edit.text(), "");
  EXPECT_EQ(edit.Tag, -1);
  EXPECT_EQ(edit.Modifiers, 0);
  // -1 clears the modifiers and the key as well.
  EXPECT_EQ(edit.VirtualKey, -1);
}

TEST(HotKeyLumivo, ReadOnlyIsGreyDisabledAndOutOfTheTabOrder) {
  THotKeyLumivo edit(nullptr, "key_number");
  edit.SetIsReadOnly(false);
  EXPECT_TRUE(edit.isEnabled());
  edit.SetIsReadOnly(true);
  EXPECT_TRUE(edit.IsReadOnly());
  // Disabled and NoFocus keep a fixed row out of typing and out of the tab order; its text is
  // drawn in mid grey.
  EXPECT_FALSE(edit.isEnabled());
  EXPECT_EQ(edit.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(edit.palette().color(QPalette::Disabled, QPalette::Text), QColor(0x80, 0x80, 0x80));
}

}  // namespace
