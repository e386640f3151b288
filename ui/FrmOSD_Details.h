#pragma once
// TFrmOSD_Details: one guide programme of a channel in full over the video:
// channel and title, the short information, the description (read-only, no
// caret, paged by Up/Down and the wheel), time span, duration, date and the
// red dot of a record timer. Left/Right step the channel's programmes,
// zap up/down its neighbours in the current bouquet (no zap), End/Home the
// bouquets; the record key toggles a timer; Enter zaps to a channel other
// than the current one. GUI thread only.
//
// The channel is held as a shared pointer and the programme by its position
// in the channel's Programs; the EPG thread replaces and shrinks that list,
// so every use reads it under the box's model lock and checks the position.

#include <memory>

#include "FrmOSD.h"

class QPlainTextEdit;
class TChannel;
class TChannelProgram;

class TFrmOSD_Details : public TFrmOSD {
  Q_OBJECT

 public:
  TFrmOSD_Details(QWidget* OwnerPanel, TBoxWindowBase* Window);

  // Shows programme ProgramIndex (its Index: the position in Channel's
  // Programs; for a channel without programmes its current programme).
  // Nothing without a box or channel.
  void ShowDetails(TKelbo* Box, std::shared_ptr<TChannel> Channel, int ProgramIndex,
                   bool AutoHide, bool FullScreen);
  // Fills the fields for programme Index of Channel; nothing for a negative
  // index.
  void ShowProgram(const std::shared_ptr<TChannel>& Channel, int Index);
  // Hides; ProgramIndex goes back to the channel's current programme; the
  // channel or programme list, when shown, gets the focus back.
  void CloseOSD();
  bool HandleKey(const TKeyPress& Key) override;
  // One wheel notch: a page of the description.
  void HandleWheel(bool Down) override;

  // The record key: adds a record timer for the programme shown or removes
  // the one that flags it.
  void LblAddTimerClick();
  void PnlEpgPrevClick();
  void PnlEpgNextClick();
  void PnlEpgChanUp();
  void PnlEpgChanDown();

  int ProgramIndex = 0;
  std::shared_ptr<TChannel> Channel;
  bool LargeTextFull = false, LargeTextWindow = false;
  bool LargeText = false;
};
