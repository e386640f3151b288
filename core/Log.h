#pragma once
// The log file Lumivo.log: one categorised, time-stamped line per call,
// "hh:nn:ss:zzz, TAG   , text" + CR LF. Safe from any thread; lines of
// different threads never mix. Log never throws and never pumps messages.

#include <atomic>
#include <string>
#include <string_view>

// The log category: the first argument of Log.
enum TLogCategory : int {
  lcRaw = -1,  // the text alone, no time and no tag
  lcFunc = 0,
  lcVLC = 1,
  lcVLCThread = 2,  // only with log_vlc
  lcHTTP = 3,
  lcEPG = 4,        // only with log_epg
  lcMsg = 5,        // only with log_messages
  lcMsgDet = 6,     // only with log_messages
  lcTimer = 7,      // only with log_timer
  lcTCP = 8,
  lcRC = 9,
  lcState = 10,
  lcUDP = 11,       // only with log_udp
  lcDLL = 12,
};

// The settings that decide what is written. The settings object sets them
// when it is created and whenever it loads; until SettingsReady is set
// nothing is logged.
struct TLogSwitches {
  std::atomic<bool> SettingsReady{false};
  std::atomic<bool> NoLogging{false};
  std::atomic<bool> LogVlc{false};
  std::atomic<bool> LogEpg{false};
  std::atomic<bool> LogMessages{false};
  std::atomic<bool> LogTimer{false};
  std::atomic<bool> LogUdp{false};
};
extern TLogSwitches LogSwitches;

// Writes one line (see TLogCategory), also for a text with line breaks: its
// control characters are written out ("\r", "\n", "\x1B"; tabs stay), so a
// text from outside never makes a line of its own; so are bytes that are no
// UTF-8 ("\xE4" of a Latin-1 text), while well-formed UTF-8 stays. Nothing
// is written when the settings are not ready, Text is empty, no_logging is
// set or the category's switch is off. While the log file is not open the
// line goes to standard error, so that what happens before the log opens is
// still seen.
// A line that would take the open file past 500000 bytes empties the file
// first, as opening does with a long file, so a long run keeps the log under
// that size. Level has no effect.
void Log(int Category, std::string_view Text, int Level = 0);

// The six-character tag of a category; empty for an unknown one.
std::string_view LogTag(int Category);

// Opens the log file for appending (LogStream), creating it when missing and
// emptying it when it is larger than 500000 bytes. Does nothing when the log
// is already open. False when the file cannot be opened (the program then
// runs without a log).
bool OpenLog(const std::string& Path);
void CloseLog();
bool LogIsOpen();
