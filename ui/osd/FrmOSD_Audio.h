#pragma once
// TFrmOSD_Audio: the current channel's audio tracks over the video, the
// chosen one selected. Enter or a double-click chooses the selected track
// as the audio menu does (the window's Audio1Click with its PID) and closes.
// GUI thread only.

#include "FrmOSD.h"

class TNoVScrolllistbox;
class TOSDListPanel;

class TFrmOSD_Audio : public TFrmOSD {
  Q_OBJECT

 public:
  TFrmOSD_Audio(QWidget* OwnerPanel, TBoxWindowBase* Window);

  // Lists the current channel's track names (its stream information) and
  // selects the chosen one. Nothing without a box or current channel.
  void ShowAudio(TKelbo* Box, bool AutoHide, bool FullScreen);
  void CloseOSD();
  bool HandleKey(const TKeyPress& Key) override;
  void HandleWheel(bool Down) override;
  // One page of rows up or down; the selection stays.
  void PageList(bool Down);
  // The selected row's track is chosen through the window's menu commands
  // (nothing without a selection; a row without a PID chooses nothing). Close: the OSD closes
  // before the switch (Enter) or after it (double-click).
  void ChooseTrack(bool CloseFirst);

  TNoVScrolllistbox* List = nullptr;  // made at the first show

  TOSDListPanel* PnlEPGAudioF = nullptr;
  TOSDListPanel* PnlEPGAudio = nullptr;

 protected:
  void TimerUpdateTimer() override;
  void resizeEvent(QResizeEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ChooseSet(bool FullScreenArg);
  void MakeList();
  void PlaceSets();
  // The PID of the track at Row of the list; -1 for none.
  int RowPid(int Row) const;
};
