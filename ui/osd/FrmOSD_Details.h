#pragma once
// TFrmOSD_Details: one guide programme of a channel in full over the video:
// channel and title, the short information, the description (read-only, no
// caret, paged by Up/Down and the wheel), time span, duration, date and the
// red dot of a record timer. Left/Right step the channel's programmes,
// zap up/down its neighbours in its bouquet (no zap), End/Home the
// bouquets; the record key toggles a timer; Enter zaps to a channel other
// than the current one. GUI thread only.
//
// The channel is held as a shared pointer and the programme by its position
// in the channel's Programs; the EPG thread replaces and shrinks that list,
// so every use reads it under the box's model lock and checks the position.

#include <memory>
#include <string>

#include "FrmOSD.h"

class TChannel;
class TChannelProgram;
class TDetailsPanel;

class TFrmOSD_Details : public TFrmOSD {
  Q_OBJECT

 public:
  // The virtual keys that step the bouquets, whatever their hotkeys.
  static constexpr int kVkEnd = 35, kVkHome = 36;

  TFrmOSD_Details(QWidget* OwnerPanel, TBoxWindowBase* Window);

  // Shows programme ProgramIndex (its Index: the position in Channel's
  // Programs; for a channel without programmes its current programme).
  // Nothing without a box or channel.
  void ShowDetails(TKelbo* Box, std::shared_ptr<TChannel> Channel, int ProgramIndex,
                   bool AutoHide, bool FullScreen);
  // Fills the fields for programme Index of Channel; nothing for a negative
  // index or a null channel. An index past the end of a list that shrank
  // shows its last programme (ProgramIndex follows).
  void ShowProgram(const std::shared_ptr<TChannel>& Channel, int Index);
  // Hides; ProgramIndex goes back to the channel's current programme; the
  // list of the programme or channel list, when shown, gets the focus back.
  void CloseOSD();
  bool HandleKey(const TKeyPress& Key) override;
  // One wheel notch: a page of the description.
  void HandleWheel(bool Down) override;

  // The record key: adds a record timer for the programme shown (not for
  // one that has ended) or removes the one that flags it.
  void LblAddTimerClick();
  // The channel's previous and next programme; nothing at either end.
  void PnlEpgPrevClick();
  void PnlEpgNextClick();
  // The neighbouring channel of the channel's bouquet, its current
  // programme; nothing at either end or when the neighbour cannot be read.
  // No zap.
  void PnlEpgChanUp();
  void PnlEpgChanDown();

  // The working set: the full-screen or the windowed panel, by the last show.
  TDetailsPanel* Panel() const;

  int ProgramIndex = 0;
  std::shared_ptr<TChannel> Channel;
  bool LargeTextFull = false, LargeTextWindow = false;
  bool LargeText = false;

  TDetailsPanel* PnlEPGDetailsF = nullptr;
  TDetailsPanel* PnlEPGDetails = nullptr;

 protected:
  void TimerShowTimer() override;
  void TimerUpdateTimer() override;
  void wheelEvent(QWheelEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ChooseSet(bool FullScreen);
  // The shown set takes the keyboard focus, so that no list beneath acts
  // on the keys the details use.
  void FocusPanel();
  void ToggleLargeText();
  void StepProgram(int Step);
  void StepChannel(int Step);
  void StepBouquet(int Step);
  // Esc: the info bar goes too.
  void HideInfo();
  bool IsCurrentChannel() const;
};

// --- What the details show, as a plain function (tested on its own)

struct TDetailsTexts {
  std::string Header;       // "<channel>, <title>"
  std::string Info;         // the short information; empty: the label hides
  std::string Description;  // the long description
  std::string TimeSpan;     // "20:15-21:45 (90min)"; without a next programme "20:15 (90min)"
  std::string Date;
};

// The programme the details show for Index of Channel (the caller holds the
// model lock; the pointers are valid while it is held): Programs[Index],
// its successor in Next (null after the last); without programmes the
// current programme and the next one (null when it has no start time).
// Index past the end of a non-empty list gives the last programme, and
// Index becomes its position. Null for a negative index.
TChannelProgram* DetailsProgram(TChannel& Channel, int& Index, const TChannelProgram** Next);
TDetailsTexts DetailsTextsOf(const TChannel& Channel, const TChannelProgram& Program,
                             const TChannelProgram* Next);
