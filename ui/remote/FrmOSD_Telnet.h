#pragma once
// TFrmOSD_Telnet: the telnet console. Shows the box's telnet terminal as
// plain text (escape sequences dropped) in the window (font 8, line 10) or
// full screen (font 16, line 22), sends typed keys to the box and keeps the
// text between shows. The text belongs to the box's terminal: a box switch
// shows the other box's text. GUI thread only.

#include "FrmOSD.h"

class QAbstractButton;
class QLabel;
class TOSDListPanel;
class TTelnetView;

class TFrmOSD_Telnet : public TFrmOSD {
  Q_OBJECT

 public:
  TFrmOSD_Telnet(QWidget* OwnerPanel, TBoxWindowBase* Window);
  ~TFrmOSD_Telnet() override;

  // Opens the console for Box (AutoHide is not used: it never hides by
  // itself); with AutoLogin a box not logged in connects (no wait).
  void ShowTelnet(TKelbo* Box, bool AutoHide, bool FullScreen, bool AutoLogin);
  void CloseOSD();
  // Esc closes the console; every other key goes on (it reaches the view).
  bool HandleKey(const TKeyPress& Key) override;

  TOSDListPanel* PnlEPGTelnetF = nullptr;
  QLabel* LblEPGTelnetHeaderF = nullptr;
  QLabel* LblEPGTelnetTimeF = nullptr;
  QAbstractButton* PnlEPGCloseF = nullptr;
  QWidget* PnlTelnetEmuF = nullptr;
  TOSDListPanel* PnlEPGTelnet = nullptr;
  QLabel* LblEPGTelnetHeader = nullptr;
  QLabel* LblEPGTelnetTime = nullptr;
  QAbstractButton* PnlEPGClose = nullptr;
  QWidget* PnlTelnetEmu = nullptr;
  // The text view, re-parented into the active set's host panel.
  TTelnetView* View = nullptr;

 protected:
  void TimerShowTimer() override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void ChooseSet(bool FullScreen);
  void PlaceSets();
  void PlaceView();
  // The window's box changed: the view follows it while shown.
  void BoxSwitched();

  // A connect runs (its login waits pump events): a second show does not
  // start another.
  bool FConnecting = false;
};
