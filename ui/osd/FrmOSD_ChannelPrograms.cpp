/*
 * Shows one channel's programmes in a paged list over the video, in one of two panel sets that
 * share one list widget. Each row stores a position in the channel's Programs, not a pointer.
 * ShowChannelPrograms picks the set; FillList builds the rows from data copied under the box's
 * model lock; DrawRow reads each programme again under the lock at paint time. Left and Right step
 * through the channel's bouquet, and the record key adds or deletes a record timer through
 * FrmOptions. The sort key flips between title and start order, and Enter, key_osd_info or a
 * double-click opens the details form.
 */
#include "FrmOSD_ChannelPrograms.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include "Anchors.h"
#include "Bouquet.h"
#include "BoxOSD.h"
#include "BoxWindowSeam.h"
#include "Channel.h"
#include "ChannelRows.h"
#include "FrmOSD_Bouquets.h"
#include "FrmOSD_Channels.h"
#include "FrmOSD_Details.h"
#include "FrmOSD_Timerlist.h"
#include "FrmOptions.h"
#include "HotKeyLumivo.h"
#include "Kelbo.h"
#include "OSDForms.h"
#include "OSDListPanel.h"
#include "Options.h"
#include "ProgramRows.h"
#include "ProgramTimer.h"
#include "WordTables.h"

namespace {

// Each row's programme: its position in the channel's Programs.
constexpr int kProgramRole = Qt::UserRole + 2;

// True only when the form still exists (the QPointer is not null) and reports itself shown.
bool Shown(const QPointer<TOSDPanel>& Form) { return Form && Form->IsShown(); }

// The programme at Position of Channel, or null (the list shrank). Under
// the box's model lock.
TChannelProgram* ProgramAt(const TChannel& Channel, int Position) {
  // Example: with 3 programmes, positions 0 to 2 give an entry and 3 or -1 give null. Callers
  // treat null as a row the guide no longer has.
  if (Position < 0 || static_cast<size_t>(Position) >= Channel.Programs.size()) return nullptr;
  return Channel.Programs[static_cast<size_t>(Position)].get();
}

}  // namespace

TFrmOSD_ChannelPrograms::TFrmOSD_ChannelPrograms(QWidget* OwnerPanelArg,
                                                 TBoxWindowBase* WindowArg)
    : TFrmOSD(OwnerPanelArg, WindowArg) {
  // The update tick repaints the rows every 500 ms, so timer dots and guide changes appear without
  // user input.
  TimerUpdate->setInterval(kProgramsUpdateInterval);
  // Both sets are built once; each panel's close button goes to CloseOSD, up and down to paging,
  // and left and right to channel steps.
  for (bool fullScreen : {true, false}) {
    auto* panel = new TOSDListPanel(
        this, TOSDListKind::Programs, fullScreen,
        {TOSDButton::Up, TOSDButton::Down, TOSDButton::Left, TOSDButton::Right},
        fullScreen ? QStringLiteral("Channel Programs") : QStringLiteral("ChannelPrograms"));
    connect(panel, &TOSDListPanel::CloseClicked, this, [this] { CloseOSD(); });
    connect(panel, &TOSDListPanel::ArrowClicked, this, [this](TOSDButton::TGlyph Glyph) {
      switch (Glyph) {
        case TOSDButton::Up: PageList(false); break;
        case TOSDButton::Down: PageList(true); break;
        case TOSDButton::Left: StepChannel(false); break;
        case TOSDButton::Right: StepChannel(true); break;
        case TOSDButton::Close: break;
      }
    });
    (fullScreen ? PnlEPGChannelProgramsF : PnlEPGChannelPrograms) = panel;
  }
  // Full screen: the design's distances to the form's edges; the window: 8
  // pixels inside the video.
  const QSize design(634, 535);
  Anchor(PnlEPGChannelProgramsF, QRect(26, 33, 581, 469), design, kAnchorAll);
  Anchor(PnlEPGChannelPrograms, QRect(8, 8, design.width() - 16, design.height() - 16), design,
         kAnchorAll);
}

// --- Show and close

