/*
 * Builds the control bar: one panel holding the logo, the channel combo, the play and record
 * buttons, the volume icons and the volume bar, each placed by fixed pixel coordinates. Play and
 * Pause share one spot, and so do RecordOff and RecordOn and the two volume images, with the
 * second of each pair hidden at start. SoundOn reads which volume image is visible. The volume bar
 * is kept to 0 to 100 by both its range and SetVolumeBar.
 */
#include "BoxControl.h"

#include <QLabel>
#include <algorithm>
#include <QProgressBar>
#include <QToolButton>

#include "BoxWindowSeam.h"
#include "ComboBoxLumivo.h"

namespace {

// Makes a 22 by 22 checkable tool button on the bar's top row at x = Left. It takes no keyboard
// focus when clicked.
QToolButton* NewButton(QWidget* Parent, const char* Name, int Left) {
  auto* button = new QToolButton(Parent);
  button->setObjectName(QString::fromLatin1(Name));
  button->setCheckable(true);
  button->setGeometry(Left, 0, 22, 22);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

TBoxControl::TBoxControl(TBoxWindowBase* Window, QWidget* Parent)
    : QWidget(Parent), FWindow(Window) {
  setObjectName(QStringLiteral("BoxControl"));
  // The widget and PnlControls get the same design size, so the children's fixed coordinates below
  // are relative to both.
  resize(kDesignWidth, kHeight);
  PnlControls = new QWidget(this);
  PnlControls->setObjectName(QStringLiteral("PnlControls"));
  PnlControls->setGeometry(0, 0, kDesignWidth, kHeight);
  Logo = new QLabel(PnlControls);
  Logo->setObjectName(QStringLiteral("Logo"));
  Logo->setGeometry(0, 1, 80, 21);
  CmbChannels = new TComboBoxLumivo(PnlControls);
  CmbChannels->setGeometry(84, 0, 188, 23);
  SetUpCombo();
  // Play and Pause both sit at x = 276, and Pause is hidden, so only one of the pair shows at a
  // time.
  BtnPlay = NewButton(PnlControls, "BtnPlay", 276);
  BtnPause = NewButton(PnlControls, "BtnPause", 276);
  BtnPause->hide();
  // RecordOff and RecordOn share x = 300 in the same way, and RecordOn starts hidden.
  BtnRecordOff = NewButton(PnlControls, "BtnRecordOff", 300);
  BtnRecordOn = NewButton(PnlControls, "BtnRecordOn", 300);
  BtnRecordOn->hide();
  ImgVolOn = new QLabel(PnlControls);
  ImgVolOn->setObjectName(QStringLiteral("ImgVolOn"));
  ImgVolOn->setGeometry(326, 4, 17, 22);
  // ImgVolOff covers ImgVolOn's spot and starts hidden. SoundOn reports sound on for as long as it
  // stays hidden.
  ImgVolOff = new QLabel(PnlControls);
  ImgVolOff->setObjectName(QStringLiteral("ImgVolOff"));
  ImgVolOff->setGeometry(326, 4, 17, 18);
  ImgVolOff->hide();
  Volume = new QProgressBar(PnlControls);
  Volume->setObjectName(QStringLiteral("Volume"));
  Volume->setGeometry(348, 0, 36, 23);
  Volume->setRange(0, 100);
  Volume->setTextVisible(false);
}

void TBoxControl::BtnPlayClick(QToolButton*) {}
void TBoxControl::BtnRecordOffClick(bool) {}
void TBoxControl::BtnRecordONClick() {}
void TBoxControl::ShowPlayState(const TChannel*, const TChannel*) {}
void TBoxControl::UpdatePlayButtons(const TChannel*, const TChannel*) {}
void TBoxControl::ShowStopped() {}
void TBoxControl::ShowRecording(bool) {}
void TBoxControl::ImgVolOnClick() {}
void TBoxControl::ImgVolOffClick() {}
// isVisibleTo(PnlControls) only checks ImgVolOff's own hidden state below the panel. The answer is
// therefore the same while the bar or the window is not on screen.
bool TBoxControl::SoundOn() const { return !ImgVolOff->isVisibleTo(PnlControls); }
// QProgressBar leaves its value unchanged for a value outside 0 to 100. Clamping makes 130 show a
// full bar and -5 an empty one, instead of the old value staying.
void TBoxControl::SetVolumeBar(int Value) { Volume->setValue(std::clamp(Value, 0, 100)); }
int TBoxControl::VolumeBar() const { return Volume->value(); }
void TBoxControl::LogoClick() {}
void TBoxControl::ShowLogo(const TChannel*) {}
void TBoxControl::SetUpMode(int) {}
// Filters no events: every event goes on to QWidget's handling.
bool TBoxControl::eventFilter(QObject* Watched, QEvent* Event) {
  return QWidget::eventFilter(Watched, Event);
}
