// The looped fixture: checks on reading, and a stream that runs on over the
// seam where the file starts again.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TsLoop.h"
#include "TsRead.h"

#ifndef LUMIVO_BOXSIM_FIXTURE_FOR_TESTS
#define LUMIVO_BOXSIM_FIXTURE_FOR_TESTS ""
#endif

namespace {

std::shared_ptr<const TTsFixture> Fixture() {
  std::string error;
  auto fixture = TTsFixture::Load(LUMIVO_BOXSIM_FIXTURE_FOR_TESTS, error);
  EXPECT_TRUE(fixture) << error;
  return fixture;
}

int64_t Stamp(const uint8_t* S) {
  return (static_cast<int64_t>((S[0] >> 1) & 0x07) << 30) | (static_cast<int64_t>(S[1]) << 22) |
         (static_cast<int64_t>(S[2] >> 1) << 15) | (static_cast<int64_t>(S[3]) << 7) |
         static_cast<int64_t>(S[4] >> 1);
}

TEST(BoxSimTsLoop, RefusesWhatIsNoTransportStream) {
  std::string nullPacket(188, '\xff');
  nullPacket[0] = 0x47;
  nullPacket[1] = 0x1f;
  nullPacket[2] = static_cast<char>(0xff);
  nullPacket[3] = 0x10;
  struct TCase {
    const char* Name;
    std::string Bytes;
  };
  const TCase kCases[] = {
      {"empty", ""},
      {"a broken packet", std::string(187, '\x47')},
      {"no sync byte", nullPacket + std::string(188, '\0')},
      {"no time stamps", nullPacket + nullPacket},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    std::string error;
    EXPECT_FALSE(TTsFixture::FromBytes(c.Bytes, error));
    EXPECT_FALSE(error.empty());
  }
}

// Pins the committed fixture to what the box announces.
TEST(BoxSimTsLoop, FixtureMatchesTheAnnouncedPids) {
  auto fixture = Fixture();
  ASSERT_TRUE(fixture);
  EXPECT_EQ(fixture->Period(), 72 * 3600);  // 72 frames at 25 fps
  for (uint16_t pid : {0x0000, 0x0064, 0x0065, 0x0066, 0x0068}) {
    SCOPED_TRACE(pid);
    EXPECT_EQ(fixture->Pids().count(static_cast<uint16_t>(pid)), 1u);
  }
}

// Over two and a half passes: every PID's continuity counter steps by one,
// PCR never goes back and moves on at the seam, each PID's decode times
// (DTS, else PTS) rise.
TEST(BoxSimTsLoop, RunsOnOverTheSeam) {
  auto fixture = Fixture();
  ASSERT_TRUE(fixture);
  TTsLoop loop(fixture, {});
  std::string out;
  const size_t walk = fixture->PacketCount() * 5 / 2;
  loop.Next(walk, out);
  ASSERT_EQ(out.size(), walk * 188);
  EXPECT_NEAR(loop.Position(), 2.5 * 2.88, 0.01);

  std::map<int, int> counter;
  std::map<int, int64_t> lastDecode;
  int64_t lastPcr = -1;
  int pcrs = 0, gaps = 0, backwards = 0;
  for (size_t at = 0; at < out.size(); at += 188) {
    const auto* p = reinterpret_cast<const uint8_t*>(out.data() + at);
    ASSERT_EQ(p[0], 0x47);
    const int pid = ((p[1] & 0x1F) << 8) | p[2];
    if ((p[3] & 0x10) != 0) {
      auto it = counter.find(pid);
      if (it != counter.end() && (p[3] & 0x0F) != ((it->second + 1) & 0x0F)) ++gaps;
      counter[pid] = p[3] & 0x0F;
    }
    size_t payload = 4;
    if ((p[3] & 0x20) != 0) {
      if (p[4] >= 7 && (p[5] & 0x10) != 0) {
        const int64_t pcr = (static_cast<int64_t>(p[6]) << 25) | (p[7] << 17) | (p[8] << 9) |
                            (p[9] << 1) | (p[10] >> 7);
        if (pcr <= lastPcr) ++backwards;
        // The seam moves PCR on by less than a second.
        if (lastPcr >= 0) {
          EXPECT_LT(pcr - lastPcr, 90000);
        }
        lastPcr = pcr;
        ++pcrs;
      }
      payload += 1 + p[4];
    }
    if ((p[1] & 0x40) != 0 && payload + 19 <= 188 && p[payload] == 0 && p[payload + 1] == 0 &&
        p[payload + 2] == 1 && p[payload + 3] >= 0xC0 && p[payload + 3] <= 0xEF) {
      const int flags = p[payload + 7] >> 6;
      const int64_t decode = flags == 3 ? Stamp(p + payload + 14) : Stamp(p + payload + 9);
      auto it = lastDecode.find(pid);
      if (it != lastDecode.end() && decode <= it->second) ++backwards;
      lastDecode[pid] = decode;
    }
  }
  EXPECT_EQ(gaps, 0);
  EXPECT_EQ(backwards, 0);
  EXPECT_GT(pcrs, 50);               // PCR about every 80 ms
  EXPECT_EQ(lastDecode.size(), 3u);  // video and both audio tracks
}

// A reader that joins late hands out what one that ran from the start hands
// out at that moment: the same packets with the same time stamps; only the
// continuity counters start afresh.
TEST(BoxSimTsLoop, SeekJoinsTheRunningBroadcast) {
  auto fixture = Fixture();
  ASSERT_TRUE(fixture);
  for (double at : {0.0, 1.3, 4.0}) {
    SCOPED_TRACE(at);
    TTsLoop early(fixture, {});
    std::string skipped;
    while (early.Position() < at) early.Next(1, skipped);
    TTsLoop late(fixture, {});
    late.Seek(early.Position());
    EXPECT_DOUBLE_EQ(late.Position(), early.Position());
    std::string a, b;
    early.Next(500, a);
    late.Next(500, b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i += 188) {
      a[i + 3] = static_cast<char>(a[i + 3] & 0xF0);
      b[i + 3] = static_cast<char>(b[i + 3] & 0xF0);
    }
    EXPECT_TRUE(a == b);
  }
}

TEST(BoxSimTsLoop, FilterKeepsOnlyTheWantedPids) {
  auto fixture = Fixture();
  ASSERT_TRUE(fixture);
  TTsLoop loop(fixture, {0x0000, 0x0065});
  std::string out;
  loop.Next(fixture->PacketCount(), out);
  ASSERT_FALSE(out.empty());
  for (size_t at = 0; at < out.size(); at += 188) {
    const int pid =
        ((static_cast<uint8_t>(out[at + 1]) & 0x1F) << 8) | static_cast<uint8_t>(out[at + 2]);
    ASSERT_TRUE(pid == 0x0000 || pid == 0x0065) << pid;
  }
}

// The video PES of a stream, split by the test, and what else a thinned
// stream must keep as it was.
struct TVideoRead {
  struct TPes {
    std::string Bytes;  // the payload of its packets, low_delay cleared
    int Picture = 0;    // picture_coding_type; 0: no picture header
    bool Thinned = false;  // it started while thinning was on
    int LowDelay = -1;     // low_delay of its sequence extension; -1: none
  };
  uint16_t VideoPid = 0;
  std::vector<TPes> Pes;
  std::string Other;  // every packet of the other PIDs, in order
  int Pcrs = 0;       // video packets with a PCR
  int Gaps = 0;       // payload packets whose continuity counter did not step by one
  int Counter = -1;

