/*
 * Holds the machinery shared by the OSD forms: the OSD font, the three timers, the show and hide
 * protocol, and the mask. A form covers its OwnerPanel through an event filter on it, and the
 * filters childEvent puts on each widget child keep the mask equal to the visible children.
 * ShowOSD updates the clock, starts TimerUpdate, shows the form at once (windowed) or arms
 * TimerShow (full screen), and with AutoHide starts TimerHide; HideOSD stops all three. Each
 * TimerUpdate tick rewrites the box clock in TimeLabel.
 */
#include "FrmOSD.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <charconv>
#include <cmath>
#include <string>

#include "BoxWindowSeam.h"
#include "DateTime.h"
#include "HotkeyManager.h"
#include "Kelbo.h"
#include "Options.h"

namespace {

// The auto-hide delay: osdshowtime in milliseconds; a text that is no
// positive number gives the setting's default.
int ShowTimeMs() {
  // E.g. "3000" gives 3000; "", "0", "-5" and "3000ms" (text left after the number) all give 5000,
  // as does a missing Options.
  constexpr int kDefault = 5000;
  if (!Options) return kDefault;
  const std::string& text = Options->osdshowtime;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value <= 0) return kDefault;
  return value;
}

// A mask that leaves nothing of the form: an empty region would clear the
// mask and show the whole form.
QRegion NothingMask() { return QRegion(-2, -2, 1, 1); }

}  // namespace

QFont OSDFont(int Pixels) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  // A pixel size must be positive, so 0 or less becomes 1.
  font.setPixelSize(std::max(1, Pixels));
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// 16 pt gives lround(21.33) = 21 px, 14 pt gives 19, 9 pt gives 12.
int PointsToPixels(int Points) { return static_cast<int>(std::lround(Points * 96.0 / 72.0)); }

TFrmOSD::TFrmOSD(QWidget* OwnerPanelArg, TBoxWindowBase* WindowArg)
    : TOSDPanel(OwnerPanelArg), Window(WindowArg), OwnerPanel(OwnerPanelArg) {
  // The timers are children of the form and are deleted with it.
  TimerUpdate = new QTimer(this);
  TimerUpdate->setInterval(kUpdateInterval);
  connect(TimerUpdate, &QTimer::timeout, this, [this] { TimerUpdateTimer(); });
  TimerShow = new QTimer(this);
  TimerShow->setInterval(kShowInterval);
  connect(TimerShow, &QTimer::timeout, this, [this] { TimerShowTimer(); });
  TimerHide = new QTimer(this);
  TimerHide->setInterval(kHideInterval);
  connect(TimerHide, &QTimer::timeout, this, [this] { TimerHideTimer(); });
  if (OwnerPanel) {
    setGeometry(OwnerPanel->rect());
    OwnerPanel->installEventFilter(this);
  }
  // No visible children yet, so the form starts fully masked.
  MakeTransparent();
}

TFrmOSD::~TFrmOSD() {
  TimerShow->stop();
  TimerHide->stop();
  TimerUpdate->stop();
  if (OwnerPanel) OwnerPanel->removeEventFilter(this);
}

void TFrmOSD::ShowOSD(TKelbo* BoxArg, bool AutoHideArg, bool FullScreenArg) {
  if (IsShown()) return;
  Box = BoxArg;
  // Box is stored before this check, so a refused show still changes it; a null box passes.
  if (Box && !Box->HasCurrentChannel()) return;
  AutoHide = AutoHideArg;
  FullScreen = FullScreenArg;
  // The clock is filled in before the form shows, so the first paint has it.
  UpdateOSD();
  TimerUpdate->start();
  if (FullScreen) {
    TimerShow->setInterval(kShowInterval);
    TimerShow->start();
  } else {
    // HideOSD hid the windowed panel, so it has to be shown again here.
    if (ActivePanel) {
      ActivePanel->show();
      ActivePanel->raise();
    }
    show();
    raise();
    MakeTransparent();
    QCoreApplication::processEvents();
  }
  if (AutoHide) {
    // The countdown restarts from this call, and osdshowtime is read anew each time.
    TimerHide->stop();
    TimerHide->setInterval(ShowTimeMs());
    TimerHide->start();
  }
}

void TFrmOSD::ShowOSD() { ShowOSD(nullptr, false, false); }

