#pragma once
// TFolderBrowser: lets the user choose a folder with the desktop's folder
// dialog (RunFolderDialog, FileDialogs.h, which tests replace). GUI thread
// only.
//
// Usage:
//   TFolderBrowser browser("", start, false, true);  // title, start, files, new style
//   if (browser.Execute()) EdtRecordPath->setText(browser.Path);
// or, for the record path button, in one call:
//   BrowseFolderInto(*EdtRecordPath, AppDirAsQString, this);
// A cancelled dialog changes nothing: Execute answers false and Path keeps
// its value.

#include <QString>

class QLineEdit;
class QWidget;

class TFolderBrowser {
 public:
  TFolderBrowser(const QString& Title, const QString& StartPath, bool IncludeFiles,
                 bool NewDialogStyle);

  // Shows the dialog, titled Title, at StartPath, owned by Parent (null: the
  // active window). True with Path := the chosen folder; false, Path
  // unchanged, when the user chose nothing or the dialog failed.
  bool Execute(QWidget* Parent = nullptr);

  QString Title;
  QString StartPath;
  // Files are shown beside the folders.
  bool IncludeFiles = false;
  // The dialog offers to make a new folder.
  bool NewDialogStyle = true;
  // The chosen folder.
  QString Path;
};

// The record path button: a folder dialog without title, with the new
// dialog style and folders only, starting at Edit's path or at Fallback when
// Edit is empty. True with Edit's text := the chosen folder; false, Edit
// untouched (no change signal), when cancelled.
bool BrowseFolderInto(QLineEdit& Edit, const QString& Fallback, QWidget* Parent = nullptr);
