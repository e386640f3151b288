#pragma once
// TBoxWindow: the window that shows one box: its video frame with the OSD
// forms and its status bar. The main form derives from it; further box
// windows are plain instances without a parent, top-level windows of their
// own. GUI thread only.
//
// The window keeps the names of its operations; their code lives with its
// components, a folder each: stream/ (stream engine, statistics thread),
// session/ (session start), zap/ (zapping and switching), record/
// (recording, TRecorder), instance/ (TInstanceClient). Components made as
// classes take the window's TBoxContext, not the window. The on-screen UI
// reaches the window only through TBoxWindowBase (ui/BoxWindowSeam.h): its
// operations, the state it shows and the signals of every change.
//
// The menus (BoxMenu, ui/menus/BoxMenu.h) hand their clicks to MenuCommands
// (menu/BoxMenuCommands.h), which does the work on this window.

#include <QMessageBox>
#include <QSize>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BoxStatus.h"
#include "BoxWindowLink.h"
#include "BoxWindowSeam.h"
#include "InstanceClient.h"
#include "KeyBlock.h"
#include "BoxOSD.h"  // TOSDFormFactory, TKeyPress
#include "StreamInfo.h"
#include "StreamWatch.h"
#include "VLC.h"  // TPlayerPtr
#include "VLCArgs.h"  // TVLCInstanceKind

class QSystemTrayIcon;
class QTimer;
class QWindow;
class THookEvent;
class TBouquet;
class TBoxControl;
class TBoxMenu;
class TBoxMenuCommands;
class TBoxVideo;
class TLibVLC;
class TRecorder;
class TVLCThread;
struct TCompPreset;
class TChannel;
class TKelbo;
struct TServerItem;
struct TStreamItem;

// What the window's client size is made of, besides the video area.
struct TBoxWindowMetrics {
  int VideoLeft = 0;         // the gap around the video frame
  int MenuBarHeight = 0;     // the menu bar's own height at the width; 0 in video only
  int ControlBarHeight = 0;
  int StatusBarHeight = 0;
  bool VideoOnly = false;    // the video fills the window alone
};

// The client size that gives a video area of VideoWidth x VideoHeight. The
// window manager draws the frame and the title bar outside the client area,
// so unlike on a system where the program sizes its frame, no border or
// caption metrics enter: in the video-only view the client is the video.
QSize BoxWindowClientSize(const TBoxWindowMetrics& Metrics, int VideoWidth, int VideoHeight);

// The window title: "<mode> | Lumivo" without a box, "<mode> | Lumivo
// (<box name>)" with one, and "<mode> | <box name> | <channel>, <programme>"
// once started when the box's current channel has a current programme.
std::string BoxWindowTitle(std::string_view ModeWord, const TKelbo* Box, bool IsStarting);

// The box a window shows: read like a pointer (GUI thread, or any thread
// under WindowLock); set only by the window's SetWindowBox, under WindowLock,
// since the window's statistics thread reads it under that lock.
class TWindowBox {
 public:
  TWindowBox() = default;
  TWindowBox(const TWindowBox&) = delete;
  TWindowBox& operator=(const TWindowBox&) = delete;
  operator TKelbo*() const { return FBox; }
  TKelbo* operator->() const { return FBox; }
  TKelbo& operator*() const { return *FBox; }

 private:
  friend class TBoxWindow;
  TKelbo* FBox = nullptr;
};

class TBoxWindow : public TBoxWindowBase, public IBoxWindow {
  Q_OBJECT

 public:
  // The video frame's place and design size in the window.
  static constexpr int kVideoLeft = 5, kVideoWidth = 384, kVideoHeight = 288;

  // Builds the components and sizes the window for the design video size
  // (FormCreate). Without a parent the window is a top-level window of its
  // own. Forms makes the OSD forms (the real ones, OSDFormFactory, without
  // it).
  explicit TBoxWindow(QWidget* Parent = nullptr, const TOSDFormFactory& Forms = {});
  // Detaches the status bar from the window first: its clock must not ask a
  // half-destroyed source.
  ~TBoxWindow() override;

