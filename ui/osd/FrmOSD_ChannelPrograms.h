#pragma once
// TFrmOSD_ChannelPrograms: the programme guide of one channel over the
// video. One row per programme: start, duration, title and the red dot of a
// record timer, repainted every 500 ms. Left and Right step to the
// neighbouring channel of the box's current bouquet, the record key adds or
// removes the selected programme's record timer, the sort key orders the
// rows by title and back by start, Enter or a double-click opens the
// details, the timer list key the timer list. GUI thread only.
//
// The channel is held as a shared pointer and each row holds the position
// of its programme in the channel's Programs. The EPG thread replaces and
// shrinks that list, so every use reads it under the box's model lock and
// checks the position; a row outside the list is drawn empty. Sorting
// orders the rows only: the channel's Programs stay in start order.

#include <QString>
#include <memory>

#include "FrmOSD.h"
#include "NoVScrolllistbox.h"

class TChannel;
class TOSDListPanel;

class TFrmOSD_ChannelPrograms : public TFrmOSD {
  Q_OBJECT

 public:
  static constexpr int kProgramsUpdateInterval = 500;

  TFrmOSD_ChannelPrograms(QWidget* OwnerPanel, TBoxWindowBase* Window);

  // Lists Channel's programmes in the order of the last sort, selects its
  // current programme, sets the header ("<name> - Preview (<count>)") and
  // shows. Nothing without a box or channel.
  void ShowChannelPrograms(TKelbo* Box, std::shared_ptr<TChannel> Channel, bool AutoHide,
                           bool FullScreen);
  // Hides; the bouquet list, when shown, gets the focus back.
  void CloseOSD();
  // The header of both sets.
  void SetHeader(const QString& Text);
  bool HandleKey(const TKeyPress& Key) override;
  // One wheel notch: a page up or down; the selection stays.
  void HandleWheel(bool Down) override;

  // The previous (Right false) or next channel of the box's current
  // bouquet; at the first channel Left moves the selection one row down, at
  // the last Right one row up, and the channel stays.
  void StepChannel(bool Right);
  // The record key: the selected programme's timer is deleted when it has
  // one; otherwise, unless it has ended by the box's clock, a record timer
  // is added for it. The selection stays.
  void LblAddTimerClick();
  // The sort key: by title (case-insensitive), and the next time back by
  // start.
  void LblSortClick();
  // The details of the selected programme (auto-hide off, this
  // presentation). Nothing in stream mode.
  void ShowSelectedDetails();
  // One page of rows up or down (buttons and wheel).
  void PageList(bool Down);

  // The position in Channel's Programs of the selected row's programme; -1
  // without a selection.
  int SelectedProgram() const;

  std::shared_ptr<TChannel> Channel;  // the channel listed
  bool SortedByTitle = false;         // the last sort was by title
  TNoVScrolllistbox* List = nullptr;  // made at the first show

  // The two sets: full screen and windowed.
  TOSDListPanel* PnlEPGChannelProgramsF = nullptr;
  TOSDListPanel* PnlEPGChannelPrograms = nullptr;

 protected:
  // Repaints the rows (timer dots, a changed guide), then the base tick.
  void TimerUpdateTimer() override;
  void wheelEvent(QWheelEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ChooseSet(bool FullScreenArg);
  void MakeList();
  // Fills the rows with Channel's programmes in the order of the last sort,
  // selects the current programme's row and sets the header.
  void FillList();
  void DrawRow(QPainter& Painter, int Row, const QRect& Rect,
               TNoVScrolllistbox::TRowState State);
  // Row moves the selection by Delta rows, within the list.
  void MoveSelection(int Delta);
  bool StreamMode() const;
};
