#pragma once
// TFrmOSD_Timerlist: the record timers over the video. One row per timer of
// the settings: start and stop, length, name and channel, repeat and type,
// in lime while it records, grey once started, red with a validation error,
// else white. The delete key deletes the selected timer, the record key
// switches it between record and switch channel; both are written to the
// settings file at once. GUI thread only.
//
// Row n shows the timer at position n of the settings' timers; a row
// outside the list (the timers changed since the fill) is drawn empty.

#include "DateTime.h"
#include "FrmOSD.h"
#include "NoVScrolllistbox.h"

class TOSDListPanel;

class TFrmOSD_Timerlist : public TFrmOSD {
  Q_OBJECT

 public:
  TFrmOSD_Timerlist(QWidget* OwnerPanel, TBoxWindowBase* Window);

  // Lists the timers, selects the first that records or starts after the
  // box's clock (else the first) and shows. Nothing without a box.
  void ShowTimerlist(TKelbo* Box, bool AutoHide, bool FullScreen);
  // Hides; the programme list, when shown, gets the focus back.
  void CloseOSD();
  bool HandleKey(const TKeyPress& Key) override;
  // One wheel notch: a page up or down; the selection stays.
  void HandleWheel(bool Down) override;
  // The delete key: the selected timer is deleted and the list filled
  // again.
  void DeleteSelected();
  // The record key: the selected timer's type switches.
  void ToggleSelected();
  void PageList(bool Down);

  TNoVScrolllistbox* List = nullptr;  // made at the first show

  // The two sets: full screen and windowed.
  TOSDListPanel* PnlEPGTimerlistF = nullptr;
  TOSDListPanel* PnlEPGTimerlist = nullptr;

 protected:
  // The full-screen show tick hides the info bar and closes the details,
  // and selects the first timer that records or starts after the box's
  // clock again.
  void TimerShowTimer() override;
  // Repaints the rows unless the channel list shows, then the base tick.
  void TimerUpdateTimer() override;
  void wheelEvent(QWheelEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ChooseSet(bool FullScreenArg);
  void MakeList();
  // Fills the rows with the timers and selects the first that records or
  // starts after the box's clock (else the first).
  void FillList();
  // The first row whose timer records or starts after the box's clock; -1
  // when none does.
  int FirstDueRow() const;
  void SelectRow(int Row);
  void DrawRow(QPainter& Painter, int Row, const QRect& Rect, TNoVScrolllistbox::TRowState State);
  TDateTime BoxNow() const;
};
