/*
 * A frameless, always-on-top black cover with a hidden cursor that fills one monitor. It shows a
 * status label for TV, or another status label over a background picture for radio. ShowFor clears
 * both labels, picks the layer from the channel, sizes the form to its monitor and shows it.
 * HideAfter hides it at once or arms TimerShow, whose tick hides it. A minimise request, or a
 * double click on the form or its background layers, also hides it.
 */
#include "FrmBlackScreen.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QWindowStateChangeEvent>

#include "BoxVideo.h"
#include "Channel.h"
#include "Log.h"
#include "WidgetHelpers.h"

TFrmBlackScreen* FrmBlackScreen = nullptr;

namespace {

constexpr int kLabelHeight = 34;

QLabel* MakeStatusLabel(QWidget* Parent, const char* Name) {
  auto* label = new QLabel(QStringLiteral("Status..."), Parent);
  label->setObjectName(QString::fromLatin1(Name));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(21);
  font.setBold(true);
  label->setFont(font);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(p);
  label->setAutoFillBackground(false);
  label->setAttribute(Qt::WA_TranslucentBackground);
  return label;
}

}  // namespace

TFrmBlackScreen::TFrmBlackScreen()
    : QWidget(nullptr, Qt::Window | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FrmBlackScreen"));
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
  setCursor(Qt::BlankCursor);

  LblStatusTV = MakeStatusLabel(this, "LblStatusTV");
  Background = new QWidget(this);
  Background->setObjectName(QStringLiteral("Background"));
  Background->setPalette(black);
  Background->setAutoFillBackground(true);
  ImgBackground = new QLabel(Background);
  ImgBackground->setObjectName(QStringLiteral("ImgBackground"));
  ImgBackground->setScaledContents(true);
  ImgBackground->setAlignment(Qt::AlignCenter);
  ImgBackground->setPixmap(RadioPicture());
  LblStatusRadio = MakeStatusLabel(Background, "LblStatusRadio");
  Background->hide();
  // The background layers cover the form, so a double click on them would never reach
  // mouseDoubleClickEvent. The filter catches it there instead.
  Background->installEventFilter(this);
  ImgBackground->installEventFilter(this);
  SetAntialiasedFonts(this);

  // Runs from creation with its default second: the first tick only hides
  // the form that is still hidden.
  TimerShow.setInterval(1000);
  connect(&TimerShow, &QTimer::timeout, this, &TFrmBlackScreen::TimerShowTimer);
  TimerShow.start();
}

void TFrmBlackScreen::ShowFor(const TChannel* Channel) {
  // When the cover is already up, the labels keep their text, and a hide already armed by
  // HideAfter still runs because the timer is not stopped.
  if (isVisible()) return;
  LblStatusTV->clear();
  LblStatusRadio->clear();
  Log(lcFunc, "SHOW BLACKSCREEN");
  // Without a channel, the radio layer keeps whatever visibility it had the last time.
  if (Channel) Background->setVisible(!Channel->TV());
  // Geometry before showing: without a window manager nothing else sizes it.
  FitToMonitor();
  show();
  raise();
  setCursor(Qt::BlankCursor);
  activateWindow();
  setFocus();
}

void TFrmBlackScreen::HideAfter(int Milliseconds) {
  if (!isVisible()) return;
  Log(lcFunc, "HIDE BLACKSCREEN");
  // For example, HideAfter(2000) sets a two-second interval and restarts the timer. That interval
  // also stays for later starts.
  if (Milliseconds > 0) {
    TimerShow.setInterval(Milliseconds);
    TimerShow.start();
    return;
  }
  hide();
  // Processes pending events so the hide takes effect before the caller continues.
  QCoreApplication::processEvents();
}

void TFrmBlackScreen::TimerShowTimer() {
  TimerShow.stop();
  hide();
}

void TFrmBlackScreen::FitToMonitor() {
  // Picks the screen under the form's current centre, then the widget's own screen, then the
  // primary one. Geometry is only set when it differs, so a form that already fits gets no resize.
  QScreen* screen = QGuiApplication::screenAt(geometry().center());
  if (!screen) screen = this->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen && geometry() != screen->geometry()) setGeometry(screen->geometry());
}

void TFrmBlackScreen::showEvent(QShowEvent* Event) {
  FitToMonitor();
  QWidget::showEvent(Event);
}

void TFrmBlackScreen::hideEvent(QHideEvent* Event) {
  // Only this widget's cursor goes back to the arrow; ShowFor blanks it again on the next show.
  setCursor(Qt::ArrowCursor);
  QWidget::hideEvent(Event);
}

void TFrmBlackScreen::changeEvent(QEvent* Event) {
  // Minimised, the cover would stay "visible" to ShowFor and HideAfter yet
  // show nothing: a minimise request hides it instead.
  if (Event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // The hide is queued, so it runs after this state-change event has finished.
    QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
  }
  QWidget::changeEvent(Event);
}

void TFrmBlackScreen::mouseDoubleClickEvent(QMouseEvent* Event) {
  hide();
  Event->accept();
}

bool TFrmBlackScreen::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonDblClick) {
    hide();
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

void TFrmBlackScreen::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  const QRect all = rect();
  Background->setGeometry(all);
  ImgBackground->setGeometry(all);
  // Anchored left, right and bottom.
  const QRect status(8, all.height() - kLabelHeight - 8, std::max(0, all.width() - 16), kLabelHeight);
  LblStatusTV->setGeometry(status);
  LblStatusRadio->setGeometry(status);
}
