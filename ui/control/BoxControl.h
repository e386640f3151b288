#pragma once
// TBoxControl: the control bar under a box window's video (23 pixels): the
// selected channel's logo, the channel combo, play/pause, record/stop, the
// sound switch and the volume bar. It reaches its window through the seam
// (TBoxWindowBase: its operations, state and signals). GUI thread only.
//
// BoxControl.cpp: the bar, its buttons, sound and volume, the logo and the
// play-button states. BoxControlCombo.cpp: the channel combo's filling,
// selection, item painting, drop-down width and keys.

#include <QImage>
#include <QWidget>
#include <memory>
#include <string>

class QLabel;
class QPainter;
class QProgressBar;
class QToolButton;
class TBoxWindowBase;
class TChannel;
class TChannelProgram;
class TComboBoxLumivo;

// The text of a channel's combo item (the channel's kind and its current
// programme P).
std::string ChannelComboText(const TChannel& Channel, const TChannelProgram& P);

class TBoxControl : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 23, kDesignWidth = 384;

  // Window: the box window the bar belongs to (also its Qt parent's window);
  // not owned, it outlives the bar.
  TBoxControl(TBoxWindowBase* Window, QWidget* Parent);

  // --- Buttons
  // Play (Sender BtnPlay) or pause/time-shift (Sender BtnPause); the
  // key_stream_pause hotkey passes BtnPause.
  void BtnPlayClick(QToolButton* Sender);
  // Start (ByUser: a click) and stop of the recording: the window's
  // operations, with the buttons swapped.
  void BtnRecordOffClick(bool ByUser);
  void BtnRecordONClick();
  // The play-button states (Channel: the selected one; Playing: the
  // window's current channel).
  void ShowPlayState(const TChannel* Channel, const TChannel* Playing);
  void UpdatePlayButtons(const TChannel* Playing, const TChannel* Channel);
  void ShowStopped();
  // The buttons after a pause or resume of live TV or the time-shift:
  // paused (UpdatePlayButtons) or playing (ShowPlayState), each for the
  // window's current channel.
  void ShowPlaying(bool Paused);
  // The record buttons as the recording is: down and swapped while it runs.
  void ShowRecording(bool Recording);

  // --- Sound
  void ImgVolOnClick();   // mutes
  void ImgVolOffClick();  // unmutes
  bool SoundOn() const;
  // The sound symbols as the window's sound is (ImgVolOff shown: muted).
  void ShowSound(bool On);
  // The volume bar takes Value (clamped to 0..100), without telling anyone.
  void SetVolumeBar(int Value);
  int VolumeBar() const;

  // --- Logo
  void LogoClick();
  // Shows Channel's logo (the TV or radio picture for one without).
  void ShowLogo(const TChannel* Channel);

  // --- Channel combo (BoxControlCombo.cpp)
  // Fills the combo with the window's current bouquet and selects its
  // current channel (the bouquet's LastChannelIndex when it does not hold
  // it); runs no selection handler. Empties it without a bouquet.
  void FillChannels();
  // Selects Index without running the handler (-1: none).
  void SelectChannel(int Index);
  void ClearChannels();
  // Whether the combo has a selection (the window's stand-in asks this).
  bool HasSelection() const;
  // The combo's selection: a position in the window's current bouquet;
  // -1: none.
  int SelectedChannel() const;
  // Whether the combo's list is open.
  bool ListShown() const;
  // Paints the combo again (the programmes' progress moved on).
  void RepaintChannels();
  // The user chose an item (activated).
  void CmbChannelsChange();
  void CmbChannelsDropDown();
  // Page Up/Down are swallowed (true); Enter in the open list zaps.
  bool CmbChannelsKeyDown(int VirtualKey);
  // Paints item Index (the closed field: Dropped false).
  void CmbChannelsDrawItem(QPainter& Painter, int Index, const QRect& Rect, bool Selected,
                           bool Dropped);

  // --- The enabled controls of a mode (pmLive, pmStream, pmClient, pmServer).
  void SetUpMode(int Mode);

  QWidget* PnlControls = nullptr;
  QLabel* Logo = nullptr;
  TComboBoxLumivo* CmbChannels = nullptr;
  QToolButton* BtnPlay = nullptr;
  QToolButton* BtnPause = nullptr;
  QToolButton* BtnRecordOff = nullptr;
  QToolButton* BtnRecordOn = nullptr;
  QLabel* ImgVolOn = nullptr;
  QLabel* ImgVolOff = nullptr;
  QProgressBar* Volume = nullptr;
  // The id of the channel whose logo Logo shows (empty: the TV picture).
  std::string LogoChannelID;
  // The pictures of channels without a logo file (never shown themselves).
  QImage ImgTV, ImgRadio;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // The panel spans the bar. Wider than designed, the channel combo grows
  // and the controls right of it keep their size and their distance to the
  // bar's right edge.
  void resizeEvent(QResizeEvent* Event) override;

 private:
  // Binds the combo's painting, drop-down, keys and choice to the handlers
  // (BoxControlCombo.cpp); the constructor calls it.
  void SetUpCombo();

  TBoxWindowBase* FWindow = nullptr;
  // How much wider than designed the bar was laid out last.
  int FExtraWidth = 0;
};
