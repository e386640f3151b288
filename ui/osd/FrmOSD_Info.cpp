/*
 * Shows the info bar over the video: the channel's name and logo, the programmes now and next,
 * their minutes, a progress bar, the bitrate, the volume and the sleep, sound and record
 * indicators. There is a full-screen and a windowed set, and Active points at the one shown.
 * ShowInfo picks the set and fills it through UpdateInfo, and the update tick repeats that.
 * UpdateInfo copies the channel's data under the box's model lock, then writes the labels and
 * schedules repaints from the copy. Clicks on the programme text open the details, clicks on the
 * logo open the channel list, and the wheel sets the volume.
 */
#include "FrmOSD_Info.h"

#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "BoxWindowSeam.h"
#include "Channel.h"
#include "ChannelLogo.h"
#include "DateTime.h"
#include "FrmOSD_Channels.h"
#include "FrmOSD_Details.h"
#include "FrmOSD_Numbers.h"
#include "GlobalFlags.h"
#include "HotKeyLumivo.h"
#include "Kelbo.h"
#include "OSDForms.h"
#include "Options.h"
#include "PaintBox.h"
#include "ProgramTimer.h"

namespace {

// Null-safe. Unchanged text is not written again, so a refresh causes no needless repaint.
void SetTextIfChanged(QLabel* Label, const QString& Text) {
  if (Label && Label->text() != Text) Label->setText(Text);
}

// What a refresh draws of the channel, copied under the box's model lock.
struct TInfoCopy {
  std::string Name;
  TChannelProgram Current, Next;
  std::shared_ptr<TLogo> Logo;
  std::string StreamLine;
};

}  // namespace

TFrmOSD_Info::TFrmOSD_Info(QWidget* OwnerPanel, TBoxWindowBase* Window)
    : TFrmOSD(OwnerPanel, Window) {
  // The sound counts as on until SetSoundOn says otherwise.
  SoundOn = true;
  BuildFullSet();
  BuildWindowSet();
  for (TInfoSet* set : {&FullSet, &WindowSet}) {
    set->ProgramLabel->setCursor(Qt::PointingHandCursor);
    // The programme label and the logo get their clicks through eventFilter.
    set->ProgramLabel->installEventFilter(this);
    set->LogoImage->installEventFilter(this);
    set->BitrateBox->OnPaint = [this](QPainter& Painter, const QRect& Rect) {
      PaintBitrateBox(Painter, Rect, Stats);
    };
    set->ProgressBox->OnPaint = [this](QPainter& Painter, const QRect& Rect) {
      PaintProgressBox(Painter, Rect);
    };
    set->NextTimerDot->setText(QStringLiteral("\u25CF"));
    // The record image, the next-timer dot, the sleep label and the sound-off image start hidden.
    // UpdateInfo shows them by state.
    for (QWidget* hidden : {static_cast<QWidget*>(set->RecordImage),
                            static_cast<QWidget*>(set->NextTimerDot),
                            static_cast<QWidget*>(set->SleepLabel),
                            static_cast<QWidget*>(set->SoundOffImage)})
      hidden->hide();
  }
}

void TFrmOSD_Info::ShowInfo(TKelbo* BoxArg, std::shared_ptr<TChannel> ChannelArg,
                            const TVLCStats& StatsArg, bool AutoHideArg, bool FullScreenArg) {
  if (!ChannelArg) return;
  // The programme mode comes from the window, else from the options, else it is live.
  const int mode =
      Window ? Window->ProgramMode() : (Options ? int{Options->mode} : int{pmLive});
  // In stream mode with no stream configured, nothing is shown.
  if (mode == pmStream && (!Options || Options->Streams.Empty())) return;
  // Shown in the other presentation: that one goes first, its set is not
  // the one refreshed from now on.
  if (IsShown() && FullScreen != FullScreenArg) HideOSD();

  Box = BoxArg;
  FullScreen = FullScreenArg;
  AutoHide = AutoHideArg;
  CopyStats(StatsArg, Stats);

  const TInfoSet& other = FullScreen ? WindowSet : FullSet;
  // The set not chosen is hidden, so that only one presentation is on screen.
  for (QWidget* panel : other.Panels()) panel->hide();
  Active = FullScreen ? &FullSet : &WindowSet;
  ActivePanel = Active->InfoPanel;
  TimeLabel = Active->TimeLabel;
  HeaderLabel = Active->HeaderLabel;
  // The windowed set is laid out to the video's present size before it is filled.
  if (!FullScreen) LayoutPanels(false);

  Channel = std::move(ChannelArg);
  UpdateInfo(Channel);
  ShowOSD(Box, AutoHide, FullScreen);
  // The shadow and then the logo are raised after the show, so the logo lies above the shadow.
  Active->ShadowPanel1->raise();
  Active->LogoPanel->raise();
  for (QWidget* panel : {Active->ShadowPanel1, Active->ShadowPanel2, Active->LogoPanel,
                         Active->StatsPanel, Active->BarPanel})
    panel->show();
  Active->VolumeBar->setValue(Volume);
}