void TFrmOSD_ChannelPrograms::ShowChannelPrograms(TKelbo* BoxArg,
                                                  std::shared_ptr<TChannel> ChannelArg,
                                                  bool AutoHideArg, bool FullScreenArg) {
  if (!BoxArg || !ChannelArg) return;
  // Shown in the other presentation: hide first, so the new set shows.
  if (IsShown() && FullScreen != FullScreenArg) TFrmOSD::HideOSD();
  Box = BoxArg;
  Channel = std::move(ChannelArg);
  FullScreen = FullScreenArg;
  // ChooseSet must run before FillList, because it creates List on the first show.
  ChooseSet(FullScreenArg);
  FillList();
  ShowOSD(BoxArg, AutoHideArg, FullScreenArg);
  List->setFocus();
}

void TFrmOSD_ChannelPrograms::CloseOSD() {
  HideOSD();
  // Closing hands the keyboard back to a bouquet list still shown beneath.
  if (TFrmOSD_Bouquets* bouquets = BouquetsForm(Window ? Window->OSD() : nullptr);
      bouquets && bouquets->IsShown())
    bouquets->FocusList();
}

void TFrmOSD_ChannelPrograms::SetHeader(const QString& Text) {
  // Both sets get the text, so a later switch of presentation keeps the header.
  PnlEPGChannelProgramsF->Header->setText(Text);
  PnlEPGChannelPrograms->Header->setText(Text);
}

// --- The sets and the list

void TFrmOSD_ChannelPrograms::ChooseSet(bool FullScreenArg) {
  TOSDListPanel* on = FullScreenArg ? PnlEPGChannelProgramsF : PnlEPGChannelPrograms;
  TOSDListPanel* off = FullScreenArg ? PnlEPGChannelPrograms : PnlEPGChannelProgramsF;
  ShowSet({on}, {off});
  ActivePanel = on;
  TimeLabel = on->Time;
  HeaderLabel = on->Header;
  // MakeList must come before SetUpOSDList, which takes the list by reference.
  MakeList();
  SetUpOSDList(*List, *on, TOSDListKind::Programs, FullScreenArg);
}

void TFrmOSD_ChannelPrograms::MakeList() {
  if (List) return;
  List = new TNoVScrolllistbox(this);
  List->DrawItem = [this](QPainter& Painter, int Row, const QRect& Rect,
                          TNoVScrolllistbox::TRowState State) {
    DrawRow(Painter, Row, Rect, State);
  };
  // Queued: the details pump events, which must not happen inside the
  // list's own mouse handling.
  connect(List, &QListWidget::itemDoubleClicked, this, [this] { ShowSelectedDetails(); },
          Qt::QueuedConnection);
  // The list's side keys step the channel the same way as the Left and Right buttons.
  connect(List, &TNoVScrolllistbox::SideKey, this, [this](bool Right) { StepChannel(Right); });
  List->viewport()->installEventFilter(this);
}

void TFrmOSD_ChannelPrograms::FillList() {
  // Order, titles, current index and header are all copied under one lock. The rows are then built
  // after the lock is released.
  std::vector<int> order;
  std::vector<QString> titles;
  int current = -1;
  QString header;
  {
    const auto lock = Box->LockModel();
    // ProgramRowOrder gives the positions in display order: title order when SortedByTitle is set,
    // otherwise the order it makes of Programs.
    order = ProgramRowOrder(Channel->Programs, SortedByTitle);
    for (int position : order)
      titles.push_back(QString::fromStdString(ProgramAt(*Channel, position)->Title));
    current = Channel->CurrentProgram.Index;
    header = QString::fromStdString(Channel->Name) +
             QStringLiteral(" - Preview (%1)").arg(Channel->Programs.size());
  }
  List->clear();
  int select = -1;
  for (size_t row = 0; row < order.size(); ++row) {
    List->AddRow(titles[row]);
    List->item(static_cast<int>(row))->setData(kProgramRole, order[row]);
    // The row whose stored position equals the channel's current programme index is selected.
    // Example: order {2, 0, 1} with current 0 selects row 1.
    if (order[row] == current) select = static_cast<int>(row);
  }
  // With no current programme among the rows, nothing is selected and the view keeps its scroll.
  if (select >= 0) {
    List->setCurrentRow(select);
    List->SetTopIndex(select);
  }
  SetHeader(header);
}

int TFrmOSD_ChannelPrograms::SelectedProgram() const {
  // No selected item means -1, which ProgramAt turns into null for every caller.
  if (!List || List->selectedItems().isEmpty()) return -1;
  const QListWidgetItem* item = List->currentItem();
  return item ? item->data(kProgramRole).toInt() : -1;
}

