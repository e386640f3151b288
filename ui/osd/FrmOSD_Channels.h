#pragma once
// TFrmOSD_Channels: the channel list over the video. One row per channel of
// a bouquet: logo, name, the programme running now (the song for radio) with
// its minutes, the next one and a progress bar, repainted every 3 s. Left
// and Right browse the bouquets (the box's current bouquet index follows;
// every way the list closes sets it back); Enter or a double-click zaps.
// GUI thread only.
//
// Rows hold their channels as shared pointers and read the programmes under
// the box's model lock: the EPG thread replaces them.

#include <QString>
#include <memory>
#include <string>

#include "FrmOSD.h"

class TBouquet;
class TChannel;
class TNoVScrolllistbox;
class TOSDListPanel;

class TFrmOSD_Channels : public TFrmOSD {
  Q_OBJECT

 public:
  static constexpr int kChannelsUpdateInterval = 3000;

  TFrmOSD_Channels(QWidget* OwnerPanel, TBoxWindowBase* Window);

  // Lists the box's current bouquet, selects its current channel and shows.
  // Nothing without a box, current bouquet or channel.
  void ShowChannels(TKelbo* Box, bool AutoHide, bool FullScreen);
  // Hides and sets the box's current bouquet index back to its current
  // bouquet; the bouquet list, when shown, gets the focus back.
  void CloseOSD();
  // Every hide (hide-all, auto-hide, leaving full screen) closes as
  // CloseOSD does.
  void HideOSD() override;
  // The header of both sets ("<bouquet> (<count>)").
  void SetHeader(const QString& Text);
  bool HandleKey(const TKeyPress& Key) override;
  // One wheel notch: a page up or down; the selection stays.
  void HandleWheel(bool Down) override;

  // The previous (Right false) or next bouquet, without wrap-around; the
  // box's current bouquet index follows. Nothing in stream mode.
  void StepBouquet(bool Right);
  // One page of rows up or down (buttons and wheel); the selection stays.
  void PageList(bool Down);
  // The double-click: zaps to the selected channel (SwitchChannel, so a
  // browsed bouquet becomes current) and closes. Nothing in stream mode or
  // without a selected row.
  void ZapSelected();

  // The bouquet listed (its BouquetIndex).
  int ShownBouquetIndex = 0;
  TNoVScrolllistbox* List = nullptr;  // made at the first show

  // The two sets: full screen and windowed.
  TOSDListPanel* PnlEPGChannelsF = nullptr;
  TOSDListPanel* PnlEPGChannels = nullptr;

 protected:
  // The full-screen show tick also hides the info bar and the details and
  // selects the box's current channel again.
  void TimerShowTimer() override;
  // Repaints the rows (programmes, progress) unless the details show.
  void TimerUpdateTimer() override;
  // Wheel events on the form and its list are taken without effect: the
  // window's input pages the list once per notch (HandleWheel).
  void wheelEvent(QWheelEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ChooseSet(bool FullScreenArg);
  void MakeList();
  // Fills the list with Bouquet's channels and sets the header; Select: the
  // row to select and show at the top (-1: the bouquet's LastChannelIndex).
  void FillList(const std::shared_ptr<TBouquet>& Bouquet, int Select);
  void DrawRow(QPainter& Painter, int Row, const QRect& Rect, bool Selected, bool Focused);
  // Sets the box's current bouquet index back to its current bouquet.
  void RestoreBouquetIndex();
  bool StreamMode() const;
  std::shared_ptr<TChannel> Selected() const;
};

// --- A row's texts, as plain functions (the caller holds the model lock)

// "20:15 Title - Song (30/60 min)": start and title, for radio " - " and the
// first line of the description without "Titel: ", then elapsed and
// remaining minutes ("95/0 min" once over); the placeholder title "..."
// alone after the start. A minute text that is no number counts as 0.
std::string ChannelRowNowLine(const TChannel& Channel);
// "21:45 Next (30 min)" for TV; empty for radio.
std::string ChannelRowNextLine(const TChannel& Channel);
