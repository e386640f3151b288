// The EPG grabber's guide routines: fetching one channel, reading a
// bouquet's running events, choosing a channel's current and next
// programme, and the check of every channel before each step of the walk.
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "Bouquet.h"
#include "BoxInterface.h"
#include "Channel.h"
#include "EPGGrabber.h"
#include "GlobalFlags.h"
#include "Kelbo.h"
#include "Log.h"
#include "Numbers.h"
#include "Options.h"
#include "TextHelpers.h"

namespace epg_grabber {

bool Stopping(const TKelbo& Box) { return Box.StopAll || Box.StopEPG || StopAllThreads; }

bool NoEPGData() {
  // A plain flag of the settings: the options dialog changes it while the
  // grabber is paused, and a paused walk does not read it.
  const TOptions* o = Options;
  return o && o->no_epgdata;
}

TDateTime BoxNow(const TKelbo& Box) { return NowDateTime() - Box.ClockOffset.load(); }

void SetElapsed(TChannelProgram& P, TDateTime Now) {
  int year, month, day, hour, minute, second, ms;
  if (!DecodeDateTime(Now - P.Start, year, month, day, hour, minute, second, ms)) return;
  P.ElapsedMin = IntText(hour * 60 + minute);
  P.ElapsedSec = IntText(hour * 3600 + minute * 60 + second);
}

}  // namespace epg_grabber

using namespace epg_grabber;

namespace {

constexpr size_t kShortString = 255;
// Programmes that meet within this fraction of a day follow each other.
constexpr TDateTime kFollowTolerance = 0.000001;

// Duration, start, stop, start text and elapsed time of a programme as the
// plug-in delivered it. A duration that is no number leaves the programme
// as it is.
void SetProgramTimes(TChannelProgram& P, TDateTime Now) {
  int64_t minutes = 0, seconds = 0;
  if (!ParseWhole(TrimSpaces(P.DurationMin), minutes, INT64_MIN, INT64_MAX) ||
      __builtin_mul_overflow(minutes, int64_t{60}, &seconds))
    return;
  P.DurationSec = IntText(seconds);
  if (!P.StartSec.empty()) ConvertEPGTime(P.StartSec, P.DurationSec, P.Start, P.StartText, false, P.Stop);
  if (P.Start > 0) SetElapsed(P, Now);
}

// One line of the running-events list ("<id> <start> <duration> <event id>
// <title>") into Channel's current programme, when the channel has none yet
// and its id contains Id.
void FillCurrentProgram(TChannel& Channel, std::string_view Id, std::string_view Line,
                        TDateTime Now) {
  TChannelProgram& current = Channel.CurrentProgram;
  if (!current.EventID.empty()) return;
  if (Channel.ChannelID.find(Id) == std::string::npos) return;
  std::string skipped, rest, start, duration, eventId, title;
  SplitAt(Line, " ", skipped, rest);
  SplitAt(rest, " ", start, rest);
  SplitAt(rest, " ", duration, rest);
  SplitAt(rest, " ", eventId, title);
  if (!duration.empty()) {
    int64_t seconds = 0;
    if (!ParseWhole(duration, seconds, INT64_MIN, INT64_MAX)) return;  // a broken line changes nothing
    current.DurationMin = IntText(seconds / 60);
    current.DurationSec = duration;
  }
  current.EventID = CutUtf8(eventId, kShortString);
  ConvertEPGTime(start, duration, current.Start, current.StartText, false, current.Stop);
  ConvertEPGTime(start, duration, current.Start, current.StartTime, true, current.Stop);
  if (current.Start > 0) SetElapsed(current, Now);
  if (!Channel.TV()) title = ReplaceAll(title, "Interpret: ", "");
  current.Title = CutUtf8(ReplaceAll(title, "\v", ""), kShortString);
}

bool AllInThePast(const TPrograms& Programs, TDateTime Now) {
  for (const auto& p : Programs)
    if (p->Start > Now || p->Stop > Now) return false;
  return true;
}

}  // namespace

void TKelbo::FetchEPGForChannel(const std::shared_ptr<TBouquet>& Bouquet,
                                const std::shared_ptr<TChannel>& Channel, bool Force) {
  if (!Bouquet || !Channel || Stopping(*this) || NoEPGData()) return;
  bool fetch;
  std::string channelId;
  int32_t bouquetIndex, channelIndex;
  {
    auto lock = LockModel();
    Channel->EPGCurrent = !Force;
    if (!Force) Channel->CheckChannelPrograms();
    fetch = !Channel->EPGCurrent;
    channelId = Channel->ChannelID;
    bouquetIndex = Bouquet->Data.BouquetIndex;
    channelIndex = Channel->ChannelIndex;
  }
  // The plug-in's callbacks take ModelLock themselves.
  if (fetch) {
    const std::shared_ptr<TBoxInterface> plugin = BoundInterface;
    if (plugin) plugin->GetEPGChannel(Index, channelId, bouquetIndex, channelIndex);
  }
  const TDateTime now = BoxNow(*this);
  auto lock = LockModel();
  for (const auto& p : Channel->Programs) {
    try {
      SetProgramTimes(*p, now);
    } catch (...) {
      // Only this programme stays as it was.
    }
  }
}

