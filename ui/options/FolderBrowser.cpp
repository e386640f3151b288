/*
 * Wraps RunFolderDialog. Execute copies the browser's fields into a TFolderDialogRequest and
 * stores the answer in Path only when a folder was chosen. BrowseFolderInto runs a throwaway
 * browser started at the edit's text.
 */
#include "FolderBrowser.h"

#include <optional>

#include <QLineEdit>

#include "FileDialogs.h"

TFolderBrowser::TFolderBrowser(const QString& Title_, const QString& StartPath_,
                               bool IncludeFiles_, bool NewDialogStyle_)
    : Title(Title_),
      StartPath(StartPath_),
      IncludeFiles(IncludeFiles_),
      NewDialogStyle(NewDialogStyle_) {}

bool TFolderBrowser::Execute(QWidget* Parent) {
  TFolderDialogRequest request;
  request.Parent = Parent;
  request.Title = Title;
  request.StartPath = StartPath;
  request.IncludeFiles = IncludeFiles;
  request.NewDialogStyle = NewDialogStyle;
  const std::optional<QString> chosen = RunFolderDialog(request);
  if (!chosen) return false;
  Path = *chosen;
  return true;
}

bool BrowseFolderInto(QLineEdit& Edit, const QString& Fallback, QWidget* Parent) {
  // Example: an empty edit starts at Fallback; "/rec" in the edit starts the dialog there.
  TFolderBrowser browser(QString(), Edit.text().isEmpty() ? Fallback : Edit.text(), false, true);
  if (!browser.Execute(Parent)) return false;
  Edit.setText(browser.Path);
  return true;
}
