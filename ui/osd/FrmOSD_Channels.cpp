/*
 * Shows the channels of one bouquet in a paged list over the video, in one of two panel sets that
 * share one list widget. ShowChannels starts at the box's current bouquet and channel. Left and
 * Right browse to other bouquets by changing only the box's current bouquet index, and every close
 * restores that index from the current bouquet object. Enter, or a queued double-click, switches
 * the window to the selected channel and closes. Other keys open the selected channel's programme
 * list or its details over this form, and each tick repaints the rows unless the details cover
 * them.
 */
#include "FrmOSD_Channels.h"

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
#include "FrmOSD_ChannelPrograms.h"
#include "FrmOSD_Details.h"
#include "FrmOSD_Info.h"
#include "HotKeyLumivo.h"
#include "Host.h"
#include "Kelbo.h"
#include "NoVScrolllistbox.h"
#include "OSDForms.h"
#include "OSDListPanel.h"
#include "WordTables.h"

namespace {

// True only when the form still exists (the QPointer is not null) and reports itself shown.
bool Shown(const QPointer<TOSDPanel>& Form) { return Form && Form->IsShown(); }

// The header is the bouquet's name with its channel count. Example: a bouquet named "Movies" with
// 12 channels gives "Movies (12)".
QString HeaderOf(const TBouquet& Bouquet) {
  return QString::fromStdString(Bouquet.Data.Name) +
         QStringLiteral(" (%1)").arg(Bouquet.Channels.Count());
}

}  // namespace

TFrmOSD_Channels::TFrmOSD_Channels(QWidget* OwnerPanelArg, TBoxWindowBase* WindowArg)
    : TFrmOSD(OwnerPanelArg, WindowArg) {
  // The update tick repaints the rows on the interval kChannelsUpdateInterval.
  TimerUpdate->setInterval(kChannelsUpdateInterval);
  setCursor(Qt::PointingHandCursor);
  // Both sets are built once. Each panel's close button goes to CloseOSD, up and down to paging,
  // and left and right to bouquet steps.
  for (bool fullScreen : {true, false}) {
    auto* panel = new TOSDListPanel(
        this, TOSDListKind::Channels, fullScreen,
        {TOSDButton::Up, TOSDButton::Down, TOSDButton::Left, TOSDButton::Right});
    connect(panel, &TOSDListPanel::CloseClicked, this, [this] { CloseOSD(); });
    connect(panel, &TOSDListPanel::ArrowClicked, this, [this](TOSDButton::TGlyph Glyph) {
      switch (Glyph) {
        case TOSDButton::Up: PageList(false); break;
        case TOSDButton::Down: PageList(true); break;
        case TOSDButton::Left: StepBouquet(false); break;
        case TOSDButton::Right: StepBouquet(true); break;
        case TOSDButton::Close: break;
      }
    });
    (fullScreen ? PnlEPGChannelsF : PnlEPGChannels) = panel;
  }
  // Full screen: the design's distances to the form's edges, so the set
  // covers the monitor but for the margins; the window: 8 pixels inside the
  // video.
  const QSize design(644, 545);
  Anchor(PnlEPGChannelsF, QRect(26, 33, 591, 479), design, kAnchorAll);
  Anchor(PnlEPGChannels, QRect(8, 8, design.width() - 16, design.height() - 16), design, kAnchorAll);
}

// --- Show and close

void TFrmOSD_Channels::ShowChannels(TKelbo* BoxArg, bool AutoHideArg, bool FullScreenArg) {
  // The form needs both a current bouquet and a current channel; without either it stays as it is.
  if (!BoxArg || !BoxArg->HasCurrentBouquet() || !BoxArg->HasCurrentChannel()) return;
  std::shared_ptr<TBouquet> bouquet;
  int current = 0;
  {
    const auto lock = BoxArg->LockModel();
    bouquet = BoxArg->CurrentBouquet();
    current = BoxArg->CurrentChannel()->ChannelIndex;
    // Browsing starts at the shown bouquet's own index; StepBouquet moves on from it.
    ShownBouquetIndex = bouquet->Data.BouquetIndex;
  }
  // Shown in the other presentation: hide first, so the new set shows.
  if (IsShown() && FullScreen != FullScreenArg) TFrmOSD::HideOSD();
  Box = BoxArg;
  FullScreen = FullScreenArg;
  // ChooseSet must run before FillList, because it creates List on the first show.
  ChooseSet(FullScreenArg);
  FillList(bouquet, current);
  ShowOSD(BoxArg, AutoHideArg, FullScreenArg);
  List->setFocus();
}