  // --- IBoxWindow
  TKelbo* WindowBox() const override { return Box; }
  // Under WindowLock: the statistics thread reads Box under it.
  void SetWindowBox(TKelbo* NewBox) override;
  QWidget* WindowWidget() override { return this; }
  // Nothing without the box's playing libvlc instance. Otherwise moves the
  // video frame into the full-screen window or back, hiding the info OSD
  // first, and keeps FullscreenActive and the video cursor in step.
  void ToggleFullscreen() override;
  // The volume goes to the playing libvlc instance (when there is one), the
  // window is shown and its box's session starts (InitKelbo). The info OSD
  // and the control bar get the volume when they exist.
  void StartWithVolume(int Volume) override;

  // --- IBoxActions (the operations the on-screen UI calls; the rest of
  // them are declared with their components below)
  void SetVolume(int BarValue) override;
  void SetMute(bool Mute) override;
  // The window's command table (BoxCommands.h) on this window.
  TBoxCommandResult RunCommand(std::string_view Name, std::string_view Parameter) override;
  // MenuCommands.
  IBoxMenuCommands* Commands() override;

  // --- IBoxView
  bool IsPlaying() const override;
  bool IsPaused() const override;
  bool IsRecording() const override;
  bool IsSwitching() const override;
  int Volume() const override { return FVolumeBar; }
  bool IsMuted() const override { return FMuted; }
  int ProgramMode() const override;
  QString StatusText() const override;
  bool IsFullscreen() const override;
  TBoxOSD* OSD() const override;
  // The View menu's "Always On Top" tick.
  bool IsAlwaysOnTop() const override;
  // The View menu's "Video Only" tick: the video fills the window alone.
  bool IsVideoOnly() const;

  // --- TBoxStatusSource
  bool Starting() const override;
  TChannelKind CurrentChannelKind() const override;
  bool ReadStats(TVLCStats& Stats) const override;
  TDateTime BoxNow() const override;

  // --- Accessors; none logs. Null without a box where they read the box.
  TKelbo* CurrentBox() const override { return Box; }
  // The box's current bouquet (the box's own empty one until one is chosen).
  std::shared_ptr<TBouquet> CurrentBouquet() const override;
  // The box's current channel (the box's own empty one until one is chosen).
  std::shared_ptr<TChannel> CurrentChannel() const override;
  // Options.Servers at server_index; null without settings or outside the
  // list.
  std::shared_ptr<TServerItem> CurrentServer() const;
  // Options.Streams at StreamIndex; null without settings or outside the
  // list.
  std::shared_ptr<TStreamItem> CurrentStream() const;
  // The box's playing player (vlc_play); null without one.
  TLibVLC* PlayingPlayer() const;
  // Whether the control bar's channel combo has a selection (it lists the
  // current bouquet's channels; empty before a session start and after a
  // failed one).
  bool ChannelComboHasSelection() const;

