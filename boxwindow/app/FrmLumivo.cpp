#include "FrmLumivo.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <thread>

#include "BoxControl.h"
#include "BoxInterface.h"
#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "BoxStatus.h"
#include "Delay.h"
#include "DeferredClose.h"
#include "BoxVideo.h"
#include "BoxWindowGlobals.h"
#include "EPGCache.h"
#include "FktDLL.h"
#include "FrmOSD_Info.h"
#include "FrmOSD_KelboOSD.h"
#include "FrmOptions.h"
#include "FrmSplash.h"
#include "GlobalFlags.h"
#include "HotkeyManager.h"
#include "HttpClient.h"
#include "Host.h"
#include "InputHook.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "Options.h"
#include "OSDForms.h"
#include "OptionsSections.h"
#include "Paths.h"
#include "PopupListEx.h"
#include "ProcessPriority.h"
#include "ProtectedText.h"
#include "RememberedPlace.h"
#include "ServerStart.h"
#include "Settings.h"
#include "SleepTimer.h"
#include "StartLog.h"
#include "SwitchBusy.h"
#include "UDP.h"
#include "WebServer.h"
#include "VLC.h"
#include "WidgetHelpers.h"
#include "WindowHandler.h"

TFrmLumivo* FrmLumivo = nullptr;

namespace {

const std::string kLogRule(119, '_');
// A farewell request's time-out.
constexpr int kFarewellTimeoutMs = 2000;
// How long the end waits for players whose stop was given up.
constexpr std::chrono::seconds kPlayersStoppingWait{10};

// A player whose stop was given up still runs in libvlc (it may be opening
// its video output) and reads what libvlc, the display connection and the
// libraries hold: the end waits for it before any of them goes.
void WaitForPlayersStopping() {
  const int pending = TLibVLC::PendingStops();
  if (pending == 0) return;
  Log(lcFunc, "waiting for " + std::to_string(pending) + " player(s) still stopping...");
  if (TLibVLC::WaitForPendingStops(kPlayersStoppingWait)) {
    Log(lcFunc, "players stopped");
    return;
  }
  Log(lcFunc, "ERROR: " + std::to_string(TLibVLC::PendingStops()) +
                  " player(s) still stopping after " +
                  std::to_string(kPlayersStoppingWait.count()) +
                  " s: the program ends without freeing what they use");
}

}  // namespace

TFrmLumivo::TFrmLumivo(TSettings& Settings, QWidget* Parent)
    : TBoxWindow(Parent), FSettings(Settings) {
  setObjectName(QStringLiteral("FrmLumivo"));
  if (!FrmLumivo) FrmLumivo = this;
  PluginFolder = AppDir();
  if (!FktDLL) FktDLL = std::make_unique<TFktDLL>();
  // The plug-in cache itself lives in the loader and is there from the start.

  ReleaseSwitchBusy(TSwitchBusyRelease::WindowCreated);
  WindowSizeIndex = 0;
  AspectRatioIndex = 0;
  CaptionShown = true;
  ::Starting = true;
  SetAntialiasedFonts(this);
  // The control bar's logo shows the TV picture until a channel is chosen.
  BoxControl->ShowLogo(nullptr);
  // The tray icon (where there is a tray) has the program's icon from the
  // box window's creation.

  if (!FrmSplash) FrmSplash = new TFrmSplash(this);
  FrmSplash->LblVersion->setText(
      QString::fromStdString(" v" + GetFileVersion("/proc/self/exe")));

  // The settings and the command line are loaded by the program block before
  // the form exists; the mode of the run is final here.
  TOptions& opt = FSettings.Opt();
  // The options dialog will make the plug-in list with itself.
  if (!opt.Interfaces) opt.Interfaces = std::make_shared<TBoxInterfaces>();
  BoxStatus->Mode = static_cast<TProgramMode>(opt.mode);
  opt.Recording.LastProgramWritten = -1;
  opt.Recording.FirstBlock = true;
  opt.Recording.Playlist.clear();
  // The remembered volume; none remembered is the middle of the bar, as the
  // first stream takes it.
  SetVolume(opt.volume == 0 ? 50 : std::clamp(opt.volume, 0, 100));

  ClampRememberedToScreens(opt, ScreenAreas());
  PlaceSplash();
  if (StartBoxIndex != -1) opt.kelbo_index = StartBoxIndex;
  IsMainWindow = true;
  SleepTimer = new QTimer(this);
  SleepTimer->setInterval(1000);
  connect(SleepTimer, &QTimer::timeout, this, &TFrmLumivo::SleepTimerTimer);
  SleepTimer->start();
  CreateTimerRecord();
  FSettings.TakeWindowState = [this](TOptions&) { TakeWindowState(); };
}

