/*
 * Info bar OSD. ShowInfo stores the channel and a copy of the player statistics, then shows
 * through the base form. The setters only record volume, sleep minutes, sound, recording state and
 * statistics on the form. The timer handlers pass on to the base form, where update calls
 * UpdateOSD, hide calls HideOSD and show stops its timer.
 */
#include "FrmOSD_Info.h"

#include "Channel.h"

// Skeleton: filled by the info bar's work.
TFrmOSD_Info::TFrmOSD_Info(QWidget* OwnerPanel, TBoxWindowBase* Window)
    : TFrmOSD(OwnerPanel, Window) {}

void TFrmOSD_Info::ShowInfo(TKelbo* BoxArg, std::shared_ptr<TChannel> ChannelArg,
                            const TVLCStats& StatsArg, bool AutoHideArg, bool FullScreenArg) {
  // Only a null channel stops the show, and then nothing is stored. A null box still goes on to
  // ShowOSD.
  if (!ChannelArg) return;
  Channel = std::move(ChannelArg);
  // The statistics are copied, so the form keeps them after the caller's value is gone.
  Stats = StatsArg;
  ShowOSD(BoxArg, AutoHideArg, FullScreenArg);
}

// Each setter stores its value and nothing else: no repaint or layout is started from here.
void TFrmOSD_Info::SetVolume(int Value) { Volume = Value; }
void TFrmOSD_Info::SetSleepMinutes(int Value) { SleepMinutes = Value; }
void TFrmOSD_Info::SetSoundOn(bool Value) { SoundOn = Value; }
void TFrmOSD_Info::SetRecording(bool Value) { Recording = Value; }
void TFrmOSD_Info::SetStats(const TVLCStats& Value) { Stats = Value; }
void TFrmOSD_Info::LayoutPanels(bool) {}
void TFrmOSD_Info::UpdateInfo(const std::shared_ptr<TChannel>&) {}
void TFrmOSD_Info::FlagRecordTimer(TChannelProgram*) {}
bool TFrmOSD_Info::HandleKey(const TKeyPress&) { return false; }
void TFrmOSD_Info::HandleWheel(bool) {}
void TFrmOSD_Info::HideOSD() { TFrmOSD::HideOSD(); }
// These overrides keep the base form's timer behaviour unchanged.
void TFrmOSD_Info::TimerUpdateTimer() { TFrmOSD::TimerUpdateTimer(); }
void TFrmOSD_Info::TimerHideTimer() { TFrmOSD::TimerHideTimer(); }
void TFrmOSD_Info::TimerShowTimer() { TFrmOSD::TimerShowTimer(); }

std::string InfoStreamLine(const TChannel&) { return {}; }
bool InfoMinutes(const TChannelProgram&, std::string&, std::string&) { return false; }
void PaintBitrateBox(QPainter&, const QRect&, const TVLCStats&) {}
void PaintProgress(QPainter&, const QRect&, long long, long long) {}
