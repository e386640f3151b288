#pragma once
// The live streams of a simulated box, made from the looped fixture and paced
// by the box's one broadcast clock (a little ahead, as a box's buffer is): a
// new connection joins the running broadcast, mostly in the middle of a group
// of pictures, as a receiver tuned to a channel does. When that clock
// restarts (the box restarted) every stream that joined before ends.
//
// TStreamServer is one stream port. Transport kind (the box's transport
// stream port): "GET /0,<pmt>,<video>,<audio>..." with hexadecimal PIDs
// answers an endless MPEG-TS of those PIDs. Audio kind (Neutrino's radio
// port): "GET /<audio PID>" answers the PES stream of that PID. A request
// without PIDs gets 404. A connection ends when the client goes, when the
// simulator stops, or (faults) after a set number of bytes or in standby; a
// silent box keeps it open without sending; a box whose picture stands
// still sends the stream without its video, one with few pictures only about
// one picture a second (TFewPictures).
//
// TUdpStreamer sends the transport stream of some PIDs as UDP datagrams of
// seven packets to a loopback address until stopped or the clock restarts
// (the box's UDP stream).
// A silent box or one in standby sends no datagrams while the fault lasts
// (the stream goes on in time meanwhile); the sender itself keeps running.
// A box whose picture stands still sends them without the video, one with
// few pictures with about one a second.
//
// Both are driven by the simulator's threads; their own threads only read
// the immutable fixture, the clock and the callbacks given at construction.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "BoxSettings.h"
#include "OnAirClock.h"
#include "TcpListener.h"
#include "TsLoop.h"

class TStreamServer {
 public:
  enum class TKind { Transport, Audio };
  // DropAfterBytes is asked at each connection (0: never cut); OnRequest
  // receives each request path. Both are called on connection threads.
  TStreamServer(std::shared_ptr<const TTsFixture> Fixture,
                std::shared_ptr<const TOnAirClock> Clock, TKind Kind,
                std::function<int64_t()> DropAfterBytes,
                std::function<void(const std::string&)> OnRequest);
  ~TStreamServer() { Stop(); }

  // Fault is asked before each piece of the stream a connection sends
  // (connection threads), with what Opened gave once when that connection's
  // stream began (-1 without Opened): the channel the box showed then, for
  // a stream that follows it. Set them before Start.
  void SetFault(std::function<TStreamFault(int32_t Opened)> Fault,
                std::function<int32_t()> Opened = {}) {
    FFault = std::move(Fault);
    FOpened = std::move(Opened);
  }

  bool Start(const std::string& Address, int32_t Port, std::string& Error);
  void Stop() { FListener.Stop(); }
  // Ends every open connection at once (a box that was killed); the port
  // stays open. Any thread.
  void CutConnections() { FListener.CutConnections(); }
  int32_t Port() const { return FListener.Port(); }

 private:
  void Serve(int Socket, const std::atomic<bool>& Stopping);

  std::shared_ptr<const TTsFixture> FFixture;
  std::shared_ptr<const TOnAirClock> FClock;
  TKind FKind;
  std::function<int64_t()> FDropAfterBytes;
  std::function<void(const std::string&)> FOnRequest;
  std::function<TStreamFault(int32_t)> FFault = [](int32_t) { return TStreamFault::None; };
  std::function<int32_t()> FOpened;
  TTcpListener FListener;
};

class TUdpStreamer {
 public:
  TUdpStreamer(std::shared_ptr<const TTsFixture> Fixture, std::shared_ptr<const TOnAirClock> Clock)
      : FFixture(std::move(Fixture)), FClock(std::move(Clock)) {}
  ~TUdpStreamer() { Stop(); }

  // Fault is asked before each piece of the stream is sent (the sender's
  // thread). Set it before the first Start.
  void SetFault(std::function<TStreamFault()> Fault) { FFault = std::move(Fault); }

  // Starts (or restarts) sending to Address:Port, which must be a loopback
  // address; false, with the reason in Error, otherwise.
  bool Start(const std::string& Address, int32_t Port, std::set<uint16_t> Pids, std::string& Error);
  void Stop();
  bool Active() const { return FActive; }

 private:
  std::shared_ptr<const TTsFixture> FFixture;
  std::shared_ptr<const TOnAirClock> FClock;
  std::function<TStreamFault()> FFault = [] { return TStreamFault::None; };
  std::mutex FLock;  // serialises Start and Stop
  std::thread FThread;
  std::atomic<bool> FStopping{false};
  std::atomic<bool> FActive{false};
};
