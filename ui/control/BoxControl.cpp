// The control bar: its controls and their places, the play and record
// buttons with their states, the sound switch, the volume bar and the logo.
// The combo's own part is BoxControlCombo.cpp.
#include "BoxControl.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QToolButton>
#include <algorithm>
#include <exception>
#include <mutex>

#include "Bouquet.h"
#include "BoxWindowSeam.h"
#include "Channel.h"
#include "ChannelLogo.h"
#include "ComboBoxLumivo.h"
#include "ControlGlyphs.h"
#include "FrmOSD_Channels.h"
#include "FrmOSD_Info.h"
#include "Kelbo.h"
#include "OSDForms.h"
#include "Options.h"
#include "WordTables.h"

namespace {

constexpr QSize kLogoSize{80, 21};
constexpr int kComboLeft = 84, kComboWidth = 188;

QToolButton* NewButton(QWidget* Parent, const char* Name, int Left, const QIcon& Icon) {
  auto* button = new QToolButton(Parent);
  button->setObjectName(QString::fromLatin1(Name));
  button->setCheckable(true);
  button->setGeometry(Left, 0, 22, 22);
  button->setFocusPolicy(Qt::NoFocus);
  button->setIcon(Icon);
  button->setIconSize({16, 16});
  return button;
}

QLabel* NewImage(QWidget* Parent, const char* Name, const QRect& Place) {
  auto* image = new QLabel(Parent);
  image->setObjectName(QString::fromLatin1(Name));
  image->setGeometry(Place);
  image->setAlignment(Qt::AlignCenter);
  image->setCursor(Qt::PointingHandCursor);
  return image;
}

void SetButton(QToolButton* Button, bool Visible, bool Down) {
  Button->setVisible(Visible);
  Button->setChecked(Down);
}

// Whether two channels are the same one: the same object, or the same
// service (a client's list is read anew, with new channel objects).
bool SameChannel(const TBoxWindowBase& Window, const TChannel* A, const TChannel* B) {
  if (A == B) return true;
  if (!A || !B) return false;
  TKelbo* box = Window.CurrentBox();
  if (!box) return false;
  const auto lock = box->LockModel();
  return !A->ChannelID.empty() && A->ChannelID == B->ChannelID;
}

// The current bouquet's channel at the combo's Index (its item i is the
// bouquet's channel i); null for none.
std::shared_ptr<TChannel> ChannelAt(const TBoxWindowBase& Window, int Index) {
  TKelbo* box = Window.CurrentBox();
  const std::shared_ptr<TBouquet> bouquet = Window.CurrentBouquet();
  if (!box || !bouquet || Index < 0) return nullptr;
  const auto lock = box->LockModel();
  return bouquet->GetChannel(Index);
}

}  // namespace

