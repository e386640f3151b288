#pragma once
// Ends the program's dialogs the way their Cancel ends them, for a session
// end or kill: a modal loop that nobody answers would otherwise hold the
// program (and with it the signal's orderly close) for ever. GUI thread.

#include <QObject>

class TDialogCloser : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Rejects every shown dialog and message box, the innermost modal one
  // first, and closes any other modal window; from then on every dialog
  // or modal window that is shown is closed as soon as its loop runs.
  // Answers whether something was open: its modal loop returns only when
  // the caller's stack unwinds back to it.
  bool CloseAll();

  bool Armed() const { return FArmed; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool FArmed = false;
};