  // --- Window operations
  // Makes the window stay on top of others or not, without moving, sizing or
  // activating it, and without a new native window (SetStaysOnTop): a new
  // one would take the video's native window with it.
  void SetTopmost(bool OnTop);
  // A plain message box (ShowMessage) and a warning with Yes and No (the
  // button pressed). While either is open the window does not stay on top,
  // so the dialog cannot end up hidden behind it.
  void ShowMessageFlat(const std::string& Text) override;
  QMessageBox::StandardButton AskYesNo(const std::string& Text);
  // Shows Text in the status bar (with a box), logs it trimmed under STATE
  // when LogIt, puts it (or just "caching..." for a caching countdown) on
  // the black screen's labels and, while the program starts, on the splash.
  void SetStatus(std::string_view Text, bool LogIt) override;
  // Sets the window title (BoxWindowTitle with the settings' mode word), then
  // pumps messages once so the title bar is repainted.
  void UpdateTitle();
  // Back in the window after full screen (nothing while it is active): the
  // stay-on-top state, the window shown and activated.
  void RestoreAfterFullscreen();
  // False only in full screen with several monitors while the cursor is not
  // strictly inside the window's monitor.
  bool CursorOnOwnMonitor() const;
  // The caption-less view: the title bar (and, with NoBorder, the frame)
  // goes; ShowCaption brings both back. Each does nothing when the caption
  // already is as asked (CaptionShown). Only the native window's hints
  // change: the widget and the video's native window stay as they are.
  void HideCaption(bool NoBorder);
  void ShowCaption();
  // Sizes the window for a video area of Width x Height (BoxWindowClientSize
  // with the window's own bars).
  void SetVideoSize(int Width, int Height);
  // The client size's parts as they are now.
  TBoxWindowMetrics Metrics(int ClientWidth) const;

  // --- The instance protocol's client side: the window's TInstanceClient
  // (InstanceClient.h says what each does).
  void HttpGet(const std::string& URL, std::string& Answer) { Instance->HttpGet(URL, Answer); }
  void HttpGetQuick(const std::string& URL, std::string& Answer) {
    Instance->HttpGetQuick(URL, Answer);
  }
  static void BuildControlURL(const std::string& HostPort, const std::string& Command,
                              const std::string& Parameter, std::string& URL) {
    TInstanceClient::BuildControlURL(HostPort, Command, Parameter, URL);
  }
  static void BuildInfoURL(const std::string& HostPort, const std::string& Command,
                           const std::string& Parameter, std::string& URL) {
    TInstanceClient::BuildInfoURL(HostPort, Command, Parameter, URL);
  }
  static void BuildObjectURL(const std::string& HostPort, const std::string& Command,
                             const std::string& Parameter, std::string& URL) {
    TInstanceClient::BuildObjectURL(HostPort, Command, Parameter, URL);
  }
  static void FillIpPort(const TKelbo* Box, const std::string& Template, const std::string& Search,
                         const std::string& Replacement, std::string& URL) {
    TInstanceClient::FillIpPort(Box, Template, Search, Replacement, URL);
  }
  // The context the window hands its components: its box and its status
  // line.
  TBoxContext Context();

  // --- Stream engine, session start and zapping. The stream engine
  // (StreamInstances.cpp) runs the box's libvlc instances; the session start
  // (SessionStart.cpp) brings the box from nothing to playing; zapping
  // (ZapChannel.cpp) changes what plays.

  // Stream engine.
  // Makes the player Name (with a video window inside VideoParent when
  // given) into Player, which owns it; the one it replaces goes.
  bool VLC_Init(TPlayerPtr& Player, const std::string& Name, QWidget* VideoParent);
  bool InitVLC();
  void StartStream(QWidget* VideoParent);
  // The start's players alone, without telling the watch (its own replay).
  void StartStreamPlayers(QWidget* VideoParent);
  void PlayBase();
  void PlayVideo(QWidget* VideoParent);
  void PlayProvide(const TCompPreset* Preset);
  void PlayCustom(const TCompPreset* Preset);
  void PrepareRemoteVLC();
  void WaitCaching(bool ShowCountdown);
  // vlc_base opens its re-stream on a thread of libvlc's, some milliseconds
  // after its start, and a player that asks before gets nothing: vlc_play
  // waits until it takes connections, at most kReStreamWait (it then plays
  // all the same, as it did without the wait), pumping messages. The
  // settings' waits before give it far more time.
  static constexpr std::chrono::milliseconds kReStreamWait{1000};
  void WaitReStream();
  void WaitPlaying(unsigned Ms);
  void StopStream() override;
  void PlayingStatus();
  void PlayStream() override;
  void RestartStream() override;
  // Client mode: the server is told to play (its "/control" command
  // "vlc_play"), as the restart and the session start's zap tell it; the
  // answer comes once the server's stream runs. True on its "ok". Pumps
  // messages while it waits.
  bool AskServerToPlay();
  // Client mode: the current server's stream port takes connections (a
  // short connection attempt, no messages pumped).
  bool ServerStreamListening() const;
  // The remote VLC of a box used over the internet stops, then a second's
  // wait (logged).
  void StopRemoteVLC(const TKelbo& OfBox);
  // [stream engine: extra members]
  // What a libvlc instance made for VideoParent is: a re-stream without
  // one, else a picture in its X window when Qt runs on X, else sound only.
  static TVLCInstanceKind InstanceKind(const QWidget* VideoParent);
  // Stops and frees the box's libvlc instances (made by VLC_Init, which
  // owns them) and leaves the holder's pointers null. At shut-down, before
  // the box goes.
  static void FreeVLCInstances(TKelbo& OfBox);

