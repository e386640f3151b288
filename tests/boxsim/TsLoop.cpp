#include "TsLoop.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>

namespace {

constexpr int64_t kTimeMask = (int64_t{1} << 33) - 1;

uint16_t PidOf(const uint8_t* P) { return static_cast<uint16_t>(((P[1] & 0x1F) << 8) | P[2]); }
bool HasPayload(const uint8_t* P) { return (P[3] & 0x10) != 0; }
bool HasAdaptation(const uint8_t* P) { return (P[3] & 0x20) != 0; }
bool UnitStart(const uint8_t* P) { return (P[1] & 0x40) != 0; }

// Offset of the payload in the packet; kTsPacketSize when there is none.
size_t PayloadOffset(const uint8_t* P) {
  if (!HasPayload(P)) return kTsPacketSize;
  size_t at = 4;
  if (HasAdaptation(P)) at += 1 + static_cast<size_t>(P[4]);
  return std::min(at, kTsPacketSize);
}

// Where the PTS and DTS of a PES header start in the packet (0: absent).
struct TStampPlaces {
  size_t Pts = 0, Dts = 0;
  uint8_t StreamId = 0;
};

TStampPlaces StampPlaces(const uint8_t* P) {
  TStampPlaces places;
  if (!UnitStart(P)) return places;
  const size_t at = PayloadOffset(P);
  if (at + 9 > kTsPacketSize) return places;
  const uint8_t* pes = P + at;
  if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1) return places;
  const uint8_t id = pes[3];
  // Streams without the optional PES header (padding, private 2, PSM, ...).
  if (id == 0xBC || id == 0xBE || id == 0xBF || id == 0xF0 || id == 0xF1 || id == 0xF2 ||
      id == 0xF8 || id == 0xFF)
    return places;
  places.StreamId = id;
  const unsigned flags = pes[7] >> 6;
  if ((flags & 2) != 0 && at + 14 <= kTsPacketSize) places.Pts = at + 9;
  if (flags == 3 && at + 19 <= kTsPacketSize) places.Dts = at + 14;
  return places;
}

int64_t ReadStamp(const uint8_t* S) {
  return (static_cast<int64_t>((S[0] >> 1) & 0x07) << 30) | (static_cast<int64_t>(S[1]) << 22) |
         (static_cast<int64_t>(S[2] >> 1) << 15) | (static_cast<int64_t>(S[3]) << 7) |
         static_cast<int64_t>(S[4] >> 1);
}

void WriteStamp(uint8_t* S, int64_t V) {
  V &= kTimeMask;
  S[0] = static_cast<uint8_t>((S[0] & 0xF1) | (((V >> 30) & 0x07) << 1));
  S[1] = static_cast<uint8_t>((V >> 22) & 0xFF);
  S[2] = static_cast<uint8_t>((((V >> 15) & 0x7F) << 1) | 1);
  S[3] = static_cast<uint8_t>((V >> 7) & 0xFF);
  S[4] = static_cast<uint8_t>(((V & 0x7F) << 1) | 1);
}

bool HasPcr(const uint8_t* P) { return HasAdaptation(P) && P[4] >= 7 && (P[5] & 0x10) != 0; }

// P (which carries a PCR) with its adaptation field alone, stuffed to the
// end: the clock goes on without the payload. Without payload the packet
// starts no unit either.
std::string ClockOnly(const uint8_t* P) {
  std::string packet(reinterpret_cast<const char*>(P), kTsPacketSize);
  auto* q = reinterpret_cast<uint8_t*>(packet.data());
  const size_t used = 5 + static_cast<size_t>(q[4]);
  q[1] = static_cast<uint8_t>(q[1] & ~0x40);
  q[3] = static_cast<uint8_t>((q[3] & 0xCF) | 0x20);
  q[4] = static_cast<uint8_t>(kTsPacketSize - 5);
  for (size_t i = used; i < kTsPacketSize; ++i) q[i] = 0xFF;
  return packet;
}

// The picture_coding_type of the MPEG-2 picture header in the video PES that
// starts in P: 1 intra, 2 predicted, 3 bidirectional; 0 when P starts no
// video PES or holds no picture header.
int PictureCodingType(const uint8_t* P) {
  if (!UnitStart(P)) return 0;
  const size_t at = PayloadOffset(P);
  if (at + 9 > kTsPacketSize) return 0;
  const uint8_t* pes = P + at;
  if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || pes[3] < 0xE0 || pes[3] > 0xEF) return 0;
  // Sequence and GOP headers may come first; no header before the picture's
  // holds the bytes of a start code.
  for (size_t i = at + 9 + pes[8]; i + 6 <= kTsPacketSize; ++i)
    if (P[i] == 0 && P[i + 1] == 0 && P[i + 2] == 1 && P[i + 3] == 0)
      return (P[i + 5] >> 3) & 0x07;
  return 0;
}

