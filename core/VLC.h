#pragma once
// TVLC: a box's player holder. It keeps the box's players (made and freed by
// the stream engine, never by this object), the statistics last read from the
// playing one, the chains last built for them, the remote VLC of a box used
// over the internet, and the time-shift pause.
//
// The chain builders turn a channel and the compression and record presets
// into libvlc stream-output chains (":sout=#..."). They run on the GUI thread;
// the caller holds the box's ModelLock while the channel is read. A preset may
// come from another instance, so nothing of it reaches a chain unchecked:
// codec and container names only through the tables of CodecTables.h, every
// number parsed and written again without locale. A field that is not a
// number, a host or port that is not one, or a missing record folder makes
// the builder return false after one ERROR line in the VLC log; the MRL field
// and the output keep their old values then.

#include <cstdint>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DateTime.h"
#include "VLCStats.h"

class TLibVLC;
class TChannel;
struct TCompPreset;
struct TRecPreset;
struct TRecTimer;

// The remote VLC's web port of a new box, and of a [Box_<n>] without one.
inline constexpr std::string_view kDefaultVlcPort = "8080";

// Frees a player of the libvlc binding. The binding (boxwindow/stream)
// puts its own free function into every pointer it hands over, so the
// holder below owns its players without knowing the binding.
struct TPlayerFree {
  void (*Free)(TLibVLC* Player) = nullptr;
  void operator()(TLibVLC* Player) const {
    if (Free && Player) Free(Player);
  }
};
using TPlayerPtr = std::unique_ptr<TLibVLC, TPlayerFree>;

class TVLC {
 public:
  // The box's players, owned here; each absent until the stream engine
  // makes it (VLC_Init) and gone again with FreeVLCInstances or the holder.
  // Only the GUI thread makes or frees them, under WindowLock.
  TPlayerPtr VlcPlay;
  TPlayerPtr VlcBase;
  TPlayerPtr VlcProvide;
  TPlayerPtr VlcRecord;
  TPlayerPtr VlcCustom;
  // The video output (a word of VideoOutputs) VlcPlay was made with.
  std::string PlayOutput;
  // The five, as they are now, in the order base, play, provide, record,
  // custom (null where one is absent).
  std::array<TLibVLC*, 5> Players() const {
    return {VlcBase.get(), VlcPlay.get(), VlcProvide.get(), VlcRecord.get(), VlcCustom.get()};
  }

  // Last statistics of the playing instance. Written by the statistics
  // thread, read by the status bar and the info OSD: always under WindowLock.
  TVLCStats Stats;

  std::string MRLBase, MRLOnline, MRLProvide, MRLRecord, MRLCustom;

  // The remote VLC ([Box_<n>] keys of the same names).
  std::string vlcip;  // at most 255 bytes
  std::string vlcport{kDefaultVlcPort};
  std::string vlcuser, vlcpass;
  int32_t comppreset_online = 0;  // position in Options.CompPresets

  bool Paused = false;

  // Stops and releases every player that exists, all together (one bounded
  // wait for the five). Defined with the players (boxwindow), which only
  // the GUI thread touches.
  void StopPlayers();

  // --- The five chains. Each stores its chain in its MRL field, logs
  // "VLC_MRL_<kind>: " + chain and gives the chain in Chain.

  // ":sout=#" + the HTTP output to Host and InternalPort (the setting
  // internal_port) + Offset (the box index) for the current channel's kind
  // (TV); never transcoded.
  bool BuildBaseChain(int32_t Offset, std::string_view Host, std::string_view InternalPort, bool TV,
                      std::string& Chain);
  // ":sout=#" + transcode part + HTTP output to Host:Port.
  bool BuildProvideChain(const TChannel& Channel, const TCompPreset* Preset, std::string_view Host,
                         std::string_view Port, std::string& Chain);
  // ":sout=#" + transcode part + file output; Timer is the running
  // recording's timer (null: none), the name's date-time is now.
  bool BuildRecordChain(const TChannel& Channel, const TCompPreset* CompPreset,
                        const TRecPreset& RecPreset, const TRecTimer* Timer, std::string& Chain);
  // ":sout=#" + transcode part + Custom (the user's own output text, as typed).
  bool BuildCustomChain(const TChannel& Channel, const TCompPreset* Preset, std::string_view Custom,
                        std::string& Chain);
  // ":sout=#" + transcode part + HTTP output to vlcip:Port, then " :sout-all"
  // when the preset's aallchannels is set: the remote VLC's playlist command
  // takes the entry's options separated by blanks.
  bool BuildOnlineChain(const TChannel& Channel, const TCompPreset* Preset, std::string_view Port,
                        std::string& Chain);

