#pragma once
// TDetailsPanel: one presentation of the details OSD, the full-screen set or
// the windowed one: a navy panel with a dark grey header strip (channel and
// title, the box's clock, the close "x"), the short information, the
// description, and a bottom row with the previous and next buttons, the
// time span, the red timer dot and the date. Its elements keep their places
// against the panel's edges whenever it resizes. GUI thread only.
//
// Every text is plain: guide texts are never read as markup.

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class TOSDButton;

class TDetailsPanel : public QWidget {
  Q_OBJECT

 public:
  // The design sizes: full screen 581 x 469, the window 486 x 339.
  TDetailsPanel(QWidget* Parent, bool FullScreen);

  bool FullScreen() const { return FFullScreen; }
  // The fonts of the information and the description: enlarged by 5 points
  // with Large.
  void SetLargeText(bool Large);
  // One page of the description down or up.
  void PageDescription(bool Down);

  QLabel* Header = nullptr;  // channel and title
  QLabel* Time = nullptr;    // the clock
  QLabel* Info = nullptr;    // the short information (bold italic)
  QPlainTextEdit* Description = nullptr;
  QLabel* TimeSpan = nullptr;
  QLabel* TimerDot = nullptr;  // red, hidden unless a timer covers the programme
  QLabel* Date = nullptr;
  TOSDButton* CloseButton = nullptr;
  TOSDButton* PrevButton = nullptr;
  TOSDButton* NextButton = nullptr;

 signals:
  void CloseClicked();
  void PrevClicked();
  void NextClicked();

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  bool FFullScreen;
  int FStripHeight;
};
