#pragma once
// TWebServer: the HTTP server through which program instances talk to each
// other (global WebServer). Every instance runs one, whatever its mode:
//
//   "/", "/index.html"            a small HTML page with four links
//   "/info?<command>[;<param>]"   questions (plain-text answers)
//   "/control?<command>[;<param>]" commands ("ok" or "error")
//   "/object?<command>[;<param>]" the model's binary records, zlib-compressed
//
// The path is compared without regard to case, the command exactly. The
// query is percent-decoded whole before it is split at its first ";", so a
// parameter that a peer percent-encoded arrives as it was sent (a literal ";"
// inside a field cannot be told from a separator). Unknown commands answer
// "error", other paths 404; while the program starts (Starting) the three
// command paths answer 404 too, the page is served. Only GET runs a command
// (HEAD answers 405). Every box, bouquet and channel index a peer sends is
// checked against its list ("error" outside it).
//
// Threads. cpp-httplib accepts on the server thread; a connection then waits
// without a thread of its own until its request header is in, and is
// closed when that takes more than 5 s, so peers that connect and send
// slowly or nothing hold no place. A complete request is served (one per
// connection: no keep-alive, so a stop never waits for an idle connection)
// on one of 16 pool threads (GatedServer.h). A pool thread checks the
// credentials and answers "/info?test" and "/info?time" itself, which read
// nothing of the program; every other request it hands to the GUI thread (a
// queued call on the application object) and waits for the answer at most
// WaitMs. Dispatch and those commands run on the GUI thread, where the
// model, the settings and the windows live; only the compression of /object
// answers runs back on the pool thread. A request that reaches the GUI
// thread inside the wait of a plug-in call (a zap, another peer's box
// question) runs right after that call has returned, so that its own calls
// into the plug-in take their turn instead of being refused
// (QueueBehindPluginCalls, BoxInterface.h). A GUI thread that does not answer in
// time gets the request answered 503 (the peer sees a failed request, as with
// any other refusal): a command that has not started by then never runs, one
// already running finishes and its result is dropped. Never a blocking
// queued call: the GUI thread may be the one destroying the server.
//
// Limits. A request larger than 64 KiB (target, headers and body) is refused
// with 413 (cpp-httplib refuses a target over 8 KiB with 414 itself); while
// 16 requests are being served, a further one is answered 503 and closed.
// Refused requests are not logged one by one: each kind (401, 404, 503, a
// malformed request, a header that did not come in time) gets at most one
// line per 10 s with its count (RefusalLog.h).
//
// Authentication. With UseAuth, every request needs Basic credentials whose
// user is exactly the setting server_user and whose password is the setting
// server_pass (the settings object holds it in the clear), both compared in
// constant time: the values of the server's creation, or those the options
// dialog applied since (SetCredentials). Anything else answers 401
// with a challenge and an empty body; so does every request while server_pass
// holds a password that could not be read (IsUnreadableSecret).
//
// Wiring: the main form's server start-up makes it through StartWebServer
// (ServerStart.h), which chooses port, address and login from the settings;
// WebServer.reset() on the GUI thread, before the main form goes. The main
// form (FrmLumivo) is the window the commands act on.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ServerStart.h"

class TBoxWindow;
class TGatedServer;

class TWebServer {
 public:
  // Listens on Port of Address ("0.0.0.0": every IPv4 address), acting on
  // Window (null: the main form, looked up per request). Port 0 takes a free
  // port. Never throws: a failure leaves Started false and logs, under HTTP,
  // "**** <error class>: <message> ****".
  TWebServer(int Port, bool UseAuth, TBoxWindow* Window, const std::string& Address);
  // Wakes every request waiting for the GUI thread (answered 503), stops
  // the server and joins its threads. Call it on the GUI thread; it does
  // not wait for the GUI thread, so it may run inside a command's pump.
  ~TWebServer();
  TWebServer(const TWebServer&) = delete;
  TWebServer& operator=(const TWebServer&) = delete;

  // The listening socket was opened.
  bool Started = false;
  // Why it was not: the text logged after "ESocketError: " (for a taken
  // port "cannot listen on <address>:<port>: Address already in use");
  // empty when started.
  const std::string& ErrorText() const { return FErrorText; }
  // The port listened on (the free one chosen for Port 0); 0 when not
  // started.
  int BoundPort() const { return FPort; }
  // The port (as asked for: 0 for a free one), address and login it was
  // made with.
  const TServerListen& Listen() const { return FListen; }

  // The login requests are checked against from now on (with UseAuth); the
  // constructor takes the settings'. Any thread.
  void SetCredentials(std::string User, std::string Pass);

  // How long a pool thread waits for the GUI thread, in milliseconds. At
  // creation the peers' HTTP time-out: 30 s in client mode, else
  // HttpTimeoutMs(timeout_http). Any thread.
  void SetWaitMs(int Ms);
  int WaitMs() const;
  // Requests handed to the GUI thread and not yet answered (diagnostics).
  int Waiting() const;
  // Connections whose request header has not arrived yet (diagnostics).
  size_t Arriving() const;

  // "/object?kelbo" in server mode, when the box shows another channel than
  // the window's current one: reloads the window's box's bouquets before the
  // box is serialised. Set on the GUI thread. Without it the mismatch is
  // logged and the box goes out as it is.
  void SetBouquetReload(std::function<void(TBoxWindow&)> Reload);

  struct TCore;  // shared with the requests in flight (WebServer.cpp)

 private:
  void Start(int Port, const std::string& Address);

  std::shared_ptr<TCore> FCore;
  std::unique_ptr<TGatedServer> FServer;
  std::thread FThread;
  int FPort = 0;
  TServerListen FListen;
  std::string FErrorText;
};

// The server of the run; made by the main form's server start-up, freed at
// shut-down. Null when there is none.
extern std::unique_ptr<TWebServer> WebServer;
