#pragma once
// The record timer of a programme: the timer the guide's record key makes
// for it, and the match that tells which timer covers it (the red dot of
// the info bar, the programme list and the details, and the timer the
// second press deletes). Qt-free; the caller holds the box's model lock
// while it reads the programme and the channel.

#include <memory>
#include <string_view>

#include "DateTime.h"
#include "SettingsItems.h"

class TChannel;
class TChannelProgram;

// Two timer date-times are the same when their texts with six decimal
// places (of a day) are the same.
bool SameTimerTime(TDateTime A, TDateTime B);

// The position of the first timer for ChannelID that starts at Start or
// stops at Stop (SameTimerTime); -1 when there is none. A timer of another
// channel never matches, however its times lie.
int FindProgramTimer(const TRecTimers& Timers, std::string_view ChannelID, TDateTime Start,
                     TDateTime Stop);
// The same for Program: its ChannelID, Start and Stop.
int FindProgramTimer(const TRecTimers& Timers, const TChannelProgram& Program);

// Sets Program's HasTimer: whether a timer of Timers covers it.
void FlagProgramTimer(const TRecTimers& Timers, TChannelProgram& Program);

// Whether Program has ended at BoxNow (the box's clock): BoxNow is later
// than its Stop. A programme that ended gets no timer.
bool ProgramEnded(const TChannelProgram& Program, TDateTime BoxNow);

// A record timer (event_typ 0, once, audio 0, offset 5 minutes) for
// Program of Channel on the box at BoxIndex: its title as name, its event
// id, start and stop, the channel's bouquet index, id and name, and
// RecPreset (null: the default preset at recording time).
std::shared_ptr<TRecTimer> MakeProgramTimer(const TChannel& Channel, const TChannelProgram& Program,
                                            int32_t BoxIndex,
                                            std::shared_ptr<TRecPreset> RecPreset);
