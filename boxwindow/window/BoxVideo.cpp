#include "BoxVideo.h"

#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QResizeEvent>

namespace {

void MakeBlack(QWidget* W) {
  QPalette p = W->palette();
  p.setColor(QPalette::Window, Qt::black);
  W->setPalette(p);
  // Painting-on-screen leaves garbage in the letterbox area; an auto-filled
  // background keeps it black.
  W->setAutoFillBackground(true);
}

bool IsInput(QEvent::Type T) {
  switch (T) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      return true;
    default:
      return false;
  }
}

}  // namespace

QPixmap RadioPicture() { return QPixmap(QStringLiteral(":/pictures/radio.png")); }

TBoxVideo::TBoxVideo(QWidget* Parent, const TOSDFormFactory& Forms) : QWidget(Parent) {
  setObjectName(QStringLiteral("BoxVideo"));
  resize(kDesignWidth, kDesignHeight);
  MakeBlack(this);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  MakeBlack(Panel1);

  Video = new QWidget(Panel1);
  Video->setObjectName(QStringLiteral("Video"));
  Video->setAttribute(Qt::WA_NativeWindow);
  MakeBlack(Video);
  // Mouse moves without a button show the cursor again in full screen.
  Video->setMouseTracking(true);
  Video->setFocusPolicy(Qt::StrongFocus);

  NoPicture = new QWidget(Panel1);
  NoPicture->setObjectName(QStringLiteral("NoPicture"));
  NoPicture->setAttribute(Qt::WA_NativeWindow);
  MakeBlack(NoPicture);
  NoPicture->setMouseTracking(true);
  NoPicture->hide();

  Background = new QWidget(Panel1);
  Background->setObjectName(QStringLiteral("Background"));
  Background->setAttribute(Qt::WA_NativeWindow);
  MakeBlack(Background);
  Image2 = new QLabel(Background);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setScaledContents(true);
  Image2->setPixmap(RadioPicture());
  Background->hide();

  // Video covers Panel1, and Image2 passes its mouse on to Background: a
  // filter on these two sees each event once.
  Video->installEventFilter(this);
  Background->installEventFilter(this);
  NoPicture->installEventFilter(this);

  OSD = std::make_unique<TBoxOSD>(Panel1, Forms);
}

TBoxVideo::~TBoxVideo() = default;

void TBoxVideo::ShowRadioBackground(bool Radio) {
  FRadio = Radio;
  RestoreStacking();
}

void TBoxVideo::ShowNoPicture(bool Cover) {
  if (Cover == FNoPicture) return;
  FNoPicture = Cover;
  RestoreStacking();
}

void TBoxVideo::RestoreStacking() {
  NoPicture->setVisible(FNoPicture);
  if (FNoPicture) NoPicture->raise();
  if (Background->parentWidget() == Panel1) {
    Background->setVisible(FRadio);
    if (FRadio) Background->raise();
  }
  OSD->RaiseShown();
}

void TBoxVideo::QueueRestack() {
  // The native window moved last lies on top of its new siblings, and the
  // caller shows the new window only after re-parenting: restack once the
  // move is complete.
  QPointer<TBoxVideo> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self) return;
        self->RestoreStacking();
        if (self->isVisible()) self->activateWindow();
      },
      Qt::QueuedConnection);
}

bool TBoxVideo::event(QEvent* Event) {
  if (Event->type() == QEvent::ParentChange) QueueRestack();
  return QWidget::event(Event);
}

bool TBoxVideo::eventFilter(QObject* Watched, QEvent* Event) {
  // Full screen may take Background along as the video's companion and
  // shows it wherever it puts it: back in Panel1 it would cover the video.
  if (Watched == Background && Event->type() == QEvent::ParentChange) QueueRestack();
  if (IsInput(Event->type()) && InputHandler && InputHandler(*Event)) return true;
  return QWidget::eventFilter(Watched, Event);
}

void TBoxVideo::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  const QRect all(QPoint(0, 0), Event->size());
  Panel1->setGeometry(all);
  Video->setGeometry(all);
  NoPicture->setGeometry(all);
  Background->setGeometry(all);
  Image2->setGeometry(all);
}
