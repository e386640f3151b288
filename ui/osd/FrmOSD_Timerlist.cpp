/*
 * Lists the recording timers from the options over the video, in a full-screen panel and a
 * windowed panel that share one list box. ShowTimerlist picks a panel, reattaches the list to it,
 * fills it, and selects the first timer that is active or not yet started. Rows are drawn from the
 * timers at paint time against the box's clock, so each refresh redraws them. Keys delete the
 * selected timer or toggle its type through the options form, and wheel notches and the panel's
 * arrows page the list.
 */
#include "FrmOSD_Timerlist.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include "Anchors.h"
#include "BoxOSD.h"
#include "BoxWindowSeam.h"
#include "ChannelRows.h"
#include "FrmOSD_ChannelPrograms.h"
#include "FrmOSD_Details.h"
#include "FrmOptions.h"
#include "HotKeyLumivo.h"
#include "Kelbo.h"
#include "OSDForms.h"
#include "OSDListPanel.h"
#include "Options.h"
#include "TimerRows.h"

namespace {

// True only for a form that exists and is currently shown.
bool Shown(const QPointer<TOSDPanel>& Form) { return Form && Form->IsShown(); }

}  // namespace

TFrmOSD_Timerlist::TFrmOSD_Timerlist(QWidget* OwnerPanelArg, TBoxWindowBase* WindowArg)
    : TFrmOSD(OwnerPanelArg, WindowArg) {
  // Two panels, one per mode; close and the arrow buttons are wired the same on both.
  for (bool fullScreen : {true, false}) {
    auto* panel = new TOSDListPanel(this, TOSDListKind::Timerlist, fullScreen,
                                    {TOSDButton::Up, TOSDButton::Down},
                                    QStringLiteral("Timerlist"));
    connect(panel, &TOSDListPanel::CloseClicked, this, [this] { CloseOSD(); });
    connect(panel, &TOSDListPanel::ArrowClicked, this, [this](TOSDButton::TGlyph Glyph) {
      if (Glyph == TOSDButton::Up || Glyph == TOSDButton::Down) PageList(Glyph == TOSDButton::Down);
    });
    (fullScreen ? PnlEPGTimerlistF : PnlEPGTimerlist) = panel;
  }
  const QSize design(634, 535);
  // Full screen: an inset rectangle of the 634 x 535 design. Windowed: an 8-pixel margin on every
  // side.
  Anchor(PnlEPGTimerlistF, QRect(26, 33, 581, 469), design, kAnchorAll);
  Anchor(PnlEPGTimerlist, QRect(8, 8, design.width() - 16, design.height() - 16), design,
         kAnchorAll);
}

// --- Show and close

void TFrmOSD_Timerlist::ShowTimerlist(TKelbo* BoxArg, bool AutoHideArg, bool FullScreenArg) {
  if (!BoxArg) return;
  // A mode change while shown hides the form first, so the other panel starts fresh.
  if (IsShown() && FullScreen != FullScreenArg) TFrmOSD::HideOSD();
  Box = BoxArg;
  FullScreen = FullScreenArg;
  ChooseSet(FullScreenArg);
  FillList();
  ShowOSD(BoxArg, AutoHideArg, FullScreenArg);
  // Focus goes to the list so the keys act on its rows.
  List->setFocus();
}

void TFrmOSD_Timerlist::CloseOSD() {
  HideOSD();
  // When closed over the channel-programmes form, that form is raised and its list gets focus
  // back.
  if (TFrmOSD_ChannelPrograms* programs = ChannelProgramsForm(Window ? Window->OSD() : nullptr);
      programs && programs->IsShown() && programs->List) {
    programs->raise();
    programs->List->setFocus();
  }
}

// --- The sets and the list

void TFrmOSD_Timerlist::ChooseSet(bool FullScreenArg) {
  TOSDListPanel* on = FullScreenArg ? PnlEPGTimerlistF : PnlEPGTimerlist;
  TOSDListPanel* off = FullScreenArg ? PnlEPGTimerlist : PnlEPGTimerlistF;
  ShowSet({on}, {off});
  ActivePanel = on;
  TimeLabel = on->Time;
  HeaderLabel = on->Header;
  // Only one list box exists; each set change hands it to the chosen panel.
  MakeList();
  SetUpOSDList(*List, *on, TOSDListKind::Timerlist, FullScreenArg);
}

void TFrmOSD_Timerlist::MakeList() {
  // Made once; later calls reuse it.
  if (List) return;
  List = new TNoVScrolllistbox(this);
  List->DrawItem = [this](QPainter& Painter, int Row, const QRect& Rect,
                          TNoVScrolllistbox::TRowState State) { DrawRow(Painter, Row, Rect, State); };
  List->viewport()->installEventFilter(this);
}

TDateTime TFrmOSD_Timerlist::BoxNow() const {
  if (Window) return Window->BoxNow();
  // Without a window, the local clock minus the box's clock offset is used.
  return NowDateTime() - (Box ? Box->ClockOffset.load() : 0);
}

void TFrmOSD_Timerlist::FillList() {
  List->clear();
  if (!Options) return;
  const TRecTimers& timers = Options->Recording.Timers;
  for (int i = 0; i < timers.Count(); ++i) List->AddRow(QString::fromStdString(timers.Text(i)));
  // With no due timer, or none at all, row 0 is chosen, and SelectRow ignores it on an empty list.
  SelectRow(std::max(0, FirstDueRow()));
}

