#pragma once
// TBoxSimulator: a fake Neutrino or Neutrino HD set-top box on a loopback
// address, for tests and `make run`. It serves
// - the web interface (HTTP, Basic authentication when a user is set): the
//   /control functions and the files the box writes (screenshots),
// - the live transport stream (stream port, "/0,<pmt>,<video>,<audio>"),
//   and on Neutrino the radio stream (audio port, "/<audio PID>"),
// - a telnet login with a small shell,
// and sends its UDP stream when asked to. It records what it was asked.
//
// Start (once) binds every port, or none, and returns at once; the servers
// run on their own threads until Stop or destruction. Every public member may be
// called from any thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimBox.h"
#include "BoxData.h"
#include "BoxSettings.h"
#include "OnAirClock.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib
class TStreamServer;
class TTelnetServer;
class TUdpStreamer;

class TBoxSimulator {
 public:
  explicit TBoxSimulator(TBoxSimSettings Settings);
  ~TBoxSimulator();
  TBoxSimulator(const TBoxSimulator&) = delete;
  TBoxSimulator& operator=(const TBoxSimulator&) = delete;

  // Loads the fixture and opens every port. False, with the reason in
  // LastError (also written to stderr), when one of them fails; nothing
  // then stays open.
  bool Start();
  // Closes every port, ends held requests, streams and sessions, joins.
  void Stop();
  const std::string& LastError() const { return FError; }

  const TBoxSimSettings& Settings() const { return FSettings; }
  // The ports taken at Start (0 before; AudioPort 0 when there is none).
  int32_t WebPort() const { return FWebPort; }
  int32_t StreamPort() const;
  int32_t AudioPort() const;
  int32_t TelnetPort() const;
  // "http://<address>:<web port>"
  std::string BaseURL() const;

  // Replaces the fault switches; takes effect with the next request or
  // stream connection.
  void SetFaults(const TBoxFaults& Faults);

  // Every web request, as "<path>?<query>" percent-decoded, in order of
  // arrival (also those refused or hit by a fault).
  std::vector<std::string> Requests() const;
  // Every stream request path (both stream ports), in order.
  std::vector<std::string> StreamRequests() const;
  TBoxState State() const { return FControl.State(); }
  void ClearRecords();

  const TBoxData& Data() const { return FControl.Data(); }
  // The id of channel Position as this box prints it.
  std::string ChannelId(int32_t Position) const;

  // Test set-up.
  void SetRecordMode(bool On) { FControl.SetRecordMode(On); }
  bool SetCurrentChannel(int32_t Position) { return FControl.SetCurrentChannel(Position); }
  // The box is killed and boots again, its broadcast anew: every open live
  // and audio stream connection is cut at once, the UDP stream stops, the
  // box shows channel ShowChannel (as SetCurrentChannel), and the broadcast
  // clock starts from zero, so that a stream opened afterwards carries the
  // fixture's own time stamps again (PCR, PTS and DTS from its beginning;
  // continuity counters from zero). The fault switches stay; the web
  // interface stays up (a reboot's down time is SetRebootDownMs). False,
  // changing nothing, when ShowChannel is no channel position.
  bool Restart(int32_t ShowChannel);
  // How long a reboot takes the web interface down (TBoxSimSettings).
  void SetRebootDownMs(int32_t Ms) { FControl.SetRebootDownMs(Ms); }

 private:
  void Handle(const httplib::Request& Request, httplib::Response& Response);
  // True when the fault answered the request.
  bool ApplyFault(const TBoxFaults& Faults, const std::string& Path, const std::string& Query,
                  httplib::Response& Response);
  bool Authorized(const httplib::Request& Request) const;
  // Waits Ms or until Stop; false when Stop came first.
  bool Hold(int32_t Ms);
  bool Fail(std::string Error);

  const TBoxSimSettings FSettings;
  TSimBox FControl;
  std::string FError;
  // Read by the stream servers' threads; outlives them.
  const std::shared_ptr<TOnAirClock> FOnAir = std::make_shared<TOnAirClock>();

  std::unique_ptr<httplib::Server> FWeb;
  std::thread FWebThread;
  int32_t FWebPort = 0;
  std::unique_ptr<TStreamServer> FStream, FAudio;
  std::unique_ptr<TTelnetServer> FTelnet;
  std::unique_ptr<TUdpStreamer> FUdp;

  mutable std::mutex FLock;  // guards the fields below
  std::condition_variable FWake;
  bool FStopping = false;
  TBoxFaults FFaults;
  std::vector<std::string> FRequests, FStreamRequests;
};
