#include "BoxWindowGlobals.h"

std::recursive_mutex WindowLock;
std::atomic<bool> Starting{false};
std::atomic<bool> SwitchBusy{false};
std::atomic<bool> FullscreenActive{false};
std::atomic<bool> EPGStopped{false};
std::atomic<bool> SessionStarting{false};
std::atomic<bool> RecordTimerBusy{false};
std::atomic<bool> StopVLCThreadFlag{false};
bool CaptionShown = false;
TFrmSplash* FrmSplash = nullptr;
int StartBoxIndex = -1;
std::optional<std::vector<std::string>> LogoFiles;
