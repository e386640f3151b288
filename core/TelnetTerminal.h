#pragma once
// TTelnetTerminal: a box's telnet connection (TCP + libtelnet). Negotiation is
// answered by the terminal itself: the box may echo and suppress go-ahead,
// the terminal type is "VT100", everything else is refused. A reader thread
// collects what the box sends; the owner takes it with TakeReceived.
//
// Thread use: the owner (the GUI thread, or a plug-in callback on it) calls
// every operation; the display observer runs on the reader thread.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "OptionDefaults.h"

class TTelnetTerminal {
 public:
  TTelnetTerminal();
  ~TTelnetTerminal();  // disconnects and joins the reader
  TTelnetTerminal(const TTelnetTerminal&) = delete;
  TTelnetTerminal& operator=(const TTelnetTerminal&) = delete;

  void SetHost(std::string Host) { FHost = std::move(Host); }
  void SetPort(std::string Port) { FPort = std::move(Port); }
  // The connection time-out in milliseconds (<= 0: timeout_telnet's default).
  void SetTimeoutMs(int Ms) { FTimeoutMs = Ms; }
  const std::string& Host() const { return FHost; }
  const std::string& Port() const { return FPort; }
  bool HasHostAndPort() const { return !FHost.empty() && !FPort.empty(); }

  // Connects to Host:Port within the time-out; false (logged under TCP) when
  // that fails. A connection that is open is closed first, and text it left
  // unread is dropped.
  bool Connect();
  void Disconnect();
  // Whether the connection is open; it closes when the box ends the session.
  bool Connected() const { return FConnected; }

  // Sends Text as telnet data (IAC doubled); false when not connected.
  bool Send(std::string_view Text);
  // Everything received since the last call (ANSI escape sequences left in).
  std::string TakeReceived();

  // Receives a copy of all received text as it arrives (the console view);
  // called on the reader thread. Null to detach; once SetDisplay returns the
  // old observer is no longer running (so never call it from the observer).
  void SetDisplay(std::function<void(const std::string&)> Display);

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
  std::string FHost, FPort;
  int FTimeoutMs = kDefaultTimeoutTelnet;
  std::atomic<bool> FConnected{false};
};