// Sets low_delay in the MPEG-2 sequence extension that P's payload holds, if
// it holds one (00 00 01 B5, extension id 1; low_delay is the first bit of
// its sixth byte).
void MarkLowDelay(uint8_t* P) {
  for (size_t i = PayloadOffset(P); i + 10 <= kTsPacketSize; ++i)
    if (P[i] == 0 && P[i + 1] == 0 && P[i + 2] == 1 && P[i + 3] == 0xB5 && (P[i + 4] >> 4) == 1) {
      P[i + 9] = static_cast<uint8_t>(P[i + 9] | 0x80);
      return;
    }
}

constexpr int kIntraPicture = 1;
// Broadcasts send an intra picture about every half second (the fixture:
// every 0.48 s); every second one makes about one picture a second.
constexpr int64_t kKeepEveryIntra = 2;

void AddToPcr(uint8_t* P, int64_t Ticks) {
  int64_t base = (static_cast<int64_t>(P[6]) << 25) | (static_cast<int64_t>(P[7]) << 17) |
                 (static_cast<int64_t>(P[8]) << 9) | (static_cast<int64_t>(P[9]) << 1) |
                 static_cast<int64_t>(P[10] >> 7);
  base = (base + Ticks) & kTimeMask;
  P[6] = static_cast<uint8_t>(base >> 25);
  P[7] = static_cast<uint8_t>(base >> 17);
  P[8] = static_cast<uint8_t>(base >> 9);
  P[9] = static_cast<uint8_t>(base >> 1);
  P[10] = static_cast<uint8_t>(((base & 1) << 7) | (P[10] & 0x7F));
}

// Play time of the PTS series of one PID: its span plus one frame (the
// smallest step between two time stamps).
int64_t SeriesPeriod(std::vector<int64_t> Stamps) {
  std::sort(Stamps.begin(), Stamps.end());
  Stamps.erase(std::unique(Stamps.begin(), Stamps.end()), Stamps.end());
  if (Stamps.size() < 2) return 0;
  int64_t step = Stamps[1] - Stamps[0];
  for (size_t i = 2; i < Stamps.size(); ++i) step = std::min(step, Stamps[i] - Stamps[i - 1]);
  return Stamps.back() - Stamps.front() + step;
}

}  // namespace

std::shared_ptr<const TTsFixture> TTsFixture::FromBytes(std::string Bytes, std::string& Error) {
  if (Bytes.empty() || Bytes.size() % kTsPacketSize != 0) {
    Error = "not a whole number of 188-byte packets";
    return nullptr;
  }
  auto fixture = std::shared_ptr<TTsFixture>(new TTsFixture());
  fixture->FBytes = std::move(Bytes);
  std::map<uint16_t, std::vector<int64_t>> video, audio;
  for (size_t i = 0; i < fixture->PacketCount(); ++i) {
    const uint8_t* p = fixture->Packet(i);
    if (p[0] != 0x47) {
      Error = "packet without sync byte";
      return nullptr;
    }
    fixture->FPids.insert(PidOf(p));
    TStampPlaces places = StampPlaces(p);
    if (places.Pts == 0) continue;
    if (places.StreamId >= 0xE0 && places.StreamId <= 0xEF) {
      video[PidOf(p)].push_back(ReadStamp(p + places.Pts));
      fixture->FVideoPids.insert(PidOf(p));
    }
    else if (places.StreamId >= 0xC0 && places.StreamId <= 0xDF)
      audio[PidOf(p)].push_back(ReadStamp(p + places.Pts));
  }
  // Video frames have a fixed length; audio PES packets may hold several
  // frames, so audio is the fallback for a file without video.
  const auto& series = !video.empty() ? video : audio;
  if (series.empty()) {
    Error = "no PES time stamps";
    return nullptr;
  }
  fixture->FPeriod = SeriesPeriod(series.begin()->second);
  if (fixture->FPeriod <= 0) {
    Error = "too few time stamps to measure the play time";
    return nullptr;
  }
  return fixture;
}

std::shared_ptr<const TTsFixture> TTsFixture::Load(const std::string& Path, std::string& Error) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) {
    Error = "cannot open " + Path;
    return nullptr;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto fixture = FromBytes(std::move(bytes), Error);
  if (!fixture) Error = Path + ": " + Error;
  return fixture;
}

TTsLoop::TTsLoop(std::shared_ptr<const TTsFixture> Fixture, std::set<uint16_t> Pids)
    : FFixture(std::move(Fixture)), FPids(std::move(Pids)) {}

void TTsLoop::Next(size_t Count, std::string& Out) {
  const size_t total = FFixture->PacketCount();
  for (size_t n = 0; n < Count; ++n) {
    const uint8_t* source = FFixture->Packet(FIndex);
    if (FPids.empty() || FPids.count(PidOf(source)) != 0) {
      uint8_t packet[kTsPacketSize];
      std::copy(source, source + kTsPacketSize, packet);
      Adjust(packet);
      Out.append(reinterpret_cast<const char*>(packet), kTsPacketSize);
    }
    if (++FIndex == total) {
      FIndex = 0;
      ++FPass;
    }
  }
}

