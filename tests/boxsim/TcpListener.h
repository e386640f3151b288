#pragma once
// TTcpListener: a TCP port of a simulated box (live stream, audio stream,
// telnet). An accept thread hands each connection to the handler on a
// thread of its own; Stop closes the port, cuts every open connection and
// joins all threads. At most MaxConnections run at once; more are closed at
// once.
//
// Helpers for handlers: every wait is bounded and ends early on Stop.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class TTcpListener {
 public:
  // Runs on the connection's thread; the listener closes Socket afterwards.
  using THandler = std::function<void(int Socket, const std::atomic<bool>& Stopping)>;

  TTcpListener() = default;
  ~TTcpListener() { Stop(); }
  TTcpListener(const TTcpListener&) = delete;
  TTcpListener& operator=(const TTcpListener&) = delete;

  // Binds Address:Port (0: a free port) and starts accepting. False, with
  // the reason in Error, when the port cannot be had.
  bool Start(const std::string& Address, int32_t Port, THandler Handler, size_t MaxConnections,
             std::string& Error);
  void Stop();
  // Cuts every open connection (its handler's next read or write fails) and
  // goes on accepting new ones. Any thread.
  void CutConnections();
  int32_t Port() const { return FPort; }

 private:
  struct TConnection {
    int Socket;
    std::thread Thread;
    std::atomic<bool> Done{false};
  };
  void AcceptLoop();
  void Reap(bool All);

  THandler FHandler;
  size_t FMaxConnections = 4;
  int FListenSocket = -1;
  int32_t FPort = 0;
  std::atomic<bool> FStopping{false};
  std::thread FAcceptThread;
  std::mutex FLock;  // guards FConnections and their Socket fields
  std::list<TConnection> FConnections;
};

// Waits until Socket can be read; false on time-out or Stop.
bool WaitReadable(int Socket, int32_t TimeoutMs, const std::atomic<bool>& Stopping);
// Sends all of Data; false when the peer is gone, on Stop, or when it takes
// no byte for TimeoutMs.
bool SendAll(int Socket, std::string_view Data, const std::atomic<bool>& Stopping,
             int32_t TimeoutMs = 10000);
// Reads an HTTP request head (up to the empty line, at most 4 KiB) within
// TimeoutMs; false when none came.
bool ReadRequestHead(int Socket, std::string& Head, const std::atomic<bool>& Stopping,
                     int32_t TimeoutMs = 10000);
// Sleeps Ms in short steps; false when Stop came first.
bool SleepUnlessStopping(int32_t Ms, const std::atomic<bool>& Stopping);
// Whether Address is a dotted IPv4 address in 127.0.0.0/8.
bool IsLoopbackAddress(const std::string& Address);