void TFrmOSD_Channels::CloseOSD() {
  // The base hide is called directly, since this class's HideOSD calls CloseOSD and would recurse.
  TFrmOSD::HideOSD();
  // Undoes any bouquet browsing, then the bouquet list below, when shown, gets the keyboard.
  RestoreBouquetIndex();
  if (TFrmOSD_Bouquets* bouquets = BouquetsForm(Window ? Window->OSD() : nullptr);
      bouquets && bouquets->IsShown())
    bouquets->FocusList();
}

void TFrmOSD_Channels::HideOSD() {
  // Shown (or browsed): every way the list goes undoes the browsing.
  if (IsShown())
    CloseOSD();
  else
    TFrmOSD::HideOSD();
}

void TFrmOSD_Channels::RestoreBouquetIndex() {
  if (!Box || !Box->HasCurrentBouquet()) return;
  int32_t index = 0;
  {
    const auto lock = Box->LockModel();
    index = Box->CurrentBouquet()->Data.BouquetIndex;
  }
  // The index comes from the current bouquet object, which StepBouquet never replaces. This sets
  // the box back to the bouquet it had before browsing.
  Box->SetCurrentBouquetIndex(index);
}

void TFrmOSD_Channels::SetHeader(const QString& Text) {
  PnlEPGChannelsF->Header->setText(Text);
  PnlEPGChannels->Header->setText(Text);
}

// --- The sets and the list

void TFrmOSD_Channels::ChooseSet(bool FullScreenArg) {
  TOSDListPanel* on = FullScreenArg ? PnlEPGChannelsF : PnlEPGChannels;
  TOSDListPanel* off = FullScreenArg ? PnlEPGChannels : PnlEPGChannelsF;
  ShowSet({on}, {off});
  ActivePanel = on;
  TimeLabel = on->Time;
  // The base's active panel, time label and header label point into the visible set, so its ticks
  // update what is on screen.
  HeaderLabel = on->Header;
  MakeList();
  // MakeList must come before SetUpOSDList, which takes the list by reference.
  SetUpOSDList(*List, *on, TOSDListKind::Channels, FullScreenArg);
}

void TFrmOSD_Channels::MakeList() {
  if (List) return;
  List = new TNoVScrolllistbox(this);
  List->DrawItem = [this](QPainter& Painter, int Row, const QRect& Rect,
                          TNoVScrolllistbox::TRowState State) {
    // Each row is drawn by DrawRow from the channel stored with it.
    DrawRow(Painter, Row, Rect, State.Selected, State.Focused);
  };
  // Queued: the zap pumps events and closes the list, which must not
  // happen inside the list's own mouse handling.
  connect(List, &QListWidget::itemDoubleClicked, this, [this] { ZapSelected(); },
          Qt::QueuedConnection);
  List->viewport()->installEventFilter(this);
}

void TFrmOSD_Channels::FillList(const std::shared_ptr<TBouquet>& Bouquet, int Select) {
  TChannelFill fill;
  QString header;
  {
    const auto lock = Box->LockModel();
    // The item names, channel objects and default selection are copied under the lock; the rows
    // are built after it is released.
    fill = Bouquet->FillListBox();
    header = HeaderOf(*Bouquet);
  }
  List->clear();
  for (size_t i = 0; i < fill.Items.size(); ++i)
    List->AddRow(QString::fromStdString(fill.Items[i]), fill.Objects[i]);
  // A non-negative Select wins over the bouquet's own selection. Example: ShowChannels passes the
  // playing channel's index, and StepBouquet passes -1, which uses fill.Selected.
  const int row = Select >= 0 ? Select : fill.Selected;
  if (row >= 0 && row < List->count()) {
    List->setCurrentRow(row);
    // A given row goes to the top of the view; the bouquet's own selection is only scrolled into
    // view.
    if (Select >= 0)
      List->SetTopIndex(row);
    else
      List->scrollToItem(List->item(row));
  }
  SetHeader(header);
}

