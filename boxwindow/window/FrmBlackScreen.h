#pragma once
// TFrmBlackScreen: the black cover over the whole monitor while a channel
// switch runs in full screen, with the status text on it (plain black for
// TV, the radio picture for radio). Lives for the whole run and is only
// shown and hidden. GUI thread only: the statistics thread hands its
// HideAfter to the GUI thread.
//
// Its window flags (stay on top, no task-bar button, no frame) are fixed at
// construction: a top-level window of its own, owned by nobody.

#include <QTimer>
#include <QWidget>

class QLabel;
class TChannel;

class TFrmBlackScreen : public QWidget {
  Q_OBJECT

 public:
  TFrmBlackScreen();

  // Nothing when already visible. Otherwise empties both status labels,
  // logs "SHOW BLACKSCREEN", shows the radio picture for a radio channel
  // (plain black for TV; a null channel keeps the last choice), and shows
  // the form over the whole monitor, cursor hidden, with the focus.
  void ShowFor(const TChannel* Channel);
  // Nothing when not visible. Otherwise logs "HIDE BLACKSCREEN" and hides
  // the form after Milliseconds (TimerShow), at once for 0.
  void HideAfter(int Milliseconds);

  QLabel* LblStatusTV = nullptr;
  QWidget* Background = nullptr;
  QLabel* ImgBackground = nullptr;
  QLabel* LblStatusRadio = nullptr;
  QTimer TimerShow;

 public slots:
  void TimerShowTimer();

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FitToMonitor();
};

// The program's black screen, made by the program block.
extern TFrmBlackScreen* FrmBlackScreen;
