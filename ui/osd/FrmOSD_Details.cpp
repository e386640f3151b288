/*
 * Shows one guide programme of a channel in full, in a full-screen and a windowed panel built in
 * the constructor, of which ChooseSet makes one the working set. ShowDetails picks the set and the
 * channel, and ShowProgram fills the fields. ShowProgram resolves the position through
 * DetailsProgram and DetailsTextsOf under the box's model lock, then writes the labels after the
 * lock is released. Keys, buttons and the wheel step the programme, the channel or the bouquet, or
 * toggle a record timer. CloseOSD resets ProgramIndex to the channel's current programme and hands
 * the focus back to a list beneath.
 */
#include "FrmOSD_Details.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

#include "Anchors.h"
#include "Bouquet.h"
#include "BoxOSD.h"
#include "BoxWindowSeam.h"
#include "Channel.h"
#include "DetailsPanel.h"
#include "FrmOSD_ChannelPrograms.h"
#include "FrmOSD_Channels.h"
#include "FrmOptions.h"
#include "NoVScrolllistbox.h"
#include "FrmOSD_Info.h"
#include "HotKeyLumivo.h"
#include "Kelbo.h"
#include "OSDForms.h"
#include "Options.h"
#include "ProgramTimer.h"
#include "WordTables.h"

namespace {

// Null-safe: a form already destroyed counts as not shown.
bool Shown(const QPointer<TOSDPanel>& Form) { return Form && Form->IsShown(); }

QString Text(const std::string& S) { return QString::fromStdString(S); }

// Writes a label only when its text changes (no flicker on a refresh).
void SetText(QLabel* Label, const std::string& S) {
  const QString text = Text(S);
  if (Label->text() != text) Label->setText(text);
}

// The current programme's position; 0 when it is none of the list.
int CurrentIndexOf(const TChannel& Channel) {
  const int index = Channel.CurrentProgram.Index;
  return index >= 0 && index < static_cast<int>(Channel.Programs.size()) ? index : 0;
}

}  // namespace

// Next is cleared first, so each early return leaves it null. With 3 programmes and Index 5, Index
// becomes 2 and Next stays null.
TChannelProgram* DetailsProgram(TChannel& Channel, int& Index, const TChannelProgram** Next) {
  if (Next) *Next = nullptr;
  if (Index < 0) return nullptr;
  if (Channel.Programs.empty()) {
    // The stored next programme counts only when it has a start time.
    if (Next && !Channel.NextProgram.StartTime.empty()) *Next = &Channel.NextProgram;
    return &Channel.CurrentProgram;
  }
  const int count = static_cast<int>(Channel.Programs.size());
  if (Index >= count) Index = count - 1;
  if (Next && Index + 1 < count) *Next = Channel.Programs[Index + 1].get();
  return Channel.Programs[Index].get();
}

TDetailsTexts DetailsTextsOf(const TChannel& Channel, const TChannelProgram& Program,
                             const TChannelProgram* Next) {
  // Example: start "20:15", next start "21:45" and DurationMin "90" give the TimeSpan "20:15-21:45
  // (90min)".
  TDetailsTexts t;
  t.Header = Channel.Name + ", " + Program.Title;
  t.Info = Program.Info1;
  t.Description = Program.Info2;
  t.TimeSpan = Program.StartTime;
  if (Next) t.TimeSpan += "-" + Next->StartTime;
  t.TimeSpan += " (" + Program.DurationMin + "min)";
  t.Date = Program.StartText;
  return t;
}

