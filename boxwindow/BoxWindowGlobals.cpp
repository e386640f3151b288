/*
 * Defines the shared window state: one recursive lock, atomic start and mode flags, and the splash
 * pointer.
 */
#include "BoxWindowGlobals.h"

std::recursive_mutex WindowLock;
std::atomic<bool> Starting{false};
std::atomic<bool> SwitchBusy{false};
std::atomic<bool> FullscreenActive{false};
bool CaptionShown = false;
TFrmSplash* FrmSplash = nullptr;
int StartBoxIndex = -1;
