#pragma once
// TRefusalLog: the instance server's refused requests, counted per kind and
// logged in summary under HTTP, so that a peer that floods the server adds
// a few lines, not one per request. The first refusal of a kind opens a
// period of Interval; once it has passed, one line gives the period's count
// and the last peer refused:
//   "refused 37 requests within 10 s: 401 unauthorized (last from 127.0.0.5)"
// A kind is an answer's HTTP status (400 and above) or one of the request
// gate's closings. Any thread.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class TRefusalLog {
 public:
  using Clock = std::chrono::steady_clock;

  // The gate's closings: no complete header in time; too many waiting.
  static constexpr int kHeaderLate = -1;
  static constexpr int kCrowded = -2;

  explicit TRefusalLog(Clock::duration Interval = std::chrono::seconds(10))
      : FInterval(Interval) {}
  // Flush(All).
  ~TRefusalLog();
  TRefusalLog(const TRefusalLog&) = delete;
  TRefusalLog& operator=(const TRefusalLog&) = delete;

  // Counts one refusal of Kind (a status below 400 is no refusal and is not
  // counted); logs the periods that have ended by Now.
  void Count(int Kind, const std::string& Peer, Clock::time_point Now = Clock::now());
  // Logs the periods that have ended by Now; with All every open one, with
  // the time it has run so far.
  void Flush(Clock::time_point Now = Clock::now(), bool All = false);

  // The label of a kind: "401 unauthorized", "no complete header in time".
  static std::string KindText(int Kind);

 private:
  struct TPeriod {
    Clock::time_point Start;
    uint64_t Count = 0;
    std::string Peer;
  };
  // The lines of the periods ended by Now (all with All), taken out of
  // FOpen; under FLock.
  std::vector<std::string> TakeEnded(Clock::time_point Now, bool All);

  const Clock::duration FInterval;
  std::mutex FLock;
  std::map<int, TPeriod> FOpen;  // by kind
};