void TFrmOSD::HideOSD() {
  TimerUpdate->stop();
  TimerShow->stop();
  TimerHide->stop();
  TimerHide->setInterval(kHiddenHideInterval);
  // Windowed, the panel is hidden as well: IsShown reads it, and the next
  // windowed show finds it hidden.
  if (!FullScreen && ActivePanel) ActivePanel->hide();
  hide();
  QCoreApplication::processEvents();
}

bool TFrmOSD::IsShown() const {
  // Before the first show there is no ActivePanel, so this is false; full screen only the form's
  // own visibility counts.
  if (!ActivePanel) return false;
  if (isHidden()) return false;
  return FullScreen || !ActivePanel->isHidden();
}

void TFrmOSD::UpdateOSD() {
  if (!Box || !TimeLabel) return;
  // Box->ClockOffset is read atomically, and the clock is the PC's time less that offset.
  const TDateTime now = NowDateTime() - Box->ClockOffset.load();
  TimeLabel->setText(QString::fromStdString(FormatDateTime("hh:nn", now)));
}

void TFrmOSD::MakeTransparent() {
  QRegion region;
  for (QObject* child : children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    // Child windows and hidden children do not count; geometry is in the form's coordinates.
    if (widget && !widget->isWindow() && !widget->isHidden()) region += widget->geometry();
  }
  if (region.isEmpty()) region = NothingMask();
  // Many events call this; an unchanged region skips setMask.
  if (region == FLastMask) return;
  FLastMask = region;
  setMask(region);
}

void TFrmOSD::TimerUpdateTimer() {
  // UpdateOSD still runs after this hide, so the clock text stays current.
  if (FullScreen && Window && !Window->IsFullscreen()) HideOSD();
  UpdateOSD();
}

void TFrmOSD::TimerHideTimer() { HideOSD(); }

void TFrmOSD::TimerShowTimer() {
  // Stopped first, so the delayed show happens once per arming.
  TimerShow->stop();
  if (ActivePanel) ActivePanel->show();
  show();
  raise();
  MakeTransparent();
  // Gives the window the focus so keys reach the full-screen form.
  activateWindow();
  QCoreApplication::processEvents();
  TimerUpdate->start();
}

const THotKeyLumivo* TFrmOSD::KeyAction(const TKeyPress& Key) {
  if (!HotkeyManager) return nullptr;
  return HotkeyManager->FindHotkey(Key.Modifiers, Key.VirtualKey, false);
}

bool TFrmOSD::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == OwnerPanel) {
    if (Event->type() == QEvent::Resize) {
      setGeometry(OwnerPanel->rect());
      MakeTransparent();
    }
  } else if (Watched->parent() == this) {
    switch (Event->type()) {
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
      case QEvent::Move:
      case QEvent::Resize:
        MakeTransparent();
        break;
      default:
        break;
    }
  }
  // Events are only watched, never consumed.
  return TOSDPanel::eventFilter(Watched, Event);
}

void TFrmOSD::childEvent(QChildEvent* Event) {
  TOSDPanel::childEvent(Event);
  if (!Event->child()->isWidgetType()) return;
  if (Event->type() == QEvent::ChildAdded) {
    Event->child()->installEventFilter(this);
  } else if (Event->type() == QEvent::ChildRemoved) {
    Event->child()->removeEventFilter(this);
    // A removed child leaves the mask, while a new child enters it through its ShowToParent.
    MakeTransparent();
  }
}

void TFrmOSD::showEvent(QShowEvent* Event) {
  TOSDPanel::showEvent(Event);
  MakeTransparent();
}

void TFrmOSD::ShowSet(std::initializer_list<QWidget*> Shown,
                      std::initializer_list<QWidget*> Hidden) {
  // Hidden first: a widget in both lists ends up shown; null entries are skipped.
  for (QWidget* w : Hidden)
    if (w) w->hide();
  for (QWidget* w : Shown)
    if (w) w->show();
}

int TFrmOSD::WindowX(int Left) const {
  if (!OwnerPanel || !OwnerPanel->parentWidget() || (Window && Window->IsFullscreen()))
    return Left;
  // E.g. Left 100 with the video frame at x 30 in the window gives 70.
  return Left - OwnerPanel->parentWidget()->x();
}
