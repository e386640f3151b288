#pragma once
// Reading transport streams in the simulator's tests. Written apart from the
// simulator's own packet code, so that a mistake there is not repeated here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kTsPacket = 188;

// A 33-bit PTS or DTS field.
inline int64_t TsStamp(const uint8_t* S) {
  return (static_cast<int64_t>((S[0] >> 1) & 0x07) << 30) | (static_cast<int64_t>(S[1]) << 22) |
         (static_cast<int64_t>(S[2] >> 1) << 15) | (static_cast<int64_t>(S[3]) << 7) |
         static_cast<int64_t>(S[4] >> 1);
}

inline uint16_t TsPid(const uint8_t* P) {
  return static_cast<uint16_t>(((P[1] & 0x1F) << 8) | P[2]);
}

// Where the payload of the packet at P starts; kTsPacket when it has none.
inline size_t TsPayloadOffset(const uint8_t* P) {
  if ((P[3] & 0x10) == 0) return kTsPacket;
  const size_t at = (P[3] & 0x20) != 0 ? 5 + static_cast<size_t>(P[4]) : 4;
  return at < kTsPacket ? at : kTsPacket;
}

// The PCR base of the packet at P; -1 without one.
inline int64_t TsPcr(const uint8_t* P) {
  if ((P[3] & 0x20) == 0 || P[4] < 7 || (P[5] & 0x10) == 0) return -1;
  return (static_cast<int64_t>(P[6]) << 25) | (static_cast<int64_t>(P[7]) << 17) |
         (static_cast<int64_t>(P[8]) << 9) | (static_cast<int64_t>(P[9]) << 1) |
         static_cast<int64_t>(P[10] >> 7);
}

// The picture_coding_type (1 I, 2 P, 3 B) of the first MPEG-2 picture header
// (00 00 01 00, 10 bits temporal_reference, 3 bits type) in the first Size
// bytes of the PES at Pes; 0 when there is none.
inline int PictureType(const uint8_t* Pes, size_t Size) {
  if (Size < 9 || Pes[0] != 0 || Pes[1] != 0 || Pes[2] != 1) return 0;
  for (size_t i = 9 + Pes[8]; i + 6 <= Size; ++i)
    if (Pes[i] == 0 && Pes[i + 1] == 0 && Pes[i + 2] == 1 && Pes[i + 3] == 0)
      return (Pes[i + 5] >> 3) & 0x07;
  return 0;
}

// Where the byte with the low_delay flag (its top bit) of the MPEG-2 sequence
// extension (00 00 01 B5, extension id 1) lies in the PES bytes Pes;
// std::string::npos when they hold none.
inline size_t LowDelayAt(const std::string& Pes) {
  for (size_t i = 0; i + 10 <= Pes.size(); ++i)
    if (Pes[i] == 0 && Pes[i + 1] == 0 && Pes[i + 2] == 1 &&
        static_cast<uint8_t>(Pes[i + 3]) == 0xB5 && (static_cast<uint8_t>(Pes[i + 4]) >> 4) == 1)
      return i + 9;
  return std::string::npos;
}

// A PES that starts in a stream: its PID, its PTS (-1: none) and, for video,
// the type of the picture whose header lies in its first packet (0: none).
struct TPesStart {
  uint16_t Pid = 0;
  int64_t Pts = -1;
  int Picture = 0;
};

inline std::vector<TPesStart> PesStarts(const std::string& Ts) {
  std::vector<TPesStart> out;
  for (size_t at = 0; at + kTsPacket <= Ts.size(); at += kTsPacket) {
    const auto* p = reinterpret_cast<const uint8_t*>(Ts.data() + at);
    const size_t from = TsPayloadOffset(p);
    if ((p[1] & 0x40) == 0 || from + 14 > kTsPacket) continue;
    const uint8_t* pes = p + from;
    if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || pes[3] < 0xC0 || pes[3] > 0xEF) continue;
    TPesStart s;
    s.Pid = TsPid(p);
    if ((pes[7] & 0x80) != 0) s.Pts = TsStamp(pes + 9);
    s.Picture = PictureType(pes, kTsPacket - from);
    out.push_back(s);
  }
  return out;
}

// Every PCR of a stream, in order.
inline std::vector<int64_t> TsPcrs(const std::string& Ts) {
  std::vector<int64_t> out;
  for (size_t at = 0; at + kTsPacket <= Ts.size(); at += kTsPacket) {
    const int64_t pcr = TsPcr(reinterpret_cast<const uint8_t*>(Ts.data() + at));
    if (pcr >= 0) out.push_back(pcr);
  }
  return out;
}