QPoint RememberedSplashPlace(const QRect& Window, const QRect& Monitor, const QSize& Splash) {
  const QPoint centre(Window.x() + Window.width() / 2, Window.y() + Window.height() / 2);
  int x = centre.x() - Splash.width() / 2, y = centre.y() - Splash.height() / 2;
  if (x + Splash.width() > Monitor.x() + Monitor.width()) x = Monitor.x() + Monitor.width() - Splash.width();
  if (x < Monitor.x()) x = Monitor.x();
  if (y + Splash.height() > Monitor.y() + Monitor.height())
    y = Monitor.y() + Monitor.height() - Splash.height();
  if (y < Monitor.y()) y = Monitor.y();
  return {x, y};
}

void TFrmLumivo::PlaceSplash() {
  const TOptions& opt = FSettings.Opt();
  const QSize splash(TFrmSplash::kWidth, TFrmSplash::kHeight);
  const QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* primary = QGuiApplication::primaryScreen();
  const auto centreOnScreen = [&] {
    if (primary)
      FrmSplash->move(primary->availableGeometry().center() -
                      QPoint(splash.width() / 2, splash.height() / 2));
  };
  if (!opt.rememberstate || !primary) {
    centreOnScreen();
    return;
  }
  // A monitor that is gone counts as the first, at the origin.
  QRect monitor(QPoint(0, 0), primary->geometry().size());
  if (opt.monitor >= 0 && opt.monitor < screens.size())
    monitor = screens.at(opt.monitor)->geometry();
  const QPoint place = RememberedSplashPlace(QRect(opt.left, opt.top, opt.width, opt.height),
                                             monitor, splash);
  FrmSplash->move(place);
  if (place == QPoint(0, 0) && opt.width == 0) {
    // Nothing remembered: the first window size, centred, with the splash.
    SetVideoSize(640, 360);
    move(primary->availableGeometry().center() - rect().center());
    centreOnScreen();
  }
}

TFrmLumivo::~TFrmLumivo() {
  // The libraries went with the plug-in cache in FormClose; what is left of
  // the list are unloaded objects.
  if (Options && Options->Interfaces) Options->Interfaces->Clear();
  UnHookMouseKey();
  FSettings.TakeWindowState = nullptr;
  // The splash is a child of this form and goes with it.
  if (FrmSplash && FrmSplash->parent() == this) {
    delete FrmSplash;
    FrmSplash = nullptr;
  }
  if (FrmLumivo == this) FrmLumivo = nullptr;
}

TKelbo* TFrmLumivo::ChosenBox() {
  TOptions& opt = FSettings.Opt();
  if (opt.Boxes.Empty()) return nullptr;
  std::shared_ptr<TKelbo> box = opt.CurrentBox();
  if (!box) box = opt.Boxes.Get(0);
  SetWindowBox(box.get());
  return box.get();
}

