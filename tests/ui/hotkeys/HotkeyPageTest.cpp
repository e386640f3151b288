// The options dialog's hotkey page off screen: real key presses in the
// edits, the conflict rule, OK into [hotkeys] and back, Cancel, and the
// page built once however often the dialog opens.

#include <gtest/gtest.h>

#include <string>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include "FrmOptionsFixture.h"
#include "HotkeyCodes.h"
#include "HotkeyManager.h"

namespace {

class HotkeyPageTest : public FrmOptionsTest {
 protected:
  THotKeyLumivo* EditOf(const char* Name) const {
    return Dialog->ScrollHotkeys->findChild<THotKeyLumivo*>(Name);
  }
  std::string Found(int32_t Modifiers, int32_t Key) const {
    if (!HotkeyManager) return "<no manager>";
    const THotKeyLumivo* edit = HotkeyManager->FindHotkey(Modifiers, Key, false);
    return edit ? edit->Name : "<none>";
  }
};

TEST_F(HotkeyPageTest, RowsOfThePage) {
  WriteSettings();
  Open();
  ASSERT_NE(HotkeyManager, nullptr);
  QWidget* rows = Dialog->ScrollHotkeys->widget();
  const QList<THotKeyLumivo*> edits = rows->findChildren<THotKeyLumivo*>();
  ASSERT_EQ(edits.size(), 51);
  int greyed = 0;
  for (const THotKeyLumivo* e : edits) {
    SCOPED_TRACE(e->Name);
    const int row = HotkeyActionRow(e->Name.c_str());
    ASSERT_GE(row, 0);
    EXPECT_EQ(e->text(), HotkeyActions[row].DefaultKey);
    EXPECT_EQ(e->pos(), QPoint(130, 2 + 25 * row));
    EXPECT_EQ(e->width(), 130);
    EXPECT_GE(e->height(), 19);
    EXPECT_LT(e->height(), 25) << "rows overlap";
    ASSERT_TRUE(e->LabelHint);
    EXPECT_EQ(e->LabelHint->text(), HotkeyActions[row].Comment);
    EXPECT_EQ(e->LabelHint->x(), 265);
    if (!e->isEnabled()) {
      ++greyed;
      EXPECT_EQ(e->focusPolicy(), Qt::NoFocus);
    }
  }
  EXPECT_EQ(greyed, 4);
  EXPECT_FALSE(EditOf("key_number")->isEnabled());
  EXPECT_TRUE(EditOf("key_ar_window")->IsWindowOnly);
  auto* caption = rows->findChild<QLabel*>("LblHotkey_key_mute");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), "Mute");
  // Every row can be scrolled to.
  EXPECT_GE(rows->minimumHeight(), 2 + 25 * 50 + 19);
  auto* note = Dialog->TabHotkeys->findChild<QLabel*>("LblHotkeyNote");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), "The keys act while a Lumivo window has the focus.");
}

