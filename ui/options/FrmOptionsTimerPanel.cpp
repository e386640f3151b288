// The record timer page's editor panel: its controls, the combos' entries
// and how the panel shows what a choice needs (repeat fields, the name while
// "Auto" is down, the drop-down widths).
#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>

#include "Bouquet.h"
#include "DropDownCombo.h"
#include "FrmOptions.h"
#include "FrmOptionsWidgets.h"
#include "Kelbo.h"
#include "NumEdit.h"
#include "Options.h"
#include "TimerPickers.h"

namespace {

// Listed in event_typ order: StoreTimerEditor writes the combo's index as the type.
constexpr std::string_view kTimerTypes[] = {"Rec. Lumivo", "Switch Channel"};
// Indexed by the repeat value; kRepeatOnce and kRepeatWeekdays are the positions of "once" and
// "weekdays".
constexpr std::string_view kRepeatNames[] = {"once",       "daily",   "weekly",  "twoweekly",
                                             "fourweekly", "monthly", "weekdays"};
constexpr int kRepeatOnce = 0;
constexpr int kRepeatWeekdays = 6;
// Rows the long lists show when open.
constexpr int kListRows = 16;
// Room beside the widest entry of an open list, and the width measured
// when no entry has a name.
constexpr int kDropDownMargin = 40;
constexpr int kDropDownNoName = 200;
// Tooltip for EdtTimerWeekDays giving each day's value.
const char* const kWeekdayHint =
    "Monday 256, Tuesday 512, Wednesday 1024, Thursday 2048, Friday 4096, Saturday 8192, "
    "Sunday 16384";

// The wheel steps the focused picker only (the dialog's wheel handler):
// one under the mouse without the focus neither steps nor takes the focus.
class TPickerWheelGuard : public QObject {
 public:
  using QObject::QObject;
  // Swallows the wheel only for a picker without focus; every other event and a focused picker's
  // wheel pass on.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::Wheel) return false;
    auto* picker = qobject_cast<QWidget*>(Watched);
    return picker && !picker->hasFocus();
  }
};

// StrongFocus keeps the wheel from focusing the picker; the UTC time spec matches the UTC
// date-times that FeedDate builds from these pickers.
QDateTimeEdit* NewPicker(QWidget* Parent, const char* Name, const char* Format,
                         QObject* WheelGuard) {
  auto* picker = new QDateTimeEdit(Parent);
  picker->setObjectName(Name);
  picker->setFocusPolicy(Qt::StrongFocus);
  picker->installEventFilter(WheelGuard);
  picker->setTimeSpec(Qt::UTC);
  picker->setDisplayFormat(QString::fromLatin1(Format));
  return picker;
}

// The buddy lets the caption's shortcut focus its control.
QLabel* NewCaption(QWidget* Parent, const char* Caption, QWidget* Buddy) {
  auto* label = new QLabel(QString::fromUtf8(Caption), Parent);
  label->setBuddy(Buddy);
  return label;
}

}  // namespace

