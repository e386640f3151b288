/*
 * Shows the box's bouquet names in a paged list over the video. There are two panel sets, full
 * screen and windowed, and they share one list widget. ShowBouquets picks a set through ChooseSet,
 * which makes the list on first use and fits it into the active panel, then fills the rows from
 * FillBouquetList and selects the current bouquet. Choosing a row (Enter, key_osd_channels or a
 * queued double-click) switches the window's bouquet and opens the channel form; Escape or the
 * bouquets key closes. Wheel notches never scroll the list directly; each one arrives through
 * HandleWheel as a page.
 */
#include "FrmOSD_Bouquets.h"

#include <QLabel>
#include <QPainter>
#include <QWheelEvent>

#include "Anchors.h"
#include "Bouquet.h"
#include "BoxOSD.h"
#include "BoxWindowSeam.h"
#include "ChannelRows.h"
#include "FrmOSD_Channels.h"
#include "FrmOSD_Details.h"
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

}  // namespace

TFrmOSD_Bouquets::TFrmOSD_Bouquets(QWidget* OwnerPanelArg, TBoxWindowBase* WindowArg)
    : TFrmOSD(OwnerPanelArg, WindowArg) {
  // Both sets are built once, the full-screen one first. Each sends its close button to CloseOSD
  // and its up and down arrows to PageList.
  for (bool fullScreen : {true, false}) {
    auto* panel = new TOSDListPanel(this, TOSDListKind::Bouquets, fullScreen,
                                    {TOSDButton::Up, TOSDButton::Down}, QStringLiteral("Bouquets"));
    connect(panel, &TOSDListPanel::CloseClicked, this, [this] { CloseOSD(); });
    connect(panel, &TOSDListPanel::ArrowClicked, this,
            [this](TOSDButton::TGlyph Glyph) { PageList(Glyph == TOSDButton::Down); });
    (fullScreen ? PnlEPGBouquetsF : PnlEPGBouquets) = panel;
  }
  // Full screen: the design's distances to the form's edges, so the set
  // covers the monitor but for the margins; the window: 8 pixels inside the
  // video.
  const QSize design(644, 568);
  Anchor(PnlEPGBouquetsF, QRect(26, 33, 591, 502), design, kAnchorAll);
  Anchor(PnlEPGBouquets, QRect(8, 8, design.width() - 16, design.height() - 16), design, kAnchorAll);
}

// --- Show and close

void TFrmOSD_Bouquets::ShowBouquets(TKelbo* BoxArg, bool AutoHideArg, bool FullScreenArg) {
  if (!BoxArg) return;
  // A form already shown in the other presentation is hidden first, so that ShowOSD below brings
  // up the newly chosen set rather than the old one.
  if (IsShown() && FullScreen != FullScreenArg) HideOSD();
  Box = BoxArg;
  FullScreen = FullScreenArg;
  // ChooseSet must run before the list is touched, because it creates List on the first show.
  ChooseSet(FullScreenArg);
  const TTextFill fill = BoxArg->FillBouquetList();
  List->clear();
  for (const std::string& name : fill.Items) List->AddRow(QString::fromStdString(name));
  SelectCurrent();
  ShowOSD(BoxArg, AutoHideArg, FullScreenArg);
  List->setFocus();
}

void TFrmOSD_Bouquets::CloseOSD() { HideOSD(); }

void TFrmOSD_Bouquets::FocusList() {
  if (!List || !IsShown()) return;
  raise();
  activateWindow();
  List->setFocus();
}

void TFrmOSD_Bouquets::SelectCurrent() {
  // Nothing changes without a box, a list or a current bouquet. The index is read under the model
  // lock, and an index outside the rows also leaves the selection as it is.
  if (!Box || !List || !Box->HasCurrentBouquet()) return;
  int32_t index = 0;
  {
    const auto lock = Box->LockModel();
    index = Box->CurrentBouquet()->Data.BouquetIndex;
  }
  if (index < 0 || index >= List->count()) return;
  List->setCurrentRow(index);
  List->SetTopIndex(index);
}

void TFrmOSD_Bouquets::ChooseSet(bool FullScreenArg) {
  TOSDListPanel* on = FullScreenArg ? PnlEPGBouquetsF : PnlEPGBouquets;
  TOSDListPanel* off = FullScreenArg ? PnlEPGBouquets : PnlEPGBouquetsF;
  // The chosen set shows and the other hides. The base's active panel, time label and header label
  // then point into the visible set, so its ticks update what is on screen.
  ShowSet({on}, {off});
  ActivePanel = on;
  TimeLabel = on->Time;
  HeaderLabel = on->Header;
  // MakeList must come before SetUpOSDList, which takes the list by reference.
  MakeList();
  SetUpOSDList(*List, *on, TOSDListKind::Bouquets, FullScreenArg);
}

