// A session end cancels what the program asks: every open dialog and
// message box, nested ones too, and any that opens afterwards, while the
// program's own windows stay.
#include "DialogCloser.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "FrmSplash.h"
#include "QtAppFixture.h"

namespace {

class DialogCloserTest : public QtAppFixture {
 protected:
  // When the closer fails, the dialog under test is answered "OK" after a
  // while instead of hanging the run; the result then shows the fault.
  static void AcceptLater(QDialog* Dialog) {
    QPointer<QDialog> guard(Dialog);
    QTimer::singleShot(5000, [guard] {
      if (guard) guard->accept();
    });
  }
};

TEST_F(DialogCloserTest, NestedDialogsAreCancelledAndTheMainWindowStays) {
  QWidget mainWindow;
  mainWindow.show();
  TDialogCloser closer;
  QDialog outer(&mainWindow);
  QMessageBox inner(QMessageBox::Information, "Lumivo", "a question", QMessageBox::Ok, &outer);
  int innerResult = -2;
  bool closedSomething = false;
  AcceptLater(&outer);
  AcceptLater(&inner);
  // The message box opens inside the dialog's loop; the signal comes while
  // both wait.
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(50, [&] { closedSomething = closer.CloseAll(); });
    innerResult = inner.exec();
  });
  const int outerResult = outer.exec();
  EXPECT_TRUE(closedSomething);
  EXPECT_EQ(innerResult, QDialog::Rejected);
  EXPECT_EQ(outerResult, QDialog::Rejected);
  EXPECT_FALSE(inner.isVisible());
  EXPECT_FALSE(outer.isVisible());
  EXPECT_TRUE(mainWindow.isVisible());
}

TEST_F(DialogCloserTest, NothingOpenIsSaidAndADialogOpenedLaterIsCancelledToo) {
  QWidget mainWindow;
  mainWindow.show();
  TDialogCloser closer;
  EXPECT_FALSE(closer.CloseAll());
  EXPECT_TRUE(closer.Armed());
  EXPECT_TRUE(mainWindow.isVisible());

  // Rejected before its loop ran, exec would wait for ever.
  QDialog later;
  AcceptLater(&later);
  EXPECT_EQ(later.exec(), QDialog::Rejected);
  EXPECT_FALSE(later.isVisible());
}

TEST_F(DialogCloserTest, AModalWindowThatIsNoDialogIsClosed) {
  TFrmSplash about;
  TDialogCloser closer;
  bool closedSomething = false, hiddenByTest = false;
  QTimer::singleShot(50, [&] { closedSomething = closer.CloseAll(); });
  QTimer::singleShot(5000, &about, [&] {
    hiddenByTest = true;
    about.hide();
  });
  about.ShowModal();
  EXPECT_TRUE(closedSomething);
  EXPECT_FALSE(hiddenByTest);
  EXPECT_FALSE(about.isVisible());
}

}  // namespace