// Builds the panel's controls, sets their start values before any signal is connected (so none of
// them writes to a timer), lays them out, and then connects every value change to
// BtnUpdateTimerClick.
void TFrmOptions::BuildTimerEditor() {
  PnlTimerCtrls = new QWidget(TabTimerlist);
  PnlTimerCtrls->setObjectName(QStringLiteral("PnlTimerCtrls"));
  QWidget* panel = PnlTimerCtrls;

  EdtTimerName = NewEdit(panel, "EdtTimerName");
  BtnAutoFindProgram = new QToolButton(panel);
  BtnAutoFindProgram->setObjectName(QStringLiteral("BtnAutoFindProgram"));
  BtnAutoFindProgram->setText(QStringLiteral("Auto"));
  BtnAutoFindProgram->setCheckable(true);
  // Starts checked; the name's read-only and disabled state is set by hand to match, since the
  // toggled slot is connected only at the end.
  BtnAutoFindProgram->setChecked(true);
  EdtTimerName->setReadOnly(true);
  EdtTimerName->setEnabled(false);
  CmbTimerKelbo = NewCombo(panel, "CmbTimerKelbo");
  // The box is shown only as the timer's own and is never chosen here.
  CmbTimerKelbo->setEnabled(false);
  auto* bouquets = new TDropDownCombo(panel);
  bouquets->setObjectName(QStringLiteral("CmbTimerBouquet"));
  // Sets the open list's width from its entries each time it drops down.
  bouquets->DropDown = [this] { CmbTimerBouquetDropDown(); };
  CmbTimerBouquet = bouquets;
  auto* channels = new TDropDownCombo(panel);
  channels->setObjectName(QStringLiteral("CmbTimerChannel"));
  channels->DropDown = [this] { CmbTimerChannelDropDown(); };
  CmbTimerChannel = channels;
  auto* wheelGuard = new TPickerWheelGuard(panel);
  EdtTimerStartDate = NewPicker(panel, "EdtTimerStartDate", "dd.MM.yyyy", wheelGuard);
  EdtTimerStartTime = NewPicker(panel, "EdtTimerStartTime", "HH:mm", wheelGuard);
  EdtTimerStoppDate = NewPicker(panel, "EdtTimerStoppDate", "dd.MM.yyyy", wheelGuard);
  EdtTimerStoppTime = NewPicker(panel, "EdtTimerStoppTime", "HH:mm", wheelGuard);
  CmbTimerTyp = NewCombo(panel, "CmbTimerTyp", kTimerTypes);
  CmbTimerRecPreset = NewCombo(panel, "CmbTimerRecPreset");
  CmbTimerRepeat = NewCombo(panel, "CmbTimerRepeat", kRepeatNames);
  for (QComboBox* combo : {CmbTimerBouquet, CmbTimerChannel, CmbTimerRepeat})
    combo->setMaxVisibleItems(kListRows);
  // Set before the signals are connected, so no update fires.
  CmbTimerRepeat->setCurrentIndex(kRepeatOnce);
  EdtTimerRepeatCnt = NewNumEdit(panel, "EdtTimerRepeatCnt");
  LblTimerRepeatX = new QLabel(QStringLiteral("x"), panel);
  LblTimerRepeatX->setObjectName(QStringLiteral("LblTimerRepeatX"));
  EdtTimerWeekDays = NewEdit(panel, "EdtTimerWeekDays");
  EdtTimerWeekDays->setToolTip(QString::fromLatin1(kWeekdayHint));
  EdtTimerOffset = NewNumEdit(panel, "EdtTimerOffset");
  // Default offset, also set before any connection.
  EdtTimerOffset->setText(QStringLiteral("5"));
  EdtTimerAudio = NewNumEdit(panel, "EdtTimerAudio");
  // Hidden, but still connected and stored with the timer.
  EdtTimerAudio->setVisible(false);
  ShowTimerRepeatFields(kRepeatOnce);

  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 4, 0, 0);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(3);
  auto* name = new QHBoxLayout;
  name->addWidget(EdtTimerName, 1);
  name->addWidget(BtnAutoFindProgram);
  auto* start = new QHBoxLayout;
  start->addWidget(EdtTimerStartDate, 1);
  start->addWidget(EdtTimerStartTime);
  auto* stop = new QHBoxLayout;
  stop->addWidget(EdtTimerStoppDate, 1);
  stop->addWidget(EdtTimerStoppTime);
  auto* repeat = new QHBoxLayout;
  repeat->addWidget(CmbTimerRepeat, 1);
  repeat->addWidget(EdtTimerRepeatCnt);
  repeat->addWidget(LblTimerRepeatX);
  repeat->addWidget(EdtTimerWeekDays);
  repeat->addWidget(EdtTimerAudio);
  EdtTimerRepeatCnt->setMaximumWidth(40);
  EdtTimerWeekDays->setMaximumWidth(60);
  grid->addWidget(NewCaption(panel, "Name", EdtTimerName), 0, 0);
  grid->addLayout(name, 0, 1);
  grid->addWidget(NewCaption(panel, "Kelbo", CmbTimerKelbo), 0, 2);
  grid->addWidget(CmbTimerKelbo, 0, 3);
  grid->addWidget(NewCaption(panel, "Bouquet", CmbTimerBouquet), 1, 0);
  grid->addWidget(CmbTimerBouquet, 1, 1);
  grid->addWidget(NewCaption(panel, "Channel", CmbTimerChannel), 1, 2);
  grid->addWidget(CmbTimerChannel, 1, 3);
  grid->addWidget(NewCaption(panel, "Start", EdtTimerStartDate), 2, 0);
  grid->addLayout(start, 2, 1);
  grid->addWidget(NewCaption(panel, "End", EdtTimerStoppDate), 2, 2);
  grid->addLayout(stop, 2, 3);
  grid->addWidget(NewCaption(panel, "Timer Typ", CmbTimerTyp), 3, 0);
  grid->addWidget(CmbTimerTyp, 3, 1);
  grid->addWidget(NewCaption(panel, "Preset", CmbTimerRecPreset), 3, 2);
  grid->addWidget(CmbTimerRecPreset, 3, 3);
  grid->addWidget(NewCaption(panel, "Repeat", CmbTimerRepeat), 4, 0);
  grid->addLayout(repeat, 4, 1);
  grid->addWidget(NewCaption(panel, "Offset (min)", EdtTimerOffset), 4, 2);
  grid->addWidget(EdtTimerOffset, 4, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);

  // Every change of a value goes to the timer; "Auto" and the repeat choice
  // also change what the panel shows.
  const auto update = [this](QObject* Sender) { return [this, Sender] { BtnUpdateTimerClick(Sender); }; };
  // The number edits are QLineEdits, so one loop connects their textChanged too.
  for (QLineEdit* edit : {EdtTimerName, static_cast<QLineEdit*>(EdtTimerRepeatCnt),
                          EdtTimerWeekDays, static_cast<QLineEdit*>(EdtTimerOffset),
                          static_cast<QLineEdit*>(EdtTimerAudio)})
    connect(edit, &QLineEdit::textChanged, this, update(edit));
  for (QComboBox* combo : {CmbTimerKelbo, CmbTimerBouquet, CmbTimerChannel, CmbTimerTyp,
                           CmbTimerRecPreset, CmbTimerRepeat})
    connect(combo, &QComboBox::currentIndexChanged, this, update(combo));
  for (QDateTimeEdit* picker :
       {EdtTimerStartDate, EdtTimerStartTime, EdtTimerStoppDate, EdtTimerStoppTime})
    connect(picker, &QDateTimeEdit::dateTimeChanged, this, update(picker));
  // Connected after the update slot, so the repeat fields change after the timer has been written.
  connect(CmbTimerRepeat, &QComboBox::currentIndexChanged, this, &TFrmOptions::CmbTimerRepeatClick);
  connect(BtnAutoFindProgram, &QToolButton::toggled, this, &TFrmOptions::BtnAutoFindProgramClick);
}

