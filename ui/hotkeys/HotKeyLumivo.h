#pragma once
// THotKeyLumivo: the edit of one hotkey action on the options dialog's
// hotkey page. The user never types text into it: a key pressed in it goes
// to OnKeyDown (the hotkey manager's handler), which makes the key the
// edit's own (HotKeyFromKey) or refuses it. Every key is the edit's: Tab,
// Esc and Enter do not move the focus or close the dialog, Ctrl+C does not
// copy. GUI thread only.
//
// The edit is also the live lookup table: FindHotkey compares Modifiers and
// VirtualKey, so a key taken here counts at once.

#include <cstdint>
#include <functional>
#include <string>

#include <QLineEdit>
#include <QPointer>

class QLabel;

class THotKeyLumivo : public QLineEdit {
  Q_OBJECT

 public:
  // Name: the action's name ("key_options"); it also becomes the object
  // name. No key yet (Tag kNoHotkey), PreviousCode -2, editable.
  THotKeyLumivo(QWidget* Owner, const std::string& ActionName);

  // The action's name.
  std::string Name;
  // The comment label beside the edit and the comment it shows.
  QPointer<QLabel> LabelHint;
  QString Comment;
  bool IsWindowOnly = false;
  // The hotkey code of the current key, always the code of the edit's text.
  int32_t Tag;
  // The modifier bits and the virtual-key code of the current key: what
  // FindHotkey compares. VirtualKey is the key pressed even where its name
  // reads back as another key (keypad "+" is 107, its text "+" gives 187).
  int32_t Modifiers = 0;
  int32_t VirtualKey;
  // The code before the last change; -2 after creation.
  int32_t PreviousCode = -2;

  bool IsReadOnly() const { return FIsReadOnly; }
  // True greys the edit, disables it and takes it out of the tab order.
  // False changes nothing else.
  void SetIsReadOnly(bool Value);

  // Takes a text form as the current key; the caller sets the visible text.
  void SetHotKeyText(const std::string& Text);
  // Takes a key press (virtual-key code and modifier bits) as the current
  // key and shows it; Text gets the shown text. Modifier keys, the Windows
  // keys and Num Lock leave everything as it was and give an empty Text.
  void HotKeyFromKey(uint16_t Key, int32_t ModifierBits, std::string& Text);
  // Takes a code back as the current key and shows it; a negative code (no
  // key) shows the empty text.
  void SetHotKeyCode(int32_t Code, std::string& Text);

  // The key-down handler: the virtual-key code (0 for a key without one)
  // and the modifier bits of every key pressed in the edit.
  std::function<void(THotKeyLumivo& Edit, int Key, int32_t ModifierBits)> OnKeyDown;

 protected:
  bool event(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  bool FIsReadOnly = false;
};