  // Session start.
  bool InitKelbo(bool ShowSplash);
  bool InitFailed(const std::string& Text);
  bool CheckOtherInstance();
  bool SetUpLiveMode();
  bool SetUpServerMode();
  bool SetUpClientMode();
  bool SetUpStreamMode();
  bool PingBox();
  bool TelnetLogin();
  bool ConnectBox();
  bool InitBouquets();
  bool LoadBouquets();
  void LoadBouquetLogos(TBouquet& Bouquet, const std::vector<std::string>& LogoFiles);
  void LoadChannelLogo(TChannel& Channel, const std::string& Path,
                       const std::vector<std::string>& LogoFiles);
  // Makes (once) and starts the statistics thread, then starts the EPG
  // grabber.
  bool InitVLCThread();
  // [session start: extra members]
  // The folder of the channel logos, with a trailing "/"; empty: "logos/"
  // beside the program. (LoadChannelLogo's Path is such a folder.)
  std::string LogoFolder;

  // Zapping and switching.
  // Existing null: a fresh record. The stream information of Channel, and
  // the box's LiveURL set for it. In live and server mode a box that
  // answers no PID (down, refusing, garbage) leaves LiveURL empty: there is
  // nothing to play then.
  virtual TStreamInfo ReadStreamInfo(const TStreamInfo* Existing,
                                     const std::shared_ptr<TChannel>& Channel);
  // Channel's stream information read again on top of what it holds, and
  // stored in it (a server's or provider's channel).
  void RefreshStreamInfo(const std::shared_ptr<TChannel>& Channel);
  // False when the zap ran and could not reach the box (the box refused
  // the zap command or gave no stream data), and when a recording or a
  // time-shift refuses it. The status then says so and nothing is played.
  // A zap that does not run otherwise (the channel plays) is true.
  bool SwitchChannel(TKelbo* OnBox, std::shared_ptr<TChannel> Channel, bool Force) override;
  bool ZapTo(std::shared_ptr<TChannel> Channel) override;
  void SwitchBouquet(int BouquetIndex, std::shared_ptr<TChannel> Channel) override;
  // (AudioTrackSwitch.cpp) AudioTrackId becomes the track's PID text.
  bool SwitchAudioTrack(int Position) override;
  bool SetKelboMode(std::shared_ptr<TChannel> Channel);
  void SwitchStream(int Index, std::shared_ptr<TStreamItem> Item) override;
  void StartEPG();
  void StopEPG(bool Wait);
  void TimerEPGTimer();
  // Refused (false) for an index outside the box list, while a recording
  // runs, and when another window shows this window's box; true once the
  // window holds the new box, whether or not its session started.
  bool SwitchBox(int Index) override;
  QTimer* TimerEPG = nullptr;
  // [zapping: extra members]
  // The delayed info OSD after a zap in full screen: one shot, 1500 ms.
  QTimer* TimerShowEPGOnSwitch = nullptr;
  // The sub-channels that a box's list text names for Parent: one per line,
  // the id before the first blank and the name after it (both the whole line
  // without a blank, each cut to 255 bytes); line i gets ChannelIndex
  // Parent.ChannelIndex + i + 1 and SubChannelIndex i, Parent's logo and
  // bouquet, and is a TV channel.
  static std::vector<std::shared_ptr<TChannel>> SubChannelsFromList(const TChannel& Parent,
                                                                    std::string_view List);
  // The compression preset as a client hands it to its server
  // ("set_comppreset_provide"): the ten fields joined by ";".
  static std::string CompPresetText(const TCompPreset& Preset);
  // Makes TimerEPG and TimerShowEPGOnSwitch (the constructor calls it).
  void CreateZapTimers();

