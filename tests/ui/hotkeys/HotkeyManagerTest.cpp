// The hotkey manager on a settings store of its own: [hotkeys] in and out,
// and the lookup from a key press to its action.

#include "HotkeyManager.h"

#include <gtest/gtest.h>

#include <string>

#include <QLabel>
#include <QScrollArea>

#include "HotkeyCodes.h"
#include "IniFile.h"
#include "TempFolder.h"

namespace {

class HotkeyManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Temp.Path.empty());
    Scroll.setWidget(new QWidget);
  }

  // The manager over Ini, loaded: the page built.
  THotkeyManager& Load() {
    Manager = std::make_unique<THotkeyManager>(Ini);
    Manager->LoadFromIni(&Scroll);
    return *Manager;
  }

  std::string Found(int32_t Modifiers, int32_t Key, bool AllowDigits = false) const {
    const THotKeyLumivo* edit = Manager->FindHotkey(Modifiers, Key, AllowDigits);
    return edit ? edit->Name : "<none>";
  }

  THotKeyLumivo& EditOf(const char* Name) const {
    return *Manager->Edit(static_cast<size_t>(HotkeyActionRow(Name)));
  }

  TempFolder Temp{"lumivo-hotkeys"};
  TIniFile Ini{(Temp.Path / "Lumivo.ini").string()};
  QScrollArea Scroll;
  std::unique_ptr<THotkeyManager> Manager;
};