TBoxControl::TBoxControl(TBoxWindowBase* Window, QWidget* Parent)
    : QWidget(Parent), FWindow(Window) {
  setObjectName(QStringLiteral("BoxControl"));
  resize(kDesignWidth, kHeight);
  ImgTV = ControlGlyphs::TVPicture(kLogoSize);
  ImgRadio = ControlGlyphs::RadioPicture(kLogoSize);
  PnlControls = new QWidget(this);
  PnlControls->setObjectName(QStringLiteral("PnlControls"));
  PnlControls->setGeometry(0, 0, kDesignWidth, kHeight);
  Logo = NewImage(PnlControls, "Logo", {0, 1, kLogoSize.width(), kLogoSize.height()});
  CmbChannels = new TComboBoxLumivo(PnlControls);
  CmbChannels->setGeometry(kComboLeft, 0, kComboWidth, kHeight);
  SetUpCombo();
  BtnPlay = NewButton(PnlControls, "BtnPlay", 276, ControlGlyphs::PlayIcon());
  BtnPause = NewButton(PnlControls, "BtnPause", 276, ControlGlyphs::PauseIcon());
  BtnPause->hide();
  BtnRecordOff = NewButton(PnlControls, "BtnRecordOff", 300, ControlGlyphs::RecordIcon());
  BtnRecordOn = NewButton(PnlControls, "BtnRecordOn", 300, ControlGlyphs::StopIcon());
  BtnRecordOn->hide();
  ImgVolOn = NewImage(PnlControls, "ImgVolOn", {326, 4, 17, 22});
  ImgVolOn->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ImgVolOn->setPixmap(ControlGlyphs::SpeakerOn({17, 16}));
  ImgVolOff = NewImage(PnlControls, "ImgVolOff", {326, 4, 17, 18});
  ImgVolOff->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ImgVolOff->setPixmap(ControlGlyphs::SpeakerOff({17, 16}));
  ImgVolOff->hide();
  Volume = new QProgressBar(PnlControls);
  Volume->setObjectName(QStringLiteral("Volume"));
  Volume->setGeometry(348, 0, 36, 23);
  Volume->setRange(0, 100);
  Volume->setTextVisible(false);
  Volume->setCursor(Qt::PointingHandCursor);
  for (QWidget* w : {static_cast<QWidget*>(Logo), static_cast<QWidget*>(ImgVolOn),
                     static_cast<QWidget*>(ImgVolOff), static_cast<QWidget*>(Volume)})
    w->installEventFilter(this);

  connect(BtnPlay, &QToolButton::clicked, this, [this] { BtnPlayClick(BtnPlay); });
  connect(BtnPause, &QToolButton::clicked, this, [this] { BtnPlayClick(BtnPause); });
  connect(BtnRecordOff, &QToolButton::clicked, this, [this] { BtnRecordOffClick(true); });
  connect(BtnRecordOn, &QToolButton::clicked, this, [this] { BtnRecordONClick(); });
  ShowLogo(nullptr);
  if (!FWindow) return;
  // Whoever starts or ends a recording (a click, the scheduler, a stream
  // stop, the recording's watch), the buttons show how it went.
  connect(FWindow, &TBoxWindowBase::RecordingChanged, this, &TBoxControl::ShowRecording);
  connect(FWindow, &TBoxWindowBase::VolumeChanged, this, &TBoxControl::SetVolumeBar);
  connect(FWindow, &TBoxWindowBase::MuteChanged, this, [this](bool Muted) { ShowSound(!Muted); });
  connect(FWindow, &TBoxWindowBase::ModeChanged, this, &TBoxControl::SetUpMode);
  // The bar takes over what the window kept.
  SetVolumeBar(FWindow->Volume());
  ShowSound(!FWindow->IsMuted());
}

// --- Play and pause

void TBoxControl::BtnPlayClick(QToolButton* Sender) {
  if (!FWindow) return;
  const bool timeshift = Options && Options->Recording.TimeshiftPlaying;
  // A recording holds the channel; only its pause and playback may change.
  if (FWindow->IsRecording() && !FWindow->IsPaused() && !timeshift) {
    BtnPlay->setChecked(false);
    BtnPause->setChecked(false);
    return;
  }
  try {
    if (FWindow->IsSwitching() || CmbChannels->count() == 0) {
      BtnPlay->setChecked(false);
      BtnPause->setChecked(false);
      return;
    }
    if (Sender == BtnPause) {
      FWindow->PauseOrTimeshift();
      // Down exactly while paused, also when nothing could pause.
      BtnPause->setChecked(FWindow->IsPaused());
      return;
    }
    if (Sender != BtnPlay) return;
    if (timeshift) {
      FWindow->PauseOrTimeshift();
      return;
    }
    if (!HasSelection()) return;
    const std::shared_ptr<TChannel> channel = ChannelAt(*FWindow, CmbChannels->currentIndex());
    if (FWindow->ProgramMode() == pmServer) {
      // The button toggles the server's stream.
      if (BtnPlay->isChecked()) {
        ShowPlayState(nullptr, nullptr);
        if (channel) FWindow->ZapTo(channel);
      } else {
        FWindow->StopStream();
        ShowStopped();
      }
      return;
    }
    ShowPlayState(nullptr, nullptr);
    if (channel) FWindow->ZapTo(channel);
    // A zap that could not play (refused, nothing to play in stream mode)
    // leaves nothing to pause.
    if (!FWindow->IsPlaying() && !FWindow->IsSwitching()) ShowStopped();
  } catch (const std::exception&) {
    // The play button's failures show in the status line, if anywhere.
  } catch (...) {
  }
}

