#pragma once
// TBoxStatus: the status bar at the bottom of a box window. Panel 0 shows the
// last status text, panel 1 the bitrate with a small audio-loss gauge, panel 2
// the box's clock; the bar's tool tip joins panels 0 and 2. Double-clicking
// it opens the log file. GUI thread only.
//
// The status bar reads the box only through TBoxStatusSource, which the box
// window implements; it never owns the source.

#include <cstdint>
#include <string>
#include <string_view>

#include <QColor>
#include <QRect>
#include <QWidget>

#include "DateTime.h"
#include "VLCStats.h"
#include "WordTables.h"

class QLabel;
class QPainter;
class QStatusBar;
class QTimer;

// What the status bar needs to know of a box. Called on the GUI thread only;
// an exception thrown here is swallowed by the status bar.
class TBoxStatusSource {
 public:
  enum TChannelKind { ckNone, ckTV, ckRadio };

  virtual ~TBoxStatusSource() = default;
  // The program is still starting (the global Starting flag).
  virtual bool Starting() const = 0;
  // The kind of the box's current channel; ckNone without one.
  virtual TChannelKind CurrentChannelKind() const = 0;
  // Copies the box's player statistics (TVLC::Stats) into Stats while holding
  // WindowLock, which the statistics thread writes them under. False, Stats
  // untouched, when the box has no player holder.
  virtual bool ReadStats(TVLCStats& Stats) const = 0;
  // The box's clock now: the PC's time minus the box's ClockOffset.
  virtual TDateTime BoxNow() const = 0;
};

// The audio-loss gauge inside the bitrate panel Panel (Qt's inclusive
// rectangle of the panel). A 1-pixel black Frame; inside it Bar in BarColour:
// green and full without lost audio buffers, else red, rising from the
// bottom by the share of lost buffers per hundred, at least 2 pixels.
struct TGaugeShape {
  QRect Frame;
  QRect Bar;
  QColor BarColour;
};
TGaugeShape GaugeShape(const QRect& Panel, int32_t LostABuffers);

// A bitrate as shown: the shortest decimal text of the float, "." whatever
// the locale ("4321.5", "0").
std::string BitrateText(float Bitrate);

class TBoxStatus : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBitratePanelWidth = 63;
  static constexpr int kClockPanelWidth = 85;

  // Starts TimerClock at once: the clock runs for the frame's whole life.
  explicit TBoxStatus(QWidget* Parent = nullptr);

  // Remembers Box (null: no box) and Text. An empty Text only lays the panels
  // out; without a box nothing changes on screen. Otherwise panel 0 shows
  // Text with a leading blank, panel 1's text becomes the current channel's
  // bitrate + "kb/s" (demux bitrate for TV, input bitrate for radio) or, at
  // bitrate 0, the word of Mode; the tool tip is renewed.
  void SetStatus(TBoxStatusSource* Box, std::string_view Text);

  // Panel Index's text (0 to 2); panel 1's text is what it holds, the panel
  // itself draws the bitrate and the gauge. Empty for another index.
  QString PanelText(int Index) const;
  int PanelWidth(int Index) const;

  QStatusBar* StatusBar = nullptr;
  // The program's mode, set by the main form once it is settled.
  TProgramMode Mode = pmLive;
  // The box last given to SetStatus; not owned. The box window hands over
  // null before its source goes away.
  TBoxStatusSource* Box = nullptr;
  std::string LastText;
  std::string LastPanelText;
  QTimer* TimerClock = nullptr;

  // Draws panel 1 into Rect; the panel's paint event calls it.
  void StatusBarDrawPanel(QPainter& Canvas, const QRect& Rect);

 public slots:
  // Every second: repaints and, once started and with a box, puts the box's
  // clock into panel 2 as "dd.mm | hh:nn".
  void ClockTimer();
  // Opens Lumivo.log in the data folder.
  void StatusBarDblClick();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void LayoutPanels();
  void PaintVLCGauge(QPainter& Canvas, const QRect& Rect, int PanelWidth);
  void UpdateHint();

  QLabel* FPanel0 = nullptr;
  QWidget* FPanel1 = nullptr;
  QLabel* FPanel2 = nullptr;
  QString FPanel1Text;
};