  // --- Recording and time-shift (Recording.cpp). The running
  // recording's record preset, folder and name are resolved once, by
  // StartRecording; the recording, RecordFile and the info file use them.
  void StartRecording();
  void FinishRecordingNfo(bool Finish);
  void PauseOrTimeshift() override;
  // Writes Options->Recording.Playlist as the running recording's info file
  // (RecordingFolder + RecordingName + ".nfo"); nothing without a running
  // recording's name. A failing write changes nothing else.
  void SaveRecordingNfo();
  // The running recording's folder, name and extension, the next manual
  // recording's length and the watch over a started recording.
  TRecorder& Recorder() { return *FRecorder; }
  // A recording that cannot run or is not written: vlc_record released,
  // Recording cleared, the current timer Done with Error and ErrorText, the
  // status line "recording failed! (" + Reason + ")".
  void RecordingFailed(const std::string& Reason);

  // --- The record buttons' operations (RecordButtons.cpp), which the
  // main form's record-timer scheduler and the stream engine call too.
  // Manual: a click of the user (or the time-shift start): a throw-away
  // timer for the current channel, ManualRecordMinutes long, becomes
  // CurrentTimer first.
  void RecordOffClick(bool Manual);
  void RecordOnClick();
  void StopRecordPlayer(TKelbo* OfBox);
  // The record buttons' clicks (the control bar's buttons press them):
  // the start checks the record path ("Missing record path!", "Record path
  // is not available!") and, for a click of the user (ByUser), takes the
  // length from default_recordtime, then RecordOffClick; the stop runs
  // RecordOnClick and ends a time-shift (live TV plays again); for the user
  // (ByUser: the stop button or the record key) it also ends the occurrence
  // of the list's timer it stopped, in the settings file too, so that the
  // next start of the program does not record it again. The scheduler and
  // the stream engine call them without ByUser.
  void BtnRecordOffClick(bool ByUser) override;
  void BtnRecordONClick(bool ByUser) override;
  // The record-timer scheduler's one-second tick: the main form makes it
  // (TFrmLumivo::CreateTimerRecord); null in other box windows. The record
  // buttons stop it while they work.
  QTimer* TimerRecord = nullptr;

  // --- The stream watch (TStreamWatch decides, WatchActions.cpp carries
  // out). The statistics thread tells of the data and the pictures, the
  // UDP socket of the server's announcements, the stream engine of starts
  // and stops, the recording and the pause of what holds the stream; each
  // goes to WatchEvent, which feeds the watch and carries out what it
  // answers. While the stream is lost, the watch turns every kReplayMs.
  static constexpr int kNoStreamDataMs = 3000;
  static constexpr int kReplayMs = 5000;
  // GUI thread. An event that comes while the watch's last actions still
  // run (they wait, pumping messages) is fed once they are done; a start
  // or stop is fed at once (the running actions then give up).
  void WatchEvent(TStreamWatch::TEvent Event);
  // Any thread: WatchEvent from the event loop (for the statistics thread,
  // and for the UDP socket, whose handler must not wait).
  void PostWatchEvent(TStreamWatch::TEvent Event);
  const TStreamWatch& Watch() const { return FWatch; }
  // Any thread: the stream is not flowing and the watch works on it.
  bool StreamLost() const { return FWatch.Lost(); }
  // The watch's actions run (a replay, a question to the box or server).
  bool Replaying() const { return FWatchActing > 0; }
  // The watch's clock: runs while the stream is lost.
  QTimer* TimerWatchTurn = nullptr;