int TFrmOSD_Timerlist::FirstDueRow() const {
  if (!Options || !List) return -1;
  const TRecTimers& timers = Options->Recording.Timers;
  const TDateTime now = BoxNow();
  // Bounded by both counts, so a timer added after the fill has no row to select.
  for (int i = 0; i < timers.Count() && i < List->count(); ++i) {
    const std::shared_ptr<TRecTimer> timer = timers.Get(i);
    // Timers are taken in stored order, and the first one that is active or starts after now wins.
    if (timer->Active || timer->start_datetime > now) return i;
  }
  return -1;
}

void TFrmOSD_Timerlist::SelectRow(int Row) {
  if (!List || Row < 0 || Row >= List->count()) return;
  List->setCurrentRow(Row);
  // The selected row is also scrolled to the top.
  List->SetTopIndex(Row);
}

void TFrmOSD_Timerlist::DrawRow(QPainter& Painter, int Row, const QRect& Rect,
                                TNoVScrolllistbox::TRowState State) {
  const std::shared_ptr<TRecTimer> timer =
      Options && Row < List->count() ? Options->Recording.GetTimer(Row) : nullptr;
  if (!timer) {
    PaintRowBackground(Painter, Rect, State);
    PaintRowFocus(Painter, Rect, State);
    return;
  }
  Painter.setFont(List->font());
  // The row's texts are built at paint time against the box's clock, so the regular redraws keep
  // them current.
  PaintTimerRow(Painter, Rect, TimerRowOf(*timer, BoxNow()), FullScreen, State);
}

// --- Paging, delete, type

void TFrmOSD_Timerlist::PageList(bool Down) {
  if (!List) return;
  const int page = List->PageRows();
  const int top = List->TopIndex();
  // Pages by one screen of rows; upward it stops at row 0, and downward it is passed on to
  // SetTopIndex unclamped.
  List->SetTopIndex(Down ? top + page : std::max(0, top - page));
}

void TFrmOSD_Timerlist::HandleWheel(bool Down) { PageList(Down); }

void TFrmOSD_Timerlist::DeleteSelected() {
  if (!List || !FrmOptions || List->selectedItems().isEmpty()) return;
  // Acts on the current row's index; the form is then shown again to refill the list.
  FrmOptions->DeleteTimer(Box, nullptr, List->currentRow());
  ShowTimerlist(Box, false, FullScreen);
}

void TFrmOSD_Timerlist::ToggleSelected() {
  if (!List || !FrmOptions || List->selectedItems().isEmpty()) return;
  FrmOptions->ToggleTimerType(Box, nullptr, List->currentRow());
  // The row is only repainted, since DrawRow reads the timer's state afresh.
  List->viewport()->update();
}

// --- Keys

bool TFrmOSD_Timerlist::HandleKey(const TKeyPress& Key) {
  if (!IsShown() || !Window) return false;
  // While the channel list is open, every key is left to it.
  if (const TBoxOSD* osd = Window->OSD(); osd && Shown(osd->Channels)) return false;
  const THotKeyLumivo* action = KeyAction(Key);
  if (!action) return false;
  const std::string& name = action->Name;
  if (name == "key_osd_timerlist" || Key.VirtualKey == kVkEscape) {
    CloseOSD();
    return true;
  }
  if (name == "key_delete") {
    DeleteSelected();
    return true;
  }
  if (name == "key_stream_record") {
    ToggleSelected();
    return true;
  }
  // Enter and the info key are consumed without any action.
  return name == "key_enter" || name == "key_osd_info";
}

// --- Ticks and events

void TFrmOSD_Timerlist::TimerShowTimer() {
  if (const TBoxOSD* osd = Window ? Window->OSD() : nullptr) {
    // The info bar and the details form are closed so they do not cover the list.
    if (Shown(osd->Info)) osd->Info->HideOSD();
    if (TFrmOSD_Details* details = DetailsForm(osd); details && details->IsShown())
      details->CloseOSD();
  }
  // The timers may have moved on since the fill: the first due one again.
  if (const int row = FirstDueRow(); row >= 0) SelectRow(row);
  TFrmOSD::TimerShowTimer();
}

void TFrmOSD_Timerlist::TimerUpdateTimer() {
  const TBoxOSD* osd = Window ? Window->OSD() : nullptr;
  // No redraw while the channel list is shown over it.
  if (List && !(osd && Shown(osd->Channels))) List->viewport()->update();
  TFrmOSD::TimerUpdateTimer();
}

void TFrmOSD_Timerlist::wheelEvent(QWheelEvent* Event) {
  // A negative vertical delta, scrolling toward the user, pages down; a horizontal-only event
  // pages nothing but is still accepted.
  if (Event->angleDelta().y() != 0) HandleWheel(Event->angleDelta().y() < 0);
  Event->accept();
}

bool TFrmOSD_Timerlist::eventFilter(QObject* Watched, QEvent* Event) {
  // Wheel events on the list's viewport are turned into paging instead of the list's own
  // scrolling.
  if (List && Watched == List->viewport() && Event->type() == QEvent::Wheel) {
    wheelEvent(static_cast<QWheelEvent*>(Event));
    return true;
  }
  return TFrmOSD::eventFilter(Watched, Event);
}
