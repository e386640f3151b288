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
