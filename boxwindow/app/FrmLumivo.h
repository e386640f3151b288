#pragma once
// TFrmLumivo: the main form (global FrmLumivo), a box window that also runs
// the program's start-up and shut-down. GUI thread only.
//
// Start-up: the constructor (FormCreate) makes the plug-in bridge, the
// window registry's prerequisites and the splash; StartUp then opens the log,
// loads the EPG cache and the plug-ins. Shut-down runs in three stages on the
// first close: FormCloseQuery (the remembered window state), FormClose (stop,
// save, free; once) and the destructor (FormDestroy).
//
// The form owns the program-wide objects: the plug-in bridge, the window
// registry, the splash, the options dialog, the HTTP server and the UDP
// socket, and the keyboard and mouse hook (InputHook.h) from the first
// activation to its end.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <string>

#include "BoxWindow.h"

class QCloseEvent;
class QResizeEvent;
class QShowEvent;
class QTimer;
class TDeferredClose;
class TKelbo;
class TLibVLC;
class TSettings;

class TFrmLumivo : public TBoxWindow {
  Q_OBJECT

 public:
  // FormCreate. Settings is the run's settings, loaded and with the command
  // line applied; it must outlive the form.
  explicit TFrmLumivo(TSettings& Settings, QWidget* Parent = nullptr);
  // FormDestroy.
  ~TFrmLumivo() override;

  // The start-up sequence after the forms exist; false when a server could
  // not be started (the EPG cache is then not loaded). Starting ends at the
  // first activation, or when the event loop first runs after this.
  bool StartUp(bool ShowSplash);

  // The box at kelbo_index, made the window's box; null when the box list is
  // empty. An index outside a non-empty list gives the first box: callers
  // expect a usable box.
  TKelbo* ChosenBox();

  // The log with the masked settings dump (nothing with no_logging).
  void OpenLog();
  // Makes the HTTP server (StartWebServer) and the UDP socket unless they
  // exist; false when the UDP socket could not be opened. The options
  // dialog's OK makes the server anew when its port or login changed.
  bool StartServers();
  // The options dialog's OK: the HTTP server as the settings ask now
  // (ApplyWebServerSettings); in server mode a status line that says
  // whether the server runs follows it.
  void ApplyServerSettings();
  void LoadEPG();
  // Nothing once the user deleted the cache file in this run
  // (CacheDeleted).
  void SaveEPG();
  // "Delete Lumivo.dat" deleted the file: this run does not write it again;
  // save_all_data stays as the user set it.
  bool CacheDeleted = false;
  // One TBoxInterface per plug-in candidate of the options dialog (every
  // "*.so" of PluginFolder but "Lumivo.so", the hook library's name, in name
  // order), into Options.Interfaces.
  void InitBoxInterfaces();

  // One press of the sleep hotkey (15, 30, ... 120 minutes, then off).
  void SleepStep();

  // The one-second sleep-timer tick, running from creation; at the end of
  // the countdown the stream stops and sleep_mode acts (the PC's power
  // through the power interface, or the close of this form).
  QTimer* SleepTimer = nullptr;

  // --- The record-timer scheduler (RecordTimerScheduler.cpp): TimerRecord
  // (the box window's field, made here) ticks every 1000 ms on the GUI
  // thread; TimerRecordTimer is its handler. The record buttons' operations
  // it presses are the box window's (RecordButtons.cpp).
  void TimerRecordTimer();
  // Makes TimerRecord (stopped); the constructor calls it.
  void CreateTimerRecord();
  // Set while a tick runs: the waits inside it pump messages, and a tick
  // arriving meanwhile does nothing.
  bool RecordTimerTicking = false;

  // Where InitBoxInterfaces looks; the program's folder unless a test points
  // it elsewhere. With a trailing "/".
  std::string PluginFolder;

 public slots:
  // Both run from the first close request; a second request does nothing.
  void FormCloseQuery();
  void FormClose();
  void SleepTimerTimer();

 protected:
  bool event(QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  // FormResize: the status panels are laid out again (not while closing).
  void resizeEvent(QResizeEvent* Event) override;
  // FormShow: the remembered view and place, while starting.
  void showEvent(QShowEvent* Event) override;
  // A minimise with hide_taskbar (and a tray on the screen) hides the
  // window into the tray instead.
  void changeEvent(QEvent* Event) override;

 private:
  // The main form's FormActivate: the taskbar button as hide_taskbar says,
  // then the first-activation work (window size, process priority, the
  // keyboard and mouse hook), then Starting ends.
  void FormActivateMain();
  // The window's button in the taskbar shown or not, through the native
  // window's type only.
  void ShowTaskbarButton(bool Shown);
  // hide_taskbar with a tray icon to come back by: the tray is ours and is
  // still on the screen (a panel that quits takes it along).
  bool HideIntoTray() const;
  // RememberOptionsFromMainForm: the window state into [Remember]'s fields.
  void TakeWindowState();
  // The splash's place at creation: with rememberstate over the remembered
  // window (RememberedSplashPlace); otherwise, and when nothing is
  // remembered, centred on the screen.
  void PlaceSplash();
  // Puts the window with its frame's corner (title bar and border
  // included, what x() and y() give at the close) at Corner, also before
  // the window manager has framed it.
  void PlaceFrame(const QPoint& Corner);
  // TimerEPG's next tick in a millisecond (the title and the programme are
  // read at once), then every two seconds.
  void StartTimerEPGSoon();
  // FormClose's goodbye to a started box, as the settings ask: its remote
  // control unlocked (lock_rc), "Lumivo is closed!" on its TV
  // (show_message), SPTS off outside stream and client mode (autospts).
  // Each request waits a short time only: a box gone away must not hold up
  // the close.
  void SayFarewell(TKelbo& Chosen);
  // A close that came while work waited, made again once it has ended.
  TDeferredClose* FDeferredClose = nullptr;

  TSettings& FSettings;
  // FormActivateMain's start-up work ran (once per run).
  bool FirstActivationDone = false;
  // The place the first show gave the frame, until the first activation
  // after the window manager has framed the window.
  std::optional<QPoint> StartPlace;
};

// The splash's top-left with rememberstate: centred on the remembered window
// rectangle, then moved inside Monitor (its right and bottom edges first,
// then its left and top).
QPoint RememberedSplashPlace(const QRect& Window, const QRect& Monitor, const QSize& Splash);

// The main form; null before the program made it and after it is destroyed.
extern TFrmLumivo* FrmLumivo;
