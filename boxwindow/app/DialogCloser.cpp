#include "DialogCloser.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Cancel for a dialog (its reject: a message box answers "no button",
// the options dialog undoes its lists), the close box for another window.
void Cancel(QWidget* Window) {
  if (auto* dialog = qobject_cast<QDialog*>(Window))
    dialog->reject();
  else
    Window->close();
}

bool Wanted(const QWidget* Window) {
  return Window->isWindow() && (qobject_cast<const QDialog*>(Window) || Window->isModal());
}

}  // namespace

bool TDialogCloser::CloseAll() {
  if (!FArmed) {
    FArmed = true;
    qApp->installEventFilter(this);
  }
  bool closed = false;
  // Innermost first: each one's loop is nested in the one below it.
  while (QWidget* modal = QApplication::activeModalWidget()) {
    Cancel(modal);
    closed = true;
    // A window that refused to go would be met again for ever.
    if (QApplication::activeModalWidget() == modal) break;
  }
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || !Wanted(window)) continue;
    Cancel(window);
    closed = true;
  }
  return closed;
}

bool TDialogCloser::eventFilter(QObject* Watched, QEvent* Event) {
  // Rejected right here, a dialog would be hidden before exec enters its
  // loop, and that loop would then wait for ever: the loop closes it.
  if (Event->type() == QEvent::Show && Watched->isWidgetType()) {
    auto* window = static_cast<QWidget*>(Watched);
    if (Wanted(window)) {
      QPointer<QWidget> guard(window);
      QMetaObject::invokeMethod(
          this,
          [guard] {
            if (guard && guard->isVisible()) Cancel(guard);
          },
          Qt::QueuedConnection);
    }
  }
  return QObject::eventFilter(Watched, Event);
}
