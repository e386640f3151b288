/*
 * Base form of the OSDs. The constructor makes three timers: TimerUpdate calls UpdateOSD,
 * TimerHide calls HideOSD, and TimerShow stops itself. None is started here. ShowOSD with
 * arguments stores the box and the auto-hide and full-screen flags, then shows through the panel
 * base. KeyAction looks up a key press in the hotkey manager.
 */
#include "FrmOSD.h"

#include <QEvent>
#include <QTimer>

#include "BoxWindowSeam.h"
#include "HotkeyManager.h"

TFrmOSD::TFrmOSD(QWidget* OwnerPanelArg, TBoxWindowBase* WindowArg)
    : TOSDPanel(OwnerPanelArg), Window(WindowArg), OwnerPanel(OwnerPanelArg) {
  TimerUpdate = new QTimer(this);
  TimerUpdate->setInterval(kUpdateInterval);
  // The timers are children of the form, and each lambda calls a virtual handler, so a derived
  // form's override runs on timeout.
  connect(TimerUpdate, &QTimer::timeout, this, [this] { TimerUpdateTimer(); });
  TimerShow = new QTimer(this);
  TimerShow->setInterval(kShowInterval);
  connect(TimerShow, &QTimer::timeout, this, [this] { TimerShowTimer(); });
  TimerHide = new QTimer(this);
  TimerHide->setInterval(kHideInterval);
  connect(TimerHide, &QTimer::timeout, this, [this] { TimerHideTimer(); });
}

// The timers are stopped first, so none can fire into the form while it is being destroyed.
TFrmOSD::~TFrmOSD() {
  TimerShow->stop();
  TimerHide->stop();
  TimerUpdate->stop();
}

// Skeleton: the operations below are filled by the base form's work.
void TFrmOSD::ShowOSD(TKelbo* BoxArg, bool AutoHideArg, bool FullScreenArg) {
  // The box and flags are stored before the panel shows, so anything the show runs reads the new
  // values.
  Box = BoxArg;
  AutoHide = AutoHideArg;
  FullScreen = FullScreenArg;
  TOSDPanel::ShowOSD();
}

void TFrmOSD::ShowOSD() { TOSDPanel::ShowOSD(); }

void TFrmOSD::HideOSD() { TOSDPanel::HideOSD(); }

bool TFrmOSD::IsShown() const { return TOSDPanel::IsShown(); }

void TFrmOSD::UpdateOSD() {}

void TFrmOSD::MakeTransparent() {}

void TFrmOSD::TimerUpdateTimer() { UpdateOSD(); }

void TFrmOSD::TimerHideTimer() { HideOSD(); }

// TimerShow fires once: it stops on its first timeout.
void TFrmOSD::TimerShowTimer() { TimerShow->stop(); }

const THotKeyLumivo* TFrmOSD::KeyAction(const TKeyPress& Key) {
  // Without a hotkey manager, no key has an action.
  if (!HotkeyManager) return nullptr;
  return HotkeyManager->FindHotkey(Key.Modifiers, Key.VirtualKey, false);
}

bool TFrmOSD::eventFilter(QObject* Watched, QEvent* Event) {
  return TOSDPanel::eventFilter(Watched, Event);
}
