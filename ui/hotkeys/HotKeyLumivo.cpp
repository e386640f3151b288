#include "HotKeyLumivo.h"

#include <QKeyEvent>
#include <QPalette>

#include "HotkeyCodes.h"
#include "VirtualKeys.h"

THotKeyLumivo::THotKeyLumivo(QWidget* Owner, const std::string& ActionName)
    : QLineEdit(Owner), Name(ActionName), Tag(kNoHotkey), VirtualKey(kNoHotkey) {
  setObjectName(QString::fromStdString(ActionName));
  setReadOnly(true);
  // Its menu would offer a copy that the keys do not.
  setContextMenuPolicy(Qt::NoContextMenu);
}

void THotKeyLumivo::SetIsReadOnly(bool Value) {
  FIsReadOnly = Value;
  if (!Value) return;
  QPalette grey = palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    grey.setColor(group, QPalette::Text, QColor(0x80, 0x80, 0x80));
  setPalette(grey);
  setFocusPolicy(Qt::NoFocus);
  setEnabled(false);
}

void THotKeyLumivo::SetHotKeyText(const std::string& Text) {
  const THotkeyParts parts = ParseHotkeyText(Text);
  Modifiers = parts.Modifiers;
  VirtualKey = parts.VirtualKey;
  Tag = TextToHotKey(Text);
  PreviousCode = Tag;
}

void THotKeyLumivo::HotKeyFromKey(uint16_t Key, int32_t ModifierBits, std::string& Text) {
  Text.clear();
  switch (Key) {
    case 16: case 17: case 18:      // Shift, Ctrl, Alt
    case 91: case 92:               // the Windows keys
    case 144:                       // Num Lock
    case 160: case 161: case 162: case 163:  // left and right Shift and Ctrl
      return;
    default:
      break;
  }
  PreviousCode = Tag;
  Modifiers = ModifierBits & kHotkeyModifierMask;
  Text = HotKeyText(Modifiers, Key);
  setText(QString::fromStdString(Text));
  Tag = TextToHotKey(Text);
  VirtualKey = Key;
}

void THotKeyLumivo::SetHotKeyCode(int32_t Code, std::string& Text) {
  PreviousCode = Tag;
  Text = HotKeyCodeToText(Code);
  Tag = TextToHotKey(Text);
  setText(QString::fromStdString(Text));
  if (Tag == kNoHotkey) {
    Modifiers = 0;
    VirtualKey = kNoHotkey;
  } else {
    Modifiers = Code & kHotkeyModifierMask;
    VirtualKey = Code & ~kHotkeyModifierMask;
  }
}

bool THotKeyLumivo::event(QEvent* Event) {
  switch (Event->type()) {
    case QEvent::ShortcutOverride:
      // No shortcut anywhere gets a key typed here.
      Event->accept();
      return true;
    case QEvent::KeyPress:
      // Before the widget's own Tab handling, which would move the focus.
      keyPressEvent(static_cast<QKeyEvent*>(Event));
      return true;
    default:
      return QLineEdit::event(Event);
  }
}

void THotKeyLumivo::keyPressEvent(QKeyEvent* Event) {
  // Taken here, so that it goes on to no parent (Esc would close the
  // dialog, Enter press its default button).
  Event->accept();
  if (OnKeyDown)
    OnKeyDown(*this, VirtualKeyOf(*Event), HotkeyModifierBits(Event->modifiers()));
}