bool TFrmLumivo::StartUp(bool ShowSplash) {
  bool answer = true;
  // The session start clears it at its end.
  SessionStarting = true;
  TimerTime->stop();
  if (TimerEPG) TimerEPG->stop();
  if (::Starting) {
    TBoxMenu::CheckOnly(BoxMenu->ChangeMode1, FSettings.Opt().mode);
    BoxControl->ShowStopped();
    ChosenBox();
    if (!WindowHandler) WindowHandler = new TWindowHandler;
    WindowHandler->RegisterMainWindow(this);
    OpenLog();
    answer = StartServers();
  }
  if (answer) LoadEPG();
  // The dialog offers the plug-ins of the folder the program loads them
  // from.
  if (!FrmOptions) {
    new TFrmOptions(FSettings, PluginFolder);
    FrmOptions->Hooks.IsStarting = [] { return ::Starting.load(); };
    // Neither may be deleted while the program uses it.
    FrmOptions->Hooks.ActiveBox = [this]() -> const TKelbo* { return CurrentBox(); };
    FrmOptions->Hooks.ChosenServer = [this]() -> const TServerItem* {
      return CurrentServer().get();
    };
    // The picture sliders and their reset act on the current box's playing
    // player.
    FrmOptions->Hooks.SetAdjust = [this](int Hue, double Contrast, double Brightness,
                                         double Saturation, double Gamma) {
      if (TLibVLC* play = PlayingPlayer())
        play->SetAdjust(Hue, Contrast, Brightness, Saturation, Gamma);
    };
    FrmOptions->Hooks.ResetAdjust = [this] {
      if (TLibVLC* play = PlayingPlayer()) play->ResetAdjust();
    };
    // A new server port or login must not wait for the next start: the old
    // port would go on answering as before.
    FrmOptions->Hooks.SettingsApplied = [this] { ApplyServerSettings(); };
    FrmOptions->Hooks.FillChannelCombo = [this] { BoxControl->FillChannels(); };
    FrmOptions->Hooks.MainWindow = [this]() -> QWidget* { return this; };
    FrmOptions->Hooks.RebuildMenus = [this] {
      BoxMenu->BuildPerBoxMenus();
      BoxMenu->BuildCompressionMenu();
    };
  }
  InitBoxInterfaces();
  FrmOptions->SetPageVisible(FrmOptions->TabStreams, false);

  if (FSettings.IsFirstRun()) {
    // The first run asks for the boxes before anything connects.
    FrmSplash->hide();
    PumpMessages();
    FrmOptions->PgcOptions->setCurrentWidget(FrmOptions->TabBoxes);
    FrmOptions->PgcKelbo->setCurrentWidget(FrmOptions->TabSheet2);
    // Says in the log why nothing else happens until the dialog is answered.
    Log(lcFunc, "first run, waiting for the options dialog...");
    FrmOptions->exec();
    if (ShowSplash) FrmSplash->show();
  }

  if (::Starting) {
    FrmSplash->LblVersion->setText(
        QString::fromStdString(" v" + GetFileVersion("/proc/self/exe")));
    if (ShowSplash) FrmSplash->show();
  }
  TimerRecord->start();
  TimerTime->start();
  if (TimerEPG) TimerEPG->start();
  // The box session; it hides the splash at its end, however it ends.
  InitKelbo(ShowSplash);
  // The first activation ends the start; a platform that never activates
  // the window (no window manager, offscreen) ends it once the event loop
  // runs, after the first show.
  QTimer::singleShot(0, this, [this] { FormActivateMain(); });
  return answer;
}

void TFrmLumivo::OpenLog() {
  OpenLogWithSettings(FSettings.Opt(), GetDataFolder() + "Lumivo.log",
                      FSettings.IniFile().FileName());
}

bool TFrmLumivo::StartServers() {
  bool answer = true;
  TOptions& opt = FSettings.Opt();
  if (!WebServer) {
    try {
      // A server_port that is no port gets no server (logged); the run goes
      // on without one, as after a failed listen.
      StartWebServer(opt);
      // A client waits on its server's answers, which may take a zap long.
      if (opt.mode == pmClient) opt.timeout_http = 30000;
    } catch (...) {
      Log(lcFunc, "ERROR: HTTP Server initialization failed!");
      answer = false;
    }
  }
  // The settings reader logged it; the server refuses every login until
  // the password is set again.
  if (IsUnreadableSecret(opt.server_pass))
    SetStatus("ERROR: server password cannot be read, set it again in Options", false);
  if (!UDPSocket) {
    UDPSocket = new TUDP;
    if (!UDPSocket->Init()) {
      Log(lcFunc, "ERROR: UDP initialization failed!");
      answer = false;
    }
  }
  if (UDPSocket->IsOpen()) Log(lcFunc, "UDP started on port " + opt.broadcastport_udp);
  return answer;
}

void TFrmLumivo::ApplyServerSettings() {
  ApplyWebServerSettings(FSettings.Opt());
  if (FSettings.Opt().mode == pmServer && IsServerModeStatus(StatusText().toStdString()))
    SetStatus(ServerModeStatus(), true);
}

void TFrmLumivo::LoadEPG() { ::LoadEPG(FSettings.Opt(), EPGCacheFileName()); }

void TFrmLumivo::SaveEPG() {
  if (CacheDeleted) return;
  ::SaveEPG(FSettings.Opt(), EPGCacheFileName(),
            [this](const std::string& Text) { SetStatus(Text, true); });
}