TEST_F(HotkeyPageTest, KeysPressedInAnEdit) {
  WriteSettings();
  Open();
  Show();
  Dialog->PgcOptions->setCurrentWidget(Dialog->TabHotkeys);
  THotKeyLumivo* mute = EditOf("key_mute");
  ASSERT_NE(mute, nullptr);

  QTest::keyClick(mute, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(mute->text(), "ALT + SHIFT + CTRL + O");
  EXPECT_EQ(Found(kHotkeyAlt | kHotkeyShift | kHotkeyCtrl, 'O'), "key_mute");
  EXPECT_EQ(Found(0, 'V'), "<none>");

  // Keys that change nothing.
  const struct {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
  } kIgnored[] = {
      {"shift", Qt::Key_Shift, Qt::ShiftModifier},
      {"ctrl", Qt::Key_Control, Qt::ControlModifier},
      {"alt", Qt::Key_Alt, Qt::AltModifier},
      {"windows key", Qt::Key_Meta, Qt::MetaModifier},
      {"num lock", Qt::Key_NumLock, Qt::NoModifier},
      {"digit", Qt::Key_5, Qt::NoModifier},
      {"digit with ctrl", Qt::Key_5, Qt::ControlModifier},
      {"keypad 1", Qt::Key_1, Qt::KeypadModifier},
      {"keypad 9", Qt::Key_9, Qt::KeypadModifier},
      {"a key without a code", Qt::Key_VolumeUp, Qt::NoModifier},
  };
  for (const auto& k : kIgnored) {
    SCOPED_TRACE(k.Name);
    QTest::keyClick(mute, k.Key, k.Modifiers);
    EXPECT_EQ(mute->text(), "ALT + SHIFT + CTRL + O");
  }

  // A key another action holds is refused; the first owner keeps it.
  QTest::keyClick(mute, Qt::Key_Space);
  EXPECT_EQ(mute->text(), "ALT + SHIFT + CTRL + O");
  EXPECT_EQ(Found(0, 32), "key_stream_pause");

  // Esc, Enter and Tab are keys here: the dialog stays and so does the
  // focus; Ctrl+C copies nothing.
  mute->setFocus();
  QApplication::clipboard()->setText("before");
  THotKeyLumivo* fullscreen = EditOf("key_fullscreen");
  QTest::keyClick(fullscreen, Qt::Key_F11);
  EXPECT_EQ(fullscreen->text(), "F11");
  QTest::keyClick(mute, Qt::Key_Escape);
  EXPECT_EQ(mute->text(), "ESC");
  EXPECT_EQ(Found(0, 27), "key_mute");
  QTest::keyClick(mute, Qt::Key_Return);
  QTest::keyClick(mute, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(mute->text(), "ESC") << "Enter and Ctrl+C belong to other actions";
  QTest::keyClick(mute, Qt::Key_Tab);
  EXPECT_EQ(mute->text(), QString("\t"));
  EXPECT_TRUE(Dialog->isVisible());
  EXPECT_EQ(Dialog->result(), 0);
  EXPECT_EQ(QApplication::clipboard()->text(), "before");

  // Keypad 0 is a key; German keys by their names.
  THotKeyLumivo* last = EditOf("key_last_channel");
  QTest::keyClick(last, Qt::Key_F10);
  QTest::keyClick(last, Qt::Key_0, Qt::KeypadModifier);
  EXPECT_EQ(last->text(), "NUM0");
  QTest::keyClick(last, Qt::Key_Odiaeresis, Qt::ShiftModifier);
  EXPECT_EQ(last->text(), "SHIFT + Ö");
  EXPECT_EQ(Found(kHotkeyShift, 192), "key_last_channel");
  Dialog->reject();
}

TEST_F(HotkeyPageTest, OkWritesCancelDiscards) {
  WriteSettings({{"hotkeys", "key_sleep", "garbage"}});
  Open();
  Show();
  QTest::keyClick(EditOf("key_mute"), Qt::Key_F11, Qt::ShiftModifier);
  // A refused key on an edit without one leaves it without one.
  QTest::keyClick(EditOf("key_sleep"), Qt::Key_Space);
  EXPECT_EQ(EditOf("key_sleep")->text(), "");
  Dialog->BtnOKClick();
  ASSERT_FALSE(Dialog->isVisible());
  EXPECT_EQ(Stored("hotkeys", "key_mute"), "SHIFT + F11");
  EXPECT_EQ(Stored("hotkeys", "key_sleep"), "");
  EXPECT_EQ(Stored("hotkeys", "key_options"), "CTRL + O");
  EXPECT_EQ(Stored("hotkeys", "key_number"), "<absent>");

  // The next run reads it.
  Close();
  EXPECT_EQ(HotkeyManager, nullptr);
  Open();
  EXPECT_EQ(EditOf("key_mute")->text(), "SHIFT + F11");
  EXPECT_EQ(Found(kHotkeyShift, 122), "key_mute");
  EXPECT_EQ(Found(0, 'X'), "<none>");

  // Cancel: keys typed since the dialog opened are gone, at once.
  Show();
  QTest::keyClick(EditOf("key_mute"), Qt::Key_F12);
  EXPECT_EQ(Found(0, 123), "key_mute");
  Dialog->BtnCancelClick();
  EXPECT_EQ(EditOf("key_mute")->text(), "SHIFT + F11");
  EXPECT_EQ(Found(0, 123), "<none>");
  EXPECT_EQ(Found(kHotkeyShift, 122), "key_mute");
  EXPECT_EQ(Stored("hotkeys", "key_mute"), "SHIFT + F11");
}

TEST_F(HotkeyPageTest, OpeningThePageChecksAgain) {
  // Two actions on one key in the file, and prefixes in another order.
  WriteSettings({{"hotkeys", "key_mute", "SPACE"},
                 {"hotkeys", "key_sleep", "CTRL + ALT + F3"}});
  Open();
  for (int i = 0; i < 3; ++i) {
    Show();
    Dialog->PgcOptions->setCurrentWidget(Dialog->TabLumivo);
    Dialog->PgcOptions->setCurrentWidget(Dialog->TabHotkeys);
    Dialog->reject();
  }
  // The duplicate stays until the user changes one; the first row answers.
  EXPECT_EQ(EditOf("key_mute")->text(), "SPACE");
  EXPECT_EQ(Found(0, 32), "key_stream_pause");
  // A file's prefix order stays as written and counts.
  EXPECT_EQ(EditOf("key_sleep")->text(), "CTRL + ALT + F3");
  EXPECT_EQ(Found(kHotkeyAlt | kHotkeyCtrl, 114), "key_sleep");
  // Three openings: one set of rows.
  QWidget* rows = Dialog->ScrollHotkeys->widget();
  EXPECT_EQ(rows->findChildren<THotKeyLumivo*>().size(), 51);
  EXPECT_EQ(rows->findChildren<QLabel*>().size(), 102);
}

}  // namespace
