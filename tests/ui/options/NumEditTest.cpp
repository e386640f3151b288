// The numeric edit: what typing and pasting leave in it under a "." and a
// "," locale, how it reads any text (a non-number is 0, never an error), how
// it writes values, and what leaving it does.
#include "NumEdit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Runs the body once with a "." and once with a "," default locale: the
// edit must behave the same under both.
class LocaleScope {
 public:
  // Keeps the current default locale and puts it back when the scope ends, so tests after this one
  // see the original default.
  explicit LocaleScope(const QLocale& Locale) : FOld(QLocale()) { QLocale::setDefault(Locale); }
  ~LocaleScope() { QLocale::setDefault(FOld); }

 private:
  QLocale FOld;
};

// The United States locale writes "." as its decimal separator and the German one writes ","; the
// expectations are the same under both, so the edit always shows ",".
const QLocale kLocales[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                            QLocale(QLocale::German, QLocale::Germany)};

// The three settings Prepare applies; the defaults match a new edit, as the first test checks.
struct TField {
  int Decimals = 0;
  bool PositiveOnly = true;
  bool EmptyOnZero = true;
};
// Field kinds: whole positive with empty on zero, whole signed, two decimals positive, and two
// decimals signed, the last three showing zero.
constexpr TField kInteger{0, true, true};
constexpr TField kSigned{0, false, false};
constexpr TField kTwoDecimals{2, true, false};
constexpr TField kSignedDecimal{2, false, false};

// An edit of the field's kind holding Text with the caret at Caret (-1: the
// end) or the selection Caret..Caret+Selected.
void Prepare(TNumEdit& Edit, const TField& Field, const QString& Text, int Caret, int Selected) {
  // The settings are applied before setText because SetDecimals rewrites the value; setting them
  // afterwards would reformat the prepared text.
  Edit.SetDecimals(Field.Decimals);
  Edit.SetPositiveOnly(Field.PositiveOnly);
  Edit.SetEmptyOnZero(Field.EmptyOnZero);
  Edit.setText(Text);
  // With a selection, Caret is where it starts; without one, -1 puts the caret after the last
  // character.
  if (Selected > 0)
    Edit.setSelection(Caret, Selected);
  else
    Edit.setCursorPosition(Caret < 0 ? static_cast<int>(Text.size()) : Caret);
}

void Leave(TNumEdit& Edit, Qt::FocusReason Reason = Qt::TabFocusReason) {
  // A synthetic focus-out needs no shown window; Reason lets a test tell a popup apart from real
  // leaving.
  QFocusEvent event(QEvent::FocusOut, Reason);
  QApplication::sendEvent(&Edit, &event);
}

TEST(NumEditTest, StartsAsAnEmptyOnZeroPositiveWholeNumberShowingZero) {
  TNumEdit edit;
  EXPECT_EQ(edit.text(), "0");
  EXPECT_EQ(edit.Decimals(), 0);
  EXPECT_TRUE(edit.PositiveOnly());
  EXPECT_TRUE(edit.EmptyOnZero());
}

