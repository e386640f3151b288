#include "BoxWindow.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <mutex>
#include <utility>

#include "BoxCommands.h"
#include "BoxControl.h"
#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "BoxVideo.h"
#include "BoxWindowGlobals.h"
#include "FrmBlackScreen.h"
#include "FrmOSD_Info.h"
#include "FrmSplash.h"
#include "HookEvents.h"
#include "Host.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "OSDForms.h"
#include "OSDPanel.h"
#include "Recorder.h"
#include "StaysOnTop.h"
#include "VLCThread.h"
#include "Options.h"
#include "SwitchBusy.h"
#include "TextHelpers.h"
#include "WindowHandler.h"

QSize BoxWindowClientSize(const TBoxWindowMetrics& Metrics, int VideoWidth, int VideoHeight) {
  if (Metrics.VideoOnly) return {VideoWidth, VideoHeight};
  return {VideoWidth + 2 * Metrics.VideoLeft,
          VideoHeight + Metrics.MenuBarHeight + Metrics.ControlBarHeight + 3 * Metrics.VideoLeft +
              Metrics.StatusBarHeight};
}

std::string BoxWindowTitle(std::string_view ModeWord, const TKelbo* Box, bool IsStarting) {
  std::string mode(ModeWord);
  if (!Box) return mode + " | Lumivo";
  if (!IsStarting && Box->HasCurrentChannel()) {
    auto channel = Box->CurrentChannel();
    auto lock = Box->LockModel();
    // The EPG fills a current programme together with its event id; a
    // channel without one has the cleared placeholder programme.
    if (!channel->CurrentProgram.EventID.empty())
      return mode + " | " + Box->name + " | " + channel->Name + ", " +
             channel->CurrentProgram.Title;
  }
  return mode + " | Lumivo (" + Box->name + ")";
}

TBoxWindow::TBoxWindow(QWidget* Parent, const TOSDFormFactory& Forms) : TBoxWindowBase(Parent) {
  setObjectName(QStringLiteral("BoxWindow"));
  setWindowTitle(QStringLiteral("Box"));
  Instance = std::make_unique<TInstanceClient>(Context());
  FRecorder = std::make_unique<TRecorder>(Context());
  BoxVideo = new TBoxVideo(this, Forms ? Forms : OSDFormFactory(this));
  BoxVideo->setObjectName(QStringLiteral("BoxVideo"));
  BoxStatus = new TBoxStatus(this);
  BoxStatus->setObjectName(QStringLiteral("BoxStatus"));
  // Placed by LayoutComponents between the video and the status bar.
  BoxControl = new TBoxControl(this, this);
  MenuCommands = std::make_unique<TBoxMenuCommands>(*this);
  BoxMenu = new TBoxMenu(this, *MenuCommands);
  YesNoDialog = [](QWidget* Owner, const QString& Text) {
    return QMessageBox::warning(Owner, QStringLiteral("Lumivo"), Text,
                                QMessageBox::Yes | QMessageBox::No);
  };
  IsMainWindow = false;
  TimerSelectBox = new QTimer(this);
  TimerSelectBox->setSingleShot(true);
  TimerSelectBox->setInterval(10);
  connect(TimerSelectBox, &QTimer::timeout, this, [this] { SwitchBox(TimerSelectBoxTag); });
  // A bouquet switch asked for during a switch runs after it, once the
  // switch has returned (queued); a new switch by then makes it wait again.
  connect(
      this, &TBoxWindowBase::BusyChanged, this,
      [this](bool Busy) {
        if (Busy || SwitchBusy || PendingBouquet < 0) return;
        SwitchBouquet(std::exchange(PendingBouquet, -1), nullptr);
      },
      Qt::QueuedConnection);
  TimerOnStart = new QTimer(this);
  TimerOnStart->setSingleShot(true);
  TimerOnStart->setInterval(500);
  connect(TimerOnStart, &QTimer::timeout, this, [this] { ToggleFullscreen(); });
  TimerTime = new QTimer(this);
  TimerTime->setInterval(1000);
  connect(TimerTime, &QTimer::timeout, this, &TBoxWindow::TimerTimeTimer);
  TimerTime->start();
  CreateZapTimers();
  CreateStreamWatch();
  CreateInputTimers();
  CreateTray();
  // The info bar shows the recording and the sound as the window has them.
  connect(this, &TBoxWindowBase::RecordingChanged, this, [this](bool Recording) {
    if (TFrmOSD_Info* info = InfoForm(OSD())) info->SetRecording(Recording);
  });
  // The sound switch (control bar, hotkey, menu) ticks "Mute".
  connect(this, &TBoxWindowBase::MuteChanged, this, [this](bool Muted) {
    if (TFrmOSD_Info* info = InfoForm(OSD())) info->SetSoundOn(!Muted);
    if (BoxMenu) BoxMenu->VLCMute1->setChecked(Muted);
  });
  SetVideoSize(kVideoWidth, kVideoHeight);
}