void TFrmOptions::ShowTimerRepeatFields(int Repeat) {
  // For example weekly (2) shows the count and "x", weekdays (6) shows only the weekday edit, and
  // once (0) shows neither.
  const bool counted = Repeat != kRepeatOnce && Repeat != kRepeatWeekdays;
  EdtTimerWeekDays->setVisible(Repeat == kRepeatWeekdays);
  EdtTimerRepeatCnt->setVisible(counted);
  LblTimerRepeatX->setVisible(counted);
}

void TFrmOptions::CmbTimerRepeatClick() { ShowTimerRepeatFields(CmbTimerRepeat->currentIndex()); }

void TFrmOptions::BtnAutoFindProgramClick() {
  const bool automatic = BtnAutoFindProgram->isChecked();
  EdtTimerName->setReadOnly(automatic);
  EdtTimerName->setEnabled(!automatic);
}

// --- The combos' entries

void TFrmOptions::SetDropDownWidth(QComboBox* Combo, const std::vector<std::string>& Names) {
  const QFontMetrics metrics(Combo->font());
  int widest = 0;
  for (const std::string& name : Names)
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(name)));
  // Widest entry plus the margin; with no names, or only empty ones, the list is 200 + 40 = 240
  // pixels wide.
  Combo->view()->setMinimumWidth((widest > 0 ? widest : kDropDownNoName) + kDropDownMargin);
}

void TFrmOptions::CmbTimerChannelDropDown() {
  std::vector<std::string> names;
  for (const TTimerChannelEntry& entry : FTimerChannels) {
    // Stops at the first entry without a channel object; the entries after it are not measured.
    if (!entry.Channel) break;
    names.push_back(entry.Name);
  }
  SetDropDownWidth(CmbTimerChannel, names);
}

void TFrmOptions::CmbTimerBouquetDropDown() {
  std::vector<std::string> names;
  for (const TTimerBouquetEntry& entry : FTimerBouquets) {
    // Stops at the first entry without a bouquet object.
    if (!entry.Bouquet) break;
    names.push_back(entry.Name);
  }
  SetDropDownWidth(CmbTimerBouquet, names);
}

