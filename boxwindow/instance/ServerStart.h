#pragma once
// The instance server of the run (global WebServer) as the settings ask for
// it: made by the main form's server start-up, made again when the options
// dialog's OK changed how it must listen. GUI thread only.
//
// Whoever reaches the server can zap, stop the stream, reboot or switch off
// the boxes. Without a login that has a password (server_user and
// server_pass both set) it therefore listens on 127.0.0.1 only, for
// instances on this PC; a first run, whose settings have neither, never
// serves the network. A user name and password typed into the options
// dialog take effect with its OK, for the next request; a change of the port,
// or of whether a login is asked, makes the server anew (the old port is
// closed before the new one opens).

#include <string>
#include <string_view>

struct TOptions;

// How the server listens.
struct TServerListen {
  int Port = -1;  // 0 to 65535 (0: a free port); -1: server_port is no port
  std::string Address;  // "0.0.0.0", or "127.0.0.1" without a password
  bool UseAuth = false;  // server_user is set
  bool operator==(const TServerListen&) const = default;
};

inline constexpr const char* kAllAddresses = "0.0.0.0";
inline constexpr const char* kThisPCOnly = "127.0.0.1";

// server_port as a port: a decimal number from 0 to 65535 (blanks around
// allowed); -1 for anything else.
int ParseServerPort(std::string_view Text);

// How Opt asks the server to listen.
TServerListen ServerListenOf(const TOptions& Opt);

// Makes WebServer as Opt asks and logs "HTTP Server started on port <port>"
// (and, listening on 127.0.0.1 only, that it does). A server_port that is no
// port is logged and shown in a message box, and no server is made; a port
// that cannot be listened on (another program holds it) is shown the same
// way with the reason. False when no server runs afterwards.
bool StartWebServer(const TOptions& Opt);

// Server mode's status line: "server is running..." while WebServer
// listens; otherwise that it does not, as no client can reach it.
std::string ServerModeStatus();
// Whether Text is one of ServerModeStatus's texts.
bool IsServerModeStatus(std::string_view Text);

// After OK in the options dialog: when the server listens otherwise than Opt
// asks now, or there is none, it is made anew; otherwise nothing happens.
void ApplyWebServerSettings(const TOptions& Opt);