TEST(NumEditTest, TypedInputUnderBothLocales) {
  const struct {
    const char* Name;
    TField Field;
    const char* Start;
    int Caret;
    int Selected;
    const char* Typed;
    const char* Expected;
  } kCases[] = {
      {"digits", kInteger, "", -1, 0, "123", "123"},
      {"letters, blank, plus and exponent are swallowed", kInteger, "", -1, 0, "1a 2+e3", "123"},
      {"no separator in a whole-number field", kInteger, "", -1, 0, "1,5.", "15"},
      {"comma in a decimal field", kTwoDecimals, "", -1, 0, "1,5", "1,5"},
      {"point is written as comma", kTwoDecimals, "", -1, 0, "1.5", "1,5"},
      {"separator into an empty edit gives 0 and the separator", kTwoDecimals, "", -1, 0, ",5",
       "0,5"},
      {"point into an empty edit as well", kTwoDecimals, "", -1, 0, ".25", "0,25"},
      {"separator before digits keeps them", kTwoDecimals, "45", 0, 0, ",", "0,45"},
      {"separator before too many digits is refused", kTwoDecimals, "456", 0, 0, ",", "456"},
      {"separator over a selection at the start", kTwoDecimals, "45", 0, 2, ",7", "0,7"},
      {"a second separator is refused", kTwoDecimals, "1,5", -1, 0, ",.", "1,5"},
      {"third decimal is refused", kTwoDecimals, "", -1, 0, "1,234", "1,23"},
      {"digits before the separator are not limited", kTwoDecimals, "1,23", 0, 0, "98", "981,23"},
      {"digit right before the separator", kTwoDecimals, "1,23", 1, 0, "4", "14,23"},
      {"selected decimal is replaced", kTwoDecimals, "1,23", 3, 1, "9", "1,29"},
      {"no minus in a positive field", kTwoDecimals, "", -1, 0, "-5", "5"},
      {"minus at the start", kSigned, "", -1, 0, "-5", "-5"},
      {"minus in front of digits", kSigned, "12", 0, 0, "-", "-12"},
      {"minus not at the start", kSigned, "5", -1, 0, "-", "5"},
      {"a second minus", kSigned, "-5", 0, 0, "-", "-5"},
      {"minus over a selected minus", kSigned, "-5", 0, 1, "-", "-5"},
      {"nothing before the minus", kSigned, "-5", 0, 0, "3", "-5"},
      {"digit over a selected minus", kSigned, "-5", 0, 1, "3", "35"},
      {"separator before the minus", kSignedDecimal, "-5", 0, 0, ",", "-5"},
      {"negative decimal", kSignedDecimal, "", -1, 0, "-2.75", "-2,75"},
  };
  // Every case runs under each locale with a new edit, so no text or caret carries over between
  // cases.
  for (const QLocale& locale : kLocales) {
    LocaleScope scope(locale);
    for (const auto& c : kCases) {
      SCOPED_TRACE(QLocale().name().toStdString() + ": " + c.Name);
      TNumEdit edit;
      // For example, "456" with two decimals refuses a "," at the start, because "0,456" would
      // have three decimals, while "45" becomes "0,45".
      Prepare(edit, c.Field, c.Start, c.Caret, c.Selected);
      // Each character arrives as its own key event and is judged against the text so far: in
      // "1,234" the 4 is refused once "1,23" has two decimals.
      QTest::keyClicks(&edit, c.Typed);
      EXPECT_EQ(edit.text(), c.Expected);
    }
  }
}

TEST(NumEditTest, SeparatorIntoAnEmptyEditLeavesTheCaretAtTheEnd) {
  TNumEdit edit;
  Prepare(edit, kTwoDecimals, "", -1, 0);
  QTest::keyClick(&edit, ',');
  // The edit supplies the zero itself, and the caret sits after the separator, ready for the
  // decimals.
  EXPECT_EQ(edit.text(), "0,");
  EXPECT_EQ(edit.cursorPosition(), 2);
}

TEST(NumEditTest, ControlKeysPassTheFilter) {
  TNumEdit edit;
  Prepare(edit, kInteger, "123", -1, 0);
  // Backspace and Delete are not characters, so the filter passes them: "123" becomes "12", then
  // Delete at the start leaves "2".
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.text(), "12");
  QTest::keyClick(&edit, Qt::Key_Home);
  QTest::keyClick(&edit, Qt::Key_Delete);
  EXPECT_EQ(edit.text(), "2");
}

TEST(NumEditTest, ReadOnlyTakesNoCharacter) {
  TNumEdit edit;
  Prepare(edit, kTwoDecimals, "7", -1, 0);
  edit.setReadOnly(true);
  // None of a digit, a separator or a minus gets in when the edit is read-only.
  QTest::keyClicks(&edit, "1,-");
  EXPECT_EQ(edit.text(), "7");
}