  // --- A UDP box's stream start (UdpStart.cpp). PlayBase tells the box to
  // send once vlc_base listens. A box that refuses (an HTTP error status)
  // stops the stream: the status line says so with the box's answer, and
  // nothing is played again. A box that accepts is waited for: until its
  // data reaches vlc_base the status line says "waiting for UDP stream..."
  // without a bitrate, and the video area stays black until the first
  // picture. False when the box refused.
  bool UdpStartAccepted();
  // The box's data has come (also when nothing is waited for); ends the
  // wait when it has.
  bool UdpDataCame();
  // Ends the wait and the black video area (a stop, the first picture).
  void EndUdpWait();
  bool AwaitingUdpData() const { return FAwaitingUdp; }
  // Looks for the data and the first picture while the wait lasts (made
  // with the first wait).
  QTimer* TimerUdpWait = nullptr;

  // --- The VLC statistics thread (StatisticsThread.cpp): copies the
  // playing instance's statistics into Box->VLC->Stats every 200 ms.
  void StartVLCThread();
  // Sets StopVLCThreadFlag and waits (pumping messages) until the thread
  // has left its loop; a bounded wait.
  void StopVLCThread();
  // Made once per window by InitVLCThread; joined by the window's end.
  std::unique_ptr<TVLCThread> VLCThread;

  // --- Menu stand-ins (BoxWindowMenus.cpp); the menu commands themselves
  // are MenuCommands'.
  // Rebuilds the Streams menu from Options.Streams.
  void RebuildStreamsMenu();
  // A deferred box switch: TimerSelectBoxTag is the box index, the timer
  // fires once 10 ms after it is started.
  QTimer* TimerSelectBox = nullptr;
  int TimerSelectBoxTag = 0;
  // A bouquet switch that came while a switch ran (the instance command
  // "switch_bouquet"): its index, run when the switch is over; -1: none.
  int PendingBouquet = -1;
  // The delayed full-screen toggle: one shot, 500 ms unless the zap sets
  // another interval.
  QTimer* TimerOnStart = nullptr;
  // The statistics refresh: every second from the window's creation, it
  // hands the box's player statistics to the info bar and the UI
  // (StatsChanged). The main
  // form stops it while it starts up and while it closes.
  QTimer* TimerTime = nullptr;
  void TimerTimeTimer();

  // --- The OSD forms as the window uses them (BoxWindowOSD.cpp). Each does
  // nothing when the window's form of that kind is not the real one (tests
  // that give the window their own forms).
  // The info bar takes the window's volume and shows OfBox's current
  // channel (nothing without one) with the player's statistics, in the
  // current full-screen state, hiding itself osdshowtime later.
  void ShowInfoBar(TKelbo* OfBox);
  void ShowInfoBar() { ShowInfoBar(Box); }
  // Every OSD hides; then the channel or bouquet list shows for the box,
  // without auto-hide, in the current full-screen state.
  void ShowChannelList();
  void ShowBouquetList();
  // Every OSD hides; then the timer list, or the programme list of the
  // current channel, shows without auto-hide in the current full-screen
  // state.
  void ShowTimerList();
  void ShowProgramList();
  // The channel, bouquet and programme lists hide and are emptied: the
  // box's bouquets are gone or new, and the next show fills them from the
  // box again.
  void EmptyOSDLists();

