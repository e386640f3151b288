#pragma once
// The live picture of a simulated box: a short MPEG transport stream file
// played over and over as if it were endless.
//
// TTsFixture holds the file, checked (whole 188-byte packets, each starting
// with 0x47) and measured (its play time, from the video time stamps). It is
// immutable and shared by every stream; the clock the broadcast runs by is
// the box's (TOnAirClock).
//
// TTsLoop is one reader of it (one client): it hands out the packets of the
// wanted PIDs in file order, pass after pass, with the continuity counters
// running on and PCR, PTS and DTS moved on by the play time on every pass,
// so that the stream shows no jump where the file starts again. A reader
// that joins the broadcast later seeks to its running position first. One
// thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

constexpr size_t kTsPacketSize = 188;

class TTsFixture {
 public:
  // Null, with the reason in Error, when the bytes are no transport stream
  // or carry no PES time stamps.
  static std::shared_ptr<const TTsFixture> FromBytes(std::string Bytes, std::string& Error);
  static std::shared_ptr<const TTsFixture> Load(const std::string& Path, std::string& Error);

  size_t PacketCount() const { return FBytes.size() / kTsPacketSize; }
  const uint8_t* Packet(size_t Index) const {
    return reinterpret_cast<const uint8_t*>(FBytes.data()) + Index * kTsPacketSize;
  }
  // The play time of one pass in 90 kHz ticks.
  int64_t Period() const { return FPeriod; }
  // The PIDs the file carries, ascending.
  const std::set<uint16_t>& Pids() const { return FPids; }
  // Those among them that carry video (PES stream ids 0xE0 to 0xEF).
  const std::set<uint16_t>& VideoPids() const { return FVideoPids; }

 private:
  std::string FBytes;
  int64_t FPeriod = 0;
  std::set<uint16_t> FPids, FVideoPids;
};

class TTsLoop {
 public:
  // Pids: the PIDs to hand out; empty: all.
  TTsLoop(std::shared_ptr<const TTsFixture> Fixture, std::set<uint16_t> Pids);

  // Walks the next Count packets of the file and appends those of the
  // wanted PIDs, adjusted, to Out.
  void Next(size_t Count, std::string& Out);
  // The play time of the next packet, in seconds from the first.
  double Position() const;
  // Moves on to the packet that plays Seconds after the first (the start of
  // a pass plus the share of the file's packets), without handing out the
  // ones between. Only before the first Next: the continuity counters start
  // where the reader joins.
  void Seek(double Seconds);

 private:
  void Adjust(uint8_t* Packet);

  std::shared_ptr<const TTsFixture> FFixture;
  std::set<uint16_t> FPids;
  size_t FIndex = 0;
  int64_t FPass = 0;
  uint8_t FContinuity[8192] = {};
  bool FSeen[8192] = {};
};

// The PIDs of a stream request path: comma-separated hexadecimal numbers,
// each with or without "0x" ("/0,0x0068,0x0064,0x0065"). Empty fields are
// skipped; any other field that is no PID makes the result empty.
std::set<uint16_t> ParsePidList(const std::string& Path);

// Chunk (whole packets) without the payload of Pids: their packets are left
// out, but for those with a PCR, which keep their adaptation field alone.
std::string WithoutPayloadOf(const std::string& Chunk, const std::set<uint16_t>& Pids);

// TFewPictures: the video of one stream thinned to about one picture a
// second, as a box sends it whose picture comes only now and then. Each video
// PES is judged where it starts and then kept or left out whole: kept only
// when it holds an intra-coded picture, and of those only every second one
// (broadcasts have one every half second or so). A PES left out loses every
// packet but those with a PCR, which keep their adaptation field alone, as
// WithoutPayloadOf leaves them. Audio, tables and all else pass as they are.
// The continuity counters of the video PIDs are numbered anew, and the
// sequence extension of each picture kept while thinning is marked low delay
// (no B pictures follow), so that a decoder sees a whole stream of intra
// pictures, which decode alone, and shows each one as it comes.
//
// The picture header (MPEG-2) must lie in the PES's first packet, as an
// encoder that starts every PES with a picture puts it; while thinning, a PES
// without one there is left out.
//
// One per stream connection or UDP sender, fed every chunk that stream sends,
// in order; one thread.
class TFewPictures {
 public:
  explicit TFewPictures(std::set<uint16_t> VideoPids) : FVideoPids(std::move(VideoPids)) {}

  // Chunk (whole packets): thinned when Thin, else whole. A change of Thin
  // takes effect where the next PES of a video PID starts, so that no
  // picture is cut; the first picture kept after thinning starts is the
  // next intra picture.
  std::string Next(const std::string& Chunk, bool Thin);

 private:
  struct TPidState {
    bool Started = false;  // a PES start of this PID went by
    bool Keep = true;      // the current PES goes out
    bool Counted = false;  // a payload packet went out, with Counter
    uint8_t Counter = 0;
    int64_t Intra = 0;  // intra pictures met since thinning started
  };

  std::set<uint16_t> FVideoPids;
  std::map<uint16_t, TPidState> FStates;
};

