/*
 * Runs one telnet session per connection for the simulated box: a login, then a shell. TLineReader
 * takes option negotiation out of the bytes, answering each DO or WILL once with a refusal, and
 * builds edited lines from what is left. Serve allows three login attempts against FUser and the
 * password FControl holds. It then turns on echo if FEcho is set, records each non-empty line
 * through FControl and runs it with FControl.Shell. Serve handles "passwd" itself. The listener
 * runs at most four sessions at once.
 */
#include "TelnetServer.h"

#include <sys/socket.h>

#include <set>

namespace {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kSe = 240;
constexpr uint8_t kBs = 0x08, kDel = 0x7F;
// A session that sends nothing for 5 minutes ends, since ReadLine returns false.
constexpr int32_t kIdleMs = 5 * 60 * 1000;
// Characters past 1024 are dropped and not echoed.
constexpr size_t kMaxLine = 1024;

// Reads lines of telnet data: option negotiation is taken out (and refused),
// a line ends with CR, CR LF, CR NUL or LF; DEL and BS take back the last
// character. With echo on, the line is echoed as it is typed.
class TLineReader {
 public:
  TLineReader(int Socket, const std::atomic<bool>& Stopping)
      : FSocket(Socket), FStopping(Stopping) {}

  void SetEcho(bool On) { FEcho = On; }

  bool ReadLine(std::string& Line) {
    Line.clear();
    while (true) {
      // Bytes left after a line stay in FBuffer for the next call, so two lines that came in one
      // recv both get read.
      while (FAt < FBuffer.size()) {
        if (Take(static_cast<uint8_t>(FBuffer[FAt++]), Line)) return true;
      }
      FBuffer.clear();
      FAt = 0;
      if (!WaitReadable(FSocket, kIdleMs, FStopping)) return false;
      char buf[256];
      ssize_t got = recv(FSocket, buf, sizeof buf, 0);
      if (got <= 0) return false;
      FBuffer.assign(buf, static_cast<size_t>(got));
    }
  }

 private:
  enum class TState { Data, Cr, Iac, Option, Sub, SubIac };

  // One received byte; true when it ended a line.
  bool Take(uint8_t B, std::string& Line) {
    switch (FState) {
      // After a CR, a LF or NUL is part of the same line end and is dropped; any other byte is
      // data. So "a\r\nb" gives "a" and then "b", with no empty line between them.
      case TState::Cr:
        FState = TState::Data;
        if (B == '\n' || B == 0) return false;
        [[fallthrough]];
      case TState::Data:
        if (B == kIac) {
          FState = TState::Iac;
          return false;
        }
        if (B == '\r' || B == '\n') {
          // A bare LF ends a line without entering Cr, so "\n\n" gives an empty second line.
          if (B == '\r') FState = TState::Cr;
          Echo("\r\n");
          return true;
        }
        if (B == kDel || B == kBs) {
          if (Line.empty()) return false;
          // UTF-8 continuation bytes (10xxxxxx) go with their lead byte, so one erase removes "é"
          // (C3 A9) whole; the size guard leaves the lead byte for the pop below.
          while (Line.size() > 1 && (static_cast<uint8_t>(Line.back()) & 0xC0) == 0x80)
            Line.pop_back();
          Line.pop_back();
          Echo("\b \b");
          return false;
        }
        if (Line.size() < kMaxLine) {
          Line += static_cast<char>(B);
          Echo(std::string_view(&Line.back(), 1));
        }
        return false;
      case TState::Iac:
        // IAC IAC is an escaped data byte 255.
        if (B == kIac) {
          FState = TState::Data;
          if (Line.size() < kMaxLine) Line += static_cast<char>(B);
        } else if (B == kDo || B == kDont || B == kWill || B == kWont) {
          FVerb = B;
          FState = TState::Option;
        } else {
          // Other two-byte commands are dropped; SB starts a subnegotiation that is skipped up to
          // IAC SE.
          FState = B == kSb ? TState::Sub : TState::Data;
        }
        return false;
      case TState::Option:
        Refuse(FVerb, B);
        FState = TState::Data;
        return false;
      case TState::Sub:
        if (B == kIac) FState = TState::SubIac;
        return false;
      case TState::SubIac:
        FState = B == kSe ? TState::Data : TState::Sub;
        return false;
    }
    return false;
  }

