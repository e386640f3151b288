// boxsim: one simulated Neutrino or Neutrino HD box on a loopback address,
// until SIGINT or SIGTERM. `make run` starts it for Lumivo to talk to.
// Prints the ports it took, one "name address:port" line each, then "ready",
// then what it is asked: "GET <target>" (web), "STREAM <path>" and
// "TELNET <line>", each as it arrives (within a quarter of a second).

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "BoxSimulator.h"

namespace {

// Self-pipe: the signal handler writes to [1], main polls [0]. main creates it before installing
// the handler, so the handler always has a write end.
int gStopPipe[2] = {-1, -1};

// Any thread may take the signal; the handler only wakes main.
void OnStopSignal(int) {
  const char byte = 1;
  // write may be called from a handler; the result is ignored because one unread byte already
  // keeps the read end readable.
  [[maybe_unused]] ssize_t n = write(gStopPipe[1], &byte, 1);
}

// Printed on stderr for --help and after any parse failure; the values in parentheses are the
// defaults.
const char kUsage[] =
    "usage: boxsim [options]\n"
    "  --firmware neutrino|neutrinohd   (neutrino)\n"
    "  --address A          loopback address of the box (127.0.0.2)\n"
    "  --web-port N         web interface port, 0 = a free one (0)\n"
    "  --stream-port N      live stream port, 0 = a free one (31339)\n"
    "  --audio-port N       Neutrino radio stream port, 0 = a free one, -1 = none (31338)\n"
    "  --telnet-port N      telnet port, 0 = a free one (0)\n"
    "  --user U --password P          web interface login (none)\n"
    "  --telnet-user U --telnet-password P   telnet login (root, no password)\n"
    "  --variant V          firmware variant, repeatable: bouquets-name-last,\n"
    "                       epg-info-first, pids-pcr, new-keys, latin1, no-udp-stream\n"
    "  --fault F            web fault: no-answer, slow, garbage, 401, 500, drop\n"
    "  --fault-path P       the fault hits only targets starting with P\n"
    "  --fault-from-path P  the fault hits the first target starting with P and every\n"
    "                       one after it (a box that stops at that request)\n"
    "  --delay-ms N         delay of the slow fault (2000)\n"
    "  --hang-ms N          longest hold of the no-answer fault (30000)\n"
    "  --stream-drop N      cut stream connections after N bytes (0 = never)\n"
    "  --clock-offset S     box clock minus PC clock in seconds (0)\n"
    "  --guide-shift M      guide laid M minutes after the start time, same event ids:\n"
    "                       a restart with another M moves the box's events (0)\n"
    "  --reboot-down-ms N   a reboot takes the web interface down this long (15000)\n"
    "  --fixture FILE       transport stream to loop (the built-in fixture)\n";

std::string Decimal(int32_t Value) {
  // 12 bytes hold any int32; INT32_MIN, the longest, has 11 characters.
  char buf[12];
  auto res = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, res.ptr);
}

template <typename T>
bool Number(std::string_view Text, T& Out) {
  // The end test rejects trailing text such as "80x"; an empty text, a "+" or a value outside the
  // range of T fails through ec.
  auto res = std::from_chars(Text.data(), Text.data() + Text.size(), Out);
  return res.ec == std::errc() && res.ptr == Text.data() + Text.size();
}

bool Variant(std::string_view Name, TBoxVariants& V) {
  struct TRow {
    std::string_view Name;
    // A pointer to member lets one row set its own flag in V; repeated --variant options add flags
    // and clear none.
    bool TBoxVariants::*Flag;
  };
  static const TRow kRows[] = {
      {"bouquets-name-last", &TBoxVariants::BouquetsNameLast},
      {"epg-info-first", &TBoxVariants::EpgInfoBeforeDescription},
      {"pids-pcr", &TBoxVariants::PidsWithPcr},
      {"new-keys", &TBoxVariants::NewKeyNames},
      {"latin1", &TBoxVariants::Latin1Texts},
      {"no-udp-stream", &TBoxVariants::NoUdpStream},
  };
  // Names must match exactly, letter case included.
  for (const TRow& row : kRows)
    if (row.Name == Name) {
      V.*row.Flag = true;
      return true;
    }
  return false;
}

bool Fault(std::string_view Name, TWebFault& F) {
  struct TRow {
    std::string_view Name;
    TWebFault Fault;
  };
  static const TRow kRows[] = {
      {"no-answer", TWebFault::NoAnswer}, {"slow", TWebFault::SlowAnswer},
      {"garbage", TWebFault::Garbage},    {"401", TWebFault::Unauthorized},
      {"500", TWebFault::ServerError},    {"drop", TWebFault::DropMidAnswer},
  };
  for (const TRow& row : kRows)
    if (row.Name == Name) {
      // A later --fault replaces an earlier one.
      F = row.Fault;
      return true;
    }
  return false;
}

