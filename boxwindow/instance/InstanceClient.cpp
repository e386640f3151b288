/*
 * Issues the instance protocol's GETs through the current box's HTTP client, choosing credentials
 * and time-out from the program mode. It builds protocol URLs by percent-encoding the command and
 * each ";"-separated field of the parameter. A GET's transport result, not its text, decides
 * whether it is reported as a time-out or a refused login. Either case empties the answer and sets
 * the status line.
 */
#include "InstanceClient.h"

#include <memory>
#include <string_view>

#include "HttpClient.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "SettingsItems.h"
#include "TextHelpers.h"
#include "WordTables.h"

namespace {

// In client mode timeout_http is 30 and means seconds (the server start-up
// sets it); the connection must never get 30 ms, nor 0, which curl reads as
// no limit.
constexpr int kClientModeTimeoutMs = 30000;

bool ClientMode() { return Options && Options->mode == pmClient; }

int ModeTimeoutMs() {
  if (ClientMode()) return kClientModeTimeoutMs;
  // HttpGetQuick restores this after its 1-second GET; without Options a value of 0 is passed on.
  return HttpTimeoutMs(Options ? Options->timeout_http : 0);
}

bool LogAnswers() { return Options && Options->log_http_answers; }

// Each ";"-separated field of Parameter percent-encoded as a value; the
// separators stay, so the server, which decodes before it splits, gets the
// fields back exactly.
std::string EncodeParameter(std::string_view Parameter) {
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t at = Parameter.find(';', start);
    // With no further ";", npos as the length takes the rest: for "a;b" the loop encodes "a", adds
    // ";", then encodes "b" and returns.
    out += EncodeURLValue(Parameter.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return out;
    out += ';';
    start = at + 1;
  }
}

void BuildURL(std::string_view Path, const std::string& HostPort, const std::string& Command,
              const std::string& Parameter, std::string& URL) {
  if (Command.empty()) return;
  // Command is encoded whole, so a ";" inside it is escaped, while the parameter's separators are
  // kept.
  URL = "http://" + HostPort + std::string(Path) + EncodeURLValue(Command) + ";" +
        EncodeParameter(Parameter);
}

}  // namespace

void TInstanceClient::HttpGet(std::string URL, std::string& Answer) const {
  // Cleared first so every early return leaves an empty answer.
  Answer.clear();
  TKelbo* const Box = FContext.CurrentBox();
  if (!Box || !Box->HttpClient) return;
  TIEHTTP& http = *Box->HttpClient;
  bool remoteVlc = false;
  // Without Options the mode counts as pmLive and the box's own credentials apply.
  switch (Options ? static_cast<int>(Options->mode) : static_cast<int>(pmLive)) {
    case pmClient: {
      // A missing server item gives empty credentials.
      const std::shared_ptr<TServerItem> server = Options->Servers.Get(Options->server_index);
      http.SetCredentials(server ? server->user : std::string(),
                          server ? server->pass : std::string());
      http.SetTimeoutMs(kClientModeTimeoutMs);
      break;
    }
    case pmStream:
      http.SetCredentials(Options->server_user, Options->server_pass);
      break;
    default: {
      http.SetCredentials(Box->user, Box->pass);
      // The remote VLC of a box used over the internet has credentials of
      // its own.
      const TVLC* vlc = Box->VLC.get();
      // Only in live mode, for an online box whose VLC has a user, and only when the URL names
      // ip_inet:vlcport.
      remoteVlc = Options && Options->mode == pmLive && Box->isonline && vlc &&
                  !vlc->vlcuser.empty() && !Box->ip_inet.empty() &&
                  URL.find(Box->ip_inet + ":" + vlc->vlcport) != std::string::npos;
      if (remoteVlc) http.SetCredentials(vlc->vlcuser, vlc->vlcpass);
      break;
    }
  }

  Log(lcHTTP, URL);
  http.Get(URL);
  // Restores the box's credentials so the next GET does not carry the VLC's.
  if (remoteVlc) http.SetCredentials(Box->user, Box->pass);

  Answer = TrimWhite(http.AnswerText());
  if (LogAnswers()) Log(lcHTTP, "HTTP_RESULT:" + Answer + ", " + http.ErrorText());

  // From the transport's result only: a peer's text that happens to say
  // "timeout" or "401 Unauthorized" is an answer like any other.
  std::string error;
  // A time-out wins over a 401 status when both hold.
  if (http.TimedOut())
    error = "ERROR, http timeout (" + URL + ")!";
  else if (http.Status() == 401)
    error = "ERROR, Authorization required (" + URL + ")!";
  if (error.empty()) return;
  Answer.clear();
  FContext.SetStatus(error, true);
  Log(lcHTTP, error);
}

void TInstanceClient::HttpGetQuick(std::string URL, std::string& Answer) const {
  Answer.clear();
  TKelbo* const Box = FContext.CurrentBox();
  if (!Box || !Box->HttpClient) return;
  TIEHTTP& http = *Box->HttpClient;
  http.SetTimeoutMs(1000);
  http.Get(URL);
  Log(lcHTTP, URL + ", " + http.ErrorText());
  // Sets the mode's time-out, not the one in force before this call.
  http.SetTimeoutMs(ModeTimeoutMs());
  Answer = TrimWhite(http.AnswerText());
  if (LogAnswers()) Log(lcHTTP, "HTTP_RESULT:" + Answer);
}

void TInstanceClient::BuildControlURL(const std::string& HostPort, const std::string& Command,
                                      const std::string& Parameter, std::string& URL) {
  BuildURL("/control?", HostPort, Command, Parameter, URL);
}

void TInstanceClient::BuildInfoURL(const std::string& HostPort, const std::string& Command,
                              const std::string& Parameter, std::string& URL) {
  BuildURL("/info?", HostPort, Command, Parameter, URL);
}

void TInstanceClient::BuildObjectURL(const std::string& HostPort, const std::string& Command,
                                const std::string& Parameter, std::string& URL) {
  BuildURL("/object?", HostPort, Command, Parameter, URL);
}

void TInstanceClient::FillIpPort(const TKelbo* Box, const std::string& Template,
                            const std::string& Search, const std::string& Replacement,
                            std::string& URL) {
  URL = Search.empty() ? Template : ReplaceAll(Template, Search, Replacement);
  // Without a box, the "<ip:port>" placeholder stays in URL.
  if (!Box) return;
  // Without a VLC the port is empty, so the placeholder becomes ip_inet followed by ":".
  const std::string port = Box->VLC ? Box->VLC->vlcport : std::string();
  URL = ReplaceAll(URL, "<ip:port>", Box->ip_inet + ":" + port);
}