  // --- Parts of the chains.

  // "transcode{...}:" for a preset with the codec the channel needs (video
  // for TV, audio for radio); empty for a null preset or one without that
  // codec. The width is the preset's vwidth, or, when the preset's vscale is
  // set and the channel is TV with a known video width, that width times the
  // scale rounded to an even number. The preset is never changed.
  static bool BuildTranscode(const TChannel& Channel, const TCompPreset* Preset, std::string& Part);
  // "http{mux=<TsMux(TV)>,dst=<host>:<port>}".
  static bool BuildHttpOutput(std::string_view Host, std::string_view Port, bool TV,
                              std::string& Part);
  // The TS muxer of a chain. TV: "ts{es-id-pid}", which keeps the source's
  // PIDs, so that a later player can pick the audio track by PID. Radio:
  // "ts", which numbers the streams itself. A radio source need not be a
  // transport stream: a Neutrino box sends its radio as plain audio PES,
  // whose stream libvlc numbers 0, and a kept "PID" 0 is the PAT's, where
  // no player finds the audio. Nothing picks a radio track by PID.
  static std::string_view TsMux(bool TV) { return TV ? "ts{es-id-pid}" : "ts"; }
  // vlc_play's option that tells it the programme of vlc_base's re-stream
  // before the stream does: ":ts-extra-pmt=32:1=<VideoId>:video=<Codec>".
  // libvlc's HTTP output starts a new client at a key frame, just after the
  // tables that declare it; a player that must first read them drops that
  // key frame and waits a whole group of pictures for the next. The muxer
  // puts its one programme (number 1) on PID 32, and TsMux keeps the
  // source's video PID (the track's id). The tables that follow still count:
  // they add the audio and subtitle streams, and the video stream, the same,
  // stays as it is. Empty for an id that is no stream's PID (2 to 8190) or a codec
  // that is not a fourcc of letters and digits, and for the programme's own
  // PID (a stream there would have no programme to belong to).
  static constexpr int kReStreamPmtPid = 32;
  static std::string ReStreamProgram(int VideoId, std::string_view Codec);
  // "file{mux=<mux>,dst=\"<folder>/<name><ext>\"}" with mux and extension of
  // the container the compression preset names for the channel's kind (TS,
  // as TsMux, when there is no preset or the name is unknown); quotes and
  // backslashes of the path are escaped for libvlc's option parser.
  static bool BuildFileOutput(const TChannel& Channel, const TCompPreset* CompPreset,
                              const TRecPreset& RecPreset, const TRecTimer* Timer, TDateTime Now,
                              std::string& Part);

  // The recording's file name without folder and extension, from Template
  // (a record preset's filesyntax): %T the date-time Now ("yy.mm.dd-hh.nn.ss"),
  // %C the channel name without its number, %P the programme's title, %I its
  // description (TV: Info1; radio: Info2's first line without "Title: "),
  // removed when it has no Info2. The programme is the first of the channel's
  // list whose event id equals the timer's non-empty event_id, else the
  // current one. Only the template's placeholders are replaced, never ones
  // inside EPG texts. The result has no control characters, no "/" or "\"
  // or the other characters Windows file systems refuse, and at most
  // kMaxRecordNameBytes bytes, cut on a UTF-8 character boundary.
  static std::string BuildRecordName(const TChannel& Channel, std::string_view Template,
                                     const TRecTimer* Timer, TDateTime Now);
  // Leaves room for the longest container extension and the ".nfo" beside
  // it within the 255 bytes of a file name.
  static constexpr size_t kMaxRecordNameBytes = 240;

  // The first Count entries of List that are not empty, each followed by
  // "," (for the log lines of the option lists).
  static std::string JoinOptions(const std::vector<std::string>& List, int Count);
};
