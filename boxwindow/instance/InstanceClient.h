#pragma once
// TInstanceClient: a box window's side of the instance protocol: GETs with
// the mode's credentials and error texts through the box's HTTP client, and
// the URLs of another instance's paths. The box window owns one and keeps
// the protocol's names (HttpGet, BuildControlURL ...) as calls into it.
// GUI thread only: a GET blocks until the box's client has its answer.

#include <string>

#include "BoxContext.h"

class TKelbo;

class TInstanceClient {
 public:
  explicit TInstanceClient(TBoxContext Context) : FContext(std::move(Context)) {}

  // GET with the mode's credentials (client mode: the current server item's;
  // stream mode: server_user and server_pass; else the box's own, or the
  // remote VLC's for a URL of an online box's remote VLC) and the error
  // detection: a time-out or a refused login gives an empty Answer, the
  // status line "ERROR, http timeout (URL)!" or "ERROR, Authorization
  // required (URL)!" and a log line. Empty without a box or its client.
  // Both GETs take their own copy of URL: the wait runs handlers (a zap)
  // that may change the caller's text, such as the box's LiveURL.
  void HttpGet(std::string URL, std::string& Answer) const;
  // GET with a 1-second time-out, no error texts, credentials unchanged.
  void HttpGetQuick(std::string URL, std::string& Answer) const;

  // "http://" + HostPort + "/control?" (or "/info?", "/object?") + Command
  // + ";" + Parameter, each ";"-separated field of the parameter
  // percent-encoded as a value; URL stays as it was with an empty Command.
  static void BuildControlURL(const std::string& HostPort, const std::string& Command,
                              const std::string& Parameter, std::string& URL);
  static void BuildInfoURL(const std::string& HostPort, const std::string& Command,
                           const std::string& Parameter, std::string& URL);
  static void BuildObjectURL(const std::string& HostPort, const std::string& Command,
                             const std::string& Parameter, std::string& URL);
  // A remote VLC's URL: Search replaced by Replacement (when Search is not
  // empty), then "<ip:port>" by the box's ip_inet:vlcport.
  static void FillIpPort(const TKelbo* Box, const std::string& Template, const std::string& Search,
                         const std::string& Replacement, std::string& URL);

 private:
  TBoxContext FContext;
};