// Pasted text, by Ctrl+V and by the context menu's paste: blanks and line
// breaks around it are dropped and "." becomes ","; anything that would not
// leave a number of the field's shape is refused as a whole.
TEST(NumEditTest, PastedInputUnderBothLocales) {
  const struct {
    const char* Name;
    TField Field;
    const char* Start;
    int Caret;
    int Selected;
    const char* Pasted;
    const char* Expected;
  } kCases[] = {
      {"digits", kInteger, "", -1, 0, "42", "42"},
      {"copied with blanks and a line break", kInteger, "", -1, 0, " 42\n", "42"},
      {"letters refuse the whole paste", kInteger, "7", -1, 0, "4a2", "7"},
      {"a word", kInteger, "7", -1, 0, "port", "7"},
      {"no decimals in a whole-number field", kInteger, "7", -1, 0, "1.5", "7"},
      {"point becomes comma", kTwoDecimals, "", -1, 0, "1.5", "1,5"},
      {"comma stays", kTwoDecimals, "", -1, 0, "0,45", "0,45"},
      {"too many decimals", kTwoDecimals, "", -1, 0, "1,234", ""},
      {"thousands separators", kTwoDecimals, "", -1, 0, "1,234.5", ""},
      {"a second separator", kTwoDecimals, "1,5", 0, 0, "2,5", "1,5"},
      {"minus in a positive field", kInteger, "", -1, 0, "-3", ""},
      {"minus in a signed field", kSigned, "", -1, 0, "-3", "-3"},
      {"minus in the middle", kSigned, "12", 1, 0, "-", "12"},
      {"into a selection", kInteger, "123", 1, 1, "5", "153"},
      {"exponent", kTwoDecimals, "", -1, 0, "1e3", ""},
  };
  for (const QLocale& locale : kLocales) {
    LocaleScope scope(locale);
    for (const auto& c : kCases) {
      // Each case is pasted both ways, and both ways must give the same result.
      for (const bool shortcut : {true, false}) {
        SCOPED_TRACE(QLocale().name().toStdString() + ": " + c.Name +
                     (shortcut ? " (Ctrl+V)" : " (menu)"));
        TNumEdit edit;
        Prepare(edit, c.Field, c.Start, c.Caret, c.Selected);
        // The system clipboard is shared, so it is set again right before every paste.
        QApplication::clipboard()->setText(c.Pasted);
        if (shortcut)
          QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        else
          edit.paste();
        // For example, "1,234.5" is refused because it has two separators, and "1,234" because it
        // has three decimals, which leaves the empty start text.
        EXPECT_EQ(edit.text(), c.Expected);
      }
    }
  }
}

// Whatever the text (the program may set any), reading gives a number: the
// save of the options dialog never fails on a field.
TEST(NumEditTest, ReadsAnyTextAsANumber) {
  // ValInteger rounds halves to the even neighbour (2,5 gives 2, 3,5 gives 4, -2,5 gives -2) and
  // clamps beyond the int32 range, while ValFloat keeps the full value.
  const struct {
    const char* Text;
    int32_t Integer;
    double Float;
  } kCases[] = {
      {"", 0, 0},
      {"-", 0, 0},
      {"31320", 31320, 31320},
      {"0,45", 0, 0.45},
      {"0.45", 0, 0.45},
      {"2,5", 2, 2.5},  // halves to the even neighbour
      {"3,5", 4, 3.5},
      {"-2,5", -2, -2.5},
      {"-3,5", -4, -3.5},
      {",5", 0, 0.5},
      {"abc", 0, 0},
      {"12abc", 0, 0},
      {"1,2,3", 0, 0},
      {"1 000", 0, 0},
      {"99999999999", std::numeric_limits<int32_t>::max(), 99999999999.0},
      {"-99999999999", std::numeric_limits<int32_t>::min(), -99999999999.0},
  };
  for (const QLocale& locale : kLocales) {
    LocaleScope scope(locale);
    // Both field kinds read the same, so reading does not depend on the field's settings: a
    // whole-number field holding "0,45" still gives 0.45 as a float.
    for (const TField& field : {kInteger, kSignedDecimal}) {
      for (const auto& c : kCases) {
        SCOPED_TRACE(QLocale().name().toStdString() + ": \"" + c.Text + "\", decimals " +
                     std::to_string(field.Decimals));
        TNumEdit edit;
        Prepare(edit, field, c.Text, -1, 0);
        EXPECT_EQ(edit.ValInteger(), c.Integer);
        EXPECT_DOUBLE_EQ(edit.ValFloat(), c.Float);
      }
    }
  }
}

