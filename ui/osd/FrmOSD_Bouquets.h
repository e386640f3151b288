#pragma once
// TFrmOSD_Bouquets: the box's bouquets over the video. Enter switches the
// window to the chosen bouquet and opens the channel list over this one; a
// double-click does the same but closes this list. GUI thread only.

#include "FrmOSD.h"

class TNoVScrolllistbox;
class TOSDListPanel;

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

  // One page of rows up or down (buttons and wheel); the selection stays.
  void PageList(bool Down);
  // The chosen bouquet becomes the window's and the channel list shows it.
  // Double-click (Close true): this list closes first; Enter and
  // key_osd_channels: it stays open beneath. Nothing in stream mode or
  // without a box or a selected row.
  void ChooseBouquet(bool Close);

  TNoVScrolllistbox* List = nullptr;  // made at the first show

  // The two sets: full screen and windowed.
  TOSDListPanel* PnlEPGBouquetsF = nullptr;
  TOSDListPanel* PnlEPGBouquets = nullptr;

 protected:
  // The full-screen show tick hides the info bar and the details and
  // selects the current bouquet again before the form shows.
  void TimerShowTimer() override;
  // Repaints the rows unless the channel list shows over them.
  void TimerUpdateTimer() override;
  // Wheel events on the form and its list are taken without effect: the
  // window's input pages the list once per notch (HandleWheel).
  void wheelEvent(QWheelEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ChooseSet(bool FullScreenArg);
  void MakeList();
  // Selects the box's current bouquet and shows it at the top.
  void SelectCurrent();
  bool StreamMode() const;
};
