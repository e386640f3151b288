#pragma once
// Program-wide state of the box windows: the lock the statistics thread and
// the GUI thread share, and the flags the window's operations read. Set on
// the GUI thread; the atomics are also read by worker threads.
//
// The flags live in one record, TWindowFlags, so that they are put back to
// their start values as a whole (ResetWindowFlags); the names below are the
// record's fields under the names the code uses.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TFrmSplash;

// Guards TVLC::Stats and the black screen's status labels. Recursive: code
// holding it pumps events whose handlers take it again.
extern std::recursive_mutex WindowLock;

struct TWindowFlags {
  std::atomic<bool> Starting{false};          // the program is still starting
  std::atomic<bool> SwitchBusy{false};        // a zap or box switch is running
  std::atomic<bool> FullscreenActive{false};  // the video is in the full-screen window
  // StopEPG stopped the EPG grabber and StartEPG has not started it since.
  std::atomic<bool> EPGStopped{false};
  // A box session start runs (InitKelbo); the statistics thread idles
  // meanwhile.
  std::atomic<bool> SessionStarting{false};
  // The record-timer scheduler switches box, bouquet or channel for a
  // starting timer; the statistics thread idles meanwhile.
  std::atomic<bool> RecordTimerBusy{false};
  // Tells the statistics thread to leave its loop (StopVLCThread).
  std::atomic<bool> StopVLCThreadFlag{false};
  // A "UDP Stream" toggle runs (it pumps messages); a second one waits
  // for nothing and is refused.
  bool UDPStreamToggleBusy = false;
  // The main window shows its title bar (false in the caption-less video
  // view). The main form's creation sets it.
  bool CaptionShown = false;
  // The box chosen in the start-up box selection; -1 when none was chosen.
  int StartBoxIndex = -1;
};
extern TWindowFlags WindowFlags;

// Puts every flag of WindowFlags back to its start value, all at once (a
// field added to the record is reset with the others). For tests, between
// two runs of the program's code; no worker may run then.
void ResetWindowFlags();

inline std::atomic<bool>& Starting = WindowFlags.Starting;
inline std::atomic<bool>& SwitchBusy = WindowFlags.SwitchBusy;
inline std::atomic<bool>& FullscreenActive = WindowFlags.FullscreenActive;
inline std::atomic<bool>& EPGStopped = WindowFlags.EPGStopped;
inline std::atomic<bool>& SessionStarting = WindowFlags.SessionStarting;
inline std::atomic<bool>& RecordTimerBusy = WindowFlags.RecordTimerBusy;
inline std::atomic<bool>& StopVLCThreadFlag = WindowFlags.StopVLCThreadFlag;
inline bool& UDPStreamToggleBusy = WindowFlags.UDPStreamToggleBusy;
inline bool& CaptionShown = WindowFlags.CaptionShown;
inline int& StartBoxIndex = WindowFlags.StartBoxIndex;

// The channel logo files ("*.bmp") of the logo folder, by name; read by the
// first session start and kept for the run. Unset until then.
extern std::optional<std::vector<std::string>> LogoFiles;

// The start-up splash; null when there is none (tests, or after start-up).
extern TFrmSplash* FrmSplash;
