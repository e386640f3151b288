#pragma once
// TFrmOSD_Numbers: the channel-number entry over the video. Up to four
// digits typed (a fifth starts a new number) or a number stepped with Up and
// Down; the info bar previews the channel of that number; Enter zaps to it
// (not in stream mode); Esc, the OSD host's hide-all or the auto-hide
// (osdshowtime after the last key) close it. GUI thread only.

#include <QString>
#include <memory>

#include "FrmOSD.h"

class QLabel;
class TChannel;

class TFrmOSD_Numbers : public TFrmOSD {
  Q_OBJECT

 public:
  TFrmOSD_Numbers(QWidget* OwnerPanel, TBoxWindowBase* Window);

  // Number -1: the entry starts with the digit of Key (a virtual key 48 to
  // 57 or 96 to 105); otherwise it starts with Number. The entry is empty
  // at every show.
  void ShowNumbers(TKelbo* Box, int Key, int Number, bool AutoHide, bool FullScreen);
  // Hides the info bar, then itself.
  void CloseOSD();
  bool HandleKey(const TKeyPress& Key) override;
  // The digit of Key into the first empty place; nothing while Number is
  // 9999 or for a key that is no digit. Position is not consulted.
  void AddDigit(int Position, int Key);
  void ClearDigits();
  // Shows Value's digits (nothing for 0) and previews its channel.
  void SetNumber(int Value);
  // The first channel, in bouquet and channel order, numbered Number (its
  // GlobalIndex + 1); null when none is.
  std::shared_ptr<TChannel> NumberedChannel() const;

  // The digit a virtual key stands for, -1 for none.
  static int DigitOfKey(int VirtualKey);

  int Digit[4] = {-1, -1, -1, -1};
  int Number = 0;
  QString NumberText;

  QWidget* PnlEPGNumbersF = nullptr;
  QWidget* PnlEPGNumbers = nullptr;
  QLabel* LblNrF[4] = {};
  QLabel* LblNr[4] = {};

 protected:
  void TimerHideTimer() override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void ChooseSet(bool FullScreen);
  void PlaceSets();
  void ShowDigits();
  void Preview();
  bool StreamMode() const;
};
