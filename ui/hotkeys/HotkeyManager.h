#pragma once
// THotkeyManager: the user's key for each action of the hotkey table
// ([hotkeys] of the settings file), the options dialog's hotkey page (one
// caption, edit and comment per action) and the lookup from a key press to
// its action. One instance for the run, the global HotkeyManager, made by
// the options dialog on its settings store and freed when the main window
// closes. GUI thread only.
//
// The page's edits are the lookup table: before the first LoadFromIni
// builds them every lookup answers nothing; a key taken in an edit counts
// at once, the file changes only when the dialog saves. A later load
// discards keys typed but not saved.

#include <array>
#include <cstdint>
#include <string>

#include <QPointer>

#include "HotKeyLumivo.h"
#include "HotkeyActions.h"

class QLabel;
class QScrollArea;
class TIniFile;

class THotkeyManager {
 public:
  // IniFile: the settings store, not owned; it must outlive the manager.
  explicit THotkeyManager(TIniFile& IniFile);
  // Frees every row's edit and comment label (the caption labels stay with
  // the scroll box).
  ~THotkeyManager();
  THotkeyManager(const THotkeyManager&) = delete;
  THotkeyManager& operator=(const THotkeyManager&) = delete;

  // Reads [hotkeys] (a missing key gives the table's default) and shows it:
  // the first call builds the page into ScrollHotkeys's widget, later calls
  // refresh the edits. A null ScrollHotkeys only reads.
  void LoadFromIni(QScrollArea* ScrollHotkeys);
  // Writes the editable rows' texts to [hotkeys] in the store (not the
  // file).
  void SaveToIni();

  // The conflict rule: when another action's edit has Edit's code, Edit
  // goes back to its previous key and the answer is true. Without Force
  // nothing is compared when Edit's key did not change; an edit without a
  // key never conflicts. Force (the page opened) leaves duplicates read from
  // the file as they are.
  bool CheckConflict(THotKeyLumivo& Edit, bool Force);
  // Every row's edit checked with Force, in table order.
  void CheckAllConflicts();

  // The key-down handler of every edit: modifier keys and digit keys (main
  // row, keypad 1 to 9) are ignored; any other key is taken and checked.
  void EditKeyDown(THotKeyLumivo& Edit, int Key, int32_t ModifierBits);

  // The edit of the action whose key has Modifiers and VirtualKey; null when
  // none has (also before the page is built). Unless AllowDigits, a digit
  // key without modifiers answers key_number, the action of every digit.
  // A row whose text names no key matches nothing. The first row in table
  // order wins a tie.
  THotKeyLumivo* FindHotkey(int32_t Modifiers, int32_t VirtualKey, bool AllowDigits) const;

  // The edit of row Row (null when not built or out of range), and the
  // current key text of row Row as read.
  THotKeyLumivo* Edit(size_t Row) const;
  std::string KeyText(size_t Row) const;

 private:
  struct TRow {
    std::string Caption, KeyText, WindowOnly, Editable, Comment;
    QPointer<THotKeyLumivo> Edit;
  };

  void BuildControls(QScrollArea* ScrollHotkeys);
  void UpdateControls();

  TIniFile& FIniFile;
  std::array<TRow, kHotkeyActionCount> FRows;
};

// The manager of the run; null before the options dialog made it and after
// it is freed.
extern THotkeyManager* HotkeyManager;
