#pragma once
// TFrmOSD_Bouquets: the box's bouquets over the video. Enter switches the
// window to the chosen bouquet and opens the channel list over this one; a
// double-click does the same but closes this list. GUI thread only.

#include "FrmOSD.h"

class TNoVScrolllistbox;

class TFrmOSD_Bouquets : public TFrmOSD {
  Q_OBJECT

 public:
  TFrmOSD_Bouquets(QWidget* OwnerPanel, TBoxWindowBase* Window);

  // Lists the box's bouquets, selects the current one and shows. Nothing
  // without a box.
  void ShowBouquets(TKelbo* Box, bool AutoHide, bool FullScreen);
  void CloseOSD();
  bool HandleKey(const TKeyPress& Key) override;
  void HandleWheel(bool Down) override;
  // The list takes the keyboard focus (the channel list closed over it).
  void FocusList();

  TNoVScrolllistbox* List = nullptr;  // made at the first show
};