void TFrmOSD_Bouquets::MakeList() {
  if (List) return;
  List = new TNoVScrolllistbox(this);
  List->DrawItem = [this](QPainter& Painter, int Row, const QRect& Rect,
                          TNoVScrolllistbox::TRowState State) {
    PaintTextRow(Painter, *List, Row, Rect, FullScreen ? 6 : 3, State);
  };
  // Queued: the choice pumps events and closes this list, which must not
  // happen inside the list's own mouse handling.
  connect(List, &QListWidget::itemDoubleClicked, this, [this] { ChooseBouquet(true); },
          Qt::QueuedConnection);
  List->viewport()->installEventFilter(this);
}

// --- Paging and the choice

bool TFrmOSD_Bouquets::StreamMode() const { return Window && Window->ProgramMode() == pmStream; }

void TFrmOSD_Bouquets::PageList(bool Down) {
  if (!List) return;
  // Example: with 12 rows to a page and the top at 5, Up gives max(0, 5 - 12) = 0 and Down gives
  // 17; this method sets no upper bound.
  const int page = List->PageRows();
  const int top = List->TopIndex();
  List->SetTopIndex(Down ? top + page : std::max(0, top - page));
}

void TFrmOSD_Bouquets::HandleWheel(bool Down) { PageList(Down); }

void TFrmOSD_Bouquets::ChooseBouquet(bool Close) {
  // A choice needs a shown form outside stream mode, a box, a window, a list and a selected row.
  if (!IsShown() || StreamMode() || !Box || !Window || !List) return;
  if (List->selectedItems().isEmpty()) return;
  const int row = List->currentRow();
  if (row < 0) return;
  // The hourglass as the window shows it: a click in full screen, a key in
  // the window.
  const bool hourglass = Close == Window->IsFullscreen();
  if (hourglass) HourglassOn();
  // Pumping before the switch lets the hourglass paint. Pumping after it settles the closing
  // before the channel form opens with auto-hide off in this presentation.
  PumpMessages();
  Window->SwitchBouquet(row, nullptr);
  if (Close) CloseOSD();
  if (hourglass) HourglassOff();
  PumpMessages();
  if (TFrmOSD_Channels* channels = ChannelsForm(Window->OSD()))
    channels->ShowChannels(Box, false, FullScreen);
}

// --- Keys

bool TFrmOSD_Bouquets::HandleKey(const TKeyPress& Key) {
  if (!IsShown() || !Window) return false;
  // While the channel list shows over this one, it gets the keys: false passes the key on.
  if (const TBoxOSD* osd = Window->OSD(); osd && Shown(osd->Channels)) return false;
  const THotKeyLumivo* action = KeyAction(Key);
  if (!action) return false;
  const std::string& name = action->Name;
  if (name == "key_osd_bouquets" || Key.VirtualKey == kVkEscape) {
    CloseOSD();
    return true;
  }
  if (name == "key_enter" || name == "key_osd_channels") {
    // In stream mode Enter is not consumed, so it goes on to the window's other handlers.
    if (StreamMode()) return false;
    ChooseBouquet(false);
    return true;
  }
  return false;
}

// --- Ticks and events

void TFrmOSD_Bouquets::TimerShowTimer() {
  // The info bar and an open details form close, and the current bouquet is selected again, all
  // before the base show tick runs.
  if (Window)
    if (const TBoxOSD* osd = Window->OSD()) {
      if (Shown(osd->Info)) osd->Info->HideOSD();
      if (TFrmOSD_Details* details = DetailsForm(osd); details && details->IsShown())
        details->CloseOSD();
    }
  SelectCurrent();
  TFrmOSD::TimerShowTimer();
}

void TFrmOSD_Bouquets::TimerUpdateTimer() {
  const TBoxOSD* osd = Window ? Window->OSD() : nullptr;
  // No repaint while the channel list covers the rows.
  if (List && !(osd && Shown(osd->Channels))) List->viewport()->update();
  TFrmOSD::TimerUpdateTimer();
}

void TFrmOSD_Bouquets::wheelEvent(QWheelEvent* Event) {
  // The window pages the list for every notch (its input hook sees the
  // wheel first, HandleWheel); here it must not go on to the video.
  Event->accept();
}

bool TFrmOSD_Bouquets::eventFilter(QObject* Watched, QEvent* Event) {
  // Nor may the list scroll by itself: one notch is one page.
  if (List && Watched == List->viewport() && Event->type() == QEvent::Wheel) {
    Event->accept();
    return true;
  }
  return TFrmOSD::eventFilter(Watched, Event);
}