// Each set is hidden on creation, and both send their buttons to the same handlers.
TFrmOSD_Details::TFrmOSD_Details(QWidget* OwnerPanelArg, TBoxWindowBase* WindowArg)
    : TFrmOSD(OwnerPanelArg, WindowArg) {
  for (bool fullScreen : {true, false}) {
    auto* panel = new TDetailsPanel(this, fullScreen);
    panel->hide();
    connect(panel, &TDetailsPanel::CloseClicked, this, [this] { CloseOSD(); });
    connect(panel, &TDetailsPanel::PrevClicked, this, [this] { PnlEpgPrevClick(); });
    connect(panel, &TDetailsPanel::NextClicked, this, [this] { PnlEpgNextClick(); });
    // The wheel pages the description, wherever it turns over the panel.
    panel->Description->viewport()->installEventFilter(this);
    (fullScreen ? PnlEPGDetailsF : PnlEPGDetails) = panel;
  }
  // Full screen: the design's distances to the form's edges; the window: 8
  // pixels inside the video.
  const QSize design(634, 535);
  // In the 634x535 design, the full-screen panel sits at 26,33 with size 581x469. The windowed
  // panel is 618x519 at 8,8, so 8 pixels from every edge.
  Anchor(PnlEPGDetailsF, QRect(26, 33, 581, 469), design, kAnchorAll);
  Anchor(PnlEPGDetails, QRect(8, 8, design.width() - 16, design.height() - 16), design, kAnchorAll);
  // The windowed set until a show picks one (the plain panel show uses it).
  ChooseSet(false);
}

TDetailsPanel* TFrmOSD_Details::Panel() const { return FullScreen ? PnlEPGDetailsF : PnlEPGDetails; }

// --- Show and close

void TFrmOSD_Details::ShowDetails(TKelbo* BoxArg, std::shared_ptr<TChannel> ChannelArg,
                                  int ProgramIndexArg, bool AutoHideArg, bool FullScreenArg) {
  // HideInfo runs before the presentation changes, so the info bar never stays under the details.
  if (!BoxArg || !ChannelArg) return;
  HideInfo();
  // Shown in the other presentation: hide first, so the new set shows.
  if (IsShown() && FullScreen != FullScreenArg) TFrmOSD::HideOSD();
  Box = BoxArg;
  FullScreen = FullScreenArg;
  ChooseSet(FullScreenArg);
  // The large-text choice is remembered per presentation and applied to the set chosen.
  LargeText = FullScreenArg ? LargeTextFull : LargeTextWindow;
  Panel()->SetLargeText(LargeText);
  ProgramIndex = ProgramIndexArg;
  Channel = std::move(ChannelArg);
  // The fields are filled before ShowOSD, so the panel never appears with the previous programme.
  ShowProgram(Channel, ProgramIndex);
  ShowOSD(BoxArg, AutoHideArg, FullScreenArg);
  // The keys are the details' now: a list beneath must not move with them.
  // Full screen shows on the show tick, which focuses then.
  FocusPanel();
}

void TFrmOSD_Details::FocusPanel() {
  // Only a visible panel takes the focus. The windowed panel is not shown by ChooseSet, so for it
  // the focus is taken only once the show has made it visible.
  if (ActivePanel && ActivePanel->isVisible()) ActivePanel->setFocus();
}

void TFrmOSD_Details::ChooseSet(bool FullScreenArg) {
  // The base class's time and header labels are pointed at the chosen set, so the base refreshes
  // the shown labels. Only the full-screen panel is shown here.
  TDetailsPanel* on = FullScreenArg ? PnlEPGDetailsF : PnlEPGDetails;
  TDetailsPanel* off = FullScreenArg ? PnlEPGDetails : PnlEPGDetailsF;
  off->hide();
  ActivePanel = on;
  TimeLabel = on->Time;
  HeaderLabel = on->Header;
  if (FullScreenArg) on->show();
}