int TFrmOptions::TimerChannelPosition(const std::string& Id) const {
  // The position equals the combo index, since FillTimerChannelList adds one item per entry.
  for (size_t i = 0; i < FTimerChannels.size(); ++i)
    if (FTimerChannels[i].Id == Id) return static_cast<int>(i);
  return -1;
}

void TFrmOptions::FillTimerChannels(const TBouquet* Bouquet) {
  // Refilling clears the selection, so the edited timer's links are shown again afterwards.
  FillTimerChannelList(Bouquet);
  ShowEditedTimerLinks();
}

void TFrmOptions::FillTimerChannelList(const TBouquet* Bouquet) {
  if (!Options) return;
  // Only the current box's bouquets: another window's zap is not the page's.
  const std::shared_ptr<TKelbo> box = Options->CurrentBox();
  if (!box) return;
  TChannelFill fill;
  {
    const auto lock = box->LockModel();
    // A bouquet that is neither in the current box nor its current bouquet leaves both the list
    // and the combo as they are; a null bouquet empties them.
    if (Bouquet && box->Bouquets.IndexOf(Bouquet) < 0 && box->CurrentBouquet().get() != Bouquet)
      return;
    if (Bouquet) fill = Bouquet->FillComboBox();
    FTimerChannels.clear();
    // Items and Objects pair up to the shorter of the two; an entry without a channel keeps the
    // item's text as its name.
    for (size_t i = 0; i < fill.Items.size() && i < fill.Objects.size(); ++i) {
      const std::shared_ptr<TChannel>& channel = fill.Objects[i];
      FTimerChannels.push_back({channel, channel ? channel->ChannelID : std::string(),
                                channel ? channel->Name : fill.Items[i]});
    }
  }
  // Blocked so that refilling does not count as the user's change and write to the timer.
  const QSignalBlocker quiet(CmbTimerChannel);
  CmbTimerChannel->clear();
  for (size_t i = 0; i < FTimerChannels.size(); ++i)
    CmbTimerChannel->addItem(QString::fromStdString(fill.Items[i]));
  CmbTimerChannel->setCurrentIndex(fill.Selected);
}

void TFrmOptions::FillTimerBouquets(const TKelbo* Box) {
  // Only the current box's bouquets are listed.
  if (!Options || !Box || Box != Options->CurrentBox().get()) return;
  FTimerBouquets.clear();
  int current = -1;
  {
    const auto lock = Box->LockModel();
    for (const auto& item : Box->Bouquets)
      FTimerBouquets.push_back({item.Object, item.Object ? item.Object->Data.Name : item.Text});
    current = Box->Bouquets.IndexOf(Box->CurrentBouquet().get());
  }
  const QSignalBlocker quiet(CmbTimerBouquet);
  CmbTimerBouquet->clear();
  for (const TTimerBouquetEntry& entry : FTimerBouquets)
    CmbTimerBouquet->addItem(QString::fromStdString(entry.Name));
  CmbTimerBouquet->setCurrentIndex(current);
  ShowEditedTimerLinks();
}

void TFrmOptions::SelectTimerKelbo() {
  // Only while no timer is being edited; an index past the list selects nothing.
  if (!Options || FEditedTimer) return;
  const QSignalBlocker quiet(CmbTimerKelbo);
  CmbTimerKelbo->setCurrentIndex(Options->kelbo_index < CmbTimerKelbo->count() ? Options->kelbo_index
                                                                               : -1);
}

void TFrmOptions::ShowEditedTimerLinks() {
  if (!Options || !FEditedTimer) return;
  const TRecTimer& timer = *FEditedTimer;
  // Signals are blocked so that showing stored values writes nothing back; a position outside the
  // combo shows no selection, which StoreTimerEditor leaves unwritten.
  const auto show = [](QComboBox* Combo, int Position) {
    const QSignalBlocker quiet(Combo);
    Combo->setCurrentIndex(Position >= 0 && Position < Combo->count() ? Position : -1);
  };
  show(CmbTimerKelbo, timer.kelbo);
  show(CmbTimerBouquet, timer.bouquet_index);
  show(CmbTimerChannel, TimerChannelPosition(timer.channel_id));
  show(CmbTimerRecPreset,
       timer.recpreset ? Options->Recording.RecPresets.IndexOf(timer.recpreset.get()) : -1);
}