TBoxWindow::~TBoxWindow() {
  // The menus call the commands, which go with this body.
  delete BoxMenu;
  BoxMenu = nullptr;
  // The statistics thread reads this window and its box: it ends first.
  VLCThread.reset();
  // The status bar outlives this destructor's body (Qt deletes children
  // later) and its clock reads the source.
  BoxStatus->Box = nullptr;
  // A window destroyed without closing must not stay in the registry.
  if (WindowHandler && Box)
    for (const auto& entry : WindowHandler->Entries())
      if (entry.Window == this) {
        WindowHandler->RemoveBox(*Box);
        break;
      }
}

void TBoxWindow::SetWindowBox(TKelbo* NewBox) {
  std::lock_guard<std::recursive_mutex> lock(WindowLock);
  Box.FBox = NewBox;
}

void TBoxWindow::ToggleFullscreen() {
  if (!Box || !Box->VLC || !Box->VLC->VlcPlay) return;
  TLibVLC& play = *Box->VLC->VlcPlay;
  if (BoxVideo->OSD && BoxVideo->OSD->Info) BoxVideo->OSD->Info->HideOSD();
  if (FullscreenActive) {
    play.ToggleFullScreen(BoxVideo, BoxVideo->Background);
    FullscreenActive = false;
    BoxMenu->Fullscreen1->setChecked(false);
    LayoutComponents();
    RestoreAfterFullscreen();
    BoxVideo->unsetCursor();
  } else {
    play.ToggleFullScreen(BoxVideo, BoxVideo->Background);
    FullscreenActive = true;
    BoxMenu->Fullscreen1->setChecked(true);
    BoxVideo->setCursor(Qt::BlankCursor);
  }
}

void TBoxWindow::RestoreAfterFullscreen() {
  if (FullscreenActive) return;
  try {
    PumpMessages();
    BoxMenu->Fullscreen1->setChecked(false);
    BoxStatus->update();
    if (IsAlwaysOnTop()) SetTopmost(true);
    PumpMessages();
    show();
    PumpMessages();
    activateWindow();
  } catch (...) {
    // A window on its way back from full screen has nothing to report.
  }
}

bool TBoxWindow::CursorOnOwnMonitor() const {
  if (!FullscreenActive || QGuiApplication::screens().size() <= 1) return true;
  const QScreen* own = screen();
  if (!own) return true;
  const QRect area = own->geometry();
  const QPoint at = QCursor::pos();
  return area.left() < at.x() && at.x() < area.left() + area.width() && area.top() < at.y() &&
         at.y() < area.top() + area.height();
}

namespace {

// Always on top again after a change of the native window's flags or a show
// (both drop the window manager's state); nothing in full screen.
void KeepAlwaysOnTop(TBoxWindow& W) {
  if (W.IsAlwaysOnTop() && !FullscreenActive) W.SetTopmost(true);
}

}  // namespace

