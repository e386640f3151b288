#pragma once
// Helpers shared by the EPG grabber's thread (EPGGrabber.cpp) and its guide
// routines (EPGGrabberGuide.cpp); the grabber itself is a part of TKelbo
// (Kelbo.h). Safe on any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "ChannelProgram.h"
#include "DateTime.h"

class TKelbo;

namespace epg_grabber {

// The grabber is to end: the box's StopAll or StopEPG, or the whole program
// stops (StopAllThreads).
bool Stopping(const TKelbo& Box);

// The setting no_epgdata; false without settings.
bool NoEPGData();

// The box's clock now: the PC's local time minus the box's ClockOffset.
TDateTime BoxNow(const TKelbo& Box);

// P's elapsed minutes and seconds at Now, the time since P's Start read as
// a time of day (whole days do not count). Unchanged when the difference is
// not a date-time.
void SetElapsed(TChannelProgram& P, TDateTime Now);

}  // namespace epg_grabber