void TFrmLumivo::InitBoxInterfaces() {
  TOptions& opt = FSettings.Opt();
  if (!opt.Interfaces || !FrmOptions) return;
  // The options dialog found the candidates in PluginFolder when it was
  // made; the program loads the same ones.
  const QComboBox& candidates = *FrmOptions->CmbKelboInterface;
  for (int i = 0; i < candidates.count(); ++i) {
    const std::string name = candidates.itemText(i).toStdString();
    opt.Interfaces->Add(name, TBoxInterface::Create(name, PluginFolder + name));
  }
}

void TFrmLumivo::FormActivateMain() {
  TBoxWindow::FormActivate();
  if (!FrmOptions || FullscreenActive) return;
  // Without a tray, the taskbar is the only way back to a minimised window.
  ShowTaskbarButton(!HideIntoTray());
  // The window manager has framed the window by its activation. Which of
  // the start's requests it saw last, a resize's (for the client area) or
  // the frame's place, is a race: framed, move() puts the frame where the
  // start wanted it.
  if (StartPlace && frameGeometry() != geometry()) {
    if (pos() != *StartPlace) move(*StartPlace);
    StartPlace.reset();
  }
  // A mode change sets Starting again: its start is no first activation.
  if (!::Starting || FirstActivationDone) return;
  FirstActivationDone = true;
  const TOptions& opt = FSettings.Opt();
  if (opt.rememberstate && opt.width != 0 && opt.height != 0)
    SetVideoSize(opt.width, opt.height);
  else if (!opt.rememberstate)
    SetVideoSize(kVideoWidth, kVideoHeight);  // "4:3 middle (384x288)"
  // This runs as soon as the event loop does, mostly before the window
  // manager has framed the window: the resize gave the client area's
  // corner as the window's place again.
  if (StartPlace && frameGeometry() == geometry()) PlaceFrame(*StartPlace);
  StartTimerEPGSoon();
  SetProcessPriority(opt.priority);
  HookMouseKey();
  ::Starting = false;
}

void TFrmLumivo::resizeEvent(QResizeEvent* Event) {
  TBoxWindow::resizeEvent(Event);
  // The status bar alone: the window's SetStatus would also blank the
  // splash's line and pump messages in the middle of a resize.
  if (!Closing) BoxStatus->SetStatus(Box ? this : nullptr, "");
}

void TFrmLumivo::showEvent(QShowEvent* Event) {
  TBoxWindow::showEvent(Event);
  if (!::Starting || Event->spontaneous()) return;
  TOptions& opt = FSettings.Opt();
  const auto centred = [this] {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().center() - rect().center() : pos();
  };
  // The place is given last: a resize after it would give the client
  // area's corner as the place again.
  QPoint place;
  if (opt.rememberstate) {
    if (opt.videoonly && !IsVideoOnly()) MenuCommands->VideoOnly1Click();
    if (opt.alwaysontop && !IsAlwaysOnTop()) MenuCommands->alwaysontop1Click();
    if (opt.videoonly) SetVideoSize(opt.width, opt.height);
    place = opt.left != 0 || opt.top != 0 ? QPoint(opt.left, opt.top) : pos();
    if (place == QPoint(424, 207)) {
      place = centred();
      opt.left = place.x();
      opt.top = place.y();
    }
  } else {
    SetVideoSize(640, 360);
    place = centred();
  }
  StartPlace = place;
  PlaceFrame(place);
  StartTimerEPGSoon();
}

void TFrmLumivo::PlaceFrame(const QPoint& Corner) {
  // Framed, move() puts the frame's corner there.
  move(Corner);
  QWindow* native = windowHandle();
  if (!native || frameGeometry() != geometry()) return;
  // Not framed yet, Qt knows no frame and the move placed the client area
  // there: the window manager would put the frame a title bar higher. The
  // native window asks for its frame's corner instead. The widget stands
  // where the native window does, or the show would place the native
  // window at the widget's corner again, as the client area's.
  native->setFramePosition(Corner);
}

void TFrmLumivo::StartTimerEPGSoon() {
  if (!TimerEPG) return;
  // Its tick sets the interval back to two seconds.
  TimerEPG->setInterval(1);
  TimerEPG->start();
}

void TFrmLumivo::SleepStep() {
  TFrmOSD_Info* info = InfoForm(OSD());
  ::SleepStep(FSettings.Opt(), info && info->IsShown(), BoxNow());
  if (!info) return;
  info->SetSleepMinutes(FSettings.Opt().SleepRemaining);
  ShowInfoBar();
}