TEST(NumEditTest, WritesValuesWithACommaAndTheEmptyTextRules) {
  // NaN is written as zero with the field's decimals, as the last case shows.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* Name;
    TField Field;
    bool Integer;  // through SetValInteger, else SetValFloat
    double Value;
    const char* Expected;
  } kCases[] = {
      {"whole number", kInteger, true, 31320, "31320"},
      {"zero, empty on zero", kInteger, true, 0, ""},
      {"zero shown", kSigned, true, 0, "0"},
      {"negative in a positive field", kInteger, true, -5, ""},
      {"negative", kSigned, true, -5, "-5"},
      {"whole number ignores the decimals", kTwoDecimals, true, 5, "5"},
      {"two decimals", kTwoDecimals, false, 0.45, "0,45"},
      {"padded", kTwoDecimals, false, 0.3, "0,30"},
      {"no thousands separator", kTwoDecimals, false, 1234567.891, "1234567,89"},
      {"rounded to the decimals", kTwoDecimals, false, 2.999, "3,00"},
      {"half to even without decimals", kSigned, false, 2.5, "2"},
      {"and up to even", kSigned, false, 3.5, "4"},
      {"zero with decimals", kTwoDecimals, false, 0, "0,00"},
      {"zero with decimals, empty on zero", TField{2, true, true}, false, 0, ""},
      {"negative decimal", kSignedDecimal, false, -1.5, "-1,50"},
      {"no minus on a shown zero", kSignedDecimal, false, -0.001, "0,00"},
      {"negative decimal in a positive field", kTwoDecimals, false, -1.5, ""},
      {"not a number is 0", kTwoDecimals, false, nan, "0,00"},
  };
  // Empty on zero and positive-only decide when the text is left empty; -0.001 rounds to a shown
  // zero and gets no minus.
  for (const QLocale& locale : kLocales) {
    LocaleScope scope(locale);
    for (const auto& c : kCases) {
      SCOPED_TRACE(QLocale().name().toStdString() + ": " + c.Name);
      TNumEdit edit;
      Prepare(edit, c.Field, "", -1, 0);
      // SetValInteger takes an int32, so the value is cast and the field's decimals are not used:
      // 5 in a two-decimal field is written "5".
      if (c.Integer)
        edit.SetValInteger(static_cast<int32_t>(c.Value));
      else
        edit.SetValFloat(c.Value);
      EXPECT_EQ(edit.text(), c.Expected);
    }
  }
}

TEST(NumEditTest, ChangingDecimalsRewritesTheValue) {
  TNumEdit edit;
  edit.SetEmptyOnZero(false);
  edit.SetDecimals(2);
  // With empty on zero off, the rewrite after SetDecimals shows zero as "0,00".
  EXPECT_EQ(edit.text(), "0,00");
  edit.setText("1,25");
  edit.SetDecimals(1);
  // Going from two decimals to one rewrites "1,25" as "1,2", rounding the half to the even digit.
  EXPECT_EQ(edit.text(), "1,2");  // 1.25 is exact: half to even
  // A negative count is ignored: the decimals stay 1 and the text is left as it is.
  edit.SetDecimals(-1);
  EXPECT_EQ(edit.Decimals(), 1);
  EXPECT_EQ(edit.text(), "1,2");
  edit.SetDecimals(0);
  EXPECT_EQ(edit.text(), "1");

  // A new edit shows "0"; with EmptyOnZero the rewrite empties it.
  TNumEdit fresh;
  // A new edit still has empty on zero on, so this rewrite empties the "0".
  fresh.SetDecimals(2);
  EXPECT_EQ(fresh.text(), "");
}