  void Echo(std::string_view Text) {
    if (FEcho) SendAll(FSocket, Text, FStopping);
  }

  // The box does nothing the client asks for and wants nothing in return;
  // each option is answered once so that the two sides never loop.
  void Refuse(uint8_t Verb, uint8_t Option) {
    // DONT and WONT get no answer: every option is already off.
    if (Verb != kDo && Verb != kWill) return;
    // One key for each verb and option: DO ECHO (253, 1) gives 64769.
    if (!FAnswered.insert(static_cast<int>(Verb) * 256 + Option).second) return;
    const char reply[3] = {static_cast<char>(kIac), static_cast<char>(Verb == kDo ? kWont : kDont),
                           static_cast<char>(Option)};
    SendAll(FSocket, std::string_view(reply, 3), FStopping);
  }

  int FSocket;
  const std::atomic<bool>& FStopping;
  std::string FBuffer;
  size_t FAt = 0;
  TState FState = TState::Data;
  uint8_t FVerb = 0;
  std::set<int> FAnswered;
  bool FEcho = false;
};

}  // namespace

bool TTelnetServer::Start(const std::string& Address, int32_t Port, std::string& Error) {
  return FListener.Start(
      Address, Port,
      [this](int Socket, const std::atomic<bool>& Stopping) { Serve(Socket, Stopping); }, 4, Error);
}

void TTelnetServer::Serve(int Socket, const std::atomic<bool>& Stopping) {
  TLineReader reader(Socket, Stopping);
  auto say = [&](std::string_view Text) { return SendAll(Socket, Text, Stopping); };
  std::string line;
  bool loggedIn = false;
  for (int attempt = 0; attempt < 3 && !loggedIn; ++attempt) {
    if (!say(FLoginPrompt) || !reader.ReadLine(line)) return;
    const bool userOk = line == FUser;
    // When the empty password matches, no password is asked for.
    bool passwordOk = FControl.TelnetPasswordMatches("");
    if (!passwordOk) {
      if (!say("Password: ") || !reader.ReadLine(line)) return;
      passwordOk = FControl.TelnetPasswordMatches(line);
    }
    loggedIn = userOk && passwordOk;
    // A wrong user is reported only after the password, the same way a wrong password is.
    if (!loggedIn && !say("\r\nLogin incorrect\r\n")) return;
  }
  if (!loggedIn) return;
  FControl.RecordTelnetLogin();
  // Echo starts only after login, so the user and password lines are not echoed back.
  reader.SetEcho(FEcho);
  // A bounded number of lines; a real session would not last longer either.
  for (int n = 0; n < 100000; ++n) {
    if (!say(FPrompt) || !reader.ReadLine(line)) return;
    if (line.empty()) continue;
    FControl.RecordTelnetCommand(line);
    // The new password must be typed twice and not be empty; otherwise the old one stays.
    if (line == "passwd") {
      std::string first, second;
      if (!say("Changing password for " + FUser + "\r\nNew password: ") ||
          !reader.ReadLine(first) || !say("\r\nRetype password: ") || !reader.ReadLine(second))
        return;
      if (first == second && !first.empty()) {
        FControl.SetTelnetPassword(first);
        if (!say("\r\npasswd: password for " + FUser + " changed by " + FUser + "\r\n")) return;
      } else if (!say("\r\npasswd: passwords don't match\r\n")) {
        return;
      }
      continue;
    }
    bool close = false;
    const std::string output = FControl.Shell(line, close);
    if (!output.empty() && !say(output)) return;
    // Shell's output is sent before the session ends on close.
    if (close) return;
  }
}