TEST_F(HotkeyManagerTest, DefaultsAnswerTheirActions) {
  Manager = std::make_unique<THotkeyManager>(Ini);
  // Before the first load nothing answers.
  EXPECT_EQ(Found(kHotkeyCtrl, 'O'), "<none>");
  Manager->LoadFromIni(nullptr);
  EXPECT_EQ(Found(kHotkeyCtrl, 'O'), "<none>") << "read, but no page";
  Manager->LoadFromIni(&Scroll);

  const struct {
    int32_t Modifiers, Key;
    bool AllowDigits;
    const char* Action;
  } kCases[] = {
      {kHotkeyCtrl, 'O', false, "key_options"},
      {0, 'O', false, "key_osd_channels"},
      {kHotkeyCtrl | kHotkeyShift, 'O', false, "<none>"},
      {0, 32, false, "key_stream_pause"},
      {0, 27, false, "key_fullscreen"},
      {0, 34, false, "key_zap_down"},
      {kHotkeyCtrl, 117, false, "key_selectbox6"},
      {0, 8, false, "key_osd_close"},
      // Keypad 0 is a key of its own; the other digits are the number
      // entry's, but only without modifiers.
      {0, 96, false, "key_last_channel"},
      {0, '5', false, "key_number"},
      {0, '0', false, "key_number"},
      {0, 97, false, "key_number"},
      {0, 105, false, "key_number"},
      {kHotkeyCtrl, '5', false, "<none>"},
      {0, 47, false, "<none>"},
      // With digits allowed a digit is itself: no action has it.
      {0, '5', true, "<none>"},
      {0, 96, true, "key_last_channel"},
      {0, 0, false, "<none>"},
      {0, -1, false, "<none>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.Modifiers) + "+" + std::to_string(c.Key));
    EXPECT_EQ(Found(c.Modifiers, c.Key, c.AllowDigits), c.Action);
  }
}

TEST_F(HotkeyManagerTest, ReadsTheFileAndWritesTheEditableRows) {
  Ini.WriteString("hotkeys", "key_mute", "SHIFT + F11");
  Ini.WriteString("hotkeys", "key_number", "1-9");  // a fixed row: shown, not written
  Ini.WriteString("hotkeys", "key_options", "garbage");
  Ini.WriteString("hotkeys", "key_sleep", "ctrl + x");
  Ini.WriteString("hotkeys", "key_volup", "5");  // a digit, hand-edited
  Load();
  EXPECT_EQ(EditOf("key_mute").text(), "SHIFT + F11");
  EXPECT_EQ(Found(kHotkeyShift, 122), "key_mute");
  EXPECT_EQ(Found(0, 'V'), "<none>");
  EXPECT_EQ(EditOf("key_number").text(), "1-9");
  EXPECT_EQ(EditOf("key_mouse_wheel").text(), "MOUSE WHEEL");
  // A text that names no key matches nothing, and takes no digit away from
  // the number entry.
  EXPECT_EQ(EditOf("key_options").Tag, -1);
  EXPECT_EQ(Found(0, '5'), "key_number");
  EXPECT_EQ(Found(kHotkeyCtrl, 'O'), "<none>");
  // Small letters are no prefix: no modifiers, no key.
  EXPECT_EQ(EditOf("key_sleep").Modifiers, 0);
  EXPECT_EQ(EditOf("key_sleep").Tag, -1);
  EXPECT_EQ(Found(kHotkeyCtrl, 'X'), "key_snapshot");
  // A digit bound in the file: for the number entry's second look.
  EXPECT_EQ(Found(0, '5', true), "key_volup");

  Manager->SaveToIni();
  EXPECT_EQ(Ini.ReadString("hotkeys", "key_mute", "?"), "SHIFT + F11");
  EXPECT_EQ(Ini.ReadString("hotkeys", "key_options", "?"), "garbage");
  EXPECT_EQ(Ini.ReadString("hotkeys", "key_stream_pause", "?"), "SPACE");
  EXPECT_EQ(Ini.ReadString("hotkeys", "key_number", "?"), "1-9");
  EXPECT_EQ(Ini.ReadString("hotkeys", "key_mouse_wheel", "?"), "?");
  EXPECT_EQ(Ini.ReadSection("hotkeys").size(), 51u - 4u + 1u);
}

TEST_F(HotkeyManagerTest, KeypadKeysReadBackAsTheMainKeys) {
  Load();
  THotKeyLumivo& mute = EditOf("key_mute");
  Manager->EditKeyDown(mute, 107, 0);  // keypad "+"
  EXPECT_EQ(mute.text(), "+");
  EXPECT_EQ(Found(0, 107), "key_mute");
  THotKeyLumivo& sleep = EditOf("key_sleep");
  Manager->EditKeyDown(sleep, 111, 0);  // keypad divide
  EXPECT_EQ(sleep.text(), ":");
  Manager->SaveToIni();
  Manager->LoadFromIni(&Scroll);
  EXPECT_EQ(Found(0, 107), "<none>");
  EXPECT_EQ(Found(0, 187), "key_mute");
  EXPECT_EQ(Found(0, 111), "key_sleep");
}

TEST_F(HotkeyManagerTest, ConflictsAreRefused) {
  Load();
  THotKeyLumivo& mute = EditOf("key_mute");
  // Space belongs to key_stream_pause: the edit goes back to V.
  std::string text;
  mute.HotKeyFromKey(32, 0, text);
  EXPECT_TRUE(Manager->CheckConflict(mute, false));
  EXPECT_EQ(mute.text(), "V");
  EXPECT_EQ(Found(0, 32), "key_stream_pause");
  EXPECT_EQ(Found(0, 'V'), "key_mute");
  // The same key again is no change, and a free key is taken.
  EXPECT_FALSE(Manager->CheckConflict(mute, false));
  Manager->EditKeyDown(mute, 'V', kHotkeyAlt);
  EXPECT_EQ(mute.text(), "ALT + V");
  EXPECT_EQ(Found(kHotkeyAlt, 'V'), "key_mute");

  // An edit without a key that is refused one shows no key, not every
  // prefix and a stray character.
  Ini.WriteString("hotkeys", "key_sleep", "garbage");
  Manager->LoadFromIni(&Scroll);
  THotKeyLumivo& sleep = EditOf("key_sleep");
  Manager->EditKeyDown(sleep, 32, 0);
  EXPECT_EQ(sleep.text(), "");
  EXPECT_EQ(sleep.Tag, -1);
  EXPECT_EQ(Found(0, 32), "key_stream_pause");

  // Duplicates from the file stay when all rows are checked; the first row
  // answers.
  Ini.WriteString("hotkeys", "key_mute", "SPACE");
  Manager->LoadFromIni(&Scroll);
  Manager->CheckAllConflicts();
  EXPECT_EQ(EditOf("key_mute").text(), "SPACE");
  EXPECT_EQ(Found(0, 32), "key_stream_pause");
}

TEST_F(HotkeyManagerTest, EditKeyDownIgnoresModifiersAndDigits) {
  Load();
  THotKeyLumivo& last = EditOf("key_last_channel");
  for (const int key : {16, 17, 18, 91, 144, 48, 53, 97, 101, 105, 0}) {
    Manager->EditKeyDown(last, key, kHotkeyCtrl);
    EXPECT_EQ(last.text(), "NUM0") << key;
  }
  Manager->EditKeyDown(last, 121, 0);
  EXPECT_EQ(last.text(), "F10");
  Manager->EditKeyDown(last, 96, 0);  // keypad 0 is a key
  EXPECT_EQ(last.text(), "NUM0");
}

TEST_F(HotkeyManagerTest, ReloadBuildsThePageOnce) {
  Load();
  for (int i = 0; i < 3; ++i) Manager->LoadFromIni(&Scroll);
  EXPECT_EQ(Scroll.widget()->findChildren<THotKeyLumivo*>().size(), 51);
  EXPECT_EQ(Scroll.widget()->findChildren<QLabel*>().size(), 102);
  // The manager frees its edits and comments; the captions stay.
  Manager.reset();
  EXPECT_EQ(Scroll.widget()->findChildren<THotKeyLumivo*>().size(), 0);
  EXPECT_EQ(Scroll.widget()->findChildren<QLabel*>().size(), 51);
}

}  // namespace
