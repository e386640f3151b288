#pragma once
// Settings of one simulated box: which firmware it runs, where it listens,
// its credentials, the firmware variants it mimics and the faults it shows
// on demand. Plain values, copied into the simulator at construction.

#include <cstdint>
#include <string>

enum class TFirmware { Neutrino, NeutrinoHD };

// Differences between firmware releases. Each one changes only the answers
// named beside it; all off is the plain Neutrino or Neutrino HD.
struct TBoxVariants {
  // Neutrino HD from late 2014: in the bouquet list the channel name is the
  // last attribute of <S .../>, and a bouquet carries hidden="1" and
  // locked="1" only when set (nothing when clear).
  bool BouquetsNameLast = false;
  // Neutrino HD from 2011: <info1> and <info2> come before <description>
  // inside each <prog> of the guide XML.
  bool EpgInfoBeforeDescription = false;
  // Neutrino HD from 2013: the PID list ends with a "pcr" line.
  bool PidsWithPcr = false;
  // Neutrino HD from late 2013: the remote control knows KEY_EXIT and
  // KEY_MENU and refuses KEY_HOME and KEY_SETUP; older firmware the other
  // way round.
  bool NewKeyNames = false;
  // Old Neutrino: every text answer is Latin-1 instead of UTF-8 (characters
  // beyond Latin-1 become "?").
  bool Latin1Texts = false;
  // Neutrino HD whose web server has no UDP stream: /control/exec (the UDP
  // stream's start and stop) answers 404.
  bool NoUdpStream = false;
};

enum class TWebFault {
  None,
  NoAnswer,       // the request is accepted and held (at most HangMs), then the connection is cut
  SlowAnswer,     // the answer comes after DelayMs
  Garbage,        // 200 with a body of binary junk
  Unauthorized,   // 401, whatever the credentials
  ServerError,    // 500
  DropMidAnswer,  // headers announce a body, half of it comes, then the connection is cut
};

// How the live and audio streams fail, and the UDP stream (which sends no
// datagrams while silent or in standby). Unlike the web faults these also hit
// the connections that run when the switch changes.
enum class TStreamFault {
  None,
  // The box sends nothing more and keeps its connections open: a box that
  // hangs, the network gone, or a box zapped by its own remote control to
  // another transponder (the PIDs asked for are not there). The stream goes
  // on in time meanwhile: when the fault ends, it continues from now.
  Silent,
  // A box in standby: a stream request is answered 200 and the connection
  // closed at once; open streams end.
  Standby,
  // The picture stands still while the data flows: the stream goes on
  // without the payload of its video PIDs (their packets that carry the
  // clock keep it; sound, tables and all else still come), so a player's
  // decoder gets no new picture.
  NoPicture,
  // Pictures come only now and then, about one a second: of the video only
  // every second intra-coded picture comes, each whole (the other pictures
  // are left out as under NoPicture, their clock kept); sound, tables and
  // all else still come. It starts and ends between two pictures.
  FewPictures,
};

struct TBoxFaults {
  TWebFault Web = TWebFault::None;
  // The web fault hits only requests whose target (path and query, decoded)
  // starts with this text; empty: every request.
  std::string OnlyPath;
  // With OnlyPath: the first request it names starts the fault for every
  // request from then on (a box that stops at that request).
  bool FromPathOn = false;
  int32_t DelayMs = 2000;
  int32_t HangMs = 30000;
  // Live and audio stream connections are cut after this many bytes (in the
  // middle of a packet); 0: never.
  int64_t StreamDropAfterBytes = 0;
  TStreamFault Stream = TStreamFault::None;
  // The live stream comes from the transponder the box is tuned to: it
  // carries the channel whose stream information was read last
  // (/control/zapto?getallpids) only while the box shows a channel of that
  // channel's transponder, and is silent (as Silent) while it shows one of
  // another: zapped by its own remote control, or back from a restart on
  // another channel (SetCurrentChannel). Every channel of the simulator has
  // the same PIDs; this stands in for the PIDs that another transponder
  // does not carry.
  bool TunedStream = false;
  // Neutrino HD's stream server: it serves the channel the box shows,
  // whatever PIDs are asked for. A live stream connection carries the
  // transponder the box showed when it was opened: once the box shows a
  // channel of another one (zapped by its own remote control, or back from a
  // restart on another channel: SetCurrentChannel) that connection is silent
  // (as Silent), and a new one brings the channel the box shows now.
  bool ShownChannelStream = false;
};

struct TBoxSimSettings {
  TFirmware Firmware = TFirmware::Neutrino;
  // Must lie in 127.0.0.0/8; each simulated box takes an address of its own
  // so that the stream ports the plug-ins name are free.
  std::string Address = "127.0.0.2";
  int32_t WebPort = 0;         // 0: a free port, chosen at start
  int32_t StreamPort = 31339;  // the live transport stream; 0: a free port
  int32_t AudioPort = 31338;   // Neutrino's radio stream; 0: a free port, -1: none
  int32_t TelnetPort = 0;      // 0: a free port
  // Web interface credentials (Basic); an empty user: no authentication.
  std::string User, Password;
  // Telnet login; an empty password: no password prompt.
  std::string TelnetUser = "root", TelnetPassword;
  // The shell echoes typed characters; its prompt (a coloured one is fine).
  bool TelnetEcho = false;
  std::string TelnetPrompt = "# ";
  // Put before "login: " as a box's BusyBox does; empty: "login: " alone.
  std::string TelnetHostName;
  TBoxVariants Variants;
  TBoxFaults Faults;
  // The transport stream the live stream loops; empty: the built-in fixture.
  std::string FixturePath;
  // Unix seconds the programme guide is laid around; 0: the start time.
  int64_t GuideTime = 0;
  // The box clock minus the PC clock, in seconds.
  int64_t ClockOffset = 0;
  // After a reboot the web interface is down this long; 0: it stays up.
  int32_t RebootDownMs = 0;
};
