// The file and folder dialogs: a cancelled one changes nothing; the
// desktop's own dialogs open as asked and answer what was chosen (driven
// here by a timer, so nothing waits on a user).
#include "FileDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class FakeOpenFileDialog {
 public:
  explicit FakeOpenFileDialog(std::optional<QString> Answer_) : Answer(std::move(Answer_)) {
    FOld = SetOpenFileDialogHandler([this](const TOpenFileDialogRequest& Request) {
      Requests.push_back(Request);
      return Answer;
    });
  }
  ~FakeOpenFileDialog() { SetOpenFileDialogHandler(std::move(FOld)); }

  std::optional<QString> Answer;
  std::vector<TOpenFileDialogRequest> Requests;

 private:
  TOpenFileDialogHandler FOld;
};

// The libvlc file button.
TEST(FileDialogsTest, FileButtonFillsTheEditOnlyOnAChoice) {
  const struct {
    const char* Name;
    std::optional<QString> Answer;
    const char* After;
    int Changes;
  } kCases[] = {
      {"chosen, trimmed", QString(" /usr/lib/libvlc.so.5\r\n"), "/usr/lib/libvlc.so.5", 1},
      {"cancelled", std::nullopt, "/opt/vlc/libvlc.so", 0},
      {"an empty answer", QString(), "/opt/vlc/libvlc.so", 0},
      {"blanks only", QString(" \t"), "/opt/vlc/libvlc.so", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    FakeOpenFileDialog dialog(c.Answer);
    QWidget owner;
    QLineEdit edit("/opt/vlc/libvlc.so");
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    EXPECT_EQ(BrowseFileInto(edit, &owner, "libvlc", "libvlc (libvlc.so*)"),
              c.Changes == 1);
    EXPECT_EQ(edit.text(), c.After);
    EXPECT_EQ(changed.count(), c.Changes);
    ASSERT_EQ(dialog.Requests.size(), 1u);
    EXPECT_EQ(dialog.Requests[0].Parent, &owner);
    EXPECT_EQ(dialog.Requests[0].Caption, "libvlc");
    EXPECT_EQ(dialog.Requests[0].StartPath, "/opt/vlc/libvlc.so");
    EXPECT_EQ(dialog.Requests[0].Filter, "libvlc (libvlc.so*)");
  }
}

TEST(FileDialogsTest, AHandlerIsReplacedAndRestored) {
  EXPECT_FALSE(SetFolderDialogHandler([](const TFolderDialogRequest&) {
    return std::optional<QString>("/a");
  }));
  EXPECT_EQ(RunFolderDialog({}), std::optional<QString>("/a"));
  TFolderDialogHandler previous = SetFolderDialogHandler(nullptr);
  ASSERT_TRUE(previous);
  EXPECT_EQ(previous({}), std::optional<QString>("/a"));
}

// Acts on the modal file dialog once it shows, and watches on until it goes
// out of scope: a dialog that opens after the act (a message box of
// QFileDialog::accept, say) is a failure and is rejected, and so is the
// file dialog when it is still open a while after the act, so the test
// cannot hang. Act runs queued, outside the timer's slot: the timer does not
// fire again while its slot runs, so a modal loop inside Act would leave
// nobody watching.
class WhenFileDialogShows {
 public:
  explicit WhenFileDialogShows(std::function<void(QFileDialog&)> Act) : FAct(std::move(Act)) {
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Watch(); });
    FTimer.start();
  }

 private:
  void Watch() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!FDidAct) {
      if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        FDidAct = true;
        FActed = dialog;
        QMetaObject::invokeMethod(
            dialog, [this, dialog] { FAct(*dialog); }, Qt::QueuedConnection);
      } else if (++FTries > 1000) {
        ADD_FAILURE() << "no file dialog showed";
        RejectAll();
      }
      return;
    }
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (!dialog) return;
    if (dialog != FActed) {
      ADD_FAILURE() << "a dialog opened after the act: "
                    << dialog->metaObject()->className() << " \""
                    << dialog->windowTitle().toStdString() << "\": "
                    << dialog->property("text").toString().toStdString();
      dialog->reject();
    } else if (++FOpenAfterAct > 1000) {
      ADD_FAILURE() << "the file dialog stayed open after the act";
      dialog->reject();
    }
  }
  static void RejectAll() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
        dialog->reject();
  }

  std::function<void(QFileDialog&)> FAct;
  QTimer FTimer;
  bool FDidAct = false;
  QPointer<QFileDialog> FActed;  // null once the dialog is gone
  int FTries = 0;
  int FOpenAfterAct = 0;
};

class DesktopDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "offscreen")
      GTEST_SKIP() << "a native dialog may stand in for Qt's own here";
    ASSERT_TRUE(Temp.isValid());
    ASSERT_TRUE(QDir(Temp.path()).mkpath("records/new"));
    QFile lib(Temp.path() + "/libvlc.so.5");
    ASSERT_TRUE(lib.open(QIODevice::WriteOnly));
  }

  QTemporaryDir Temp;
};

TEST_F(DesktopDialogsTest, FolderDialogOpensAsAskedAndAnswersTheChoice) {
  const QString start = Temp.path() + "/records";
  TFolderDialogRequest request;
  request.Title = "Record path";
  request.StartPath = start;
  request.IncludeFiles = false;
  request.NewDialogStyle = false;

  QString title;
  QString shownAt;
  bool dirsOnly = false;
  bool readOnly = false;
  {
    WhenFileDialogShows cancel([&](QFileDialog& Dialog) {
      title = Dialog.windowTitle();
      shownAt = Dialog.directory().absolutePath();
      dirsOnly = Dialog.testOption(QFileDialog::ShowDirsOnly);
      readOnly = Dialog.testOption(QFileDialog::ReadOnly);
      Dialog.reject();
    });
    EXPECT_EQ(RunFolderDialog(request), std::nullopt);
  }
  EXPECT_EQ(title, "Record path");
  EXPECT_EQ(shownAt, start);
  EXPECT_TRUE(dirsOnly);
  EXPECT_TRUE(readOnly) << "the old dialog style offers no new folder";

  {
    WhenFileDialogShows choose([&](QFileDialog& Dialog) {
      Dialog.setDirectory(start + "/new");
      static_cast<QDialog&>(Dialog).accept();  // protected in QFileDialog
    });
    EXPECT_EQ(RunFolderDialog(request), std::optional<QString>(start + "/new"));
  }
}

TEST_F(DesktopDialogsTest, FileDialogAnswersTheChosenFileOrNothing) {
  QLineEdit edit(Temp.path() + "/old.so");
  {
    WhenFileDialogShows cancel([](QFileDialog& Dialog) { Dialog.reject(); });
    EXPECT_FALSE(BrowseFileInto(edit, nullptr, "libvlc", "libvlc (libvlc.so*)"));
    EXPECT_EQ(edit.text(), Temp.path() + "/old.so");
  }
  {
    // Typed into the name field as a user would: selectFile leaves the field
    // alone while it has the focus (as it has when the dialog is active), and
    // accept then takes the start name "old.so", which does not exist.
    WhenFileDialogShows choose([&](QFileDialog& Dialog) {
      auto* name = Dialog.findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->setText(Temp.path() + "/libvlc.so.5");
      static_cast<QDialog&>(Dialog).accept();  // protected in QFileDialog
    });
    EXPECT_TRUE(BrowseFileInto(edit, nullptr, "libvlc", "libvlc (libvlc.so*)"));
    EXPECT_EQ(edit.text(), Temp.path() + "/libvlc.so.5");
  }
}

}  // namespace
