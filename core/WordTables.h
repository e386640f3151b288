#pragma once
// The program's word tables. Settings store the words; the code keeps their
// positions, counted from 0. Constant data, safe from any thread.

#include <span>
#include <string_view>

// One vocabulary, looked up both ways with LookupWord. Iterate it to list the
// words in order (the menus are built this way).
using TWordTable = std::span<const std::string_view>;

extern const TWordTable ModeNames;          // "live", "stream", "client", "server"
extern const TWordTable StreamTypeNames;    // "http", "udp"
extern const TWordTable PriorityNames;      // "idle", "normal", "high"
extern const TWordTable SleepModeNames;     // "hibernate", "power off", "suspend", "close"
extern const TWordTable DeinterlaceModes;   // "discard" ... "yadif2x"
extern const TWordTable VideoOutputs;       // "default", "gl", "xcb_xv", "xcb_x11"
extern const TWordTable AspectRatioValues;  // "default", "1:1" ... "221:100"
extern const TWordTable CropValues;         // "default", "1:1" ... "221:100"

// The position of a word in ModeNames.
enum TProgramMode : int { pmLive, pmStream, pmClient, pmServer };

// The position of Word in Table (exact and case-sensitive), -1 when absent.
int LookupWord(TWordTable Table, std::string_view Word);

// The word at Position in Table, empty when Position is out of range.
std::string_view LookupWord(TWordTable Table, int Position);
