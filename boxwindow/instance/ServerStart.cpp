#include "ServerStart.h"

#include <memory>

#include "Host.h"
#include "Log.h"
#include "Numbers.h"
#include "Options.h"
#include "WebServer.h"

int ParseServerPort(std::string_view Text) {
  int64_t port = 0;
  if (!ParseWhole(Text, port, 0, 65535, {TBlanks::White, false, 5})) return -1;
  return static_cast<int>(port);
}

TServerListen ServerListenOf(const TOptions& Opt) {
  TServerListen listen;
  listen.Port = ParseServerPort(Opt.server_port);
  listen.UseAuth = !Opt.server_user.empty();
  listen.Address = listen.UseAuth && !Opt.server_pass.empty() ? kAllAddresses : kThisPCOnly;
  return listen;
}

bool StartWebServer(const TOptions& Opt) {
  const TServerListen listen = ServerListenOf(Opt);
  if (listen.Port < 0) {
    Log(lcFunc, "ERROR: server_port \"" + Opt.server_port +
                    "\" is no port (0 to 65535), the HTTP Server is not started!");
    // Without the server no other instance reaches this one: the user must
    // learn it now, not from the log, as with a wrong IP (PC).
    ShowMessage("HTTP Server is not started: \"" + Opt.server_port +
                "\" is no port (0 to 65535) in option: General -> Webserver Port!");
    return false;
  }
  WebServer = std::make_unique<TWebServer>(listen.Port, listen.UseAuth, nullptr, listen.Address);
  if (!WebServer->Started) {
    // Logged by the server; the user must learn it as a port that is no
    // port, with the reason (another program holds the port).
    const std::string reason = WebServer->ErrorText();
    Log(lcFunc, "ERROR: server_port \"" + Opt.server_port + "\": " + reason +
                    ", the HTTP Server is not started!");
    ShowMessage("HTTP Server is not started: " + reason +
                " (option: General -> Webserver Port)!");
    return false;
  }
  Log(lcFunc, "HTTP Server started on port " + Opt.server_port);
  if (listen.Address == kThisPCOnly)
    Log(lcFunc, "HTTP Server answers this PC only (127.0.0.1): other PCs are served once a "
                "server user and password are set");
  return true;
}

void ApplyWebServerSettings(const TOptions& Opt) {
  if (WebServer) {
    if (WebServer->Started && WebServer->Listen() == ServerListenOf(Opt)) {
      // Same port and login kind: a new password holds from the next request.
      WebServer->SetCredentials(Opt.server_user, Opt.server_pass);
      return;
    }
    Log(lcFunc, "HTTP Server settings changed, the server starts again");
    // The old port closes first: the new server may want the same one.
    WebServer.reset();
  }
  try {
    StartWebServer(Opt);
  } catch (...) {
    // Called from the dialog's OK: nothing may leave the slot.
    Log(lcFunc, "ERROR: HTTP Server initialization failed!");
  }
}

namespace {
constexpr std::string_view kServerRuns = "server is running...";
// Short enough to stand whole in the status line at the window's first
// size; the message box and the log say why.
constexpr std::string_view kServerDoesNotRun = "HTTP Server is not running!";
}  // namespace

std::string ServerModeStatus() {
  return std::string(WebServer && WebServer->Started ? kServerRuns : kServerDoesNotRun);
}

bool IsServerModeStatus(std::string_view Text) {
  return Text == kServerRuns || Text == kServerDoesNotRun;
}
