/*
 * Keeps a channel-number entry of up to four digits over the video and previews the channel with
 * that number in the info bar. There are two panels of four digit labels: a full-screen one and a
 * windowed one. Digits reach Digit, NumberText and Number through AddDigit or SetNumber, and both
 * panels' labels are repainted together. NumberedChannel looks the number up under the box's model
 * lock, and Preview hands the result to the info form. Enter closes the entry and switches to that
 * channel unless the window is in stream mode.
 */
#include "FrmOSD_Numbers.h"

#include <QLabel>
#include <QResizeEvent>
#include <QTimer>

#include "Bouquet.h"
#include "BoxOSD.h"
#include "BoxWindowSeam.h"
#include "Channel.h"
#include "FrmOSD_Info.h"
#include "HotKeyLumivo.h"
#include "Kelbo.h"
#include "OSDForms.h"
#include "WordTables.h"

namespace {

// Four digits at most; typing and Up both stop here.
constexpr int kMaxNumber = 9999;

// The two sets: panel size, digit label size, step and font.
struct TNumbersLayout {
  QSize Panel, Label;
  int Step, Pixels;
};
// Full screen: left (152 - 3*36 - 26) / 2 = 9 and top (51 - 48) / 2 = 1; windowed: left (96 - 69 -
// 17) / 2 = 5 and top (35 - 27) / 2 = 4.
constexpr TNumbersLayout kFullScreen{{152, 51}, {26, 48}, 36, 40};
constexpr TNumbersLayout kWindow{{96, 35}, {17, 27}, 23, 24};

// Fills Labels with four "." labels spaced Step apart and centred as a group in the panel, and
// returns the panel hidden.
QWidget* MakeSet(QWidget* Parent, const TNumbersLayout& L, QLabel* (&Labels)[4]) {
  auto* panel = new QWidget(Parent);
  panel->resize(L.Panel);
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, kOSDNavy);
  palette.setColor(QPalette::WindowText, Qt::white);
  panel->setPalette(palette);
  const int left = (L.Panel.width() - 3 * L.Step - L.Label.width()) / 2;
  const int top = (L.Panel.height() - L.Label.height()) / 2;
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(QStringLiteral("."), panel);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(OSDFont(L.Pixels));
    label->setGeometry(left + i * L.Step, top, L.Label.width(), L.Label.height());
    Labels[i] = label;
  }
  panel->hide();
  return panel;
}

}  // namespace

TFrmOSD_Numbers::TFrmOSD_Numbers(QWidget* OwnerPanelArg, TBoxWindowBase* WindowArg)
    : TFrmOSD(OwnerPanelArg, WindowArg) {
  // Both sets are built once and swapped by ChooseSet; their label arrays are written together by
  // ShowDigits.
  PnlEPGNumbersF = MakeSet(this, kFullScreen, LblNrF);
  PnlEPGNumbers = MakeSet(this, kWindow, LblNr);
  PlaceSets();
  // The windowed set until a show picks one (the plain panel show uses it).
  ChooseSet(false);
}

// 53 gives 5 and 101 gives 5; any other key gives -1, which AddDigit and HandleKey read as no
// digit.
int TFrmOSD_Numbers::DigitOfKey(int VirtualKey) {
  if (VirtualKey >= 48 && VirtualKey <= 57) return VirtualKey - 48;
  if (VirtualKey >= 96 && VirtualKey <= 105) return VirtualKey - 96;
  return -1;
}

// --- Show and close

void TFrmOSD_Numbers::ShowNumbers(TKelbo* BoxArg, int Key, int NumberArg, bool AutoHideArg,
                                  bool FullScreenArg) {
  if (!BoxArg) return;
  // A mode change while shown first hides the form, so the other set comes up fresh.
  if (IsShown() && FullScreen != FullScreenArg) TFrmOSD::HideOSD();
  Box = BoxArg;
  FullScreen = FullScreenArg;
  ChooseSet(FullScreenArg);
  // The info bar is hidden here and comes back only through Preview once a number matches a
  // channel.
  if (TFrmOSD_Info* info = InfoForm(Window ? Window->OSD() : nullptr); info && info->IsShown())
    info->HideOSD();
  // Cleared before the show, so a leftover number never flashes up.
  ClearDigits();
  ShowOSD(BoxArg, AutoHideArg, FullScreenArg);
  if (NumberArg == -1) {
    // The position argument is ignored by AddDigit.
    AddDigit(1, Key);
  } else {
    Number = NumberArg;
    SetNumber(Number);
  }
}

// Only the full-screen set is shown here; the windowed one only becomes ActivePanel and is left
// hidden.
void TFrmOSD_Numbers::ChooseSet(bool FullScreenArg) {
  QWidget* on = FullScreenArg ? PnlEPGNumbersF : PnlEPGNumbers;
  QWidget* off = FullScreenArg ? PnlEPGNumbers : PnlEPGNumbersF;
  off->hide();
  ActivePanel = on;
  if (FullScreenArg) on->show();
}

void TFrmOSD_Numbers::CloseOSD() {
  if (TFrmOSD_Info* info = InfoForm(Window ? Window->OSD() : nullptr); info && info->IsShown())
    info->HideOSD();
  HideOSD();
}

void TFrmOSD_Numbers::TimerHideTimer() {
  HideOSD();
  if (TFrmOSD_Info* info = InfoForm(Window ? Window->OSD() : nullptr); info && info->IsShown())
    info->HideOSD();
}

// --- The digits

