#pragma once
// TFrmOSD_Audio: the current channel's audio tracks over the video, the
// chosen one selected. Enter or a double-click switches to the selected
// track (the window's audio switch) and closes. GUI thread only.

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
  // The selected row's track becomes the window's (nothing without a
  // selection; a row without a PID changes nothing). Close: the OSD closes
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
};
