#include "FrmOSD_Audio.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>

#include "BoxMenuSeam.h"
#include "BoxWindowSeam.h"
#include "Channel.h"
#include "ChannelRows.h"
#include "HotKeyLumivo.h"
#include "Host.h"
#include "Kelbo.h"
#include "NoVScrolllistbox.h"
#include "OSDListPanel.h"

namespace {

// The design heights of the two sets; each keeps its own.
constexpr int kFullScreenHeight = 174, kWindowHeight = 111;

}  // namespace

TFrmOSD_Audio::TFrmOSD_Audio(QWidget* OwnerPanelArg, TBoxWindowBase* WindowArg)
    : TFrmOSD(OwnerPanelArg, WindowArg) {
  for (bool fullScreen : {true, false}) {
    auto* panel =
        new TOSDListPanel(this, TOSDListKind::Audio, fullScreen, {TOSDButton::Up, TOSDButton::Down},
                          fullScreen ? QStringLiteral("Audio") : QStringLiteral("Audio Channels"));
    panel->resize(panel->width(), fullScreen ? kFullScreenHeight : kWindowHeight);
    connect(panel, &TOSDListPanel::CloseClicked, this, [this] { CloseOSD(); });
    connect(panel, &TOSDListPanel::ArrowClicked, this,
            [this](TOSDButton::TGlyph Glyph) { PageList(Glyph == TOSDButton::Down); });
    panel->hide();
    (fullScreen ? PnlEPGAudioF : PnlEPGAudio) = panel;
  }
  // The windowed set until a show picks one (the plain panel show uses it).
  ChooseSet(false);
}

// --- Show and close

void TFrmOSD_Audio::ShowAudio(TKelbo* BoxArg, bool AutoHideArg, bool FullScreenArg) {
  if (!BoxArg || !BoxArg->HasCurrentChannel()) return;
  if (IsShown() && FullScreen != FullScreenArg) HideOSD();
  Box = BoxArg;
  FullScreen = FullScreenArg;
  ChooseSet(FullScreenArg);
  TTextFill fill;
  {
    const std::shared_ptr<TChannel> channel = BoxArg->CurrentChannel();
    const auto lock = BoxArg->LockModel();
    fill = channel->FillAudioTracks();
  }
  List->clear();
  for (const std::string& name : fill.Items) List->AddRow(QString::fromStdString(name));
  if (fill.Selected >= 0 && fill.Selected < List->count()) {
    List->setCurrentRow(fill.Selected);
    List->scrollToItem(List->item(fill.Selected));
  }
  ShowOSD(BoxArg, AutoHideArg, FullScreenArg);
  List->setFocus();
}

void TFrmOSD_Audio::CloseOSD() { HideOSD(); }

void TFrmOSD_Audio::ChooseSet(bool FullScreenArg) {
  TOSDListPanel* on = FullScreenArg ? PnlEPGAudioF : PnlEPGAudio;
  TOSDListPanel* off = FullScreenArg ? PnlEPGAudio : PnlEPGAudioF;
  off->hide();
  ActivePanel = on;
  TimeLabel = on->Time;
  HeaderLabel = on->Header;
  if (FullScreenArg) on->show();
  PlaceSets();
  MakeList();
  SetUpOSDList(*List, *on, TOSDListKind::Audio, FullScreenArg);
}

void TFrmOSD_Audio::MakeList() {
  if (List) return;
  List = new TNoVScrolllistbox(this);
  List->DrawItem = [this](QPainter& Painter, int Row, const QRect& Rect,
                          TNoVScrolllistbox::TRowState State) {
    PaintTextRow(Painter, *List, Row, Rect, 6, State);
  };
  // Queued: the switch pumps events and closes the list, which must not
  // happen inside the list's own mouse handling.
  connect(List, &QListWidget::itemDoubleClicked, this, [this] { ChooseTrack(false); },
          Qt::QueuedConnection);
  List->viewport()->installEventFilter(this);
}

void TFrmOSD_Audio::PlaceSets() {
  // Both span the width; each keeps its height, centred vertically: full
  // screen on the monitor, the window on the video.
  const QSize size = this->size();
  PnlEPGAudioF->setGeometry(26, (size.height() - kFullScreenHeight) / 2,
                            std::max(0, size.width() - 53), kFullScreenHeight);
  PnlEPGAudio->setGeometry(8, (size.height() - kWindowHeight) / 2, std::max(0, size.width() - 16),
                           kWindowHeight);
}

// --- Paging and the choice

void TFrmOSD_Audio::PageList(bool Down) {
  if (!List) return;
  const int page = List->PageRows();
  const int top = List->TopIndex();
  List->SetTopIndex(Down ? top + page : std::max(0, top - page));
}

void TFrmOSD_Audio::HandleWheel(bool Down) { PageList(Down); }

void TFrmOSD_Audio::ChooseTrack(bool CloseFirst) {
  if (!IsShown() || !Window || !List) return;
  // The row's track is chosen as the audio menu's item of it, by its PID
  // (the row is the track's position in the stream information): a row
  // without a track (no selection, no PID) chooses nothing.
  const int pid = RowPid(List->selectedItems().isEmpty() ? -1 : List->currentRow());
  const bool hourglass = !Window->IsFullscreen();
  if (hourglass) HourglassOn();
  PumpMessages();
  if (CloseFirst) CloseOSD();
  if (IBoxMenuCommands* commands = Window->Commands(); commands && pid > 0)
    commands->Audio1Click(pid);
  if (!CloseFirst) CloseOSD();
  if (hourglass) HourglassOff();
}

int TFrmOSD_Audio::RowPid(int Row) const {
  if (Row < 0 || !Box || !Box->HasCurrentChannel()) return -1;
  const std::shared_ptr<TChannel> channel = Box->CurrentChannel();
  const auto lock = Box->LockModel();
  return channel->StreamInfo.AudioPidAt(Row);
}

// --- Keys

bool TFrmOSD_Audio::HandleKey(const TKeyPress& Key) {
  if (!IsShown()) return false;
  const THotKeyLumivo* action = KeyAction(Key);
  if (!action) return false;
  const std::string& name = action->Name;
  if (name == "key_osd_audio" || Key.VirtualKey == kVkEscape) {
    CloseOSD();
    return true;
  }
  if (name == "key_enter") {
    ChooseTrack(true);
    return true;
  }
  return false;
}

// --- Ticks and events

void TFrmOSD_Audio::TimerUpdateTimer() {
  if (List) List->viewport()->update();
  TFrmOSD::TimerUpdateTimer();
}

void TFrmOSD_Audio::resizeEvent(QResizeEvent* Event) {
  TFrmOSD::resizeEvent(Event);
  PlaceSets();
}

void TFrmOSD_Audio::wheelEvent(QWheelEvent* Event) {
  if (Event->angleDelta().y() != 0) HandleWheel(Event->angleDelta().y() < 0);
  Event->accept();
}

bool TFrmOSD_Audio::eventFilter(QObject* Watched, QEvent* Event) {
  if (List && Watched == List->viewport() && Event->type() == QEvent::Wheel) {
    wheelEvent(static_cast<QWheelEvent*>(Event));
    return true;
  }
  return TFrmOSD::eventFilter(Watched, Event);
}
