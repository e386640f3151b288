#include "VideoSurface.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace {

constexpr const char* kReliefName = "lumivo_video_relief";

// A native black child that keeps its parent's whole area, as the video
// area's own window does.
class TVideoRelief : public QWidget {
 public:
  explicit TVideoRelief(QWidget* Parent) : QWidget(Parent) {
    setObjectName(kReliefName);
    MakeBlackVideoWindow(this);
    setGeometry(Parent->rect());
    Parent->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == parentWidget() && Event->type() == QEvent::Resize)
      setGeometry(parentWidget()->rect());
    return false;
  }
};

uint32_t WindowOf(QWidget* W) { return static_cast<uint32_t>(W->winId()); }

}  // namespace

void MakeBlackVideoWindow(QWidget* W) {
  W->setAttribute(Qt::WA_NativeWindow);
  QPalette black = W->palette();
  black.setColor(QPalette::Window, Qt::black);
  W->setPalette(black);
  W->setAutoFillBackground(true);
}

QWidget* FreeVideoSurface(QWidget* Target, const std::function<bool(uint32_t Window)>& Held) {
  const QList<QWidget*> reliefs =
      Target->findChildren<QWidget*>(kReliefName, Qt::FindDirectChildrenOnly);
  QWidget* chosen = Held(WindowOf(Target)) ? nullptr : Target;
  for (QWidget* relief : reliefs)
    if (!chosen && !Held(WindowOf(relief))) chosen = relief;
  if (!chosen) chosen = new TVideoRelief(Target);
  for (QWidget* relief : reliefs)
    if (relief != chosen) relief->hide();
  if (chosen != Target) {
    chosen->setGeometry(Target->rect());
    chosen->show();
    chosen->raise();
    // libvlc reads the window's size over a connection of its own: the X
    // server must have the window, at its size, before the player starts.
    (void)chosen->winId();
    QGuiApplication::sync();
  }
  return chosen;
}
