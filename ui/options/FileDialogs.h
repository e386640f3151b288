#pragma once
// The desktop's file and folder dialogs behind replaceable handlers, so that
// no test waits on a modal dialog. GUI thread only.
//
// Usage:
//   // libvlc file button: the edit changes only when a file was chosen.
//   BrowseFileInto(*EdtLibVlc, this, QString(), "libvlc (libvlc.so*)");
//   // folders: see TFolderBrowser and BrowseFolderInto (FolderBrowser.h).
//   // tests:
//   auto old = SetOpenFileDialogHandler([](const TOpenFileDialogRequest&) {
//     return std::optional<QString>();  // the user cancelled
//   });
//   ...
//   SetOpenFileDialogHandler(old);
//
// A handler answers the chosen path, or nothing when the user cancelled or
// the dialog failed; an empty path counts as nothing. A cancelled dialog
// changes nothing anywhere.

#include <functional>
#include <optional>

#include <QString>

class QLineEdit;
class QWidget;

// --- Folder selection

struct TFolderDialogRequest {
  // The window the dialog belongs to; null: the active window.
  QWidget* Parent = nullptr;
  QString Title;
  QString StartPath;
  // Files are shown beside the folders (only a folder can be chosen).
  bool IncludeFiles = false;
  // The dialog may make new folders; off: it cannot.
  bool NewDialogStyle = true;
};
using TFolderDialogHandler = std::function<std::optional<QString>(const TFolderDialogRequest&)>;

// Installs what RunFolderDialog calls; an empty handler restores the desktop's
// (QFileDialog::getExistingDirectory). Returns the handler installed before.
TFolderDialogHandler SetFolderDialogHandler(TFolderDialogHandler Handler);
// The chosen folder, or nothing.
std::optional<QString> RunFolderDialog(const TFolderDialogRequest& Request);

// --- Choosing one existing file

struct TOpenFileDialogRequest {
  QWidget* Parent = nullptr;  // null: the active window
  QString Caption;
  // The folder (or file) the dialog starts at; empty: the working folder.
  QString StartPath;
  // Qt's name filter, e.g. "libvlc (libvlc.so*)"; empty: every file.
  QString Filter;
};
using TOpenFileDialogHandler =
    std::function<std::optional<QString>(const TOpenFileDialogRequest&)>;

// Installs what RunOpenFileDialog calls; an empty handler restores the
// desktop's (QFileDialog::getOpenFileName). Returns the handler installed
// before.
TOpenFileDialogHandler SetOpenFileDialogHandler(TOpenFileDialogHandler Handler);
// The chosen file, or nothing.
std::optional<QString> RunOpenFileDialog(const TOpenFileDialogRequest& Request);

// Lets the user choose a file for Edit, starting at StartPath (empty:
// Edit's text). True with Edit's text := the chosen path without blanks,
// tabs and line breaks at its ends; false, Edit untouched (no change
// signal), when the dialog was cancelled.
bool BrowseFileInto(QLineEdit& Edit, QWidget* Parent, const QString& Caption,
                    const QString& Filter, const QString& StartPath = QString());