void TFrmOSD_Numbers::ClearDigits() {
  // -1 marks an empty place; ShowDigits draws it as ".".
  for (int& d : Digit) d = -1;
  Number = 0;
  NumberText.clear();
  ShowDigits();
}

// Example: typing 0 then 5 gives NumberText "0" (Number 0, SetNumber does nothing) and then "05",
// which becomes 5; SetNumber then rewrites Digit to 5, -1, -1, -1 and NumberText to "5".
void TFrmOSD_Numbers::AddDigit(int, int Key) {
  const int digit = DigitOfKey(Key);
  // After 9999 no digit is taken until ClearDigits resets Number.
  if (digit < 0 || Number == kMaxNumber) return;
  for (int& d : Digit) {
    if (d != -1) continue;
    d = digit;
    NumberText += QString::number(digit);
    // Its label shows it at once: a leading 0 makes no number, and
    // SetNumber leaves the labels as they are for 0.
    ShowDigits();
    Number = NumberText.toInt();
    SetNumber(Number);
    if (ActivePanel) ActivePanel->setFocus();
    return;
  }
}

// Values above 9999 are cut to 9999. The digits are spread from the left, so 42 fills places 0 and
// 1 and empties 2 and 3.
void TFrmOSD_Numbers::SetNumber(int Value) {
  if (Value <= 0) return;
  Value = std::min(Value, kMaxNumber);
  const QString digits = QString::number(Value);
  for (int i = 0; i < 4; ++i) Digit[i] = i < digits.size() ? digits[i].digitValue() : -1;
  NumberText = digits;
  ShowDigits();
  // Runs on every change of the number, so the info bar follows each keystroke and each Up or
  // Down.
  Preview();
}

void TFrmOSD_Numbers::ShowDigits() {
  for (int i = 0; i < 4; ++i) {
    const QString text = Digit[i] < 0 ? QStringLiteral(".") : QString::number(Digit[i]);
    LblNrF[i]->setText(text);
    LblNr[i]->setText(text);
  }
}

std::shared_ptr<TChannel> TFrmOSD_Numbers::NumberedChannel() const {
  if (!Box) return nullptr;
  // The lock is held for the whole walk over bouquets and channels. The returned shared pointer
  // keeps the channel alive after the lock is released.
  const auto lock = Box->LockModel();
  const int bouquets = Box->BouquetCount();
  for (int b = 0; b < bouquets; ++b) {
    const std::shared_ptr<TBouquet> bouquet = Box->GetBouquet(b);
    if (!bouquet) continue;
    for (int c = 0; c < bouquet->Channels.Count(); ++c)
      if (std::shared_ptr<TChannel> channel = bouquet->GetChannel(c);
          channel && channel->GlobalIndex + 1 == Number)
        return channel;
  }
  return nullptr;
}

void TFrmOSD_Numbers::Preview() {
  const std::shared_ptr<TChannel> channel = NumberedChannel();
  if (!channel) return;
  TFrmOSD_Info* info = InfoForm(Window ? Window->OSD() : nullptr);
  if (!info) return;
  // AutoHide off, and the info form's own last statistics are passed back to it.
  info->ShowInfo(Box, channel, info->Stats, false, FullScreen);
}

// --- Keys

bool TFrmOSD_Numbers::StreamMode() const { return Window && Window->ProgramMode() == pmStream; }

bool TFrmOSD_Numbers::HandleKey(const TKeyPress& Key) {
  if (!IsShown()) return false;
  // The auto-hide counts from the last key.
  if (TimerHide->isActive()) {
    TimerHide->stop();
    TimerHide->start();
  }
  const THotKeyLumivo* action = KeyAction(Key);
  if (!action) return false;
  const std::string& name = action->Name;
  if (name == "key_up") {
    // From an empty entry (Number 0) Up gives 1. Down stops at 1 and leaves 0 as it is, because
    // SetNumber ignores 0.
    if (Number < kMaxNumber) ++Number;
    SetNumber(Number);
    return true;
  }
  if (name == "key_down") {
    if (Number > 1) --Number;
    SetNumber(Number);
    return true;
  }
  if (Key.VirtualKey == kVkEscape) {
    CloseOSD();
    return true;
  }
  // Left and Right are swallowed so they do not reach other handlers while the entry is open.
  if (name == "key_left" || name == "key_right") return true;
  if (name == "key_enter") {
    // In stream mode Enter is not consumed and the entry stays open.
    if (StreamMode()) return false;
    CloseOSD();
    if (const std::shared_ptr<TChannel> channel = NumberedChannel(); channel && Window) {
      // After a switch the key is reported as not handled; with no matching channel it is only
      // consumed.
      Window->SwitchChannel(Box, channel, false);
      return false;
    }
    return true;
  }
  if (DigitOfKey(Key.VirtualKey) >= 0) {
    // A fifth digit starts a new number, beginning with itself.
    if (Digit[3] != -1) ClearDigits();
    AddDigit(1, Key.VirtualKey);
    return true;
  }
  return false;
}

// --- Layout

void TFrmOSD_Numbers::PlaceSets() {
  // Both centred: the full-screen set on the monitor, the windowed one on
  // the video.
  for (QWidget* panel : {PnlEPGNumbersF, PnlEPGNumbers})
    panel->move((width() - panel->width()) / 2, (height() - panel->height()) / 2);
}

void TFrmOSD_Numbers::resizeEvent(QResizeEvent* Event) {
  TFrmOSD::resizeEvent(Event);
  // The sets are centred again on each resize of the form.
  PlaceSets();
}