double TTsLoop::Position() const {
  const double total = static_cast<double>(FFixture->PacketCount());
  const double passes = static_cast<double>(FPass) + static_cast<double>(FIndex) / total;
  return passes * static_cast<double>(FFixture->Period()) / 90000.0;
}

void TTsLoop::Seek(double Seconds) {
  const double period = static_cast<double>(FFixture->Period()) / 90000.0;
  const double passes = std::max(0.0, Seconds) / period;
  FPass = static_cast<int64_t>(std::floor(passes));
  const auto total = static_cast<double>(FFixture->PacketCount());
  FIndex = std::min(FFixture->PacketCount() - 1,
                    static_cast<size_t>((passes - static_cast<double>(FPass)) * total));
}

void TTsLoop::Adjust(uint8_t* Packet) {
  const uint16_t pid = PidOf(Packet);
  if (pid != 0x1FFF) {
    // The counter steps with every packet that carries payload; a packet
    // with adaptation only repeats the last value.
    if (HasPayload(Packet) || !FSeen[pid]) {
      if (FSeen[pid]) FContinuity[pid] = static_cast<uint8_t>((FContinuity[pid] + 1) & 0x0F);
      FSeen[pid] = true;
    }
    Packet[3] = static_cast<uint8_t>((Packet[3] & 0xF0) | FContinuity[pid]);
  }
  if (FPass == 0) return;
  const int64_t shift = FPass * FFixture->Period();
  if (HasPcr(Packet)) AddToPcr(Packet, shift);
  TStampPlaces places = StampPlaces(Packet);
  if (places.Pts != 0) WriteStamp(Packet + places.Pts, ReadStamp(Packet + places.Pts) + shift);
  if (places.Dts != 0) WriteStamp(Packet + places.Dts, ReadStamp(Packet + places.Dts) + shift);
}

std::set<uint16_t> ParsePidList(const std::string& Path) {
  std::string_view rest(Path);
  if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  std::set<uint16_t> pids;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view field = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (field.empty()) continue;
    if (field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X'))
      field.remove_prefix(2);
    unsigned value = 0;
    auto res = std::from_chars(field.data(), field.data() + field.size(), value, 16);
    if (res.ec != std::errc() || res.ptr != field.data() + field.size() || value > 0x1FFF)
      return {};
    pids.insert(static_cast<uint16_t>(value));
  }
  return pids;
}

std::string WithoutPayloadOf(const std::string& Chunk, const std::set<uint16_t>& Pids) {
  std::string out;
  out.reserve(Chunk.size());
  for (size_t at = 0; at + kTsPacketSize <= Chunk.size(); at += kTsPacketSize) {
    const auto* p = reinterpret_cast<const uint8_t*>(Chunk.data() + at);
    if (Pids.count(PidOf(p)) == 0)
      out.append(Chunk, at, kTsPacketSize);
    else if (HasPcr(p))
      out += ClockOnly(p);
  }
  return out;
}

std::string TFewPictures::Next(const std::string& Chunk, bool Thin) {
  std::string out;
  out.reserve(Chunk.size());
  for (size_t at = 0; at + kTsPacketSize <= Chunk.size(); at += kTsPacketSize) {
    const auto* p = reinterpret_cast<const uint8_t*>(Chunk.data() + at);
    const uint16_t pid = PidOf(p);
    if (FVideoPids.count(pid) == 0) {
      out.append(Chunk, at, kTsPacketSize);
      continue;
    }
    TPidState& s = FStates[pid];
    if (UnitStart(p)) {
      s.Started = true;
      if (!Thin) {
        s.Keep = true;
        s.Intra = 0;
      } else {
        s.Keep = PictureCodingType(p) == kIntraPicture && s.Intra++ % kKeepEveryIntra == 0;
      }
    } else if (!s.Started) {
      // The stream joined in the middle of a PES: the rest of a picture whose
      // start never came, which a decoder skips anyway.
      s.Keep = !Thin;
    }
    std::string packet;
    if (s.Keep)
      packet.assign(Chunk, at, kTsPacketSize);
    else if (HasPcr(p))
      packet = ClockOnly(p);
    else
      continue;
    auto* q = reinterpret_cast<uint8_t*>(packet.data());
    // Without B pictures the stream is low delay. Marked so, a decoder shows
    // each picture as it comes; else it holds it back until the next one,
    // a second later, and the player throws it away as too late.
    if (Thin && s.Keep && UnitStart(q)) MarkLowDelay(q);
    // Numbered on from the last packet out: a gap would make a demultiplexer
    // throw away the picture it is gathering.
    if (HasPayload(q)) {
      s.Counter = s.Counted ? static_cast<uint8_t>((s.Counter + 1) & 0x0F)
                            : static_cast<uint8_t>(q[3] & 0x0F);
      s.Counted = true;
    }
    if (s.Counted) q[3] = static_cast<uint8_t>((q[3] & 0xF0) | s.Counter);
    out += packet;
  }
  return out;
}
