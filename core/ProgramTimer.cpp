/*
 * Matches record timers to guide programmes by channel id and by start or stop time, compared as
 * six-decimal text, and builds a new timer from a programme and its channel. The programme
 * overload of FindProgramTimer feeds FlagProgramTimer, which sets the programme's HasTimer.
 * MakeProgramTimer copies the programme's own start and stop, so the timer it makes matches that
 * programme afterwards.
 */
#include "ProgramTimer.h"

#include <cstdio>
#include <cstring>

#include "Channel.h"
#include "ChannelProgram.h"

namespace {

// The text the comparison uses: the date-time with six decimal places.
struct TTimeText {
  char Text[48];
  // Example: 45000.5 and 45000.5000001 both print as 45000.500000 and so count as the same time.
  explicit TTimeText(TDateTime Value) { std::snprintf(Text, sizeof Text, "%.6f", Value); }
};

}  // namespace

bool SameTimerTime(TDateTime A, TDateTime B) {
  return std::strcmp(TTimeText(A).Text, TTimeText(B).Text) == 0;
}

int FindProgramTimer(const TRecTimers& Timers, std::string_view ChannelID, TDateTime Start,
                     TDateTime Stop) {
  for (int i = 0; i < Timers.Count(); ++i) {
    const std::shared_ptr<TRecTimer> timer = Timers.Get(i);
    if (!timer || timer->channel_id != ChannelID) continue;
    // Either end matching is enough, so a timer whose start alone was changed is still found by
    // its stop.
    if (SameTimerTime(timer->start_datetime, Start) || SameTimerTime(timer->stopp_datetime, Stop))
      return i;
  }
  return -1;
}

int FindProgramTimer(const TRecTimers& Timers, const TChannelProgram& Program) {
  return FindProgramTimer(Timers, Program.ChannelID, Program.Start, Program.Stop);
}

void FlagProgramTimer(const TRecTimers& Timers, TChannelProgram& Program) {
  Program.HasTimer = FindProgramTimer(Timers, Program) >= 0;
}

bool ProgramEnded(const TChannelProgram& Program, TDateTime BoxNow) {
  return BoxNow > Program.Stop;
}

std::shared_ptr<TRecTimer> MakeProgramTimer(const TChannel& Channel, const TChannelProgram& Program,
                                            int32_t BoxIndex,
                                            std::shared_ptr<TRecPreset> RecPreset) {
  auto timer = std::make_shared<TRecTimer>();
  timer->name = Program.Title;
  timer->kelbo = BoxIndex;
  timer->event_typ = 0;
  timer->event_id = Program.EventID;
  timer->bouquet_index = Channel.BouquetIndex;
  timer->channel_id = Channel.ChannelID;
  timer->channel_name = Channel.Name;
  timer->start_datetime = Program.Start;
  timer->stopp_datetime = Program.Stop;
  timer->audio_option = 0;
  timer->recpreset = std::move(RecPreset);
  timer->offset = 5;
  return timer;
}
