// The folder browser over a recording folder dialog: what it asks for, what
// a choice and a cancel leave behind.
#include "FolderBrowser.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include <QLineEdit>
#include <QSignalSpy>

#include "FileDialogs.h"

namespace {

// Stands in for the desktop's folder dialog for the test's life: records
// every request and answers Answer.
class FakeFolderDialog {
 public:
  explicit FakeFolderDialog(std::optional<QString> Answer_) : Answer(std::move(Answer_)) {
    FOld = SetFolderDialogHandler([this](const TFolderDialogRequest& Request) {
      Requests.push_back(Request);
      return Answer;
    });
  }
  ~FakeFolderDialog() { SetFolderDialogHandler(std::move(FOld)); }

  std::optional<QString> Answer;
  std::vector<TFolderDialogRequest> Requests;

 private:
  TFolderDialogHandler FOld;
};

TEST(FolderBrowserTest, AsksWithItsSettingsAndTakesTheChoice) {
  FakeFolderDialog dialog(QString("/srv/records"));
  QWidget owner;
  TFolderBrowser browser("Record path", "/srv", true, false);
  ASSERT_TRUE(browser.Execute(&owner));
  EXPECT_EQ(browser.Path, "/srv/records");
  ASSERT_EQ(dialog.Requests.size(), 1u);
  const TFolderDialogRequest& request = dialog.Requests[0];
  EXPECT_EQ(request.Parent, &owner);
  EXPECT_EQ(request.Title, "Record path");
  EXPECT_EQ(request.StartPath, "/srv");
  EXPECT_TRUE(request.IncludeFiles);
  EXPECT_FALSE(request.NewDialogStyle);
}

TEST(FolderBrowserTest, NoChoiceLeavesThePath) {
  for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional(QString())}) {
    SCOPED_TRACE(answer ? "an empty path" : "cancelled");
    FakeFolderDialog dialog(answer);
    TFolderBrowser browser("", "/srv", false, true);
    browser.Path = "/srv/old";
    EXPECT_FALSE(browser.Execute());
    EXPECT_EQ(browser.Path, "/srv/old");
  }
}

// The record path button: starts at the edit's folder or the fallback, no
// title, folders only, new style.
TEST(FolderBrowserTest, RecordPathButtonFillsTheEditOnlyOnAChoice) {
  const struct {
    const char* Name;
    const char* Before;
    std::optional<QString> Answer;
    const char* StartPath;
    const char* After;
    int Changes;
  } kCases[] = {
      {"chosen", "/srv/old", QString("/srv/new"), "/srv/old", "/srv/new", 1},
      {"chosen from an empty edit", "", QString("/srv/new"), "/opt/lumivo/", "/srv/new", 1},
      {"cancelled", "/srv/old", std::nullopt, "/srv/old", "/srv/old", 0},
      {"cancelled on an empty edit", "", std::nullopt, "/opt/lumivo/", "", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    FakeFolderDialog dialog(c.Answer);
    QLineEdit edit(c.Before);
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    EXPECT_EQ(BrowseFolderInto(edit, "/opt/lumivo/"), c.Answer.has_value());
    EXPECT_EQ(edit.text(), c.After);
    EXPECT_EQ(changed.count(), c.Changes);
    ASSERT_EQ(dialog.Requests.size(), 1u);
    EXPECT_EQ(dialog.Requests[0].StartPath, c.StartPath);
    EXPECT_EQ(dialog.Requests[0].Title, "");
    EXPECT_FALSE(dialog.Requests[0].IncludeFiles);
    EXPECT_TRUE(dialog.Requests[0].NewDialogStyle);
  }
}

}  // namespace
