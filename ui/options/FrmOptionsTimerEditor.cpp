// The record timer page's editor panel: the timer it shows, written back on
// every change of a control, at once into the settings file as an add or a
// delete is, and the list sorted again with the edited timer kept selected.
//
// A value the panel cannot show (a box, bouquet or preset outside its list,
// a channel the channel list lacks, no preset) shows as no selection and is
// kept by the store: no control shows a previous timer's value as the
// timer's own.
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <exception>

#include "Bouquet.h"
#include "Channel.h"
#include "ChannelProgram.h"
#include "FrmOptions.h"
#include "Kelbo.h"
#include "Log.h"
#include "NumEdit.h"
#include "Options.h"
#include "TimerPickers.h"

namespace {

void Select(QComboBox* Combo, int Position) {
  Combo->setCurrentIndex(Position >= 0 && Position < Combo->count() ? Position : -1);
}

void ShowDateTime(QDateTimeEdit* DatePicker, QDateTimeEdit* TimePicker, TDateTime Value) {
  const QDateTime shown = PickerDateTime(Value);
  if (!shown.isValid()) return;
  DatePicker->setDateTime(shown);
  TimePicker->setDateTime(shown);
}

// The reload after each change leaves an edit alone that already holds the
// value: rewriting it would move the cursor, or turn the empty text the
// user is typing into into "0".
void ShowText(QLineEdit* Edit, const std::string& Value) {
  const QString text = QString::fromStdString(Value);
  if (Edit->text() != text) Edit->setText(text);
}
void ShowNumber(TNumEdit* Edit, int32_t Value) {
  if (Edit->ValInteger() != Value) Edit->SetValInteger(Value);
}

// The time picker takes the date picker's date, keeping its time of day.
void FeedDate(const QDateTimeEdit* DatePicker, QDateTimeEdit* TimePicker) {
  const QDate date = DatePicker->date();
  if (date != TimePicker->date())
    TimePicker->setDateTime(QDateTime(date, TimePicker->time(), Qt::UTC));
}

}  // namespace

void TFrmOptions::LoadTimerEditor(TKelbo* Box, int Index) {
  if (!Options) return;
  TRecTimers& timers = Options->Recording.Timers;
  ValidateTimers(timers);
  PnlTimerCtrls->setEnabled(!timers.Empty());
  const bool wasLoading = Loading;
  Loading = true;
  FEditedTimer = timers.Get(Index);
  if (!FEditedTimer) {
    // A new timer's values: the box's current bouquet and channel, now.
    std::shared_ptr<TKelbo> current = Options->CurrentBox();
    const TKelbo* box = Box ? Box : current.get();
    Select(CmbTimerKelbo, box ? Options->Boxes.IndexOf(box) : -1);
    Select(CmbTimerTyp, 0);
    int bouquet = -1;
    std::string channelId;
    if (box) {
      const auto lock = box->LockModel();
      bouquet = box->Bouquets.IndexOf(box->CurrentBouquet().get());
      if (box->HasCurrentChannel()) channelId = box->CurrentChannel()->ChannelID;
    }
    Select(CmbTimerBouquet, bouquet);
    Select(CmbTimerChannel, channelId.empty() ? -1 : TimerChannelPosition(channelId));
    ShowDateTime(EdtTimerStartDate, EdtTimerStartTime, NowDateTime());
    ShowDateTime(EdtTimerStoppDate, EdtTimerStoppTime, NowDateTime());
    Select(CmbTimerRecPreset, 0);
    Select(CmbTimerRepeat, 0);
    ShowTimerRepeatFields(0);
    Loading = wasLoading;
    return;
  }
  const TRecTimer& timer = *FEditedTimer;
  ShowText(EdtTimerName, timer.name);
  Select(CmbTimerTyp, timer.event_typ);
  ShowDateTime(EdtTimerStartDate, EdtTimerStartTime, timer.start_datetime);
  ShowDateTime(EdtTimerStoppDate, EdtTimerStoppTime, timer.stopp_datetime);
  ShowNumber(EdtTimerAudio, timer.audio_option);
  Select(CmbTimerRepeat, timer.repeat);
  ShowTimerRepeatFields(timer.repeat);
  ShowNumber(EdtTimerRepeatCnt, timer.repeat_count);
  ShowText(EdtTimerWeekDays, timer.repeat_weekdays);
  ShowNumber(EdtTimerOffset, timer.offset);
  // The box (its own, not the current one), bouquet, channel and preset.
  ShowEditedTimerLinks();
  Loading = wasLoading;
}

void TFrmOptions::StoreTimerEditor(TKelbo* /*Box*/, int Index) {
  if (!Options) return;
  const std::shared_ptr<TRecTimer> timer = Options->Recording.GetTimer(Index);
  if (!timer) return;
  TRecTimer& t = *timer;
  if (CmbTimerKelbo->currentIndex() >= 0) t.kelbo = CmbTimerKelbo->currentIndex();
  if (CmbTimerTyp->currentIndex() >= 0) t.event_typ = CmbTimerTyp->currentIndex();
  t.name = EdtTimerName->text().toStdString();
  if (CmbTimerBouquet->currentIndex() >= 0) t.bouquet_index = CmbTimerBouquet->currentIndex();
  const int channel = CmbTimerChannel->currentIndex();
  if (channel >= 0 && channel < static_cast<int>(FTimerChannels.size())) {
    t.channel_id = FTimerChannels[static_cast<size_t>(channel)].Id;
    t.channel_name = FTimerChannels[static_cast<size_t>(channel)].Name;
  }
  t.start_datetime = FromPickerDateTime(EdtTimerStartTime->dateTime());
  t.stopp_datetime = FromPickerDateTime(EdtTimerStoppTime->dateTime());
  t.audio_option = EdtTimerAudio->ValInteger();
  if (auto preset = Options->Recording.GetRecPreset(CmbTimerRecPreset->currentIndex()))
    t.recpreset = std::move(preset);
  if (CmbTimerRepeat->currentIndex() >= 0) t.repeat = CmbTimerRepeat->currentIndex();
  t.repeat_count = EdtTimerRepeatCnt->ValInteger();
  t.repeat_weekdays = EdtTimerWeekDays->text().toStdString();
  t.offset = EdtTimerOffset->ValInteger();
}