void TFrmOSD_ChannelPrograms::DrawRow(QPainter& Painter, int Row, const QRect& Rect,
                                      TNoVScrolllistbox::TRowState State) {
  const QListWidgetItem* item = List->item(Row);
  TProgramRow row;
  bool found = false;
  if (item && Box && Channel) {
    const auto lock = Box->LockModel();
    if (TChannelProgram* program = ProgramAt(*Channel, item->data(kProgramRole).toInt())) {
      // The timer flag is refreshed on each paint from the recording options, so a timer added
      // elsewhere shows its dot at the next repaint.
      if (Options) FlagProgramTimer(Options->Recording.Timers, *program);
      row = ProgramRowOf(*program);
      found = true;
    }
  }
  Painter.setFont(List->font());
  if (found) {
    PaintProgramRow(Painter, Rect, row, FullScreen, State);
    return;
  }
  // A row the guide no longer has: background and focus only.
  PaintRowBackground(Painter, Rect, State);
  PaintRowFocus(Painter, Rect, State);
}

// --- Browsing, paging, the timer and the sort

bool TFrmOSD_ChannelPrograms::StreamMode() const {
  return Window && Window->ProgramMode() == pmStream;
}

void TFrmOSD_ChannelPrograms::StepChannel(bool Right) {
  if (!Box || !Channel || !List) return;
  std::shared_ptr<TChannel> next;
  bool atEnd = false;
  {
    const auto lock = Box->LockModel();
    // The channel's own bouquet; the current one for a channel outside the
    // box's bouquets.
    std::shared_ptr<TBouquet> bouquet = Box->GetBouquet(Channel->BouquetIndex);
    if (!bouquet && Box->HasCurrentBouquet()) bouquet = Box->CurrentBouquet();
    if (!bouquet) return;
    const int index = Channel->ChannelIndex + (Right ? 1 : -1);
    // Example: with 10 channels, index 9 going right gives 10, which is past the end; index 0
    // going left gives -1.
    atEnd = index < 0 || index >= bouquet->Channels.Count();
    if (!atEnd) next = bouquet->GetChannel(index);
  }
  if (atEnd) {
    // At the bouquet's ends the selection moves instead: one down at the
    // first channel, one up at the last.
    MoveSelection(Right ? -1 : 1);
    return;
  }
  // A null channel at a valid index leaves the current channel and rows unchanged.
  if (!next) return;
  Channel = std::move(next);
  FillList();
}

void TFrmOSD_ChannelPrograms::MoveSelection(int Delta) {
  if (!List || List->count() == 0) return;
  // Example: 8 rows, current row 7 and Delta +1 gives clamp(8, 0, 7) = 7, so the selection stays
  // on the last row.
  const int row = std::clamp(List->currentRow() + Delta, 0, List->count() - 1);
  List->setCurrentRow(row);
  List->scrollToItem(List->item(row));
}

void TFrmOSD_ChannelPrograms::PageList(bool Down) {
  if (!List) return;
  const int page = List->PageRows();
  const int top = List->TopIndex();
  // Example: with 12 rows to a page and the top at 5, Up gives 0 and Down gives 17; this method
  // sets no upper bound.
  List->SetTopIndex(Down ? top + page : std::max(0, top - page));
}

void TFrmOSD_ChannelPrograms::HandleWheel(bool Down) { PageList(Down); }

void TFrmOSD_ChannelPrograms::LblAddTimerClick() {
  // The position is read from the selection first and then checked against Programs under the
  // lock, since the list may have shrunk.
  if (!Box || !Channel || !FrmOptions || !Options) return;
  const int position = SelectedProgram();
  TChannelProgram program;
  std::shared_ptr<TRecTimer> timer;
  bool hasTimer = false;
  {
    const auto lock = Box->LockModel();
    TChannelProgram* listed = ProgramAt(*Channel, position);
    if (!listed) return;
    // The flag is refreshed before it is read, so the choice between delete and add uses the
    // current timer list.
    FlagProgramTimer(Options->Recording.Timers, *listed);
    hasTimer = listed->HasTimer;
    // A copy is taken so the options form works on it after the lock is released.
    program = *listed;
    // The box's clock is the window's when there is one; otherwise the local time minus the box's
    // stored clock offset.
    const TDateTime boxNow = Window ? Window->BoxNow() : NowDateTime() - Box->ClockOffset.load();
    // A new timer is made only for a programme without a timer that has not ended by the box's
    // clock, using the default record preset.
    if (!hasTimer && !ProgramEnded(program, boxNow))
      timer = MakeProgramTimer(*Channel, program, Box->Index,
                               Options->Recording.GetDefaultRecPreset());
  }
  if (hasTimer) {
    FrmOptions->DeleteTimer(Box, &program, -1);
  } else if (timer) {
    FrmOptions->AddTimer(Box, timer);
  } else {
    return;  // ended: no timer
  }
  {
    // After the change the flag is set again under a fresh lock. The position is checked again
    // because the list may have shrunk meanwhile.
    const auto lock = Box->LockModel();
    if (TChannelProgram* listed = ProgramAt(*Channel, position))
      FlagProgramTimer(Options->Recording.Timers, *listed);
  }
  List->viewport()->update();
}

