/*
 * Keeps one row per hotkey action, in the order of HotkeyActions: LoadFromIni reads each row's key
 * text from the settings store, builds a caption, edit and comment label per captioned row into a
 * scroll box on its first call, and refreshes them on later calls. The edits send key presses to
 * EditKeyDown, which takes the key and hands the edit to CheckConflict. CheckConflict puts the
 * edit back to its previous code when another action's edit holds the same one. SaveToIni writes
 * the edits' texts back, and FindHotkey answers a key press from the edits, so nothing is found
 * before the page is built.
 */
#include "HotkeyManager.h"

#include <algorithm>

#include <QLabel>
#include <QScrollArea>

#include "HotkeyCodes.h"
#include "IniFile.h"

THotkeyManager* HotkeyManager = nullptr;

namespace {

constexpr const char* kSection = "hotkeys";
// The page's geometry: one row every 25 pixels.
constexpr int kCaptionLeft = 5, kEditLeft = 130, kEditWidth = 130, kEditHeight = 19,
              kRowHeight = 25, kFirstTop = 2, kCommentGap = 5;

}  // namespace

THotkeyManager::THotkeyManager(TIniFile& IniFile) : FIniFile(IniFile) {}

THotkeyManager::~THotkeyManager() {
  // A QPointer reads null once its widget is gone, so rows whose edit the scroll box already
  // destroyed are skipped rather than deleted twice.
  for (size_t i = FRows.size(); i-- > 0;) {
    TRow& row = FRows[i];
    if (!row.Edit) continue;
    // The hint label is reached through the edit, so it has to be freed before the edit is.
    delete row.Edit->LabelHint.data();
    delete row.Edit.data();
  }
}

THotKeyLumivo* THotkeyManager::Edit(size_t Row) const {
  return Row < FRows.size() ? FRows[Row].Edit.data() : nullptr;
}

std::string THotkeyManager::KeyText(size_t Row) const {
  return Row < FRows.size() ? FRows[Row].KeyText : std::string();
}

void THotkeyManager::LoadFromIni(QScrollArea* ScrollHotkeys) {
  // FRows has kHotkeyActionCount entries and row i always belongs to HotkeyActions[i]; every other
  // method relies on this pairing.
  for (size_t i = 0; i < FRows.size(); ++i) {
    const THotkeyAction& action = HotkeyActions[i];
    TRow& row = FRows[i];
    // Non-editable rows are read too: a value in the file shows.
    row.KeyText = FIniFile.ReadString(kSection, action.Name, action.DefaultKey);
    row.Caption = action.Caption;
    row.WindowOnly = action.WindowOnly;
    row.Editable = action.Editable;
    row.Comment = action.Comment;
  }
  // Row 0's edit serves as the sign that the page has already been built.
  if (FRows[0].Edit)
    UpdateControls();
  else if (ScrollHotkeys)
    BuildControls(ScrollHotkeys);
}

void THotkeyManager::UpdateControls() {
  for (TRow& row : FRows) {
    if (!row.Edit) continue;
    row.Edit->setText(QString::fromStdString(row.KeyText));
    row.Edit->SetHotKeyText(row.KeyText);
    // The hint goes back to the row's own comment, dropping any other text shown there.
    if (row.Edit->LabelHint) row.Edit->LabelHint->setText(row.Edit->Comment);
  }
}