// Leaving rewrites the text in fixed notation with the field's decimals: "1," becomes "1,00" and a
// lone "-" becomes "0". An empty field stays empty only with EmptyOnZero, while a typed "0" is
// kept even then.
TEST(NumEditTest, LeavingRewritesInFixedNotation) {
  const struct {
    const char* Name;
    TField Field;
    const char* Text;
    const char* Expected;
  } kCases[] = {
      {"empty stays empty with EmptyOnZero", kInteger, "", ""},
      {"empty becomes 0", kSigned, "", "0"},
      {"empty becomes 0 with the decimals", kTwoDecimals, "", "0,00"},
      {"zero is not emptied", kInteger, "0", "0"},
      {"padded with zeros", kTwoDecimals, "1,5", "1,50"},
      {"a trailing separator", kTwoDecimals, "1,", "1,00"},
      {"a leading separator", kTwoDecimals, ",5", "0,50"},
      {"a lone minus", kSigned, "-", "0"},
      {"a point set by the program", kInteger, "2.5", "2"},
      {"a non-number set by the program", kInteger, "abc", "0"},
      {"already fixed", kTwoDecimals, "0,45", "0,45"},
  };
  for (const QLocale& locale : kLocales) {
    LocaleScope scope(locale);
    for (const auto& c : kCases) {
      SCOPED_TRACE(QLocale().name().toStdString() + ": " + c.Name);
      TNumEdit edit;
      Prepare(edit, c.Field, c.Text, -1, 0);
      Leave(edit);
      EXPECT_EQ(edit.text(), c.Expected);
    }
  }
}

TEST(NumEditTest, AContextMenuDoesNotLeaveTheField) {
  TNumEdit edit;
  Prepare(edit, kTwoDecimals, "1,5", -1, 0);
  // A focus-out caused by a popup such as the context menu keeps the text as typed; a real
  // focus-out by the mouse pads it.
  Leave(edit, Qt::PopupFocusReason);
  EXPECT_EQ(edit.text(), "1,5");
  Leave(edit, Qt::MouseFocusReason);
  EXPECT_EQ(edit.text(), "1,50");
}

// The change event of the editors: typing reports each accepted character,
// a refused one reports nothing.
TEST(NumEditTest, ReportsOnlyAcceptedEdits) {
  TNumEdit edit;
  Prepare(edit, kTwoDecimals, "1,23", -1, 0);
  // Both textChanged and textEdited are recorded, so the count shows which key events were taken.
  QSignalSpy changed(&edit, &QLineEdit::textChanged);
  QSignalSpy edited(&edit, &QLineEdit::textEdited);
  // All three are refused: 4 would be a third decimal, x is a letter, and the field takes no
  // minus.
  QTest::keyClicks(&edit, "4x-");
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(edited.count(), 0);
  edit.setCursorPosition(0);
  // A digit before the separator is not limited by the decimals, so it is taken and each signal
  // fires once.
  QTest::keyClick(&edit, '9');
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(edited.count(), 1);
  EXPECT_EQ(edit.text(), "91,23");
}

// Tab moves the focus on: the field is left and rewritten.
TEST(NumEditTest, TabbingOutRewritesTheField) {
  // Moving the focus with Tab needs a real, active window with two edits, so the test is skipped
  // where the window cannot be activated.
  QWidget page;
  auto* layout = new QVBoxLayout(&page);
  auto* scale = new TNumEdit(&page);
  auto* next = new TNumEdit(&page);
  layout->addWidget(scale);
  layout->addWidget(next);
  scale->SetDecimals(2);
  scale->SetEmptyOnZero(false);
  page.show();
  QApplication::setActiveWindow(&page);
  if (!QTest::qWaitForWindowActive(&page)) GTEST_SKIP() << "the window cannot be activated here";
  scale->setFocus(Qt::OtherFocusReason);
  // Clearing gives an empty start whatever the setters left, so ".3" becomes "0,3".
  scale->clear();
  QTest::keyClicks(scale, ".3");
  EXPECT_EQ(scale->text(), "0,3");
  // Tab moves the focus to the next edit, and the focus-out pads the decimals.
  QTest::keyClick(scale, Qt::Key_Tab);
  EXPECT_TRUE(next->hasFocus());
  EXPECT_EQ(scale->text(), "0,30");
}

}  // namespace
