#pragma once
// Program-wide state of the box windows: the lock the statistics thread and
// the GUI thread share, and the flags the window's operations read. Set on
// the GUI thread; the atomics are also read by worker threads.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TFrmSplash;

// Guards TVLC::Stats and the black screen's status labels. Recursive: code
// holding it pumps events whose handlers take it again.
extern std::recursive_mutex WindowLock;

extern std::atomic<bool> Starting;          // the program is still starting
extern std::atomic<bool> SwitchBusy;        // a zap or box switch is running
extern std::atomic<bool> FullscreenActive;  // the video is in the full-screen window
// StopEPG stopped the EPG grabber and StartEPG has not started it since.
extern std::atomic<bool> EPGStopped;
// A box session start runs (InitKelbo); the statistics thread idles meanwhile.
extern std::atomic<bool> SessionStarting;
// The record-timer scheduler switches box, bouquet or channel for a
// starting timer; the statistics thread idles meanwhile.
extern std::atomic<bool> RecordTimerBusy;
// Tells the statistics thread to leave its loop (StopVLCThread).
extern std::atomic<bool> StopVLCThreadFlag;
// The main window shows its title bar (false in the caption-less video view).
// The main form's creation sets it.
extern bool CaptionShown;

// The box chosen in the start-up box selection; -1 when none was chosen.
extern int StartBoxIndex;

// The channel logo files ("*.bmp") of the logo folder, by name; read by the
// first session start and kept for the run. Unset until then.
extern std::optional<std::vector<std::string>> LogoFiles;

// The start-up splash; null when there is none (tests, or after start-up).
extern TFrmSplash* FrmSplash;
