#pragma once
// TBoxVideo: the video frame of a box window. Panel1 fills the frame and
// owns the OSD forms; inside it Video, the native window that the playing
// libvlc instance draws into, and Background, the picture shown for radio
// channels (hidden for TV). GUI thread only.
//
// libvlc's own key and mouse input is off (TLibVLC), so X delivers input on
// the video to Video; the frame hands keys and the mouse of Video and
// Background to InputHandler and lets them go on to the window.
//
// While no pictures come for a playing stream (the statistics thread sees
// none decoded, or the stream watch holds the stream as lost) NoPicture, a
// native black window, covers Video: nothing plays then, and libvlc's output
// need not draw its last picture again, so a spot that an OSD form leaves
// could stay black over it. The OSD forms (and the radio picture) stay above
// the cover, and its input goes where Video's goes.
//
// Full screen moves the whole frame (TLibVLC::ToggleFullScreen with the
// frame as control); after every re-parent the frame raises the shown OSD
// forms above the video again and activates its new window. Background, the
// video's companion there, goes along inside the frame, so that in full
// screen too the radio picture lies over the video and under the forms.
// Moved out on its own, it is put back hidden for TV.

#include <QWidget>
#include <functional>
#include <memory>

#include "BoxOSD.h"

class QLabel;
class QPixmap;

// The picture shown for a radio channel, in the video frame and on the black
// screen.
QPixmap RadioPicture();

class TBoxVideo : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDesignWidth = 502, kDesignHeight = 355;

  explicit TBoxVideo(QWidget* Parent = nullptr, const TOSDFormFactory& Forms = {});
  ~TBoxVideo() override;

  // Switches between the black video (TV) and the radio picture.
  void ShowRadioBackground(bool Radio);
  // Covers the video with black (Cover), or shows it again.
  void ShowNoPicture(bool Cover);

  QWidget* Panel1 = nullptr;
  QWidget* Video = nullptr;       // native; libvlc draws here
  QWidget* Background = nullptr;  // hidden unless radio
  QWidget* NoPicture = nullptr;   // hidden unless no data comes
  QLabel* Image2 = nullptr;       // stretched into Background
  std::unique_ptr<TBoxOSD> OSD;

  // Sees key presses and releases, mouse buttons, double clicks, moves and
  // the wheel on the video area before the window does; answers true to
  // swallow the event.
  std::function<bool(QEvent& Event)> InputHandler;

 protected:
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void RestoreStacking();
  void QueueRestack();
  bool FRadio = false;
  bool FNoPicture = false;
};