  void Add(const std::string& Ts, bool Thinned) {
    for (size_t at = 0; at + kTsPacket <= Ts.size(); at += kTsPacket) {
      const auto* p = reinterpret_cast<const uint8_t*>(Ts.data() + at);
      if (TsPid(p) != VideoPid) {
        Other.append(Ts, at, kTsPacket);
        continue;
      }
      if (TsPcr(p) >= 0) ++Pcrs;
      const size_t from = TsPayloadOffset(p);
      if (from >= kTsPacket) continue;
      if (Counter >= 0 && (p[3] & 0x0F) != ((Counter + 1) & 0x0F)) ++Gaps;
      Counter = p[3] & 0x0F;
      if ((p[1] & 0x40) != 0) Pes.push_back({{}, PictureType(p + from, kTsPacket - from), Thinned});
      if (!Pes.empty()) Pes.back().Bytes.append(Ts, at + from, kTsPacket - from);
    }
  }
  // Once all is added: each PES's low_delay taken out of its bytes.
  void Finish() {
    for (TPes& pes : Pes) {
      const size_t at = LowDelayAt(pes.Bytes);
      if (at == std::string::npos) continue;
      pes.LowDelay = (static_cast<uint8_t>(pes.Bytes[at]) >> 7) & 1;
      pes.Bytes[at] = static_cast<char>(pes.Bytes[at] & 0x7F);
    }
  }
};

// A box with few pictures: of the video only every second intra picture
// comes, the first one as soon as thinning starts, each PES whole (its
// sequence marked low delay), with the continuity counters running on; the
// clock and every other PID come as they were. Thinning starts and ends
// between pictures; without it the stream passes unchanged.
TEST(BoxSimTsLoop, FewPicturesKeepEverySecondIntraPictureWhole) {
  auto fixture = Fixture();
  ASSERT_TRUE(fixture);
  ASSERT_EQ(fixture->VideoPids().size(), 1u);
  struct TCase {
    const char* Name;
    double ThinFrom, ThinUntil;  // the loop's position, in seconds
  };
  constexpr double kNever = 1e9;
  const TCase kCases[] = {
      {"thinned throughout", 0, kNever},
      {"switched on and off in the middle of pictures", 1.01, 5.03},
      {"never thinned", kNever, kNever},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TTsLoop loop(fixture, {});
    TFewPictures pictures(fixture->VideoPids());
    TVideoRead in, out;
    in.VideoPid = out.VideoPid = *fixture->VideoPids().begin();
    std::string all, sent;
    // Three passes, in the stream servers' steps.
    for (size_t walked = 0; walked < 3 * fixture->PacketCount(); walked += 35) {
      const bool thin = loop.Position() >= c.ThinFrom && loop.Position() < c.ThinUntil;
      std::string chunk;
      loop.Next(35, chunk);
      const std::string kept = pictures.Next(chunk, thin);
      in.Add(chunk, thin);
      out.Add(kept, thin);
      all += chunk;
      sent += kept;
    }
    if (c.ThinFrom == kNever) {
      EXPECT_TRUE(sent == all);
      continue;
    }
    in.Finish();
    out.Finish();
    EXPECT_TRUE(out.Other == in.Other) << "audio and tables as they were";
    EXPECT_EQ(out.Pcrs, in.Pcrs) << "the clock goes on";
    EXPECT_EQ(out.Gaps, 0);
    // Each PES that comes is the next one of the input that is the same,
    // byte for byte; those in between were left out.
    size_t next = 0;
    int skippedIntra = 0, kept = 0;
    bool thinning = false;
    for (const TVideoRead::TPes& pes : out.Pes) {
      for (; next < in.Pes.size() && in.Pes[next].Bytes != pes.Bytes; ++next) {
        EXPECT_TRUE(in.Pes[next].Thinned) << "a picture left out while not thinning";
        if (in.Pes[next].Picture == 1) ++skippedIntra;
      }
      ASSERT_LT(next, in.Pes.size()) << "a picture that is not whole";
      const int lowDelay = in.Pes[next].LowDelay;
      ++next;
      if (!pes.Thinned) {
        EXPECT_EQ(pes.LowDelay, lowDelay) << "as it was";
        thinning = false;
        skippedIntra = 0;
        continue;
      }
      EXPECT_EQ(pes.Picture, 1) << "an intra picture";
      EXPECT_EQ(pes.LowDelay, 1);
      // The first intra picture once thinning starts, then every second one.
      EXPECT_EQ(skippedIntra, thinning ? 1 : 0) << "kept " << kept;
      thinning = true;
      skippedIntra = 0;
      ++kept;
    }
    EXPECT_GE(kept, 3);
  }
}

TEST(BoxSimTsLoop, ParsePidList) {
  struct TCase {
    const char* Path;
    std::set<uint16_t> Pids;
  };
  const TCase kCases[] = {
      {"/0,0x0068,0x0064,0x0065", {0x0000, 0x0068, 0x0064, 0x0065}},
      {"/0X44,,65,", {0x0044, 0x0065}},
      {"/0x1fff", {0x1FFF}},
      {"/0x2000", {}},
      {"/0,0xzz", {}},
      {"/", {}},
      {"", {}},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(ParsePidList(c.Path), c.Pids);
  }
}

}  // namespace
