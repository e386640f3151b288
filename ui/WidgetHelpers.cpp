/*
 * Walks a widget's direct children and sets PreferAntialias on labels, combo boxes and panels,
 * descending only into panels. Controls inside other kinds of widget keep their font.
 */
#include "WidgetHelpers.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QWidget>

namespace {

// A panel: a frame that is no label, or a plain container widget.
bool IsPanel(const QWidget* W) {
  if (qobject_cast<const QLabel*>(W)) return false;
  // Only an exact QWidget counts as a container: a QWidget subclass that is no frame is not a
  // panel.
  return qobject_cast<const QFrame*>(W) || W->metaObject() == &QWidget::staticMetaObject;
}

void Antialias(QWidget* W) {
  QFont font = W->font();
  font.setStyleStrategy(QFont::PreferAntialias);
  W->setFont(font);
}

}  // namespace

void SetAntialiasedFonts(QWidget* Control) {
  if (!Control) return;
  for (QWidget* child : Control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const bool panel = IsPanel(child);
    if (panel || qobject_cast<QLabel*>(child) || qobject_cast<QComboBox*>(child)) Antialias(child);
    if (panel) SetAntialiasedFonts(child);
  }
}