void THotkeyManager::BuildControls(QScrollArea* ScrollHotkeys) {
  QWidget* box = ScrollHotkeys->widget();
  if (!box) return;
  int right = 0;
  for (size_t i = 0; i < FRows.size(); ++i) {
    TRow& row = FRows[i];
    // A row without a caption gets no controls, but its slot stays empty because top is computed
    // from i.
    if (row.Caption.empty()) continue;
    const int top = kFirstTop + kRowHeight * static_cast<int>(i);

    auto* caption = new QLabel(QString::fromStdString(row.Caption), box);
    caption->setObjectName(QStringLiteral("LblHotkey_") + HotkeyActions[i].Name);
    caption->adjustSize();
    caption->move(kCaptionLeft, top + 2);

    auto* edit = new THotKeyLumivo(box, HotkeyActions[i].Name);
    // Only the exact text "1" counts as true for Editable and WindowOnly; "", "0" or "yes" all
    // count as false.
    edit->SetIsReadOnly(row.Editable != "1");
    edit->IsWindowOnly = row.WindowOnly == "1";
    // No lower than the style draws an edit's text whole, within its row.
    const int height =
        std::clamp(edit->minimumSizeHint().height(), kEditHeight, kRowHeight - 2);
    edit->setGeometry(kEditLeft, top, kEditWidth, height);
    edit->setText(QString::fromStdString(row.KeyText));
    edit->SetHotKeyText(row.KeyText);
    // The handler captures this, so the manager must outlive the edits, which its destructor
    // ensures.
    edit->OnKeyDown = [this](THotKeyLumivo& Edit, int Key, int32_t Bits) {
      EditKeyDown(Edit, Key, Bits);
    };

    auto* comment = new QLabel(QString::fromStdString(row.Comment), box);
    comment->setObjectName(QStringLiteral("LblHotkeyHint_") + HotkeyActions[i].Name);
    comment->adjustSize();
    comment->move(kEditLeft + kEditWidth + kCommentGap, top + 2);
    // The edit keeps the comment so that CheckConflict and UpdateControls can restore the hint.
    edit->Comment = comment->text();
    edit->LabelHint = comment;
    row.Edit = edit;
    right = std::max(right, comment->geometry().right());
  }
  // The rows are placed by hand: the box must be as large as they are, or
  // the scroll box would not scroll to the last ones.
  box->setMinimumSize(right + kCommentGap,
                      kFirstTop + kRowHeight * static_cast<int>(FRows.size()));
}

void THotkeyManager::SaveToIni() {
  for (size_t i = 0; i < FRows.size(); ++i) {
    const TRow& row = FRows[i];
    // The edit's text is written, not KeyText, so a key taken in the edit is saved. Rows that are
    // not editable or not built leave the store as it is.
    if (row.Editable != "1" || !row.Edit) continue;
    FIniFile.WriteString(kSection, HotkeyActions[i].Name, row.Edit->text().toStdString());
  }
}

bool THotkeyManager::CheckConflict(THotKeyLumivo& Edit, bool Force) {
  // The early return on an unchanged code only happens without Force.
  if (!Force && Edit.Tag == Edit.PreviousCode) return false;
  if (Edit.Tag == kNoHotkey) return false;
  for (const TRow& row : FRows) {
    const THotKeyLumivo* other = row.Edit.data();
    if (!other) continue;
    // The edit itself is told apart by Name, so comparing it with its own row does not count as a
    // conflict.
    if (other->Tag == Edit.Tag && other->Name != Edit.Name) {
      std::string text;
      // The edit goes back to its previous code; the text that the call fills in is not used.
      Edit.SetHotKeyCode(Edit.PreviousCode, text);
      return true;
    }
  }
  if (Edit.LabelHint) Edit.LabelHint->setText(Edit.Comment);
  return false;
}

void THotkeyManager::CheckAllConflicts() {
  for (const TRow& row : FRows)
    if (row.Edit) CheckConflict(*row.Edit, true);
}

void THotkeyManager::EditKeyDown(THotKeyLumivo& Edit, int Key, int32_t ModifierBits) {
  // Codes outside 1..0xFFFF are dropped here because the key is narrowed to uint16_t below.
  if (Key <= 0 || Key > 0xFFFF) return;  // a key without a code
  // Shift, Ctrl or Alt alone, and digit keys, never become a hotkey; digits belong to key_number
  // in FindHotkey.
  if (Key == kVkShift || Key == kVkControl || Key == kVkMenu || IsHotkeyDigit(Key)) return;
  std::string text;
  Edit.HotKeyFromKey(static_cast<uint16_t>(Key), ModifierBits, text);
  CheckConflict(Edit, false);
}

THotKeyLumivo* THotkeyManager::FindHotkey(int32_t Modifiers, int32_t VirtualKey,
                                          bool AllowDigits) const {
  if (VirtualKey < 0) return nullptr;
  // Only a bare digit goes to key_number; Ctrl + 1 (bits kHotkeyCtrl, key 49) is looked up in the
  // loop like any other key.
  if (!AllowDigits && IsHotkeyDigit(VirtualKey) && Modifiers == 0) {
    THotKeyLumivo* number = Edit(HotkeyActionRow("key_number"));
    return number && !number->Name.empty() ? number : nullptr;
  }
  for (const TRow& row : FRows) {
    THotKeyLumivo* edit = row.Edit.data();
    // Rows without a key are skipped, so a VirtualKey of -1 can never match.
    if (!edit || edit->VirtualKey == kNoHotkey) continue;
    if (edit->Modifiers == Modifiers && edit->VirtualKey == VirtualKey)
      return edit->Name.empty() ? nullptr : edit;
  }
  return nullptr;
}
