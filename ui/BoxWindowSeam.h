#pragma once
// The seam between a box window and the on-screen UI around it: the OSD
// forms, the control bar, the menus and the hotkeys. They live in ui/ and
// never see the window's components; they call the operations of
// IBoxActions, read the state of IBoxView, and follow the signals of
// TBoxWindowBase, which the box window emits on every change they show.
// GUI thread only.

#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

#include "BoxStatus.h"  // TBoxStatusSource
#include "VLCStats.h"

class IBoxMenuCommands;
class TBoxOSD;
class TBouquet;
class TChannel;
class TKelbo;
struct TStreamItem;

// What running a named command gave (the box window's command table).
enum class TBoxCommandResult {
  Done,     // the command did its work
  Failed,   // it ran and could not (a plug-in refused, an index outside a list)
  Busy,     // refused: a switch runs and the command may not run meanwhile
  Unknown,  // no such command word
};

// The operations the UI calls on a box window.
class IBoxActions {
 public:
  virtual ~IBoxActions() = default;

  // Zapping and switching. A zap is refused while a recording or another
  // switch runs; ZapTo is false when the zap could not reach the box or a
  // recording refused it (the status line says why).
  // SwitchBox is false for an index outside the box list.
  virtual bool ZapTo(std::shared_ptr<TChannel> Channel) = 0;
  // The zap itself, on OnBox (the window's box), without ZapTo's checks of
  // the mode and the channel combo; Force zaps even to the current channel.
  // False when the zap could not reach the box or a recording refused it.
  virtual bool SwitchChannel(TKelbo* OnBox, std::shared_ptr<TChannel> Channel, bool Force) = 0;
  virtual void SwitchBouquet(int BouquetIndex, std::shared_ptr<TChannel> Channel) = 0;
  virtual bool SwitchBox(int Index) = 0;
  virtual void SwitchStream(int Index, std::shared_ptr<TStreamItem> Item) = 0;

  // The stream: play, stop, restart, pause (the time-shift) and full screen.
  virtual void PlayStream() = 0;
  virtual void StopStream() = 0;
  virtual void RestartStream() = 0;
  virtual void PauseOrTimeshift() = 0;
  virtual void ToggleFullscreen() = 0;

  // The volume bar's value (0 to 100) and the mute switch, for the playing
  // player.
  virtual void SetVolume(int BarValue) = 0;
  virtual void SetMute(bool Mute) = 0;

  // The audio track at Position of the current channel (its row in the
  // audio list, the position of its name in the stream information): the
  // stream information's SelectedAudioTrack and the window's choice for the
  // next stream starts become it, and the playing player switches to the
  // track's PID. False, and nothing changes, for a position without a name
  // or without a PID (empty or 0).
  virtual bool SwitchAudioTrack(int Position) = 0;
  // The commands behind the window's menus, for an OSD that offers what a
  // menu offers (the audio OSD chooses a track as the audio menu does).
  // Null before the window made them.
  virtual IBoxMenuCommands* Commands() = 0;

  // The record buttons: start (ByUser: a click, which takes the length of a
  // manual recording from the settings) and stop (ByUser: a click or the
  // record key, which ends a record timer's occurrence for good).
  virtual void BtnRecordOffClick(bool ByUser) = 0;
  virtual void BtnRecordONClick(bool ByUser) = 0;

  // A command of the window's command table by its word, with its parameter.
  virtual TBoxCommandResult RunCommand(std::string_view Name, std::string_view Parameter) = 0;

  // The status line (logged under STATE when LogIt).
  virtual void SetStatus(std::string_view Text, bool LogIt) = 0;

  // A plain message box over the window (it does not stay on top meanwhile).
  virtual void ShowMessageFlat(const std::string& Text) = 0;
};

// The state the UI shows. Null without a box where a box is read.
class IBoxView {
 public:
  virtual ~IBoxView() = default;

  virtual TKelbo* CurrentBox() const = 0;
  virtual std::shared_ptr<TBouquet> CurrentBouquet() const = 0;
  virtual std::shared_ptr<TChannel> CurrentChannel() const = 0;
  // The window's player shows a stream (paused counts as playing).
  virtual bool IsPlaying() const = 0;
  // The live picture is paused (the time-shift runs).
  virtual bool IsPaused() const = 0;
  virtual bool IsRecording() const = 0;
  // A zap, a stream switch or a restart runs, which the user's input waits
  // for (the stream watch's replay of a lost stream is none: a zap or play
  // the user asks for meanwhile ends it).
  virtual bool IsSwitching() const = 0;
  virtual int Volume() const = 0;
  virtual bool IsMuted() const = 0;
  // The program mode (pmLive, pmStream, pmClient, pmServer).
  virtual int ProgramMode() const = 0;
  // The status line's text.
  virtual QString StatusText() const = 0;
  // The video is in the full-screen window (the program's full-screen mode).
  virtual bool IsFullscreen() const = 0;
  // The window's OSD forms; null before the video frame exists.
  virtual TBoxOSD* OSD() const = 0;
  // The window stays on top of other windows (the menu's "Always On Top").
  virtual bool IsAlwaysOnTop() const = 0;
};

// The box window as the UI sees it: a widget with the interfaces (the
// status bar's source too: statistics under WindowLock, the box's clock)
// and the signals of its state.
class TBoxWindowBase : public QWidget,
                       public IBoxActions,
                       public IBoxView,
                       public TBoxStatusSource {
  Q_OBJECT

 public:
  using QWidget::QWidget;
  ~TBoxWindowBase() override;

 signals:
  // The player started, stopped, paused or resumed.
  void PlayStateChanged();
  // The window shows another box (SwitchBox), or its box's session started
  // or failed (the box's NotStarted changed).
  void BoxChanged();
  // The box's current channel or bouquet changed (a bouquet's channel list
  // too, when a zap adds or removes sub-channels).
  void ChannelChanged();
  void BouquetChanged();
  // A recording started or ended (also when it failed).
  void RecordingChanged(bool Recording);
  // A zap, stream switch or restart began or ended.
  void BusyChanged(bool Busy);
  void VolumeChanged(int BarValue);
  void MuteChanged(bool Muted);
  // The program mode was set up (a session start in a mode).
  void ModeChanged(int Mode);
  // The box's EPG grabber was started (true) or stopped.
  void EPGStateChanged(bool Running);
  // The current channel's stream information was read again (or its
  // programme is due to be read again), or the box's transport (UDP or
  // HTTP) changed.
  void StreamInfoChanged();
  void StatusTextChanged(const QString& Text);
  // The playing player's statistics, copied each second (TimerTime) while
  // the window shows a box: for the info OSD's bitrate and lost buffers and
  // the channel combo's repaint.
  void StatsChanged(const TVLCStats& Stats);
};