void TFrmOSD_ChannelPrograms::LblSortClick() {
  if (!Box || !Channel) return;
  SortedByTitle = !SortedByTitle;
  // The toggle is followed by a full show again with auto-hide off, which rebuilds the rows in the
  // new order and reselects the current programme.
  ShowChannelPrograms(Box, Channel, false, FullScreen);
}

void TFrmOSD_ChannelPrograms::ShowSelectedDetails() {
  // The details form opens only from a shown form outside stream mode, with a box, a channel and a
  // window.
  if (!IsShown() || StreamMode() || !Box || !Channel || !Window) return;
  const int position = SelectedProgram();
  if (position < 0) return;
  if (TFrmOSD_Details* details = DetailsForm(Window->OSD()))
    details->ShowDetails(Box, Channel, position, false, FullScreen);
}

// --- Keys

bool TFrmOSD_ChannelPrograms::HandleKey(const TKeyPress& Key) {
  if (!IsShown() || !Window) return false;
  const TBoxOSD* osd = Window->OSD();
  // While the details or the timer list show over this form, they get the keys: false passes the
  // key on.
  if (osd && (Shown(osd->Details) || Shown(osd->Timerlist))) return false;
  const THotKeyLumivo* action = KeyAction(Key);
  if (!action) return false;
  const std::string& name = action->Name;
  if (name == "key_left" || name == "key_right") {
    StepChannel(name == "key_right");
    return true;
  }
  if (name == "key_stream_record") {
    LblAddTimerClick();
    return true;
  }
  if (name == "key_osd_timerlist") {
    if (TFrmOSD_Timerlist* timers = TimerlistForm(osd)) timers->ShowTimerlist(Box, false, FullScreen);
    return true;
  }
  // After closing, a channel list still shown gets raised and focused. This runs after CloseOSD,
  // so it takes the focus CloseOSD may have given the bouquet list.
  if (name == "key_osd_channelprog" || Key.VirtualKey == kVkEscape) {
    CloseOSD();
    if (TFrmOSD_Channels* channels = ChannelsForm(osd);
        channels && channels->IsShown() && channels->List) {
      channels->raise();
      channels->List->setFocus();
    }
    return true;
  }
  if (name == "key_enter" || name == "key_osd_info") {
    ShowSelectedDetails();
    return true;
  }
  if (name == "key_sort_chprograms") {
    LblSortClick();
    return true;
  }
  return false;
}

// --- Ticks and events

void TFrmOSD_ChannelPrograms::TimerUpdateTimer() {
  // Repaints every tick, even while another form covers the rows.
  if (List) List->viewport()->update();
  TFrmOSD::TimerUpdateTimer();
}

void TFrmOSD_ChannelPrograms::wheelEvent(QWheelEvent* Event) {
  // Unlike the bouquet and channel forms, this form pages itself on its own wheel events: a
  // negative vertical delta is Down, and a horizontal-only delta does nothing.
  if (Event->angleDelta().y() != 0) HandleWheel(Event->angleDelta().y() < 0);
  Event->accept();
}

bool TFrmOSD_ChannelPrograms::eventFilter(QObject* Watched, QEvent* Event) {
  // The list scrolls by pages, not by the view's own steps.
  if (List && Watched == List->viewport() && Event->type() == QEvent::Wheel) {
    // Wheel events on the list's viewport go through wheelEvent, so the view never scrolls by its
    // own steps.
    wheelEvent(static_cast<QWheelEvent*>(Event));
    return true;
  }
  return TFrmOSD::eventFilter(Watched, Event);
}
