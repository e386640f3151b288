#pragma once
// TFrmOSD_KelboOSD: the box OSD viewer. A panel 8 pixels inside the video
// shows a screenshot of the box's own on-screen display, and the remote
// keypad (TFrmRemoteControl) beside the box window sends the box remote
// keys; after each key the picture is fetched again. Windowed only: in full
// screen the viewer shows nothing. GUI thread only.
//
// The waits (after the telnet connect, the login and each key) and the
// plug-in calls pump events, so the user may click, close the viewer, switch
// the box or close the window meanwhile. Hence: while one operation talks
// to the box (Busy, shown in the title bar), a further keypad click waits in
// a queue and runs, in order, when the operation is through, so no plug-in
// call starts inside another and no click is lost; a further refresh, key
// or opening is dropped. After each wait the operation goes on only while
// the viewer still shows, its window still has the same box and the program
// is not closing; otherwise the queued clicks go too. The viewer may even
// be gone after a wait (its window deleted): no member is touched then.

#include <QImage>
#include <QPointer>
#include <atomic>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "FrmOSD.h"

class QLabel;
class TFrmRemoteControl;
class TOSDButton;

class TFrmOSD_KelboOSD : public TFrmOSD {
  Q_OBJECT

 public:
  // The design waits, in milliseconds.
  static constexpr int kConnectWaitMs = 800, kLoginWaitMs = 1000, kKeyWaitMs = 1200;
  // A screenshot larger than this, in bytes or pixels per side, is refused.
  static constexpr size_t kMaxShotBytes = 32u << 20;
  static constexpr int kMaxShotSide = 4096;

  TFrmOSD_KelboOSD(QWidget* OwnerPanel, TBoxWindowBase* Window);
  ~TFrmOSD_KelboOSD() override;

  // Opens the viewer with the keypad for Box; full screen stores the flag
  // and shows nothing. Logs in over telnet first when needed ("telnet login
  // failed!" in the window's message box otherwise: panel and keypad stay,
  // without a picture), then RefreshOSDShot; the box window takes the focus
  // back. Dropped while Busy.
  void ShowKelboOSD(TKelbo* Box, bool AutoHide, bool FullScreen);
  // HideOSD (which also hides the keypad).
  void CloseOSD();
  // The panel and the keypad hide.
  void HideOSD() override;
  // Fetches the box's screenshot (GetOSDShot) and shows it stretched; logs
  // "MemSize: " and the length. An empty or unreadable shot is logged
  // ("ERROR: ...") and leaves the previous picture. A box not logged in
  // over telnet logs in first (1000 ms wait); still not: no change.
  // Dropped while Busy.
  void RefreshOSDShot();
  // The box's remote key Key (SetRCEMKey), then a 1200 ms wait that the
  // closing flags end. Dropped while Busy.
  void SendRCKey(const std::string& Key);
  // A keypad click: each of Keys in order (SendRCKey's call and wait), then
  // RefreshOSDShot, as one operation; stops after a wait when the viewer
  // may not go on. While Busy the click is queued (when the viewer shows):
  // the running operation takes it on when it is through. Keys name rows of
  // the keypad's table.
  void SendKeysAndRefresh(const std::vector<std::string_view>& Keys);
  // key_osd_kelbo or Esc closes the viewer (the bouquet list, when shown,
  // takes the focus back); only while shown and the details OSD is not.
  bool HandleKey(const TKeyPress& Key) override;
  // The keypad is visible: the window's hotkeys do nothing meanwhile.
  bool KeypadShown() const;
  // The keypad docks again at the window's left edge (the window moved);
  // only while the viewer shows.
  void DockKeypad();
  // The picture goes (the window shows another box).
  void ClearPicture();
  // The picture shown, null before the first shot.
  QImage Picture() const { return FPicture; }
  // An operation talks to the box or waits.
  bool Busy() const { return FBusy; }
  // Keypad clicks waiting for the running operation.
  size_t QueuedClicks() const { return FQueued.size(); }
  // The box window the viewer belongs to.
  TBoxWindowBase* BoxWindow() const { return Window; }

  // Decodes a screenshot: a Windows bitmap, else a PNG; false (Out
  // unchanged) for bytes neither reads, or beyond the size caps.
  static bool DecodeShot(const std::vector<uint8_t>& Bytes, QImage& Out);

  // Tests only: the viewer's own waits in percent of their design length.
  std::atomic<int> WaitPercent{100};

  QPointer<TFrmRemoteControl> RemoteControl;

  QWidget* PnlEPGKelboOSDF = nullptr;  // the full-screen set, never used
  QWidget* PnlEPGKelboOSD = nullptr;   // the windowed panel
  QWidget* Panel6 = nullptr;           // its title bar
  QLabel* LblEPGKelboOSDHeader = nullptr;
  QLabel* LblEPGKelboOSDTime = nullptr;
  TOSDButton* PnlChannelClose = nullptr;
  QWidget* PnlRealOSD = nullptr;
  QLabel* ImgRealOSD = nullptr;

 protected:
  // Follows the box window: its moves re-dock the keypad; when it hides
  // (closed, minimised, destroyed) the viewer and the keypad hide.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  class TBusyScope;

  // The steps; each answers whether the operation may go on. Called with
  // FBusy set; after a false one the viewer may be gone.
  bool ConnectTelnet(TKelbo* OnBox);
  bool DoSendKey(TKelbo* OnBox, std::string_view Key);
  void DoRefresh(TKelbo* OnBox);
  // The queued clicks, one after the other, each with its keys' waits and
  // its refresh, until the queue is empty or the viewer may not go on.
  void RunQueued(TKelbo* OnBox);
  // Busy on or off; the title bar says so (and how many clicks wait). Off
  // drops what is still queued: its operation ended early.
  void SetBusy(bool On);
  void ShowBusy();
  // Waits Ms (scaled by WaitPercent); then whether the viewer still exists,
  // shows OnBox and the program is not closing.
  bool WaitAndCheck(int Ms, TKelbo* OnBox);
  bool MayGoOn(TKelbo* OnBox) const;
  void BuildWindowedSet();

  bool FBusy = false;
  std::deque<std::vector<std::string_view>> FQueued;
  QImage FPicture;
};
