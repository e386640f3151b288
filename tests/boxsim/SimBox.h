#pragma once
// TSimBox: the state of a simulated box and its answers to the web
// interface's /control functions and file requests, as the firmware gives
// them: "ok" and "error" bare, lists ending their lines with LF, "getmode"
// with CR LF, an unknown function 404. It also records what it was asked
// (zaps, mode, SPTS, remote-control lock and keys, messages, standby, power
// commands, telnet commands) for tests.
//
// Thread use: every member may be called from any thread (web workers,
// telnet sessions, the test); one lock guards the state. The UDP hooks are
// called with that lock held.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "BoxData.h"
#include "BoxSettings.h"

struct TAnswer {
  int32_t Status = 200;
  std::string Body;
  std::string ContentType = "text/plain";
};

// What the box was asked and where it stands now.
struct TBoxState {
  int32_t CurrentChannel = 0;    // position in TBoxData::Channels
  std::string CurrentChannelId;  // as the box prints it
  std::string Mode = "tv";       // "tv" or "radio"
  bool Spts = false;
  bool RecordMode = false;
  bool RcLocked = false;
  bool Standby = false;
  int32_t Shutdowns = 0, Reboots = 0;
  std::vector<std::string> Zaps;      // ids of the zap requests, as sent
  std::vector<std::string> Messages;  // texts of nmsg and popup
  std::vector<std::string> Keys;      // every key asked for, known or not, in order
  bool UdpStreaming = false;
  std::string UdpTarget;  // "address:port" of the last start
  std::vector<uint16_t> UdpPids;
  int32_t TelnetLogins = 0;
  std::vector<std::string> TelnetCommands;  // shell lines after login, in order
  std::string TelnetPassword;
  int32_t Screenshots = 0;
};

class TSimBox {
 public:
  struct THooks {
    std::function<bool(const std::string& Address, int32_t Port, std::set<uint16_t> Pids)> UdpStart;
    std::function<void()> UdpStop;
  };

  TSimBox(TFirmware Firmware, TBoxVariants Variants, TBoxData Data, int64_t ClockOffset,
              std::string TelnetPassword);
  void SetHooks(THooks Hooks);

  // One GET: Path and Query (the text after "?") percent-decoded.
  TAnswer Answer(std::string_view Path, std::string_view Query);

  // One shell line of a logged-in telnet session (not "passwd", which the
  // session asks for itself). Returns the output, lines ended by CR LF;
  // Close is set when the session ends.
  std::string Shell(std::string_view Line, bool& Close);
  bool TelnetPasswordMatches(std::string_view Password) const;
  void SetTelnetPassword(std::string Password);
  void RecordTelnetLogin();
  void RecordTelnetCommand(std::string Line);

  TBoxState State() const;
  const TBoxData& Data() const { return FData; }
  TFirmware Firmware() const { return FFirmware; }
  void ClearRecords();
  // The box's file, as a request for Path would get it; false when absent.
  bool File(const std::string& Path, std::string& Bytes) const;

  // A reboot (web interface or telnet) takes the box down for Ms: it comes
  // back with SPTS off. 0 (the start): the box never goes down.
  void SetRebootDownMs(int32_t Ms);
  // Rebooting: the web interface answers nothing.
  bool Down() const;

  // Whether the box shows a channel of the transponder whose stream
  // information was read last (true before any was read).
  bool ShowsStreamedTransponder() const;
  // The channel the box shows, and whether it shows one of Channel's
  // transponder (true for no channel).
  int32_t ShownChannel() const;
  bool ShowsTransponderOf(int32_t Channel) const;

  // Test set-up.
  void SetRecordMode(bool On);
  bool SetCurrentChannel(int32_t Channel);
  // The box was killed and booted again: its UDP stream is stopped and it
  // shows Channel. False, changing nothing, when Channel is no channel.
  bool Restart(int32_t Channel);
  // The box clock: Unix seconds.
  int64_t Now() const;

 private:
  TAnswer GetTime(std::string_view Query);
  TAnswer Info(std::string_view Query);
  TAnswer SetMode(std::string_view Query);
  TAnswer GetMode(std::string_view Query);
  TAnswer System(std::string_view Query);
  TAnswer Message(std::string_view Query);
  TAnswer Rc(std::string_view Query);
  TAnswer Rcem(std::string_view Query);
  TAnswer Exec(std::string_view Query);
  TAnswer Zapto(std::string_view Query);
  TAnswer Shutdown(std::string_view Query);
  TAnswer Standby(std::string_view Query);
  TAnswer Reboot(std::string_view Query);
  TAnswer BouquetsFile(std::string_view Query);
  TAnswer ServicesFile(std::string_view Query);
  TAnswer Epg(std::string_view Query);

  void ZapTo(int32_t Channel);
  bool KnownKey(std::string_view Key) const;
  void StepOptionMenu(std::string_view Key);
  void StopUdp();
  // A reboot, with FLock held.
  void GoDown();
  // Whether channels A and B lie on one transponder.
  bool SameTransponder(int32_t A, int32_t B) const;

  const TFirmware FFirmware;
  const TBoxVariants FVariants;
  const TBoxData FData;
  const int64_t FClockOffset;
  THooks FHooks;

  mutable std::mutex FLock;
  TBoxState FState;
  std::map<std::string, std::string> FFiles;
  // The option channel menu that KEY_HELP, KEY_YELLOW open: -1 closed, 0
  // after KEY_HELP, 1 open with the cursor at FMenuCursor (the entry after
  // the last one at first).
  int32_t FMenu = -1;
  int32_t FMenuCursor = 0;
  int32_t FRebootDownMs = 0;
  // The channel whose PIDs getallpids gave last; -1: none yet.
  int32_t FStreamedChannel = -1;
  std::chrono::steady_clock::time_point FDownUntil{};
};