void TFrmOSD_Details::ShowProgram(const std::shared_ptr<TChannel>& ChannelArg, int Index) {
  if (!ChannelArg || !Box || Index < 0) return;
  // The texts and the timer flag are copied under the lock, and the widgets are written after it
  // is released.
  TDetailsTexts texts;
  bool hasTimer = false;
  {
    const auto lock = Box->LockModel();
    const TChannelProgram* next = nullptr;
    // DetailsProgram may lower Index to the last programme of a list that has shrunk.
    TChannelProgram* program = DetailsProgram(*ChannelArg, Index, &next);
    if (!program) return;
    texts = DetailsTextsOf(*ChannelArg, *program, next);
    if (Options) FlagProgramTimer(Options->Recording.Timers, *program);
    hasTimer = program->HasTimer;
  }
  // ProgramIndex follows the clamped Index only for the channel held, and not for another channel
  // passed in.
  if (ChannelArg == Channel) ProgramIndex = Index;
  TDetailsPanel* p = Panel();
  p->Info->setVisible(!texts.Info.empty());
  SetText(p->Header, texts.Header);
  SetText(p->Info, texts.Info);
  // A description that has not changed is not set again, so a refresh keeps the reader's scroll
  // position.
  if (const QString description = Text(texts.Description);
      p->Description->toPlainText() != description)
    p->Description->setPlainText(description);
  SetText(p->TimeSpan, texts.TimeSpan);
  SetText(p->Date, texts.Date);
  p->TimerDot->setVisible(hasTimer);
}

void TFrmOSD_Details::CloseOSD() {
  TimerUpdate->stop();
  // The next show of this channel starts at its current programme, read under the lock because the
  // EPG thread may change it.
  if (Channel && Box) {
    const auto lock = Box->LockModel();
    ProgramIndex = CurrentIndexOf(*Channel);
  }
  HideOSD();
  const TBoxOSD* osd = Window ? Window->OSD() : nullptr;
  if (!osd) return;
  // The keys go back to the list beneath: its list widget, not its form,
  // which does nothing with them.
  if (Shown(osd->ChannelPrograms)) {
    if (TFrmOSD_ChannelPrograms* programs = ChannelProgramsForm(osd); programs && programs->List)
      programs->List->setFocus();
  } else if (TFrmOSD_Channels* channels = ChannelsForm(osd); channels && channels->IsShown()) {
    // The channel list is its own window: it is activated and raised before its list takes the
    // focus.
    channels->activateWindow();
    channels->raise();
    if (channels->List) channels->List->setFocus();
  }
}

void TFrmOSD_Details::HideInfo() {
  if (TFrmOSD_Info* info = InfoForm(Window ? Window->OSD() : nullptr); info && info->IsShown())
    info->HideOSD();
}

// --- Stepping

void TFrmOSD_Details::PnlEpgPrevClick() { StepProgram(-1); }
void TFrmOSD_Details::PnlEpgNextClick() { StepProgram(1); }

void TFrmOSD_Details::StepProgram(int Step) {
  if (!Channel || !Box) return;
  int count = 0;
  {
    const auto lock = Box->LockModel();
    count = static_cast<int>(Channel->Programs.size());
  }
  // The guide may have shrunk under the position shown: the step starts
  // from its last programme then.
  const int from = std::min(ProgramIndex, count - 1);
  const int to = from + Step;
  if (from < 0 || to < 0 || to >= count) {
    if (from >= 0 && from != ProgramIndex) ShowProgram(Channel, from);
    return;
  }
  FocusPanel();
  ShowProgram(Channel, to);
}

void TFrmOSD_Details::PnlEpgChanUp() { StepChannel(-1); }
void TFrmOSD_Details::PnlEpgChanDown() { StepChannel(1); }