  // --- Components
  TBoxVideo* BoxVideo = nullptr;
  TBoxStatus* BoxStatus = nullptr;
  // The control bar under the video (ui/control/BoxControl.h).
  TBoxControl* BoxControl = nullptr;
  // What the menu items do, and the menus (menu bar, right-click and tray
  // menus). The commands are made first and go last.
  std::unique_ptr<TBoxMenuCommands> MenuCommands;
  TBoxMenu* BoxMenu = nullptr;
  // The tray icon with the tray menu (BoxWindowTray.cpp); null where the
  // desktop has no system tray: everything else works without it.
  QSystemTrayIcon* Tray = nullptr;
  // A minimise hides the window into the tray (hide_taskbar) instead of
  // minimising it; each session start clears it.
  bool MinimizeToTray = false;
  // A press on the tray icon. Nothing before the options dialog exists,
  // while starting, switching or in full screen, or for any button but the
  // left one. A window that is not in front comes back (from minimised too,
  // unless hide_taskbar), the splash closes, and an open options dialog
  // stays above it.
  void TrayMouseDown(Qt::MouseButton Button);
  // The tray icon's tooltip (nothing without a tray).
  void SetTrayHint(const QString& Text);
  // The tray icon shown or hidden (nothing without a tray).
  void ShowTray(bool Visible);

  // --- Input (BoxWindowInput.cpp, BoxWindowHotkeys.cpp). The input hook
  // (InputHook.h) posts every key press and mouse event of the program's
  // windows to every box window; WndProc filters them (menus, foreground,
  // monitor, dialogs, busy states, the key block), offers a key to the OSD
  // forms and then to HandleHotkey, and acts on the mouse.
  void WndProc(THookEvent& Message);
  // The action of a key that no OSD form took; true for the actions that
  // count as having used the key.
  bool HandleHotkey(const TKeyPress& Key);
  // One wheel notch on the window: the first shown list scrolls, otherwise
  // the volume goes down or up by kVolumeStep. Nothing while a switch runs
  // or when Pos (screen coordinates) is not inside the window. True when
  // the notch was used.
  bool FormMouseWheelDown(const QPoint& Pos);
  bool FormMouseWheelUp(const QPoint& Pos);
  // Whether this window is the foreground window: the active window, or in
  // full screen the window that holds its video frame.
  bool IsForeground() const;
  // Whether Pos (screen coordinates) lies strictly inside the video frame.
  bool CursorInVideo(const QPoint& Pos) const;
  void TimerMouseHideTimer();
  void TimerPopUpTimer();
  // One step of the window's drag (the drag timer's tick): once the cursor
  // has moved with the button held, the window system moves the window
  // (startSystemMove); without a window manager the step moves it by the
  // cursor's way itself, until the button goes up or the cursor leaves
  // the window.
  void DragThreadExecute();
  static constexpr int kVolumeStep = 5;
  // The window sizes of the window-size hotkey, in the order of the "Window
  // AR" menu: 4:3 small, middle, big, 16:9 small, middle, big.
  static constexpr QSize kWindowSizes[6] = {{192, 144}, {384, 288}, {768, 576},
                                            {160, 90},  {320, 180}, {640, 360}};
  // Hides the cursor over the video in full screen 1000 ms after the last
  // move.
  QTimer* TimerMouseHide = nullptr;
  // Shows the popup menu 1 ms after a right click, out of the input's call.
  QTimer* TimerPopUp = nullptr;
  // Blocks further keys pressed within 100 ms of each key that reached the
  // OSD forms and hotkeys: key repeat and double presses do nothing.
  TKeyBlock KeyBlock;
  QTimer* DragTimer = nullptr;  // 5 ms
  int DragLastX = 0, DragLastY = 0;
  bool DragStop = true;
  // Tests: how the window system is asked to move the window (the window's
  // startSystemMove unless set); false makes the drag move it itself.
  std::function<bool(QWindow* Window)> StartSystemMove;

  // --- Fields
  bool IsMainWindow = false;
  TWindowBox Box;  // not owned; SetWindowBox changes it
  bool PopupShowing = false;
  int AspectRatioIndex = 0;  // into AspectRatioValues
  int CropIndex = 0;         // into CropValues
  int WindowSizeIndex = 0;   // the window-size hotkey's step, 0..5
  std::string VLCVersion;
  // A menu is open (the menu-loop events, PopupListEx.h): set on entering,
  // cleared on leaving; the input does nothing meanwhile.
  bool InMenuLoop = false;
  std::string AudioTrackId;  // empty: the default track