std::shared_ptr<TChannel> TFrmOSD_Channels::Selected() const {
  // Without a selected item there is no channel, so callers do nothing with it.
  if (!List || List->selectedItems().isEmpty()) return nullptr;
  return List->ChannelAt(List->currentRow());
}

void TFrmOSD_Channels::DrawRow(QPainter& Painter, int Row, const QRect& Rect, bool Selected,
                               bool Focused) {
  const TNoVScrolllistbox::TRowState state{Selected, Focused};
  const std::shared_ptr<TChannel> channel = List->ChannelAt(Row);
  // A row without a channel, or a form without a box, gets only background and focus.
  if (!channel || !Box) {
    PaintRowBackground(Painter, Rect, state);
    PaintRowFocus(Painter, Rect, state);
    return;
  }
  TChannelRow row;
  {
    const auto lock = Box->LockModel();
    // The row's data is read from the channel under the lock; painting happens after it is
    // released.
    row = ChannelRowOf(*channel);
  }
  // The bar's left edge is measured from the form's width in full screen and from the active
  // panel's width in the window. Example: a form 1920 pixels wide gives 1707.
  const int barLeft = FullScreen ? width() - 213 : (ActivePanel ? ActivePanel->width() : 0) - 83;
  Painter.setFont(List->font());
  PaintChannelRow(Painter, Rect, row, ChannelRowPlaces(FullScreen, barLeft), state);
}

// --- Browsing, paging, zapping

bool TFrmOSD_Channels::StreamMode() const { return Window && Window->ProgramMode() == pmStream; }

void TFrmOSD_Channels::StepBouquet(bool Right) {
  if (!Box || !List || StreamMode()) return;
  const int count = Box->BouquetCount();
  // Example: with 5 bouquets, index 3 may step right (3 > 3 is false) and index 4 may not; index 0
  // may not step left.
  if (Right ? ShownBouquetIndex > count - 2 : ShownBouquetIndex <= 0) return;
  const std::shared_ptr<TBouquet> bouquet = Box->GetBouquet(ShownBouquetIndex + (Right ? 1 : -1));
  if (!bouquet) return;
  // The index moves only after the target bouquet exists, so a failed lookup leaves the browse
  // position unchanged.
  ShownBouquetIndex += Right ? 1 : -1;
  // Only the index: the current bouquet object and the playing channel stay
  // (the EPG grabber follows the index).
  Box->SetCurrentBouquetIndex(ShownBouquetIndex);
  // -1 selects the bouquet's own default row instead of a channel index from another bouquet.
  FillList(bouquet, -1);
}

void TFrmOSD_Channels::PageList(bool Down) {
  if (!List) return;
  const int page = List->PageRows();
  const int top = List->TopIndex();
  List->SetTopIndex(Down ? top + page : std::max(0, top - page));
}

void TFrmOSD_Channels::HandleWheel(bool Down) { PageList(Down); }

void TFrmOSD_Channels::ZapSelected() {
  if (!IsShown() || StreamMode() || !Box || !Window) return;
  const std::shared_ptr<TChannel> channel = Selected();
  if (!channel) return;
  // Behind the video while the zap runs (the black screen, the new picture).
  lower();
  PumpMessages();
  Window->SwitchChannel(Box, channel, false);
  // CloseOSD comes after the switch and also restores the bouquet index.
  CloseOSD();
  PumpMessages();
}

// --- Keys