// The setters only store the value, and the next UpdateInfo shows it.
void TFrmOSD_Info::SetVolume(int Value) { Volume = Value; }
void TFrmOSD_Info::SetSleepMinutes(int Value) { SleepMinutes = Value; }
void TFrmOSD_Info::SetSoundOn(bool Value) { SoundOn = Value; }
void TFrmOSD_Info::SetRecording(bool Value) { Recording = Value; }

void TFrmOSD_Info::SetStats(const TVLCStats& Value) {
  CopyStats(Value, Stats);
  if (Active) Active->BitrateBox->update();
}

void TFrmOSD_Info::UpdateInfo(const std::shared_ptr<TChannel>& ChannelArg) {
  if (!Active) return;
  const TInfoSet& a = *Active;
  // The indicators are written before the channel check, so they refresh even without a channel.
  a.SleepLabel->setText(QString::number(SleepMinutes));
  a.SleepLabel->setVisible(SleepMinutes != 0);
  // The bar gets the volume clamped to 0..100.
  a.VolumeBar->setValue(std::clamp(Volume, 0, 100));
  a.SoundOffImage->setVisible(!SoundOn);
  a.SoundOnImage->setVisible(SoundOn);
  a.RecordImage->setVisible(Recording);
  if (!ChannelArg) return;

  TInfoCopy copy;
  try {
    std::unique_lock<std::recursive_mutex> lock;
    // The lock is taken only when there is a box. A failure while copying leaves the labels as
    // they were.
    if (Box) lock = Box->LockModel();
    // The timer flags are written on the channel's own programmes, under the lock.
    FlagRecordTimer(&ChannelArg->CurrentProgram);
    FlagRecordTimer(&ChannelArg->NextProgram);
    copy.Name = ChannelArg->Name;
    copy.Current = ChannelArg->CurrentProgram;
    copy.Next = ChannelArg->NextProgram;
    copy.Logo = ChannelArg->Logo;
    copy.StreamLine = InfoStreamLine(*ChannelArg);
  } catch (const std::exception&) {
    return;  // the next tick tries again
  }

  // Two lines, for example "20:15 News" then "20:30 Weather".
  SetTextIfChanged(a.ProgramLabel,
                   QString::fromStdString(copy.Current.StartTime + " " + copy.Current.Title +
                                          "\n" + copy.Next.StartTime + " " + copy.Next.Title));
  std::shared_ptr<TLogo> logo =
      copy.Logo && !copy.Logo->Picture.isNull() ? copy.Logo : nullptr;
  // The logo is scaled again only when the logo object or the set's label changes, not at every
  // tick.
  if (logo != FLogoShown || a.LogoImage != FLogoLabel) {
    FLogoShown = logo;
    FLogoLabel = a.LogoImage;
    if (logo)
      a.LogoImage->setPixmap(QPixmap::fromImage(logo->Picture.scaled(
          a.LogoImage->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    else
      a.LogoImage->clear();
  }
  SetTextIfChanged(a.HeaderLabel, QString::fromStdString(copy.Name));
  UpdateOSD();
  std::string elapsed, duration;
  // When InfoMinutes yields no minutes, the labels keep their last texts.
  if (InfoMinutes(copy.Current, elapsed, duration)) {
    SetTextIfChanged(a.ElapsedLabel, QString::fromStdString(elapsed));
    SetTextIfChanged(a.DurationLabel, QString::fromStdString(duration));
  }
  SetTextIfChanged(a.StatsLabel, QString::fromStdString(copy.StreamLine));
  a.NextTimerDot->setVisible(copy.Next.HasTimer);

  // Without a duration text, PaintProgressBox draws with a total of 0.
  FHasDuration = !copy.Current.DurationMin.empty();
  FTotalSec = InfoNumber(copy.Current.DurationSec);
  FElapsedSec = InfoNumber(copy.Current.ElapsedSec);
  // Repainted by the event loop: no event processing here, the refresh
  // may run from a handler that is itself painting.
  a.BitrateBox->update();
  a.ProgressBox->update();
}

void TFrmOSD_Info::PaintProgressBox(QPainter& Painter, const QRect& Rect) {
  PaintProgress(Painter, Rect, FHasDuration ? FTotalSec : 0, FElapsedSec);
}

void TFrmOSD_Info::FlagRecordTimer(TChannelProgram* Program) {
  if (!Program) return;
  // Without options, no programme is flagged.
  if (!Options) {
    Program->HasTimer = false;
    return;
  }
  FlagProgramTimer(Options->Recording.Timers, *Program);
}

bool TFrmOSD_Info::HandleKey(const TKeyPress& Key) {
  if (!IsShown()) return false;
  // While the details are shown, the keys are theirs.
  if (const TBoxOSD* osd = Window ? Window->OSD() : nullptr; osd && osd->Details &&
                                                              osd->Details->IsShown())
    return false;
  const THotKeyLumivo* action = KeyAction(Key);
  if (!action || action->Name != "key_osd_info") return false;
  // An open number entry is closed first.
  if (TFrmOSD_Numbers* numbers = NumbersForm(Window ? Window->OSD() : nullptr);
      numbers && numbers->IsShown())
    numbers->CloseOSD();
  // The channel the bar shows (a number entry's preview too) with its own
  // current programme.
  ShowDetails(FullScreen);
  // The bar hides once the details are open.
  HideOSD();
  return true;
}

void TFrmOSD_Info::ShowDetails(bool FullScreenArg) {
  std::shared_ptr<TChannel> channel = Channel;
  // Without a channel of its own, the bar falls back on the box's current channel.
  if (!channel && Box && Box->HasCurrentChannel()) channel = Box->CurrentChannel();
  TFrmOSD_Details* details = DetailsForm(Window ? Window->OSD() : nullptr);
  if (!channel || !Box || !details) return;
  int index = 0;
  {
    const auto lock = Box->LockModel();
    index = channel->CurrentProgram.Index;
  }
  // The details open without auto-hide.
  details->ShowDetails(Box, channel, index, false, FullScreenArg);
}

void TFrmOSD_Info::HandleWheel(bool Down) {
  // While muted, the wheel leaves the volume alone.
  if (Window && Window->IsMuted()) return;
  // Steps of 5, clamped: 98 plus a notch up gives 100.
  Volume = std::clamp(Volume + (Down ? -5 : 5), 0, 100);
  if (Active) Active->VolumeBar->setValue(Volume);
  if (Window) Window->SetVolume(Volume);
}

void TFrmOSD_Info::HideOSD() {
  // ShowInfo shows the windowed panels directly, so they are hidden here as well before the base
  // hide.
  if (Active && !FullScreen)
    for (QWidget* panel : {WindowSet.ShadowPanel1, WindowSet.ShadowPanel2, WindowSet.LogoPanel,
                           WindowSet.StatsPanel, WindowSet.BarPanel})
      panel->hide();
  TFrmOSD::HideOSD();
}

void TFrmOSD_Info::TimerUpdateTimer() {
  TFrmOSD::TimerUpdateTimer();
  // The refresh is skipped while the bar is closing.
  if (!Closing && Channel) UpdateInfo(Channel);
}

// The own HideOSD is used, so the windowed panels go too.
void TFrmOSD_Info::TimerHideTimer() { HideOSD(); }

void TFrmOSD_Info::TimerShowTimer() {
  // The bar is filled before the base show makes it visible.
  UpdateInfo(Channel);
  TFrmOSD::TimerShowTimer();
}

bool TFrmOSD_Info::eventFilter(QObject* Watched, QEvent* Event) {
  const bool clickable = Watched == FullSet.ProgramLabel || Watched == WindowSet.ProgramLabel ||
                         Watched == FullSet.LogoImage || Watched == WindowSet.LogoImage;
  // The press is taken, so that the release comes to the same label.
  if (clickable && Event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
    return true;
  // A release counts as a click only with the left button and inside the widget's area. Otherwise
  // it goes on to the base filter.
  if (clickable && Event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(Event);
    auto* widget = qobject_cast<QWidget*>(Watched);
    const bool click = mouse->button() == Qt::LeftButton && widget &&
                       widget->rect().contains(mouse->position().toPoint());
    if (click && (Watched == FullSet.ProgramLabel || Watched == WindowSet.ProgramLabel)) {
      // The details open in the window's present full-screen state, not in the bar's.
      ShowDetails(Window && Window->IsFullscreen());
      return true;
    }
    if (click && (Watched == FullSet.LogoImage || Watched == WindowSet.LogoImage)) {
      HideOSD();
      // The channel list opens without auto-hide, in the bar's presentation.
      if (TFrmOSD_Channels* channels = Window ? ChannelsForm(Window->OSD()) : nullptr)
        channels->ShowChannels(Box, false, FullScreen);
      return true;
    }
  }
  const bool handled = TFrmOSD::eventFilter(Watched, Event);
  // The windowed set follows the video's size. The start shows the bar
  // before the window is on the screen, while the video frame still has a
  // widget's first size: laid out for that, the stream line's end (sound
  // icon and volume bar) would stay at the video's top left.
  if (Watched == OwnerPanel && Event->type() == QEvent::Resize && Active == &WindowSet)
    LayoutPanels(false);
  return handled;
}

void TFrmOSD_Info::wheelEvent(QWheelEvent* Event) {
  if (!FullScreen) {
    TFrmOSD::wheelEvent(Event);
    return;
  }
  // Each 120 units of delta is one notch, with at least one step. A delta of -240 gives two steps
  // down, and a delta of 60 gives one step up.
  const int notches = Event->angleDelta().y() / 120;
  const int steps = std::max(1, std::abs(notches));
  for (int i = 0; i < steps; ++i) HandleWheel(Event->angleDelta().y() < 0);
  Event->accept();
}
