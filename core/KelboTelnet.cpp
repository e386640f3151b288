// TKelbo's telnet session. The waits are fixed, as the box's prompts differ
// between firmware versions; they ignore the stop flags, so a command
// sequence completes even while the program shuts down.

#include <exception>

#include "Delay.h"
#include "Host.h"
#include "Kelbo.h"
#include "Log.h"
#include "OptionDefaults.h"
#include "Options.h"
#include "ProtectedText.h"
#include "TelnetTerminal.h"

namespace {

void Wait(int Ms) { DelayEx(Ms > 0 ? static_cast<uint32_t>(Ms) : 0, false, true); }

bool HasControlChar(std::string_view Text) {
  for (char c : Text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// What passwd prints when it did not change the password (BusyBox and
// shadow-utils wordings). A weak-password warning alone is no failure: for
// root the change still goes through.
bool AnswerShowsError(std::string_view Answer) {
  std::string lower(Answer);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (std::string_view word : {"error", "unchanged", "not changed", "fail", "match", "denied",
                                "invalid", "not found", "usage"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

// The box's own words for a refused change: the lines of its answer that
// tell an error, or else its last line that is not the shell prompt.
std::string RefusalLines(std::string_view Answer) {
  std::string found, last;
  size_t at = 0;
  while (at < Answer.size()) {
    size_t end = Answer.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = Answer.size();
    std::string_view line = Answer.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == ' ' || line.back() == '#')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (line.empty() || HasControlChar(line)) continue;
    last = line;
    if (AnswerShowsError(line)) found += (found.empty() ? "" : "\n") + std::string(line);
  }
  return found.empty() ? last : found;
}

}  // namespace

bool TKelbo::TelnetConnect() {
  const TOptions* o = Options;
  const uint8_t mode = o ? o->mode : static_cast<uint8_t>(pmLive);
  if (mode == pmStream) return false;
  TelnetHost = ip;
  if (mode == pmLive && isonline) TelnetHost = ip_inet;
  TelnetWaitMs = o ? o->timeout_telnet : kDefaultTimeoutTelnet;
  Telnet->SetHost(TelnetHost);
  Telnet->SetPort(telnet_port);
  Telnet->SetTimeoutMs(TelnetWaitMs);
  return TelnetLogin(telnet_user, telnet_pass);
}

bool TKelbo::TelnetLogin(const std::string& User, const std::string& Pass) {
  if (IsUnreadableSecret(Pass)) {
    // Logging in without it could open a session as another user; the user
    // is asked (once, by the settings reader) to set it again.
    Log(lcTCP, "ERROR: telnet password cannot be read, set it again in Options: no login");
    TelnetLoggedIn = false;
    return false;
  }
  try {
    if (Telnet->HasHostAndPort()) {
      if (Telnet->Connected()) Telnet->Disconnect();
      // The terminal logs a failed connection; without one there is nothing
      // to wait for or to send.
      if (Telnet->Connect()) {
        Wait(3000);
        std::string answer;
        if (!User.empty()) TelnetCommand(User, 1500, answer, true);
        if (!Pass.empty()) TelnetCommand(Pass, 1500, answer, true);
        Telnet->TakeReceived();
      }
      TelnetAnswer.clear();
    }
  } catch (const std::exception& e) {
    Log(lcTCP, std::string("ERROR: TelnetLogin(), ") + e.what());
  }
  TelnetLoggedIn = Telnet->Connected();
  return TelnetLoggedIn;
}

void TKelbo::TelnetCommand(std::string_view Command, int WaitMs, std::string& Answer,
                           bool DoWait) {
  try {
    Telnet->Send(std::string(Command) + "\r");
    if (DoWait) Wait(WaitMs);
    TelnetAnswer += Telnet->TakeReceived();
  } catch (const std::exception& e) {
    Log(lcTCP, std::string("ERROR: TelnetCommand(), ") + e.what());
  }
  Answer = std::move(TelnetAnswer);
  TelnetAnswer.clear();
}

void TKelbo::TelnetLogout() {
  TelnetLoggedIn = false;
  std::string answer;
  TelnetCommand("exit", 0, answer, false);
}

bool TKelbo::TelnetReboot() {
  if (!TelnetLoggedIn) return false;
  std::string answer;
  TelnetCommand("reboot", TelnetWaitMs, answer, true);
  Wait(500);
  return true;
}

bool TKelbo::TelnetRestartStreaming() {
  if (!TelnetLoggedIn) return false;
  TelnetAnswer.clear();
  std::string answer;
  if (stream_type == 1) TelnetCommand("killall udpstreamts", TelnetWaitMs, answer, true);
  TelnetCommand("killall nhttpd", TelnetWaitMs, answer, true);
  Wait(500);
  TelnetCommand(telnet_nhttpd, TelnetWaitMs, answer, true);
  return true;
}

bool TKelbo::TelnetChangePassword() {
  if (!TelnetLoggedIn) return false;
  const std::optional<std::string> entered =
      InputQuery("Change Password", "Please Enter New Password (Min. 5 Chars)", true);
  if (!entered) return false;
  const std::string& password = *entered;
  // A line break would end the entry early and run the rest as a command.
  if (HasControlChar(password)) {
    Log(lcTCP, "Telnet: new password refused (a control character)");
    ShowMessage("The password was not changed: it may not contain control characters.");
    return false;
  }
  std::string answer, all;
  TelnetCommand("passwd", 0, answer, false);
  all += answer;
  Wait(1500);
  TelnetCommand(password, TelnetWaitMs, answer, true);
  all += answer;
  Wait(1500);
  TelnetCommand(password, TelnetWaitMs, answer, true);
  all += answer;
  const bool ok = Telnet->Connected() && !AnswerShowsError(all);
  Log(lcTCP, ok ? "Telnet: password changed" : "Telnet: the box did not change the password");
  if (!ok) {
    const std::string words = Telnet->Connected() ? RefusalLines(all) : "the telnet session ended";
    ShowMessage("The box did not change the password" + (words.empty() ? "." : ":\n" + words));
  }
  return ok;
}