bool TFrmOSD_Channels::HandleKey(const TKeyPress& Key) {
  if (!IsShown() || !Window) return false;
  // While the details or programme list show over this form, they get the keys: false passes the
  // key on.
  if (const TBoxOSD* osd = Window->OSD(); osd && (Shown(osd->Details) || Shown(osd->ChannelPrograms)))
    return false;
  const THotKeyLumivo* action = KeyAction(Key);
  if (!action) return false;
  const std::string& name = action->Name;
  if (name == "key_osd_channels" || Key.VirtualKey == kVkEscape) {
    CloseOSD();
    return true;
  }
  if (name == "key_left" || name == "key_right") {
    StepBouquet(name == "key_right");
    return true;
  }
  if (name == "key_osd_channelprog") {
    // The programme list of the selected channel, over this one.
    const std::shared_ptr<TChannel> channel = Selected();
    if (TFrmOSD_ChannelPrograms* programs = ChannelProgramsForm(Window->OSD());
        programs && channel && Box)
      programs->ShowChannelPrograms(Box, channel, false, FullScreen);
    return true;
  }
  if (name == "key_enter") {
    // In stream mode Enter is not consumed, so it goes on to the window's other handlers.
    if (StreamMode()) return false;
    const std::shared_ptr<TChannel> channel = Selected();
    // Enter without a selected channel is still consumed, and nothing else happens.
    if (!channel || !Box) return true;
    // The keyboard path closes first and then zaps through ZapTo, while a double-click uses
    // ZapSelected.
    CloseOSD();
    Window->ZapTo(channel);
    return true;
  }
  if (name == "key_osd_info") {
    if (const std::shared_ptr<TChannel> channel = Selected(); channel && Box)
      if (TFrmOSD_Details* details = DetailsForm(Window->OSD())) {
        int index = 0;
        {
          const auto lock = Box->LockModel();
          // The details open at the channel's current programme, whose index is read under the
          // lock.
          index = channel->CurrentProgram.Index;
        }
        details->ShowDetails(Box, channel, index, false, FullScreen);
      }
    return true;
  }
  return false;
}

// --- Ticks and events

void TFrmOSD_Channels::TimerShowTimer() {
  // Here the base show tick runs first; the info bar and the details close after it, and the
  // playing channel's row is selected.
  TFrmOSD::TimerShowTimer();
  if (!Window) return;
  if (const TBoxOSD* osd = Window->OSD()) {
    if (Shown(osd->Info)) osd->Info->HideOSD();
    if (TFrmOSD_Details* details = DetailsForm(osd); details && details->IsShown())
      details->CloseOSD();
  }
  if (Box && List && Box->HasCurrentChannel()) {
    int current = 0;
    {
      const auto lock = Box->LockModel();
      current = Box->CurrentChannel()->ChannelIndex;
    }
    // A channel index outside the rows, as with a different bouquet browsed, leaves the selection
    // as it is.
    if (current >= 0 && current < List->count()) {
      List->setCurrentRow(current);
      List->SetTopIndex(current);
    }
  }
}

void TFrmOSD_Channels::TimerUpdateTimer() {
  const TBoxOSD* osd = Window ? Window->OSD() : nullptr;
  // No repaint while the details cover the rows.
  if (List && !(osd && Shown(osd->Details))) List->viewport()->update();
  TFrmOSD::TimerUpdateTimer();
}

void TFrmOSD_Channels::wheelEvent(QWheelEvent* Event) {
  // The window pages the list for every notch (its input hook sees the
  // wheel first, HandleWheel); here it must not go on to the video.
  Event->accept();
}

bool TFrmOSD_Channels::eventFilter(QObject* Watched, QEvent* Event) {
  // Nor may the list scroll by itself: one notch is one page.
  if (List && Watched == List->viewport() && Event->type() == QEvent::Wheel) {
    // The viewport's own wheel scrolling is swallowed; paging comes only through HandleWheel.
    Event->accept();
    return true;
  }
  return TFrmOSD::eventFilter(Watched, Event);
}