void TBoxControl::ShowPlayState(const TChannel* Channel, const TChannel* Playing) {
  const int mode = FWindow ? FWindow->ProgramMode() : pmLive;
  const bool same = FWindow ? SameChannel(*FWindow, Channel, Playing) : Channel == Playing;
  if (mode == pmServer) {
    SetButton(BtnPlay, true, same);
    SetButton(BtnPause, false, false);
  } else if (same || mode == pmStream) {
    SetButton(BtnPlay, false, false);
    SetButton(BtnPause, true, false);
  } else {
    ShowStopped();
  }
}

void TBoxControl::UpdatePlayButtons(const TChannel* Playing, const TChannel* Channel) {
  const int mode = FWindow ? FWindow->ProgramMode() : pmLive;
  if (mode == pmServer) {
    SetButton(BtnPlay, true, false);
    SetButton(BtnPause, false, false);
    return;
  }
  const bool same = FWindow ? SameChannel(*FWindow, Channel, Playing) : Channel == Playing;
  if (!same) return ShowPlayState(Channel, Playing);
  SetButton(BtnPlay, false, false);
  SetButton(BtnPause, true, true);
}

void TBoxControl::ShowStopped() {
  SetButton(BtnPlay, true, false);
  SetButton(BtnPause, false, false);
}

void TBoxControl::ShowPlaying(bool Paused) {
  const std::shared_ptr<TChannel> current = FWindow ? FWindow->CurrentChannel() : nullptr;
  if (Paused)
    UpdatePlayButtons(current.get(), current.get());
  else
    ShowPlayState(current.get(), current.get());
}

// --- Record and stop

void TBoxControl::BtnRecordOffClick(bool ByUser) {
  if (!FWindow) return;
  // The window checks the record path first (its messages, the options
  // dialog); RecordingChanged swaps the buttons once the recording runs.
  FWindow->BtnRecordOffClick(ByUser);
  ShowRecording(FWindow->IsRecording());
}

void TBoxControl::BtnRecordONClick() {
  if (!FWindow) return;
  FWindow->BtnRecordONClick(true);
  ShowRecording(FWindow->IsRecording());
}

void TBoxControl::ShowRecording(bool Recording) {
  BtnRecordOff->setChecked(false);
  BtnRecordOff->setVisible(!Recording);
  BtnRecordOn->setChecked(Recording);
  BtnRecordOn->setVisible(Recording);
}

// --- Sound

void TBoxControl::ImgVolOnClick() {
  if (!FWindow || !HasSelection()) return;
  ShowSound(false);
  if (TFrmOSD_Info* info = InfoForm(FWindow->OSD())) info->SetSoundOn(false);
  FWindow->SetMute(true);
}

void TBoxControl::ImgVolOffClick() {
  if (!FWindow || !HasSelection()) return;
  ShowSound(true);
  if (TFrmOSD_Info* info = InfoForm(FWindow->OSD())) info->SetSoundOn(true);
  FWindow->SetMute(false);
  FWindow->SetVolume(VolumeBar());
}

bool TBoxControl::SoundOn() const { return !ImgVolOff->isVisibleTo(PnlControls); }

void TBoxControl::ShowSound(bool On) {
  ImgVolOn->setVisible(On);
  ImgVolOff->setVisible(!On);
}

// QProgressBar ignores a value outside its range instead of capping it,
// and repaints a new value only once the bar's end has moved by a chunk of
// its style since the last painting (9 pixels, a quarter of this bar): the
// wheel's and the keys' steps of 5 stayed unpainted until something else
// repainted the bar.
void TBoxControl::SetVolumeBar(int Value) {
  const int value = std::clamp(Value, 0, 100);
  if (value == Volume->value()) return;
  Volume->setValue(value);
  Volume->update();
}

int TBoxControl::VolumeBar() const { return Volume->value(); }

// --- Logo