std::string TFrmOptions::ShownTimerChannelId(const TRecTimer& Timer) const {
  const int shown = CmbTimerChannel->currentIndex();
  return shown >= 0 && shown < static_cast<int>(FTimerChannels.size())
             ? FTimerChannels[static_cast<size_t>(shown)].Id
             : Timer.channel_id;
}

void TFrmOptions::AutoFindTimerProgram(TRecTimer& Timer, bool WithName) {
  // Nothing of the programme found before stays: a recording of another
  // channel under its event id would find no programme for its info file.
  if (WithName) {
    EdtTimerName->clear();
    Timer.name.clear();
  }
  Timer.event_id.clear();
  const std::string channelId = ShownTimerChannelId(Timer);
  const int bouquetPosition =
      CmbTimerBouquet->currentIndex() >= 0 ? CmbTimerBouquet->currentIndex() : Timer.bouquet_index;
  const TDateTime at = FromPickerDateTime(EdtTimerStartTime->dateTime());
  const std::shared_ptr<TKelbo> box = Options->Boxes.Get(Timer.kelbo);
  if (!box) return;
  std::string title, eventId;
  bool found = false;
  {
    const auto lock = box->LockModel();
    const std::shared_ptr<TBouquet> bouquet = box->GetBouquet(bouquetPosition);
    if (!bouquet) return;
    const std::shared_ptr<TChannel> channel =
        bouquet->GetChannel(bouquet->IndexOfChannelId(channelId));
    if (!channel) return;
    for (const std::shared_ptr<TChannelProgram>& program : channel->Programs) {
      if (program && program->Start <= at && at < program->Stop) {
        title = program->Title;
        eventId = program->EventID;
        found = true;
        break;
      }
    }
  }
  if (!found) return;
  Timer.event_id = eventId;
  if (!WithName) return;
  EdtTimerName->setText(QString::fromStdString(title));
  Timer.name = title;
}

bool TFrmOptions::TimerNamedByGuide(const TRecTimer& Timer) const {
  if (Timer.event_id.empty()) return false;
  const std::shared_ptr<TKelbo> box = Options->Boxes.Get(Timer.kelbo);
  if (!box) return false;
  const auto lock = box->LockModel();
  const std::shared_ptr<TBouquet> bouquet = box->GetBouquet(Timer.bouquet_index);
  if (!bouquet) return false;
  const std::shared_ptr<TChannel> channel =
      bouquet->GetChannel(bouquet->IndexOfChannelId(Timer.channel_id));
  if (!channel) return false;
  for (const std::shared_ptr<TChannelProgram>& program : channel->Programs)
    if (program && program->EventID == Timer.event_id) return program->Title == Timer.name;
  return false;
}

void TFrmOptions::BtnUpdateTimerClick(QObject* Sender) {
  if (!Options || !isVisible() || Loading) return;
  TRecTimers& timers = Options->Recording.Timers;
  // The timer the panel shows, wherever the list has it now (the scheduler
  // moves timers on while the dialog is open).
  const std::shared_ptr<TRecTimer> timer = FEditedTimer;
  if (!timer || timers.IndexOf(timer.get()) < 0) return;
  Loading = true;
  const std::shared_ptr<TKelbo> box = Options->CurrentBox();
  try {
    if (Sender == CmbTimerBouquet) {
      const int position = CmbTimerBouquet->currentIndex();
      FillTimerChannelList(position >= 0 && position < static_cast<int>(FTimerBouquets.size())
                               ? FTimerBouquets[static_cast<size_t>(position)].Bouquet.get()
                               : nullptr);
    }
    FeedDate(EdtTimerStartDate, EdtTimerStartTime);
    FeedDate(EdtTimerStoppDate, EdtTimerStoppTime);
    const bool choice = qobject_cast<QDateTimeEdit*>(Sender) || qobject_cast<QComboBox*>(Sender);
    if (choice && BtnAutoFindProgram->isChecked())
      AutoFindTimerProgram(*timer);
    else if (ShownTimerChannelId(*timer) != timer->channel_id)
      // With "Auto" up the programme still follows the channel; a name the
      // user typed stays, one the guide gave goes with its programme.
      AutoFindTimerProgram(*timer, TimerNamedByGuide(*timer));
    StoreTimerEditor(box.get(), timers.IndexOf(timer.get()));
    ValidateTimers(timers);
    if (Timerlist) Timerlist->viewport()->update();
    timers.Sort([](const TRecTimer& A, const TRecTimer& B) { return CompareByTimerStart(A, B) < 0; });
    KeepTimerLinks(*timer);
    WriteTimers();
    FillTimerGrid(box.get());
    SelectTimerRow(timer->Id);
    LoadTimerEditor(box.get(), timers.IndexOf(timer.get()));
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("ERROR: BtnUpdateTimerClick, ") + e.what());
  }
  Loading = false;
}