void TFrmLumivo::SleepTimerTimer() {
  TSleepActions actions;
  actions.StopStream = [this] { StopStream(); };
  actions.CloseMainForm = [this] {
    StopStream();
    close();
  };
  actions.ShowRemaining = [this](int Minutes) {
    if (TFrmOSD_Info* info = InfoForm(OSD())) info->SetSleepMinutes(Minutes);
  };
  SleepTimerTick(FSettings.Opt(), BoxNow(), actions);
}

void TFrmLumivo::TakeWindowState() {
  TOptions& opt = FSettings.Opt();
  const QList<QScreen*> screens = QGuiApplication::screens();
  const int monitor = static_cast<int>(screens.indexOf(screen()));
  opt.monitor = std::max(0, monitor);
  opt.width = BoxVideo->width();
  opt.height = BoxVideo->height();
  opt.left = x();
  opt.top = y();
  opt.alwaysontop = IsAlwaysOnTop();
  opt.videoonly = IsVideoOnly();
  opt.volume = Volume();
}

void TFrmLumivo::FormCloseQuery() {
  TOptions& opt = FSettings.Opt();
  if (!opt.rememberstate) return;
  TIniFile& ini = FSettings.IniFile();
  if (IsReadOnlyFile(ini.FileName())) {
    Log(lcFunc, "Lumivo.ini is read only, can't save settings!");
    return;
  }
  TakeWindowState();
  WriteRememberOptions(ini, opt);
  // A first run whose dialog was never answered with OK has no [General]:
  // made here, it would make the next start skip the first-run dialog.
  if (opt.mode != pmClient && ini.SectionExists("General"))
    ini.WriteInteger("General", "kelbo_index", opt.kelbo_index);
  ShowTray(false);
  ini.UpdateFile();
}

void TFrmLumivo::FormClose() {
  if (Closing) return;
  TOptions& opt = FSettings.Opt();
  SetStatus("shutting down...", true);
  Closing = true;
  StopAllThreads = true;
  TKelbo* chosen = ChosenBox();
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock);
    StopStream();
    if (UDPSocket) UDPSocket->SendText("[SHUTDOWN];" + opt.ip_pc, true);
    SleepTimer->stop();
    TimerRecord->stop();
    TimerTime->stop();
    KeyBlock.Clear();
    TimerPopUp->stop();
    TimerShowEPGOnSwitch->stop();
    // A recording still running (the stream stop above ends one, unless the
    // stream never started) gets its info file finished.
    if (opt.Recording.Recording) FinishRecordingNfo(true);
    if (chosen && chosen->isonline && opt.mode == pmLive) StopRemoteVLC(*chosen);
    opt.Recording.Playlist.clear();
    for (int i = 0; i < opt.Boxes.Count(); ++i) {
      const std::shared_ptr<TKelbo> box = opt.Boxes.Get(i);
      if (box->VLC) box->VLC->StopPlayers();
      box->StopAll = true;
      box->StopEPG = true;
    }
    if (chosen && chosen->HttpClient) chosen->HttpClient->Abort();
    if (chosen && !chosen->NotStarted) SayFarewell(*chosen);
  }
  // The window goes from the screen and the taskbar; the tray says what
  // the rest of the close does.
  SetTrayHint(QStringLiteral("saving data..."));
  hide();

  // Every box's grabber ends before the cache is written and before any box
  // is freed: a running one would write into a box being destroyed.
  Log(lcFunc, "EPGThread finishing...!");
  for (int i = 0; i < opt.Boxes.Count(); ++i) opt.Boxes.Get(i)->StopEPGThread();
  Log(lcFunc, "EPGThread finished...!");
  SaveEPG();
  // The statistics thread reads the boxes freed below: it ends first.
  if (VLCThread) {
    const bool started = chosen && !chosen->NotStarted;
    if (started) Log(lcFunc, "VLCThread finishing...!");
    StopVLCThread();
    if (started) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      Log(lcFunc, "VLCThread finished...!");
    }
  }

  WaitForPlayersStopping();

  Log(lcState, "free memory...");
  delete HotkeyManager;
  HotkeyManager = nullptr;
  try {
    // The OSD forms' timers read the boxes freed below: the forms hide,
    // which stops them.
    if (TBoxOSD* osd = OSD()) osd->HideAll();
    SetWindowBox(nullptr);
    BoxStatus->Box = nullptr;
    if (WindowHandler) {
      delete WindowHandler;
      WindowHandler = nullptr;
    }
    // Each box's libvlc instances go before the box.
    for (int i = opt.Boxes.Count() - 1; i >= 0; --i) {
      FreeVLCInstances(*opt.Boxes.Get(i));
      opt.Boxes.Delete(i);
    }
    delete UDPSocket;
    UDPSocket = nullptr;
    WebServer.reset();
    LogoFiles.reset();
    FreeInterfaceCache();
    FktDLL.reset();
    Log(lcState, "byebye!");
    Log(lcRaw, kLogRule);
    delete FrmOptions;
  } catch (...) {
    // Shutting down: nothing left to report to.
  }
  CloseLog();
}

