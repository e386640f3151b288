/*
 * Defines the global settings pointer, the default time-shift folder and the TOptions lifetime,
 * which turns logging on and off through LogSwitches.
 */
#include "Options.h"

#include <cstdlib>

#include "OptionsSections.h"

TOptions* Options = nullptr;

std::string DefaultTimeshiftPath() {
  const char* home = std::getenv("HOME");
  std::string path = home && *home ? home : "/tmp";
  // With HOME unset or empty this gives "/tmp/".
  if (path.back() != '/') path += '/';
  return path;
}

TOptions::TOptions()
    : no_logging(LogSwitches.NoLogging),
      log_epg(LogSwitches.LogEpg),
      log_vlc(LogSwitches.LogVlc),
      log_timer(LogSwitches.LogTimer),
      log_udp(LogSwitches.LogUdp),
      log_messages(LogSwitches.LogMessages) {
  SetOptionDefaults(*this);  // the log switches too: all off
  LogSwitches.SettingsReady = true;
}

TOptions::~TOptions() { LogSwitches.SettingsReady = false; }