void TKelbo::ReadCurrentEPG(const std::shared_ptr<TBouquet>& Bouquet) {
  if (!Bouquet) return;
  const std::shared_ptr<TBoxInterface> plugin = BoundInterface;
  const std::string text = plugin ? plugin->GetEPGCurrentChannels(Index) : std::string();
  const TDateTime now = BoxNow(*this);
  size_t pos = 0;
  while (pos < text.size() && !Stopping(*this)) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // An empty id is contained in every channel id: such a line would hand
    // one event to the whole bouquet.
    const std::string_view id = line.substr(0, line.find(' '));
    if (id.empty()) continue;
    auto lock = LockModel();
    for (const auto& item : Bouquet->Channels) {
      if (Stopping(*this)) break;
      try {
        FillCurrentProgram(*item.Object, id, line, now);
      } catch (...) {
        // This pair stays as it was; the other channels go on.
      }
    }
  }
}

void TKelbo::ChannelSetNextProgram(const std::shared_ptr<TChannel>& Channel) {
  if (!Channel) return;
  const TDateTime now = BoxNow(*this);
  auto lock = LockModel();
  TChannel& c = *Channel;
  TChannelProgram& current = c.CurrentProgram;
  TChannelProgram& next = c.NextProgram;
  try {
    if (!(now > current.Start && now < current.Stop)) {
      current.Clear();
      next.Clear();
    }
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("ERROR: ") + e.what());
  }
  try {
    if (current.Start > 0) {
      SetElapsed(current, now);
      if (current.Index >= 0 && static_cast<size_t>(current.Index) < c.Programs.size()) {
        TChannelProgram& listed = *c.Programs[static_cast<size_t>(current.Index)];
        listed.ElapsedMin = current.ElapsedMin;
        listed.ElapsedSec = current.ElapsedSec;
      }
    } else if (c.IsSubChannel && !c.Programs.empty()) {
      TChannel::CopyProgram(*c.Programs.front(), current);
    }
  } catch (const std::exception& e) {
    Log(lcFunc, "ERROR: ChannelsSetNextProgram(), " + c.Name +
                    ", AnzPrograms: " + IntText(static_cast<int64_t>(c.Programs.size())) + "->" +
                    e.what());
  }

  try {
    const size_t count = c.Programs.size();
    bool scannedAll = true;
    for (size_t i = 0; i < count; ++i) {
      const TChannelProgram& p = *c.Programs[i];
      if (Stopping(*this) || p.Title.empty()) {
        scannedAll = false;
        break;
      }
      if (!(p.Start < now && p.Stop > now)) continue;
      TChannel::CopyProgram(p, current);
      for (size_t j = i; j < count; ++j)
        if (!(c.Programs[j]->Start < current.Stop - kFollowTolerance)) {
          TChannel::CopyProgram(*c.Programs[j], next);
          break;
        }
      return;
    }
    if (!scannedAll || count == 0) return;

    if (!c.TV()) {
      // A radio channel keeps showing its last event unless the box's
      // own running event says otherwise.
      if (WorkProgram.EventID != current.EventID) TChannel::CopyProgram(*c.Programs.back(), current);
    } else if (c.IsSubChannel) {
      const size_t after = static_cast<size_t>(current.Index) + 1;
      if (current.Index >= 0 && after < count) TChannel::CopyProgram(*c.Programs[after], next);
    } else if (AllInThePast(c.Programs, now)) {
      c.EPGCurrent = false;
      current.Clear();
      next.Clear();
      c.Programs.clear();
      Log(lcEPG, "->ChannelSetNextProgram(): Channel: " + c.Name + " Cleared All Channels!");
    } else {
      // Nothing runs just now (a gap in the guide): the guide stays, or it
      // would be fetched again at every check.
      current.Clear();
      next.Clear();
    }
  } catch (...) {
    // The channel keeps what it had; the next check tries again.
  }
}

void TKelbo::CheckEPGData() {
  Log(lcEPG, "CheckEPGData()");
  for (int b = 0;; ++b) {
    const auto bouquet = GetBouquet(b);
    if (!bouquet) break;
    for (int k = 0;; ++k) {
      auto lock = LockModel();
      const auto channel = bouquet->GetChannel(k);
      if (!channel) break;
      channel->CheckChannelPrograms();
      ChannelSetNextProgram(channel);
    }
  }
}
