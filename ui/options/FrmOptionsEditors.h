#pragma once
// What the options dialog's list editors (boxes, servers, compression and
// record presets) share: binding their controls to the change handler,
// showing and taking combo values, the question before a delete. GUI thread.

#include <cstdint>
#include <initializer_list>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "FrmOptions.h"

namespace editors {

inline QString Q(const std::string& Text) { return QString::fromStdString(Text); }
inline std::string S(const QString& Text) { return Text.toStdString(); }

// Every change of Controls (typing, a combo pick, a check) runs Handler.
template <typename Handler>
void BindChanges(TFrmOptions* Dialog, std::initializer_list<QWidget*> Controls, Handler Slot) {
  for (QWidget* control : Controls) {
    if (auto* edit = qobject_cast<QLineEdit*>(control))
      QObject::connect(edit, &QLineEdit::textChanged, Dialog, Slot);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
      QObject::connect(combo, &QComboBox::currentIndexChanged, Dialog, Slot);
    else if (auto* check = qobject_cast<QCheckBox*>(control))
      QObject::connect(check, &QCheckBox::toggled, Dialog, Slot);
  }
}

// A selector: picking an entry (Click) and any change of its position
// (Change) show the entry's item.
template <typename Click, typename Change>
void BindSelector(TFrmOptions* Dialog, QComboBox* Selector, Click OnClick, Change OnChange) {
  QObject::connect(Selector, &QComboBox::activated, Dialog, OnClick);
  QObject::connect(Selector, &QComboBox::currentIndexChanged, Dialog, OnChange);
}

// Position Index, or none when the combo has no such entry.
inline void SelectPosition(QComboBox* Combo, int Index) {
  Combo->setCurrentIndex(Index >= 0 && Index < Combo->count() ? Index : -1);
}

// The entry equal to Word without regard to case; none when there is none.
inline void SelectWord(QComboBox* Combo, const std::string& Word) {
  Combo->setCurrentIndex(Combo->findText(Q(Word), Qt::MatchFixedString));
}

// The selected entry's text into Word; without a selection Word is kept (a
// stored word the combo does not offer).
inline void TakeWord(const QComboBox* Combo, std::string& Word) {
  if (Combo->currentIndex() >= 0) Word = S(Combo->currentText());
}

// A test's status label as before any test: "..." in black, no hint.
inline void ResetCheckStatus(QLabel* Label) {
  Label->setText(QStringLiteral("..."));
  QPalette palette = Label->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  Label->setPalette(palette);
  Label->setToolTip(QString());
}

inline void SetBold(QPushButton* Button, bool Bold) {
  QFont font = Button->font();
  font.setBold(Bold);
  Button->setFont(font);
}

// Step two of an editor change: the selector's entry shows the name edit's
// text and stays selected.
inline void RenameEntry(QComboBox* Selector, const QLineEdit* Name) {
  const int index = Selector->currentIndex();
  if (index >= 0 && Selector->itemText(index) != Name->text())
    Selector->setItemText(index, Name->text());
}

// Whether Selector already has an entry named Name.
inline bool HasEntry(const QComboBox* Selector, const char* Name) {
  return Selector->findText(QString::fromUtf8(Name), Qt::MatchExactly) >= 0;
}

// The warning before a delete; true when the user answered OK.
inline bool AskDelete(QWidget* Parent, const char* Question) {
  return QMessageBox::warning(Parent, QStringLiteral("Confirm"), QString::fromUtf8(Question),
                              QMessageBox::Ok | QMessageBox::Cancel,
                              QMessageBox::Cancel) == QMessageBox::Ok;
}

// A picker over a list whose item at Deleted is gone, refilled: it keeps
// the item it showed (one position up when that lay behind the deleted one)
// and shows nothing when it showed the deleted item, as the links of the
// settings do.
inline void FollowDelete(QComboBox* Picker, int Shown, int Deleted) {
  if (!Picker) return;
  const QSignalBlocker quiet(Picker);
  SelectPosition(Picker, Shown == Deleted ? -1 : Shown > Deleted ? Shown - 1 : Shown);
}

}  // namespace editors
