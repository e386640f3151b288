#pragma once
// The instance server's page and commands (WebServer.h says what a peer
// sees): the records a request and its answer travel in between a pool
// thread and the GUI thread, the command tables of /info, /control and
// /object, and the texts they parse. Used by WebServer.cpp only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class TBoxWindow;

namespace web_commands {

// A request as a pool thread hands it to the GUI thread.
struct TRequest {
  std::string Method;
  std::string Path;   // percent-decoded by cpp-httplib
  std::string Query;  // the text after "?", percent-decoded
};

// An answer as the GUI thread hands it back; the pool thread sends it.
struct TReply {
  int Status = 404;
  std::string Body;
  std::string ContentType = "text/plain";
  bool NoCache = false;    // "Pragma: no-cache" and "Expires: -1"
  bool Compress = false;   // Body is a record still to be compressed
};

// Reloads the window's box's bouquets (TWebServer::SetBouquetReload).
using TReload = std::function<void(TBoxWindow&)>;

// Answers a request whose credentials were checked. GUI thread: the commands
// read the model and the settings and act on Window (the main form; may be
// null). Reload serves "/object?kelbo" in server mode; it may be empty.
// The page for "/" and "/index.html"; 405 for any other method than GET;
// 404 for other paths, and for the command paths while the program starts;
// else 200 with the command's answer, "error" unless a known command
// replaced it. Never throws: a command that failed half-way leaves the
// answer as it stood.
TReply Serve(const TRequest& Request, TBoxWindow* Window, const TReload& Reload);

// The answer to a question that reads nothing of the program's state
// ("/info?test", "/info?time"), for a request whose credentials were
// checked; nothing for every other request, and while the program starts.
// Any thread: a pool thread answers these without the GUI thread.
std::optional<TReply> ServeOffGui(const TRequest& Request);

// "%XX" escapes become their bytes; a "%" that starts none stays, and so
// does "+" (peers encode a blank as "%20"). Any thread.
std::string PercentDecode(std::string_view Text);

// A list position as a peer sends it: at most nine decimal digits. -1 for
// anything else, which no list has. Any thread.
int ParseIndex(std::string_view Text);

}  // namespace web_commands
