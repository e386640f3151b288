#pragma once
// TFrmOSD_Info: the info bar at the bottom of the video: the channel's name,
// the box's clock, now and next, elapsed and remaining minutes, logo,
// programme progress, stream line, sleep minutes, record icon, the red dot
// of a timed next programme, bitrate with the lost-audio-buffer gauge, sound
// icon and volume bar. Refreshed every 300 ms while shown. GUI thread only.
//
// The channel is held as a shared pointer: the EPG thread replaces channels
// and programmes, so every refresh reads them under the box's model lock and
// draws what it copied.

#include <array>
#include <memory>
#include <string>

#include "FrmOSD.h"
#include "VLCStats.h"

class QLabel;
class QPainter;
class QPixmap;
class QWheelEvent;
class QProgressBar;
class TChannel;
class TChannelProgram;
class TLogo;
class TPaintBox;

// One presentation's elements of the info bar: the full-screen set (laid
// out by anchors against the form) or the windowed set (by LayoutPanels).
struct TInfoSet {
  QWidget* InfoPanel = nullptr;  // navy: name, clock, programmes, minutes
  QWidget* ShadowPanel1 = nullptr;  // behind the logo box
  QWidget* ShadowPanel2 = nullptr;  // behind the info and stats panels
  QWidget* LogoPanel = nullptr;
  QWidget* StatsPanel = nullptr;  // dark grey: stream line, sleep, bitrate, sound
  QWidget* BarPanel = nullptr;    // white: the programme progress
  QLabel* HeaderLabel = nullptr;  // the channel's name
  QLabel* TimeLabel = nullptr;
  QLabel* LogoImage = nullptr;
  QLabel* ProgramLabel = nullptr;
  QLabel* StatsLabel = nullptr;
  QLabel* ElapsedLabel = nullptr;
  QLabel* DurationLabel = nullptr;
  QLabel* RecordImage = nullptr;
  QLabel* SleepLabel = nullptr;
  TPaintBox* BitrateBox = nullptr;
  TPaintBox* ProgressBox = nullptr;
  QLabel* SoundOffImage = nullptr;
  QLabel* SoundOnImage = nullptr;
  QProgressBar* VolumeBar = nullptr;
  QLabel* NextTimerDot = nullptr;

  // The panels that are the form's direct children.
  std::array<QWidget*, 6> Panels() const {
    return {ShadowPanel2, InfoPanel, ShadowPanel1, LogoPanel, StatsPanel, BarPanel};
  }
};

class TFrmOSD_Info : public TFrmOSD {
  Q_OBJECT

 public:
  TFrmOSD_Info(QWidget* OwnerPanel, TBoxWindowBase* Window);

  // Shows Channel's data. Nothing without a channel, nor in stream mode
  // while no stream is known (Options->Streams empty). Windowed: the
  // windowed set is laid out (LayoutPanels(false)).
  void ShowInfo(TKelbo* Box, std::shared_ptr<TChannel> Channel, const TVLCStats& Stats,
                bool AutoHide, bool FullScreen);
  // Stored; each shows at the next refresh.
  void SetVolume(int Value);
  void SetSleepMinutes(int Value);
  void SetSoundOn(bool Value);
  void SetRecording(bool Value);
  bool GetRecording() const { return Recording; }
  // The playing player's statistics (the window's TimerTime, each second).
  void SetStats(const TVLCStats& Value);
  // Windowed geometry against the video; TopOnly after the video-only view
  // changed. Nothing before the first show.
  void LayoutPanels(bool TopOnly);
  // Refreshes every element from Channel (null: only the values above).
  void UpdateInfo(const std::shared_ptr<TChannel>& Channel);
  // Sets Program's HasTimer: a record timer of the settings for its channel
  // starts at its start or stops at its stop. Nothing for null.
  static void FlagRecordTimer(TChannelProgram* Program);

  bool HandleKey(const TKeyPress& Key) override;
  // One wheel notch on the full-screen bar: the volume by 5 (nothing while
  // muted).
  void HandleWheel(bool Down) override;
  void HideOSD() override;

  std::shared_ptr<TChannel> Channel;  // the channel shown; null until ShowInfo
  int SleepMinutes = 0;
  int Volume = 0;  // 0 to 100
  bool SoundOn = true;
  bool Recording = false;
  TVLCStats Stats{};  // the last copy of the player's statistics

  // The two presentations and the one shown (null until the first
  // ShowInfo).
  TInfoSet FullSet, WindowSet;
  const TInfoSet* Active = nullptr;

 protected:
  void TimerUpdateTimer() override;
  void TimerHideTimer() override;
  void TimerShowTimer() override;
  // Clicks on the programme and logo labels.
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // The full-screen bar's wheel: HandleWheel per notch.
  void wheelEvent(QWheelEvent* Event) override;

 private:
  // Builds the full-screen set (anchored) and the windowed set (placed by
  // LayoutPanels); FrmOSD_InfoLayout.cpp.
  void BuildFullSet();
  void BuildWindowSet();
  void PaintProgressBox(QPainter& Painter, const QRect& Rect);
  // The details of the shown channel's current programme (auto-hide off).
  void ShowDetails(bool FullScreen);

  // What the progress bar draws, copied at each refresh.
  bool FHasDuration = false;
  long long FTotalSec = 0, FElapsedSec = 0;
  // The logo on screen and its label: scaled again only when either changes.
  std::shared_ptr<TLogo> FLogoShown;
  const QLabel* FLogoLabel = nullptr;
};

// --- What the bar shows, as plain functions (tested on their own)

// The stream line: aspect ratio, " | " resolution, then the audio names
// (" | " before the first, "/" between them): "16:9 | 720x576 |
// Deutsch/English". A radio channel's line has its audio mode in place of
// the picture's values: "stereo | Deutsch/English".
std::string InfoStreamLine(const TChannel& Channel);
// "30/60 min" and "90 min" from the programme's minute texts; false (the
// labels keep their text) when either text is empty. A text that is no
// number counts as 0.
bool InfoMinutes(const TChannelProgram& Program, std::string& Elapsed, std::string& Duration);

// The bitrate box: Stats' demux bitrate + "kb/s" centred, and the lost-audio
// gauge at its right edge (green and full without lost buffers, else red by
// the share per hundred, at least 2 pixels).
void PaintBitrateBox(QPainter& Painter, const QRect& Rect, const TVLCStats& Stats);
// A programme progress bar in Rect: silver, framed black, blue up to the
// elapsed share of total seconds (elapsed clamped to 0..total; total 0 or
// less: the frame only).
void PaintProgress(QPainter& Painter, const QRect& Rect, long long TotalSec, long long ElapsedSec);
// A minute or second text as a number; a text that is no decimal integer
// counts as 0.
long long InfoNumber(const std::string& Text);
// The icons: the record mark, and the loudspeaker on or off, Size pixels.
QPixmap RecordIcon(int Size);
QPixmap SoundIcon(int Size, bool On);