void TFrmOSD_Details::StepChannel(int Step) {
  if (!Channel || !Box) return;
  std::shared_ptr<TChannel> next;
  int index = 0;
  {
    const auto lock = Box->LockModel();
    // The neighbour in the channel's own bouquet: the current bouquet when
    // the details came from the info bar, the browsed one from the list.
    const std::shared_ptr<TBouquet> bouquet = Box->GetBouquet(Channel->BouquetIndex);
    if (!bouquet) return;
    // The channel is found by its ID, because the held object may have been replaced. Its stored
    // ChannelIndex is the fallback.
    int at = bouquet->IndexOfChannelId(Channel->ChannelID);
    if (at < 0) at = Channel->ChannelIndex;
    if (at + Step < 0) return;
    // Past the last channel, GetChannel yields no channel and the details stay as they are.
    next = bouquet->GetChannel(at + Step);
    if (!next) return;
    index = CurrentIndexOf(*next);
  }
  FocusPanel();
  Channel = std::move(next);
  ProgramIndex = index;
  ShowProgram(Channel, ProgramIndex);
  FocusPanel();
}

void TFrmOSD_Details::StepBouquet(int Step) {
  if (!Box || !Window || !Box->HasCurrentBouquet()) return;
  int target = 0;
  std::shared_ptr<TChannel> last;
  {
    const auto lock = Box->LockModel();
    const std::shared_ptr<TBouquet> bouquet = Box->CurrentBouquet();
    // Step is +1 for End and -1 for Home.
    target = bouquet->Data.BouquetIndex + Step;
    // Past the first or last bouquet the details stay as they are.
    if (!Box->GetBouquet(target)) return;
    // The bouquet left behind passes its last channel to SwitchBouquet.
    last = bouquet->GetChannel(bouquet->LastChannelIndex);
  }
  // The switch runs outside the model lock.
  Window->SwitchBouquet(target, last);
  std::shared_ptr<TChannel> shown;
  int index = 0;
  {
    const auto lock = Box->LockModel();
    const std::shared_ptr<TBouquet> bouquet = Box->CurrentBouquet();
    // When the switch did not make the target current, the details keep the programme shown.
    if (bouquet->Data.BouquetIndex != target) return;
    // The new bouquet's last channel is shown with its current programme.
    shown = bouquet->GetChannel(bouquet->LastChannelIndex);
    if (!shown) return;
    index = CurrentIndexOf(*shown);
  }
  Channel = std::move(shown);
  ProgramIndex = index;
  ShowProgram(Channel, ProgramIndex);
}

// --- The record timer

void TFrmOSD_Details::LblAddTimerClick() {
  if (!Channel || !Box || !Options || !FrmOptions) return;
  // Without a window, the box time is the local time less the box's clock offset.
  const TDateTime boxNow = Window ? Window->BoxNow() : NowDateTime() - Box->ClockOffset.load();
  std::shared_ptr<TRecTimer> timer;
  std::optional<TChannelProgram> flagged;
  {
    const auto lock = Box->LockModel();
    int index = ProgramIndex;
    // Without programmes this is the current programme: the one shown.
    TChannelProgram* program = DetailsProgram(*Channel, index, nullptr);
    if (!program) return;
    ProgramIndex = index;
    FlagProgramTimer(Options->Recording.Timers, *program);
    // The programme is copied, because the dialog runs after the lock and the pointer is only
    // valid under it. A programme that has ended gets no timer.
    if (program->HasTimer)
      flagged = *program;
    else if (!ProgramEnded(*program, boxNow))
      timer = MakeProgramTimer(*Channel, *program, Box->Index,
                               Options->Recording.GetDefaultRecPreset());
  }
  // The dialog writes the settings file: outside the model lock.
  if (flagged)
    FrmOptions->DeleteTimer(Box, &*flagged, -1);
  else if (timer)
    FrmOptions->AddTimer(Box, timer);
  // Refreshes the fields, so the timer dot shows the new state.
  ShowProgram(Channel, ProgramIndex);
}

// --- Keys

bool TFrmOSD_Details::IsCurrentChannel() const {
  if (!Box || !Channel || !Box->HasCurrentChannel()) return false;
  const std::shared_ptr<TChannel> current = Box->CurrentChannel();
  // The same object needs no lock. Otherwise the IDs are compared under the lock, because the EPG
  // thread may have replaced the channel object.
  if (current == Channel) return true;
  const auto lock = Box->LockModel();
  return current->ChannelID == Channel->ChannelID;
}