void TFrmLumivo::SayFarewell(TKelbo& Chosen) {
  const TOptions& opt = FSettings.Opt();
  const std::shared_ptr<TBoxInterface> plugin = Chosen.BoundInterface;
  if (!plugin) return;
  // The abort above ended a request in progress; these are new ones.
  if (Chosen.HttpClient) {
    Chosen.HttpClient->ResetAbort();
    Chosen.HttpClient->SetTimeoutMs(kFarewellTimeoutMs);
  }
  if (opt.lock_rc) plugin->SetRCUnlock(Chosen.Index);
  if (opt.show_message) plugin->SetMessageOnTv(Chosen.Index, "Lumivo is closed!");
  if (opt.mode != pmStream && opt.mode != pmClient && opt.autospts) {
    plugin->SetSPTSMode(Chosen.Index, false);
    Delay(200, true);
  }
}

bool TFrmLumivo::event(QEvent* Event) {
  if (Event->type() == QEvent::WindowActivate) {
    FormActivateMain();
    return QWidget::event(Event);
  }
  const QEvent::Type type = Event->type();
  if (type == PopupClosedMsg() || type == MenuLoopEnteredMsg() || type == MenuLoopLeftMsg()) {
    TBoxWindow::event(Event);
    PumpMessages();
    return true;
  }
  return TBoxWindow::event(Event);
}

void TFrmLumivo::changeEvent(QEvent* Event) {
  TBoxWindow::changeEvent(Event);
  if (Event->type() != QEvent::WindowStateChange || !isMinimized() || Closing) return;
  // With hide_taskbar a minimise goes to the tray; without a tray the
  // window would have no way back, so it minimises as usual, with its
  // taskbar button back if the tray left since the activation.
  MinimizeToTray = HideIntoTray();
  if (!MinimizeToTray) {
    ShowTaskbarButton(true);
    return;
  }
  // Out of the state change: the window leaves the screen whole, not
  // minimised, and the tray brings it back as it was.
  QTimer::singleShot(0, this, [this] {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    hide();
    // A keypad in use stays: the box OSD viewer shows again for the box.
    TFrmOSD_KelboOSD* viewer = KelboOSDForm(OSD());
    if (viewer && viewer->KeypadShown())
      viewer->ShowKelboOSD(CurrentBox(), false, FullscreenActive);
  });
}

bool TFrmLumivo::HideIntoTray() const {
  return FSettings.Opt().hide_taskbar && Tray && QSystemTrayIcon::isSystemTrayAvailable();
}

void TFrmLumivo::ShowTaskbarButton(bool Shown) {
  // Only the native window's type changes (a utility window has no
  // taskbar button): the widget, and the video's native window in it, stay.
  QWindow* native = windowHandle();
  if (!native) return;
  const Qt::WindowFlags flags = native->flags();
  const Qt::WindowType type = Shown ? Qt::Window : Qt::Tool;
  if ((flags & Qt::WindowType_Mask) == type) return;
  native->setFlags((flags & ~Qt::WindowType_Mask) | type);
  // The flags' change drops the window manager's always-on-top state.
  if (IsAlwaysOnTop() && !FullscreenActive) SetTopmost(true);
}

void TFrmLumivo::closeEvent(QCloseEvent* Event) {
  // The close is never refused, but a close inside a wait runs once the
  // waiting work has unwound: it frees what that work still holds.
  if (!Closing) {
    if (!FDeferredClose) FDeferredClose = new TDeferredClose(this);
    if (FDeferredClose->PutOff()) {
      Event->ignore();
      return;
    }
  }
  // The box window's own close (leaving the registry) is part of FormClose
  // here.
  if (!Closing) FormCloseQuery();
  FormClose();
  Event->accept();
  // The program ends with this window only: other windows that close while
  // it is hidden (full screen, the tray) leave the program running.
  QCoreApplication::exit(0);
}
