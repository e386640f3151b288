/*
 * Routes each folder or file request through a replaceable handler kept in a function-local
 * static, and falls back to QFileDialog when no handler is set. An empty answer from either route
 * becomes nothing. BrowseFileInto builds a request from a line edit, runs it and writes the
 * trimmed choice back.
 */
#include "FileDialogs.h"

#include <utility>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

#include "TextHelpers.h"

namespace {

TFolderDialogHandler& FolderHandler() {
  // Built empty on first use, so the desktop dialog serves until a handler is set.
  static TFolderDialogHandler handler;
  return handler;
}

TOpenFileDialogHandler& OpenFileHandler() {
  static TOpenFileDialogHandler handler;
  return handler;
}

// Parented to the active window (the modal options dialog), so the file
// dialog stays in front of it.
QWidget* OwnerOf(QWidget* Parent) { return Parent ? Parent : QApplication::activeWindow(); }

std::optional<QString> DesktopFolderDialog(const TFolderDialogRequest& Request) {
  QFileDialog::Options options;
  if (!Request.IncludeFiles) options |= QFileDialog::ShowDirsOnly;
  // The old style has no button for making a folder; a read-only dialog
  // offers none.
  if (!Request.NewDialogStyle) options |= QFileDialog::ReadOnly;
  const QString chosen = QFileDialog::getExistingDirectory(OwnerOf(Request.Parent), Request.Title,
                                                           Request.StartPath, options);
  // getExistingDirectory answers an empty string when the user cancels.
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

std::optional<QString> DesktopOpenFileDialog(const TOpenFileDialogRequest& Request) {
  const QString chosen = QFileDialog::getOpenFileName(OwnerOf(Request.Parent), Request.Caption,
                                                      Request.StartPath, Request.Filter);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

}  // namespace

TFolderDialogHandler SetFolderDialogHandler(TFolderDialogHandler Handler) {
  // std::exchange stores the new handler and hands back the old one, so a test can put it back.
  return std::exchange(FolderHandler(), std::move(Handler));
}

std::optional<QString> RunFolderDialog(const TFolderDialogRequest& Request) {
  std::optional<QString> chosen =
      FolderHandler() ? FolderHandler()(Request) : DesktopFolderDialog(Request);
  // A handler may answer an empty string; it is treated as a cancel, just like the desktop
  // dialog's answer.
  if (chosen && chosen->isEmpty()) return std::nullopt;
  return chosen;
}

TOpenFileDialogHandler SetOpenFileDialogHandler(TOpenFileDialogHandler Handler) {
  return std::exchange(OpenFileHandler(), std::move(Handler));
}

std::optional<QString> RunOpenFileDialog(const TOpenFileDialogRequest& Request) {
  std::optional<QString> chosen =
      OpenFileHandler() ? OpenFileHandler()(Request) : DesktopOpenFileDialog(Request);
  if (chosen && chosen->isEmpty()) return std::nullopt;
  return chosen;
}

bool BrowseFileInto(QLineEdit& Edit, QWidget* Parent, const QString& Caption,
                    const QString& Filter, const QString& StartPath) {
  TOpenFileDialogRequest request;
  request.Parent = Parent;
  request.Caption = Caption;
  // Without an explicit start, the dialog opens at the path already typed.
  request.StartPath = StartPath.isEmpty() ? Edit.text() : StartPath;
  request.Filter = Filter;
  const std::optional<QString> chosen = RunOpenFileDialog(request);
  if (!chosen) return false;
  // Converted through std::string for TrimWhite; a path of only white space counts as no choice.
  const std::string path = TrimWhite(chosen->toStdString());
  if (path.empty()) return false;
  Edit.setText(QString::fromStdString(path));
  return true;
}