  // The Yes/No dialog; tests put a recorder here so that none blocks.
  std::function<QMessageBox::StandardButton(QWidget* Parent, const QString& Text)> YesNoDialog;

 public slots:
  // Unless in full screen, tells the window registry that this window's box
  // is the active one.
  void FormActivate();

 protected:
  bool event(QEvent* Event) override;
  // FormClose: TimerEPG and TimerTime stop, the statistics thread ends, the
  // stream stops, the window's box leaves the window registry and the tray
  // icon hides.
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  // Places the menu bar, the video frame and the status bar: the bar on
  // top, the video keeps its gap on every side in the normal view; in the
  // video-only view the bars hide and the video fills the window.
  void LayoutComponents();
  template <typename Dialog>
  auto WithoutTopmost(Dialog&& Run);

  // The input's timers (the constructor calls it).
  void CreateInputTimers();
  // The tray icon, where the desktop has a tray (the constructor calls it).
  void CreateTray();
  // The menu-loop events: InMenuLoop and PopupShowing follow them; true
  // when Event was one.
  bool MenuLoopEvent(QEvent* Event);
  // The mouse's part of WndProc.
  void RouteMouse(const THookEvent& Message);
  // A wheel notch: FormMouseWheelDown or Up.
  bool WheelNotch(bool Down, const QPoint& Pos);
  // The wheel's angle not yet used up by whole notches.
  int FWheelRest = 0;
  // Where the drag's button went down, and whether the window system took
  // the move over or the drag moves the window itself.
  QPoint FDragFrom;
  bool FDragMoving = false;

  // The stream watch's carrying out (WatchActions.cpp).
  void CreateStreamWatch();
  // What holds the stream now, as the recording and the player say.
  TStreamWatch::THold WatchHold() const;
  // The watch's actions that wait may run now: nothing closes, no switch,
  // session start, options dialog or record timer holds the window.
  bool MayAct() const;
  void CarryOut(uint16_t Actions, TStreamWatch::TState Before);
  // One event fed and carried out (no queue).
  void FeedWatch(TStreamWatch::TEvent Event);
  void SyncWatchTurns();
  void ShowLost(bool LogLoss);
  void AskSource();
  void ZapBoxBack();
  void AskServer();
  void ReplayPicture();
  void Replay();
  void StopStreamReaders();
  // No bitrate in the status bar: nothing comes (libvlc keeps the last one).
  void ClearBitrates();
  // After each wait of the actions: the stream they work on is gone (a
  // user's start or stop, the close), and they touch nothing more.
  bool WatchGaveUp(uint64_t Epoch) const;
  std::string LostText() const;
  std::string LossLine() const;
  // Its epoch also counts the stream's starts and stops for a start that
  // pumps messages while it waits (the caching, the re-stream): a stop that
  // comes meanwhile (the user's, the UDP toggle's, another instance's
  // [STOP]) ends what the start has begun, and the start goes no further.
  TStreamWatch FWatch;
  int FWatchActing = 0;
  std::vector<TStreamWatch::TEvent> FWatchPending;
  // The UDP start (UdpStart.cpp): no data yet, and the video area covered
  // until the first picture.
  void AwaitUdpData();
  void UdpWaitTick();
  bool FAwaitingUdp = false;
  bool FUdpCovered = false;
  // Client mode: reads the server's current bouquet, channel and stream
  // information again, before a replay plays the server's stream.
  void ReadServerChannel();

  // The window's components.
  std::unique_ptr<TInstanceClient> Instance;
  std::unique_ptr<TRecorder> FRecorder;
  int FVolumeBar = 100;  // the volume bar's value, 0..100
  bool FMuted = false;
};
