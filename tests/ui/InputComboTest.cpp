// The choice from a list: what it offers, what OK and Abbrechen answer.
#include "InputCombo.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Three entries, so that index 2 (the last one) and an index past the end (7) can both be tried.
const std::vector<std::string> kItems = {"Living room", "Bedroom", "Kitchen"};

// With preselection 2 the combo starts on the third entry, Kitchen; the dialog is never shown or
// run here.
TEST(InputComboTest, LaysOutPromptListAndButtons) {
  TInputComboDialog dialog("Box Selection", "Select Box:", kItems, 2);
  EXPECT_EQ(dialog.windowTitle(), "Box Selection");
  EXPECT_EQ(dialog.Prompt->text(), "Select Box:");
  EXPECT_FALSE(dialog.Combo->isEditable());
  ASSERT_EQ(dialog.Combo->count(), 3);
  EXPECT_EQ(dialog.Combo->currentText(), "Kitchen");
  EXPECT_EQ(dialog.BtnOK->text(), "OK");
  EXPECT_TRUE(dialog.BtnOK->isDefault());
  EXPECT_EQ(dialog.BtnCancel->text(), "Abbrechen");
  // Top to bottom, side by side, inside the dialog.
  EXPECT_LT(dialog.Prompt->geometry().bottom(), dialog.Combo->y());
  EXPECT_LT(dialog.Combo->geometry().bottom(), dialog.BtnOK->y());
  EXPECT_EQ(dialog.BtnOK->y(), dialog.BtnCancel->y());
  EXPECT_LT(dialog.BtnOK->geometry().right(), dialog.BtnCancel->x());
  EXPECT_TRUE(dialog.rect().contains(dialog.BtnCancel->geometry()));
  // Not chosen yet.
  EXPECT_EQ(dialog.Choice(), "");
}

// Only an OK click yields an answer; Abbrechen leaves Choice() empty, as it is before any answer.
TEST(InputComboTest, AnswersTheChoiceOnlyWithOK) {
  const struct {
    const char* Name;
    int Default;
    bool PressOK;
    std::string Answer;
  } kCases[] = {
      {"OK on the preselected entry", 1, true, "Bedroom"},
      {"Abbrechen", 1, false, ""},
      {"a preselection outside the list gives the first entry", 7, true, "Living room"},
  };
  // SCOPED_TRACE tags each failure with the case's name.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TInputComboDialog dialog("Box Selection", "Select Box:", kItems, c.Default);
    // The zero-delay timer fires once exec() is running its own event loop, so the click ends the
    // modal dialog and exec() returns.
    QTimer::singleShot(0, &dialog, [&] { (c.PressOK ? dialog.BtnOK : dialog.BtnCancel)->click(); });
    dialog.exec();
    EXPECT_EQ(dialog.Choice(), c.Answer);
  }
}

}  // namespace