void TFrmOSD_Details::ToggleLargeText() {
  LargeText = !LargeText;
  (FullScreen ? LargeTextFull : LargeTextWindow) = LargeText;
  Panel()->SetLargeText(LargeText);
}

bool TFrmOSD_Details::HandleKey(const TKeyPress& Key) {
  if (!IsShown()) return false;
  // End and Home are matched by virtual key before any hotkey lookup, so they step bouquets
  // whatever hotkeys are set.
  if (Key.VirtualKey == kVkEnd || Key.VirtualKey == kVkHome) {
    StepBouquet(Key.VirtualKey == kVkEnd ? 1 : -1);
    return true;
  }
  const THotKeyLumivo* action = KeyAction(Key);
  if (!action) return false;
  const std::string& name = action->Name;
  if (name == "key_osd_info") {
    ToggleLargeText();
    return true;
  }
  // Escape is only seen here when it maps to some hotkey action, because a key without one has
  // already returned false above.
  if (Key.VirtualKey == kVkEscape) {
    HideInfo();
    CloseOSD();
    return true;
  }
  if (name == "key_left" || name == "key_right") {
    if (name == "key_left")
      PnlEpgPrevClick();
    else
      PnlEpgNextClick();
    return true;
  }
  if (name == "key_up" || name == "key_down") {
    Panel()->PageDescription(name == "key_down");
    return true;
  }
  if (name == "key_zap_up" || name == "key_zap_down") {
    StepChannel(name == "key_zap_up" ? -1 : 1);
    return true;
  }
  if (name == "key_stream_record") {
    LblAddTimerClick();
    return true;
  }
  if (name == "key_enter") {
    // Enter on the current channel returns false, so the key goes on to other handlers.
    if (IsCurrentChannel() || !Window) return false;
    // The channel is copied first, because the lists are closed before the zap.
    const std::shared_ptr<TChannel> target = Channel;
    CloseOSD();
    if (TFrmOSD_Channels* channels = ChannelsForm(Window->OSD()); channels && channels->IsShown())
      channels->CloseOSD();
    Window->ZapTo(target);
    return true;
  }
  return false;
}

void TFrmOSD_Details::HandleWheel(bool Down) { Panel()->PageDescription(Down); }

// --- Ticks and events

void TFrmOSD_Details::TimerShowTimer() {
  // The info bar is hidden again at the show tick, and the panel takes the focus once the
  // full-screen show has made it visible.
  HideInfo();
  TFrmOSD::TimerShowTimer();
  FocusPanel();
}

void TFrmOSD_Details::TimerUpdateTimer() {
  TFrmOSD::TimerUpdateTimer();
  if (!Channel || !Box) return;
  bool current = false;
  {
    const auto lock = Box->LockModel();
    // EPGCurrent is written by the EPG thread, so it is read under the lock.
    current = Channel->EPGCurrent;
  }
  // Once the channel's guide is current, the update tick stops and the fields stay as shown.
  if (current) TimerUpdate->stop();
}

void TFrmOSD_Details::wheelEvent(QWheelEvent* Event) {
  // A negative vertical delta pages down. A horizontal-only turn does nothing but is still
  // accepted.
  if (Event->angleDelta().y() != 0) HandleWheel(Event->angleDelta().y() < 0);
  Event->accept();
}

bool TFrmOSD_Details::eventFilter(QObject* Watched, QEvent* Event) {
  // A wheel turn over either description is taken here and returned as handled, so the text edit's
  // own scrolling does not act as well.
  if (Event->type() == QEvent::Wheel &&
      (Watched == PnlEPGDetailsF->Description->viewport() ||
       Watched == PnlEPGDetails->Description->viewport())) {
    wheelEvent(static_cast<QWheelEvent*>(Event));
    return true;
  }
  return TFrmOSD::eventFilter(Watched, Event);
}
