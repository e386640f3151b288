#pragma once
// TFrmOSD: the base of the OSD forms drawn over a box window's video (info
// bar, lists, details, number entry, box OSD viewer, telnet console). GUI
// thread only.
//
// A form is a native panel (TOSDPanel) on the video frame's Panel1, its
// OwnerPanel, and always covers all of it; full screen moves the whole frame
// into the full-screen window, so the form needs no window of its own. It
// holds two sets of elements as direct children: the full-screen set (names
// ending in F, laid out against the whole panel, which then covers the
// monitor) and the windowed set (laid out against the video). Each show
// picks one set by its FullScreen argument, hides the other, and points the
// working references (ActivePanel, TimeLabel, HeaderLabel, and each form's
// own) at it. MakeTransparent cuts the form with setMask to its visible
// children, so the video shows everywhere else; it runs again whenever a
// child shows, hides, moves or resizes, and when OwnerPanel resizes.
//
// Each form reaches its own box window through Window (ui/BoxWindowSeam.h)
// and the other forms of the window through Window->OSD().

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRegion>
#include <initializer_list>

#include "OSDPanel.h"

class QChildEvent;
class QLabel;
class QTimer;
class TBoxWindowBase;
class THotKeyLumivo;
class TKelbo;

// The look the forms share: DejaVu Sans, bold, antialiased, Pixels high; a
// size in points at 96 dpi as pixels (16 pt = 21 px).
QFont OSDFont(int Pixels);
int PointsToPixels(int Points);
inline const QColor kOSDNavy{0x00, 0x00, 0x80};
inline const QColor kOSDDarkGrey{0x40, 0x40, 0x40};  // the dark 3-D shadow colour
inline const QColor kOSDSilver{0xC0, 0xC0, 0xC0};

class TFrmOSD : public TOSDPanel {
  Q_OBJECT

 public:
  // Design intervals of the three timers, in milliseconds.
  static constexpr int kUpdateInterval = 300, kShowInterval = 200, kHideInterval = 200;
  // The interval HideOSD leaves on TimerHide.
  static constexpr int kHiddenHideInterval = 50;

  // OwnerPanel: the video frame's Panel1 (Qt parent). Window: the box window
  // the form belongs to, not owned; it outlives its forms.
  TFrmOSD(QWidget* OwnerPanel, TBoxWindowBase* Window);
  // Stops the three timers first.
  ~TFrmOSD() override;

  // Shows the form (the form's own show operations call it last). Nothing
  // while it is shown already: a running auto-hide countdown goes on. Box is
  // stored; a box without a current channel shows nothing. Windowed: shown
  // at once, in front, and pending events are processed. Full screen: shown
  // kShowInterval ms later by TimerShow (a HideOSD before cancels it). With
  // AutoHide the form hides osdshowtime ms (settings) after this call.
  virtual void ShowOSD(TKelbo* Box, bool AutoHide, bool FullScreen);
  // The plain panel show of TOSDPanel (no box, windowed, no auto-hide).
  void ShowOSD() override;
  // Stops the three timers (TimerHide's interval becomes
  // kHiddenHideInterval), hides the form and processes pending events.
  void HideOSD() override;
  // False until the first show; then whether the active set is on screen
  // (full screen: the form itself, windowed: ActivePanel).
  bool IsShown() const override;
  // TimeLabel's caption becomes the box's clock "hh:nn" (the PC's time
  // minus the box's clock offset); nothing without a box or label.
  virtual void UpdateOSD();
  // Cuts the form to the union of its visible direct children.
  void MakeTransparent();

  TKelbo* Box = nullptr;  // the box whose data the form shows; not owned
  bool AutoHide = false;
  bool FullScreen = false;

  QTimer* TimerUpdate = nullptr;  // kUpdateInterval unless a form sets another
  QTimer* TimerShow = nullptr;    // the delayed full-screen show
  QTimer* TimerHide = nullptr;    // the auto-hide expiry

 protected:
  // The update tick: a full-screen form hides once the program has left
  // full screen (Window->IsFullscreen() false); then UpdateOSD.
  virtual void TimerUpdateTimer();
  // The auto-hide expiry: HideOSD.
  virtual void TimerHideTimer();
  // The delayed full-screen show: stops TimerShow, shows and raises the form
  // with the full-screen set, activates the window, processes pending events
  // and starts TimerUpdate.
  virtual void TimerShowTimer();

  // The key protocol shared by the forms' HandleKey: the action the key is
  // bound to in the hotkey manager (digit keys without modifiers come as
  // key_number), or null (no manager, no action). Each form first checks
  // that it is shown and that no form taking precedence over it is.
  static const THotKeyLumivo* KeyAction(const TKeyPress& Key);
  // The virtual key of Esc: a form that closes on Esc tests it only after
  // KeyAction found an action for the key.
  static constexpr int kVkEscape = 27;

  // Makes the form cover OwnerPanel and keep its mask current.
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // Watches each new child for the mask.
  void childEvent(QChildEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

  // The set the show picks: Shown's widgets are shown, Hidden's hidden (the
  // forms call it with their full-screen and windowed panels before
  // ShowOSD).
  static void ShowSet(std::initializer_list<QWidget*> Shown, std::initializer_list<QWidget*> Hidden);
  // Where a windowed element placed at x Left in the box window goes in
  // OwnerPanel: the video frame's x in the window is subtracted (0 while
  // the frame is in the full-screen window).
  int WindowX(int Left) const;

  TBoxWindowBase* Window = nullptr;
  QWidget* OwnerPanel = nullptr;
  // The set shown: the windowed panel or the full-screen panel; null until
  // the first show.
  QPointer<QWidget> ActivePanel;
  QPointer<QLabel> TimeLabel;    // the header clock of the active set
  QPointer<QLabel> HeaderLabel;  // the header text of the active set

 private:
  QRegion FLastMask;
};
