#pragma once
// TFrmOSD_KelboOSD: the box OSD viewer. A panel 8 pixels inside the video
// shows a screenshot of the box's own on-screen display, and the remote
// keypad (TFrmRemoteControl) beside the box window sends the box remote
// keys; after each key the picture is fetched again. Windowed only: in full
// screen the viewer shows nothing. GUI thread only; the waits pump events,
// so a click while a key or a refresh still runs is dropped.

#include <QImage>
#include <string>

#include "FrmOSD.h"

class QLabel;
class TFrmRemoteControl;

class TFrmOSD_KelboOSD : public TFrmOSD {
  Q_OBJECT

 public:
  TFrmOSD_KelboOSD(QWidget* OwnerPanel, TBoxWindowBase* Window);
  ~TFrmOSD_KelboOSD() override;

  // Opens the viewer with the keypad for Box; full screen stores the flag
  // and shows nothing. Logs in over telnet first when needed ("telnet login
  // failed!" in the window's message box otherwise), then RefreshOSDShot.
  void ShowKelboOSD(TKelbo* Box, bool AutoHide, bool FullScreen);
  // HideOSD, then the keypad hides.
  void CloseOSD();
  // Fetches the box's screenshot (GetOSDShot) and shows it stretched; an
  // empty or unreadable shot is logged and leaves the previous picture.
  void RefreshOSDShot();
  // The box's remote key Key (SetRCEMKey), then a 1200 ms wait.
  void SendRCKey(const std::string& Key);
  // key_osd_kelbo or Esc closes the viewer (the bouquet list, when shown,
  // takes the focus back); only while shown and the details OSD is not.
  bool HandleKey(const TKeyPress& Key) override;
  // The keypad is visible: the window's hotkeys do nothing meanwhile.
  bool KeypadShown() const;
  // The keypad docks again at the window's left edge (the window moved).
  void DockKeypad();
  // The picture goes (the window shows another box).
  void ClearPicture();
  // The picture shown, null before the first shot.
  QImage Picture() const;

  TFrmRemoteControl* RemoteControl = nullptr;

  QWidget* PnlEPGKelboOSDF = nullptr;  // the full-screen set, never used
  QWidget* PnlEPGKelboOSD = nullptr;   // the windowed panel
  QLabel* LblEPGKelboOSDHeader = nullptr;
  QLabel* LblEPGKelboOSDTime = nullptr;
  QLabel* PnlChannelClose = nullptr;
  QWidget* PnlRealOSD = nullptr;
  QLabel* ImgRealOSD = nullptr;
};
