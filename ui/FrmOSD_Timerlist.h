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

#include <QColor>

#include "DateTime.h"
#include "FrmOSD.h"

class TNoVScrolllistbox;
struct TRecTimer;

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
};

// The text colour of Timer's row at BoxNow: lime while Active, grey when it
// started before BoxNow, red with Error, else white.
QColor TimerRowColor(const TRecTimer& Timer, TDateTime BoxNow);