void TBoxControl::LogoClick() {
  if (!FWindow) return;
  TBoxOSD* osd = FWindow->OSD();
  if (!osd) return;
  if (TFrmOSD_Info* info = InfoForm(osd)) info->HideOSD();
  TFrmOSD_Channels* channels = ChannelsForm(osd);
  if (!channels) return;
  if (channels->IsShown())
    channels->CloseOSD();
  else if (!osd->AnyShowing())
    channels->ShowChannels(FWindow->CurrentBox(), false, FWindow->IsFullscreen());
}

void TBoxControl::ShowLogo(const TChannel* Channel) {
  std::shared_ptr<TLogo> logo;
  std::string id;
  bool tv = true;
  if (Channel) {
    TKelbo* box = FWindow ? FWindow->CurrentBox() : nullptr;
    std::unique_lock<std::recursive_mutex> lock;
    if (box) lock = box->LockModel();
    logo = Channel->Logo;
    id = Channel->ChannelID;
    tv = Channel->TV();
  }
  QImage picture = tv ? ImgTV : ImgRadio;
  if (logo && logo->Kind == TLogo::lkFile && !logo->Picture.isNull())
    picture = logo->Picture.scaled(kLogoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  Logo->setPixmap(QPixmap::fromImage(picture));
  LogoChannelID = id;
}

// --- Modes

void TBoxControl::SetUpMode(int Mode) {
  BtnPause->setEnabled(true);
  BtnPlay->setEnabled(true);
  // The server shows no picture: nothing to record or hear here.
  const bool local = Mode != pmServer;
  for (QWidget* w : {static_cast<QWidget*>(BtnRecordOn), static_cast<QWidget*>(BtnRecordOff),
                     static_cast<QWidget*>(Volume), static_cast<QWidget*>(ImgVolOn)})
    w->setEnabled(local);
}

// --- Mouse

bool TBoxControl::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  const bool press = type == QEvent::MouseButtonPress, move = type == QEvent::MouseMove,
             release = type == QEvent::MouseButtonRelease;
  if (!press && !move && !release) return QWidget::eventFilter(Watched, Event);
  auto* mouse = static_cast<QMouseEvent*>(Event);
  auto* widget = qobject_cast<QWidget*>(Watched);
  if (Watched == Volume) {
    if (release) {
      if (CmbChannels->isEnabled()) CmbChannels->setFocus();
      return true;
    }
    // The left button alone, no modifier, sound on.
    if (!Volume->isEnabled() || !SoundOn() || mouse->buttons() != Qt::LeftButton ||
        mouse->modifiers() != Qt::NoModifier)
      return true;
    const int x = static_cast<int>(mouse->position().x());
    SetVolumeBar(x + x * (100 / std::max(1, Volume->width())));
    if (FWindow) {
      if (TFrmOSD_Info* info = InfoForm(FWindow->OSD())) info->SetVolume(VolumeBar());
      FWindow->SetVolume(VolumeBar());
    }
    if (CmbChannels->isEnabled()) CmbChannels->setFocus();
    return true;
  }
  // The pictures act on a click: the left button released over them.
  if (!release || mouse->button() != Qt::LeftButton || !widget || !widget->isEnabled() ||
      !widget->rect().contains(mouse->position().toPoint()))
    return press || release;
  if (Watched == Logo)
    LogoClick();
  else if (Watched == ImgVolOn)
    ImgVolOnClick();
  else if (Watched == ImgVolOff)
    ImgVolOffClick();
  return true;
}

void TBoxControl::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  PnlControls->setGeometry(rect());
  // Wider than designed, the combo takes the room and the buttons, the
  // sound symbols and the volume bar keep their size at the right end.
  const int extra = std::max(0, width() - kDesignWidth);
  CmbChannels->setGeometry(kComboLeft, 0, kComboWidth + extra, kHeight);
  for (QWidget* w : {static_cast<QWidget*>(BtnPlay), static_cast<QWidget*>(BtnPause),
                     static_cast<QWidget*>(BtnRecordOff), static_cast<QWidget*>(BtnRecordOn),
                     static_cast<QWidget*>(ImgVolOn), static_cast<QWidget*>(ImgVolOff),
                     static_cast<QWidget*>(Volume)})
    w->move(w->x() + extra - FExtraWidth, w->y());
  FExtraWidth = extra;
}