void TBoxWindow::HideCaption(bool NoBorder) {
  if (!CaptionShown) return;
  if (QWindow* native = windowHandle()) {
    Qt::WindowFlags flags = native->flags() | Qt::CustomizeWindowHint;
    flags &= ~(Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
               Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    if (NoBorder) flags |= Qt::FramelessWindowHint;
    // The window manager draws the caption outside the client area: the
    // client keeps its size, the window loses the caption's height.
    native->setFlags(flags);
    KeepAlwaysOnTop(*this);
  }
  CaptionShown = false;
  update();
}

void TBoxWindow::ShowCaption() {
  if (CaptionShown) return;
  if (QWindow* native = windowHandle()) {
    Qt::WindowFlags flags = native->flags();
    flags &= ~(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
             Qt::WindowCloseButtonHint;
    native->setFlags(flags);
    KeepAlwaysOnTop(*this);
  }
  CaptionShown = true;
  update();
}

void TBoxWindow::StartWithVolume(int Volume) {
  if (TFrmOSD_Info* info = InfoForm(OSD())) info->SetVolume(Volume);
  SetVolume(Volume);
  show();
  InitKelbo(false);
}

void TBoxWindow::SetVolume(int BarValue) {
  if (Box && Box->VLC && Box->VLC->VlcPlay) Box->VLC->VlcPlay->SetVolume(BarValue);
  if (FVolumeBar == BarValue) return;
  FVolumeBar = BarValue;
  emit VolumeChanged(BarValue);
}

void TBoxWindow::SetMute(bool Mute) {
  if (Box && Box->VLC && Box->VLC->VlcPlay) Box->VLC->VlcPlay->SetMute(Mute);
  if (FMuted == Mute) return;
  FMuted = Mute;
  emit MuteChanged(Mute);
}

TBoxCommandResult TBoxWindow::RunCommand(std::string_view Name, std::string_view Parameter) {
  return RunBoxCommand(this, Name, Parameter);
}

bool TBoxWindow::IsPlaying() const {
  return Box && Box->VLC && Box->VLC->VlcPlay && Box->VLC->VlcPlay->HasPlayer();
}

bool TBoxWindow::IsPaused() const { return Box && Box->VLC && Box->VLC->Paused; }

bool TBoxWindow::IsRecording() const { return Options && Options->Recording.Recording; }

bool TBoxWindow::IsSwitching() const { return SwitchHoldsOffUser(); }

bool TBoxWindow::IsAlwaysOnTop() const { return BoxMenu && BoxMenu->alwaysontop1->isChecked(); }

bool TBoxWindow::IsVideoOnly() const { return BoxMenu && BoxMenu->VideoOnly1->isChecked(); }

int TBoxWindow::ProgramMode() const {
  return Options ? static_cast<int>(Options->mode) : static_cast<int>(pmLive);
}

QString TBoxWindow::StatusText() const { return QString::fromStdString(BoxStatus->LastText); }

bool TBoxWindow::IsFullscreen() const { return FullscreenActive; }

TBoxOSD* TBoxWindow::OSD() const { return BoxVideo ? BoxVideo->OSD.get() : nullptr; }

IBoxMenuCommands* TBoxWindow::Commands() { return MenuCommands.get(); }

bool TBoxWindow::Starting() const { return ::Starting; }

TBoxStatusSource::TChannelKind TBoxWindow::CurrentChannelKind() const {
  if (!Box || !Box->HasCurrentChannel()) return ckNone;
  return Box->CurrentChannel()->TV() ? ckTV : ckRadio;
}

bool TBoxWindow::ReadStats(TVLCStats& Stats) const {
  if (!Box || !Box->VLC) return false;
  std::lock_guard<std::recursive_mutex> lock(WindowLock);
  Stats = Box->VLC->Stats;
  return true;
}

TDateTime TBoxWindow::BoxNow() const {
  return NowDateTime() - (Box ? Box->ClockOffset.load() : 0.0);
}

std::shared_ptr<TBouquet> TBoxWindow::CurrentBouquet() const {
  return Box ? Box->CurrentBouquet() : nullptr;
}

std::shared_ptr<TChannel> TBoxWindow::CurrentChannel() const {
  return Box ? Box->CurrentChannel() : nullptr;
}

TLibVLC* TBoxWindow::PlayingPlayer() const {
  return Box && Box->VLC ? Box->VLC->VlcPlay.get() : nullptr;
}

bool TBoxWindow::ChannelComboHasSelection() const {
  return BoxControl && BoxControl->HasSelection();
}

TBoxContext TBoxWindow::Context() {
  return {[this]() -> TKelbo* { return Box; },
          [this](std::string_view Text, bool LogIt) { SetStatus(Text, LogIt); }};
}

std::shared_ptr<TServerItem> TBoxWindow::CurrentServer() const {
  return Options ? Options->Servers.Get(Options->server_index) : nullptr;
}

std::shared_ptr<TStreamItem> TBoxWindow::CurrentStream() const {
  return Options ? Options->Streams.Get(Options->StreamIndex) : nullptr;
}

// Without a new native window (SetStaysOnTop): a new one would take the
// video's native window with it.
void TBoxWindow::SetTopmost(bool OnTop) { SetStaysOnTop(*this, OnTop); }

template <typename Dialog>
auto TBoxWindow::WithoutTopmost(Dialog&& Run) {
  const bool onTop = IsAlwaysOnTop();
  if (onTop) SetTopmost(false);
  auto result = Run();
  if (onTop) SetTopmost(true);
  return result;
}

void TBoxWindow::ShowMessageFlat(const std::string& Text) {
  WithoutTopmost([&] {
    ShowMessage(Text);
    return 0;
  });
}

QMessageBox::StandardButton TBoxWindow::AskYesNo(const std::string& Text) {
  return WithoutTopmost([&] { return YesNoDialog(this, QString::fromStdString(Text)); });
}

void TBoxWindow::SetStatus(std::string_view Text, bool LogIt) {
  // The window is the source with or without a box: a start without one
  // says why on the status line.
  BoxStatus->SetStatus(this, Text);
  if (LogIt) Log(lcState, TrimSpaces(Text));
  if (::Starting && FrmSplash) FrmSplash->SetStatus(std::string(Text));
  emit StatusTextChanged(QString::fromStdString(BoxStatus->LastText));
  try {
    std::lock_guard<std::recursive_mutex> lock(WindowLock);
    if (!FrmBlackScreen) return;
    // A caching countdown would make the labels flicker with every step.
    const std::string& last = BoxStatus->LastText;
    QString label = last.find("caching...") == std::string::npos
                        ? QString::fromStdString(last)
                        : QStringLiteral("caching...");
    FrmBlackScreen->LblStatusTV->setText(label);
    FrmBlackScreen->LblStatusRadio->setText(label);
  } catch (...) {
  }
}

void TBoxWindow::UpdateTitle() {
  std::string_view mode;
  if (Options && Options->mode < ModeNames.size()) mode = ModeNames[Options->mode];
  const QString title = QString::fromStdString(BoxWindowTitle(mode, Box, ::Starting));
  setWindowTitle(title);
  SetTrayHint(title);
  PumpMessages();
}

TBoxWindowMetrics TBoxWindow::Metrics(int ClientWidth) const {
  TBoxWindowMetrics m;
  m.VideoLeft = kVideoLeft;
  // A narrow menu bar does not wrap: it folds the items that do not fit
  // into its extension button and keeps one row at any width.
  m.MenuBarHeight =
      IsVideoOnly() || !BoxMenu ? 0 : BoxMenu->MainMenu->heightForWidth(ClientWidth);
  m.ControlBarHeight = IsVideoOnly() ? 0 : TBoxControl::kHeight;
  m.StatusBarHeight = BoxStatus->minimumHeight();  // a fixed-height bar
  m.VideoOnly = IsVideoOnly();
  return m;
}

void TBoxWindow::SetVideoSize(int Width, int Height) {
  resize(BoxWindowClientSize(Metrics(Width + 2 * kVideoLeft), Width, Height));
  LayoutComponents();
}

void TBoxWindow::LayoutComponents() {
  if (FullscreenActive && BoxVideo->parentWidget() != this) return;  // the frame is away
  const TBoxWindowMetrics m = Metrics(width());
  const int statusHeight = m.StatusBarHeight;
  if (BoxMenu) {
    BoxMenu->MainMenu->setGeometry(0, 0, width(), m.MenuBarHeight);
    BoxMenu->MainMenu->setVisible(!m.VideoOnly);
  }
  BoxStatus->setGeometry(0, height() - statusHeight, width(), statusHeight);
  BoxStatus->setVisible(!m.VideoOnly);
  BoxControl->setVisible(!m.VideoOnly);
  if (m.VideoOnly) {
    BoxVideo->setGeometry(rect());
    return;
  }
  const int top = m.MenuBarHeight + m.VideoLeft;
  const int videoWidth = std::max(0, width() - 2 * m.VideoLeft);
  const int videoHeight = std::max(
      0, height() - top - m.ControlBarHeight - 2 * m.VideoLeft - statusHeight);
  BoxVideo->setGeometry(m.VideoLeft, top, videoWidth, videoHeight);
  BoxControl->setGeometry(m.VideoLeft, top + videoHeight + m.VideoLeft, videoWidth,
                          m.ControlBarHeight);
}

void TBoxWindow::FormActivate() {
  if (!FullscreenActive && WindowHandler && Box) WindowHandler->SetActiveBox(*Box);
}

bool TBoxWindow::event(QEvent* Event) {
  if (Event->type() == KeyHookMsg() || Event->type() == MouseHookMsg()) {
    WndProc(static_cast<THookEvent&>(*Event));
    return true;
  }
  if (MenuLoopEvent(Event)) return true;
  if (Event->type() == QEvent::WindowActivate) FormActivate();
  // The window manager forgets the stacking state of a hidden window.
  if (Event->type() == QEvent::Show) KeepAlwaysOnTop(*this);
  return TBoxWindowBase::event(Event);
}

void TBoxWindow::TimerTimeTimer() {
  if (!Options || !Box || !Box->VLC) return;
  TVLCStats stats;
  {
    // The statistics thread writes them under the same lock.
    std::lock_guard<std::recursive_mutex> lock(WindowLock);
    stats = Box->VLC->Stats;
  }
  if (TFrmOSD_Info* info = InfoForm(OSD())) info->SetStats(stats);
  emit StatsChanged(stats);
}

void TBoxWindow::closeEvent(QCloseEvent* Event) {
  MenuCommands->CancelReconnect();
  if (TimerEPG) TimerEPG->stop();
  TimerTime->stop();
  StopVLCThread();
  StopStream();
  if (WindowHandler && Box) WindowHandler->RemoveBox(*Box);
  ShowTray(false);
  TBoxWindowBase::closeEvent(Event);
}

void TBoxWindow::resizeEvent(QResizeEvent* Event) {
  TBoxWindowBase::resizeEvent(Event);
  LayoutComponents();
}
