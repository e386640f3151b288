#pragma once
// TTelnetServer: the telnet port of a simulated box. A session asks
// "login: " (a box's BusyBox telnetd puts its host name first: "<host>
// login: ") and, when the box has a password, "Password: ", then shows the
// "# " prompt and runs one shell line after the other through TSimBox
// ("passwd" asks for the new password twice itself). Three failed logins, an
// idle session (five minutes) or "exit" end the session. Telnet option
// requests of the client are refused. The box does not echo unless asked
// to (Echo: after the login the shell echoes each typed character, as a
// box's shell does); DEL and BS take back the last character of the line.
//
// Sessions run on the listener's connection threads.

#include <atomic>
#include <cstdint>
#include <string>

#include "SimBox.h"
#include "TcpListener.h"

class TTelnetServer {
 public:
  TTelnetServer(TSimBox& Control, std::string User, bool Echo = false,
                std::string Prompt = "# ", std::string HostName = "")
      : FControl(Control),
        FUser(std::move(User)),
        FEcho(Echo),
        FPrompt(std::move(Prompt)),
        FLoginPrompt(HostName.empty() ? "login: " : HostName + " login: ") {}
  ~TTelnetServer() { Stop(); }

  bool Start(const std::string& Address, int32_t Port, std::string& Error);
  void Stop() { FListener.Stop(); }
  int32_t Port() const { return FListener.Port(); }

 private:
  void Serve(int Socket, const std::atomic<bool>& Stopping);

  TSimBox& FControl;
  const std::string FUser;
  const bool FEcho;
  const std::string FPrompt;
  const std::string FLoginPrompt;
  TTcpListener FListener;
};
