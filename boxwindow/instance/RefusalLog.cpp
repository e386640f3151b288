/*
 * Keeps one open period per refusal kind in a map under a mutex. Counting and flushing both first
 * take out the periods that have run their interval and build their lines, then log them after
 * releasing the lock.
 */
#include "RefusalLog.h"

#include <algorithm>
#include <string_view>

#include "Log.h"

namespace {

struct TKindRow {
  int Kind;
  std::string_view Text;
};

// A kind not listed here is shown as its number.
constexpr TKindRow kKinds[] = {
    {400, "400 bad request"},
    {401, "401 unauthorized"},
    {404, "404 not found"},
    {405, "405 method not allowed"},
    {413, "413 request too large"},
    {414, "414 target too long"},
    {503, "503 busy"},
    {TRefusalLog::kHeaderLate, "no complete header in time, closed"},
    {TRefusalLog::kCrowded, "too many connections waiting, closed"},
};

}  // namespace

TRefusalLog::~TRefusalLog() { Flush(Clock::now(), true); }

std::string TRefusalLog::KindText(int Kind) {
  for (const TKindRow& row : kKinds)
    if (row.Kind == Kind) return std::string(row.Text);
  return std::to_string(Kind);
}

void TRefusalLog::Count(int Kind, const std::string& Peer, Clock::time_point Now) {
  // Gate closings are negative and so pass; statuses 0 to 399 are dropped.
  if (Kind >= 0 && Kind < 400) return;
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> lock(FLock);
    // Ended periods go out before counting, so a refusal after an interval has passed opens a
    // fresh period.
    lines = TakeEnded(Now, false);
    TPeriod& period = FOpen[Kind];
    if (period.Count == 0) period.Start = Now;
    ++period.Count;
    period.Peer = Peer;
  }
  for (const std::string& line : lines) Log(lcHTTP, line);
}

void TRefusalLog::Flush(Clock::time_point Now, bool All) {
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> lock(FLock);
    lines = TakeEnded(Now, All);
  }
  for (const std::string& line : lines) Log(lcHTTP, line);
}

std::vector<std::string> TRefusalLog::TakeEnded(Clock::time_point Now, bool All) {
  std::vector<std::string> lines;
  for (auto it = FOpen.begin(); it != FOpen.end();) {
    const TPeriod& period = it->second;
    const Clock::duration ran = Now - period.Start;
    if (ran < FInterval && !All) {
      ++it;
      continue;
    }
    // The reported time is the run so far, capped at the interval, rounded up, and at least 1 s:
    // an All flush after 2.3 s says 3 s, and a period taken at 14 s says 10 s.
    const long long seconds = std::max<long long>(
        1, std::chrono::ceil<std::chrono::seconds>(std::min(ran, FInterval)).count());
    std::string line = "refused " + std::to_string(period.Count) +
                       (period.Count == 1 ? " request" : " requests") + " within " +
                       std::to_string(seconds) + " s: " + KindText(it->first);
    if (!period.Peer.empty()) line += " (last from " + period.Peer + ")";
    lines.push_back(std::move(line));
    it = FOpen.erase(it);
  }
  return lines;
}