// False (with a message) on an unknown option or a bad value.
bool ParseArgs(int Argc, char** Argv, TBoxSimSettings& S) {
  // The guide time depends on ClockOffset, which may come later on the command line, so the shift
  // is only collected here and applied after the loop.
  int64_t guideShift = 0;
  bool shifted = false;
  for (int i = 1; i < Argc; ++i) {
    const std::string_view opt = Argv[i];
    // Returning false makes main print the usage and exit with 2.
    if (opt == "--help" || opt == "-h") return false;
    // Every option takes a value, so an option in the last place fails here.
    if (i + 1 >= Argc) {
      std::fprintf(stderr, "boxsim: %s needs a value\n", Argv[i]);
      return false;
    }
    // i now points at the value, which is why the messages below name the option as Argv[i - 1].
    const std::string_view val = Argv[++i];
    bool ok = true;
    if (opt == "--firmware") {
      ok = val == "neutrino" || val == "neutrinohd";
      S.Firmware = val == "neutrinohd" ? TFirmware::NeutrinoHD : TFirmware::Neutrino;
    } else if (opt == "--address") {
      S.Address = val;
    } else if (opt == "--web-port") {
      ok = Number(val, S.WebPort);
    } else if (opt == "--stream-port") {
      ok = Number(val, S.StreamPort);
    } else if (opt == "--audio-port") {
      ok = Number(val, S.AudioPort);
    } else if (opt == "--telnet-port") {
      ok = Number(val, S.TelnetPort);
    } else if (opt == "--user") {
      S.User = val;
    } else if (opt == "--password") {
      S.Password = val;
    } else if (opt == "--telnet-user") {
      S.TelnetUser = val;
    } else if (opt == "--telnet-password") {
      S.TelnetPassword = val;
    } else if (opt == "--variant") {
      ok = Variant(val, S.Variants);
    } else if (opt == "--fault") {
      ok = Fault(val, S.Faults.Web);
    } else if (opt == "--fault-path") {
      S.Faults.OnlyPath = val;
    } else if (opt == "--fault-from-path") {
      S.Faults.OnlyPath = val;
      S.Faults.FromPathOn = true;
    } else if (opt == "--delay-ms") {
      ok = Number(val, S.Faults.DelayMs);
    } else if (opt == "--hang-ms") {
      ok = Number(val, S.Faults.HangMs);
    } else if (opt == "--stream-drop") {
      ok = Number(val, S.Faults.StreamDropAfterBytes);
    } else if (opt == "--clock-offset") {
      ok = Number(val, S.ClockOffset);
    } else if (opt == "--guide-shift") {
      // The bound keeps guideShift * 60 within 60000000 seconds.
      ok = Number(val, guideShift) && guideShift > -1000000 && guideShift < 1000000;
      shifted = true;
    } else if (opt == "--reboot-down-ms") {
      ok = Number(val, S.RebootDownMs);
    } else if (opt == "--fixture") {
      S.FixturePath = val;
    } else {
      std::fprintf(stderr, "boxsim: unknown option %s\n", Argv[i - 1]);
      return false;
    }
    if (!ok) {
      std::fprintf(stderr, "boxsim: bad value for %s: %s\n", Argv[i - 1], Argv[i]);
      return false;
    }
  }
  // The guide is laid around the box's clock, as without the option.
  if (shifted)
    S.GuideTime = static_cast<int64_t>(std::time(nullptr)) + S.ClockOffset + guideShift * 60;
  return true;
}

}  // namespace

int main(int Argc, char** Argv) {
  TBoxSimSettings settings;
  // A box's shell echoes what is typed: the telnet console shows it.
  settings.TelnetEcho = true;
  // A rebooted box is away for a while, then comes back.
  settings.RebootDownMs = 15000;
  if (!ParseArgs(Argc, Argv, settings)) {
    std::fputs(kUsage, stderr);
    // Exit codes: 2 for usage, 1 when the pipe or Start fails, 0 after a signal.
    return 2;
  }
  if (pipe(gStopPipe) != 0) return 1;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  TBoxSimulator box(settings);
  // The ports are printed only after Start, so the port chosen for an option of 0 is the one
  // shown.
  if (!box.Start()) return 1;
  const std::string& a = settings.Address;
  std::printf("firmware %s\n",
              settings.Firmware == TFirmware::NeutrinoHD ? "neutrinohd" : "neutrino");
  std::printf("web %s:%s\n", a.c_str(), Decimal(box.WebPort()).c_str());
  std::printf("stream %s:%s\n", a.c_str(), Decimal(box.StreamPort()).c_str());
  // An AudioPort() of 0 prints no audio line.
  if (box.AudioPort() != 0)
    std::printf("audio %s:%s\n", a.c_str(), Decimal(box.AudioPort()).c_str());
  std::printf("telnet %s:%s\n", a.c_str(), Decimal(box.TelnetPort()).c_str());
  // "ready" comes after every port line and the flush, so a reader of stdout has all addresses
  // once it sees it.
  std::printf("ready\n");
  std::fflush(stdout);

  // How many entries of each list have been printed; the lists are fetched whole on each pass and
  // only entries past these counts are printed.
  size_t web = 0, stream = 0, telnet = 0;
  while (true) {
    pollfd p{gStopPipe[0], POLLIN, 0};
    // The 250 ms timeout bounds how late a request is printed.
    const int r = poll(&p, 1, 250);
    // On EINTR from the signal the pass goes on with r < 0; the next poll then finds the byte in
    // the pipe and returns 1.
    if (r < 0 && errno != EINTR) break;
    const std::vector<std::string> requests = box.Requests();
    for (; web < requests.size(); ++web) std::printf("GET %s\n", requests[web].c_str());
    const std::vector<std::string> streams = box.StreamRequests();
    for (; stream < streams.size(); ++stream) std::printf("STREAM %s\n", streams[stream].c_str());
    const std::vector<std::string> lines = box.State().TelnetCommands;
    for (; telnet < lines.size(); ++telnet) std::printf("TELNET %s\n", lines[telnet].c_str());
    std::fflush(stdout);
    // The loop ends only after printing, so requests that came in before the stop still appear.
    if (r > 0) break;
  }
  box.Stop();
  return 0;
}
