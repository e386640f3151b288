// The live streams of a simulated box over real loopback TCP and UDP: what
// the plug-ins' stream URLs get, the filters, the drop fault and the ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "TestBox.h"
#include "TsLoop.h"
#include "TsRead.h"

#ifndef LUMIVO_BOXSIM_FIXTURE_FOR_TESTS
#define LUMIVO_BOXSIM_FIXTURE_FOR_TESTS ""
#endif

namespace {

constexpr size_t kPacket = 188;

uint16_t PidOf(const std::string& Ts, size_t At) {
  return static_cast<uint16_t>(((static_cast<uint8_t>(Ts[At + 1]) & 0x1F) << 8) |
                               static_cast<uint8_t>(Ts[At + 2]));
}

// The section that starts in the packet at At (pointer field skipped).
std::string Section(const std::string& Ts, size_t At) {
  size_t from = At + 4;
  if ((static_cast<uint8_t>(Ts[At + 3]) & 0x20) != 0) from += 1 + static_cast<uint8_t>(Ts[from]);
  from += 1 + static_cast<uint8_t>(Ts[from]);
  return Ts.substr(from, At + kPacket - from);
}

uint16_t Pid13(const std::string& S, size_t At) {
  return static_cast<uint16_t>(((static_cast<uint8_t>(S[At]) & 0x1F) << 8) |
                               static_cast<uint8_t>(S[At + 1]));
}

struct TStreamCheck {
  std::set<uint16_t> Pids;            // PIDs of the packets
  uint16_t PmtPid = 0;                // from the PAT
  std::set<uint16_t> ElementaryPids;  // from the PMT
  bool Synced = true;                 // 0x47 every 188 bytes
  bool Continuous = true;             // continuity counters without a gap
};

TStreamCheck Inspect(const std::string& Ts) {
  TStreamCheck c;
  std::map<uint16_t, int> counter;
  for (size_t at = 0; at + kPacket <= Ts.size(); at += kPacket) {
    if (Ts[at] != 0x47) {
      c.Synced = false;
      break;
    }
    const uint16_t pid = PidOf(Ts, at);
    c.Pids.insert(pid);
    const auto flags = static_cast<uint8_t>(Ts[at + 3]);
    if ((flags & 0x10) != 0) {
      const int cc = flags & 0x0F;
      auto it = counter.find(pid);
      if (it != counter.end() && cc != ((it->second + 1) & 0x0F)) c.Continuous = false;
      counter[pid] = cc;
    }
    const bool unitStart = (static_cast<uint8_t>(Ts[at + 1]) & 0x40) != 0;
    if (!unitStart) continue;
    if (pid == 0 && c.PmtPid == 0) {
      const std::string s = Section(Ts, at);
      if (s.size() >= 12 && s[0] == 0) c.PmtPid = Pid13(s, 10);
    } else if (pid == c.PmtPid && pid != 0 && c.ElementaryPids.empty()) {
      const std::string s = Section(Ts, at);
      if (s.size() < 12 || s[0] != 0x02) continue;
      const size_t end =
          3 + (((static_cast<uint8_t>(s[1]) & 0x0F) << 8) | static_cast<uint8_t>(s[2])) - 4;
      size_t i = 12 + (((static_cast<uint8_t>(s[10]) & 0x0F) << 8) | static_cast<uint8_t>(s[11]));
      while (i + 5 <= end && i + 5 <= s.size()) {
        c.ElementaryPids.insert(Pid13(s, i + 1));
        i += 5 + (((static_cast<uint8_t>(s[i + 3]) & 0x0F) << 8) | static_cast<uint8_t>(s[i + 4]));
      }
    }
  }
  return c;
}

// GETs Path from Port and reads the answer head and about Bytes of body.
struct TStreamRead {
  std::string Head, Body;
  bool Closed = false;
};

TStreamRead ReadStream(const std::string& Address, int Port, const std::string& Path, size_t Bytes,
                       int TimeoutMs = 10000) {
  TRawConnection c(Address, Port);
  TStreamRead r;
  if (!c.Connected() || !c.Send("GET " + Path + " HTTP/1.1\r\nHost: box\r\n\r\n")) return r;
  if (!c.ReadUntil("\r\n\r\n", TimeoutMs)) return r;
  const size_t end = c.Received.find("\r\n\r\n") + 4;
  c.ReadUntilSize(end + Bytes, TimeoutMs);
  r.Head = c.Received.substr(0, end);
  r.Body = c.Received.substr(end);
  r.Closed = c.Closed;
  return r;
}

TEST(BoxSimStream, LiveStreamCarriesTheAnnouncedPids) {
  TBoxSimulator box(TestSettings());
  ASSERT_TRUE(box.Start()) << box.LastError();
  // The PIDs as the box announces them, into the URL as the plug-ins build it.
  ASSERT_EQ(Get(box, "/control/zapto?getallpids").Body,
            "00100 vpid\n00101 deu\n00102 eng\n00103 vtxt\n00104 pmt\n");
  TStreamRead r =
      ReadStream("127.0.0.2", box.StreamPort(), "/0,0x0068,0x0064,0x0065,0x0066", 400 * kPacket);
  EXPECT_EQ(r.Head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  ASSERT_GE(r.Body.size(), 400 * kPacket);
  const TStreamCheck c = Inspect(r.Body);
  EXPECT_TRUE(c.Synced);
  EXPECT_TRUE(c.Continuous);
  EXPECT_EQ(c.Pids, (std::set<uint16_t>{0x0000, 0x0064, 0x0065, 0x0066, 0x0068}));
  EXPECT_EQ(c.PmtPid, 0x0068);
  EXPECT_EQ(c.ElementaryPids, (std::set<uint16_t>{0x0064, 0x0065, 0x0066}));
  EXPECT_EQ(box.StreamRequests(), std::vector<std::string>{"/0,0x0068,0x0064,0x0065,0x0066"});
}

// The first PCR of a stream, in 90 kHz ticks; -1 without one.
int64_t FirstPcr(const std::string& Ts) {
  for (size_t at = 0; at + kPacket <= Ts.size(); at += kPacket) {
    const auto* p = reinterpret_cast<const uint8_t*>(Ts.data() + at);
    if ((p[3] & 0x20) != 0 && p[4] >= 7 && (p[5] & 0x10) != 0)
      return (static_cast<int64_t>(p[6]) << 25) | (p[7] << 17) | (p[8] << 9) | (p[9] << 1) |
             (p[10] >> 7);
  }
  return -1;
}

// Every connection joins one running broadcast, as a box's tuner has it: a
// second later, a new connection starts about a second further on, and it
// gets no more than a box's buffer at once (64 KB take time to come).
TEST(BoxSimStream, ConnectionsJoinTheRunningBroadcast) {
  using Clock = std::chrono::steady_clock;
  TBoxSimulator box(TestSettings());
  ASSERT_TRUE(box.Start()) << box.LastError();
  const std::string path = "/0,0x0068,0x0064,0x0065";
  // The fixture carries a PCR every 140 packets at most.
  TStreamRead first = ReadStream("127.0.0.2", box.StreamPort(), path, 300 * kPacket);
  std::this_thread::sleep_for(std::chrono::seconds(1));

  TRawConnection c("127.0.0.2", box.StreamPort());
  const Clock::time_point start = Clock::now();
  ASSERT_TRUE(c.Send("GET " + path + " HTTP/1.1\r\n\r\n"));
  c.ReadUntilSize(64 * 1024, 10000);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  ASSERT_GE(c.Received.size(), 64u * 1024);
  EXPECT_GE(took.count(), 150);
  const std::string second = c.Received.substr(c.Received.find("\r\n\r\n") + 4);

  const int64_t a = FirstPcr(first.Body), b = FirstPcr(second);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_GT(b - a, 90000 * 8 / 10);
}

TEST(BoxSimStream, RequestsAndFilters) {
  struct TCase {
    const char* Name;
    const char* Path;
    size_t Packets;  // to read; 0: refused
    std::set<uint16_t> Pids;
  };
  const TCase kCases[] = {
      {"one audio track", "/0,0x0068,0x0064,0x0065", 400, {0x0000, 0x0064, 0x0065, 0x0068}},
      {"radio: no video PID", "/0,0x0068,0x0000,0x0066", 40, {0x0000, 0x0066, 0x0068}},
      {"without 0x, trailing comma", "/0,68,64,65,", 400, {0x0000, 0x0064, 0x0065, 0x0068}},
      {"no PIDs", "/", 0, {}},
      {"not a PID", "/0,0x0068,video", 0, {}},
  };
  TBoxSimulator box(TestSettings());
  ASSERT_TRUE(box.Start()) << box.LastError();
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TStreamRead r = ReadStream("127.0.0.2", box.StreamPort(), c.Path, c.Packets * kPacket);
    if (c.Packets == 0) {
      EXPECT_EQ(r.Head.rfind("HTTP/1.1 404", 0), 0u);
      continue;
    }
    EXPECT_EQ(r.Head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(Inspect(r.Body).Pids, c.Pids);
  }
}

TEST(BoxSimStream, NeutrinoRadioStreamIsPes) {
  TBoxSimulator box(TestSettings(TFirmware::Neutrino));
  ASSERT_TRUE(box.Start()) << box.LastError();
  ASSERT_NE(box.AudioPort(), 0);
  // Two PIDs asked, as the plug-in's radio address does: the first is sent.
  TStreamRead r = ReadStream("127.0.0.2", box.AudioPort(), "/0x0065,0x0066", 16384);
  EXPECT_EQ(r.Head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_NE(r.Head.find("Content-Type: audio/mpeg\r\n"), std::string::npos);
  // Nothing but MPEG audio PES packets, one after the other (the last one
  // cut by the end of the read): no transport stream around them.
  size_t at = 0, packets = 0;
  while (at + 6 <= r.Body.size()) {
    ASSERT_EQ(r.Body.substr(at, 4), std::string("\x00\x00\x01\xC0", 4)) << "at " << at;
    const size_t length =
        static_cast<uint8_t>(r.Body[at + 4]) << 8 | static_cast<uint8_t>(r.Body[at + 5]);
    ASSERT_GT(length, 0u);
    at += 6 + length;
    ++packets;
  }
  EXPECT_GE(packets, 3u);
  // Neutrino HD has no radio port.
  TBoxSimulator hd(TestSettings(TFirmware::NeutrinoHD));
  ASSERT_TRUE(hd.Start()) << hd.LastError();
  EXPECT_EQ(hd.AudioPort(), 0);
}

TEST(BoxSimStream, DropFaultCutsInTheMiddleOfAPacket) {
  TBoxSimSettings settings = TestSettings();
  settings.Faults.StreamDropAfterBytes = 10000;
  TBoxSimulator box(settings);
  ASSERT_TRUE(box.Start()) << box.LastError();
  TStreamRead r = ReadStream("127.0.0.2", box.StreamPort(), "/0,0x68,0x64,0x65", 1u << 20);
  EXPECT_TRUE(r.Closed);
  EXPECT_EQ(r.Body.size(), 10000u);
}

// The stream faults hit the connections that run when they are switched
// on: a silent box keeps its connection open without sending and goes on
// when the fault ends; a box in standby ends it, and answers a new request
// with 200 and nothing.
TEST(BoxSimStream, StreamFaultsHitRunningConnections) {
  TBoxSimulator box(TestSettings());
  ASSERT_TRUE(box.Start()) << box.LastError();
  TRawConnection c("127.0.0.2", box.StreamPort());
  ASSERT_TRUE(c.Send("GET /0,0x68,0x64,0x65 HTTP/1.1\r\n\r\n"));
  c.ReadUntilSize(20 * kPacket, 10000);
  ASSERT_GE(c.Received.size(), 20 * kPacket);
  TBoxFaults faults;
  faults.Stream = TStreamFault::Silent;
  box.SetFaults(faults);
  c.ReadUntilSize(std::string::npos, 500);  // what was under way
  const size_t silent = c.Received.size();
  c.ReadUntilSize(std::string::npos, 1500);
  EXPECT_EQ(c.Received.size(), silent);
  EXPECT_FALSE(c.Closed);
  TStreamRead fresh = ReadStream("127.0.0.2", box.StreamPort(), "/0,0x68,0x64,0x65", 1, 1000);
  EXPECT_EQ(fresh.Head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_TRUE(fresh.Body.empty());
  EXPECT_FALSE(fresh.Closed);

  box.SetFaults({});
  c.ReadUntilSize(silent + 20 * kPacket, 10000);
  EXPECT_GE(c.Received.size(), silent + 20 * kPacket) << "it sends again";
  EXPECT_FALSE(c.Closed);

  faults.Stream = TStreamFault::Standby;
  box.SetFaults(faults);
  c.ReadUntilSize(std::string::npos, 10000);
  EXPECT_TRUE(c.Closed);
  fresh = ReadStream("127.0.0.2", box.StreamPort(), "/0,0x68,0x64,0x65", 1, 10000);
  EXPECT_EQ(fresh.Head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_TRUE(fresh.Body.empty());
  EXPECT_TRUE(fresh.Closed);
}

// A box whose picture stands still sends its stream without the video
// PID's payload (its clock still comes): the sound and the tables come.
TEST(BoxSimStream, NoPictureLeavesOutTheVideo) {
  TBoxSimulator box(TestSettings());
  ASSERT_TRUE(box.Start()) << box.LastError();
  TBoxFaults faults;
  faults.Stream = TStreamFault::NoPicture;
  box.SetFaults(faults);
  TStreamRead r = ReadStream("127.0.0.2", box.StreamPort(), "/0,0x68,0x64,0x65", 200 * kPacket);
  ASSERT_GE(r.Body.size(), 200 * kPacket);
  const TStreamCheck c = Inspect(r.Body);
  EXPECT_TRUE(c.Synced);
  EXPECT_EQ(c.Pids, (std::set<uint16_t>{0x00, 0x64, 0x65, 0x68}));
  size_t video = 0, clock = 0;
  for (size_t at = 0; at + kPacket <= r.Body.size(); at += kPacket) {
    if (PidOf(r.Body, at) != 0x64) continue;
    const auto flags = static_cast<uint8_t>(r.Body[at + 3]);
    if ((flags & 0x10) != 0) ++video;
    if ((flags & 0x20) != 0 && static_cast<uint8_t>(r.Body[at + 4]) > 0 &&
        (static_cast<uint8_t>(r.Body[at + 5]) & 0x10) != 0)
      ++clock;
  }
  EXPECT_EQ(video, 0u) << "no picture data";
  EXPECT_GT(clock, 0u) << "the clock goes on";
}

// A UDP socket on a free loopback port, closed with the test.
class TUdpReceiver {
 public:
  TUdpReceiver() {
    FSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (bind(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    socklen_t len = sizeof addr;
    getsockname(FSocket, reinterpret_cast<sockaddr*>(&addr), &len);
    FPort = ntohs(addr.sin_port);
  }
  ~TUdpReceiver() { close(FSocket); }
  TUdpReceiver(const TUdpReceiver&) = delete;
  TUdpReceiver& operator=(const TUdpReceiver&) = delete;

  int Port() const { return FPort; }
  // Appends the datagrams that come to Received while More() holds, for at
  // most TimeoutMs; false when the wait ran out first.
  bool ReadWhile(const std::function<bool()>& More, int TimeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (More()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      if (!Receive(50)) continue;
    }
    return true;
  }
  // One datagram within TimeoutMs, appended; false when none came.
  bool Receive(int TimeoutMs) {
    pollfd p{FSocket, POLLIN, 0};
    if (poll(&p, 1, TimeoutMs) != 1) return false;
    char buf[2048];
    const ssize_t got = recv(FSocket, buf, sizeof buf, 0);
    if (got <= 0) return false;
    Received.append(buf, static_cast<size_t>(got));
    return true;
  }

  std::string Received;

 private:
  int FSocket = -1;
  int FPort = 0;
};

// "/control/exec?..." that starts the box's UDP stream of the PMT, video and
// first audio PID to Port on 127.0.0.1.
std::string UdpStart(int Port) {
  return "/control/exec?api%20udp_stream%20start%20127.0.0.1%20" + Decimal(Port) +
         "%200%200x0068%200x0064%200x0065";
}

// A box with few pictures sends about one picture a second, only intra
// pictures; the sound and the clock still come, without a gap in the
// continuity counters. Counted in the stream's own time (PTS of the
// pictures, PCR for how long to read), so the machine's speed does not
// matter.
TEST(BoxSimStream, FewPicturesBringAboutOneIntraPictureASecond) {
  struct TCase {
    const char* Name;
    bool Udp;
  };
  const TCase kCases[] = {{"live stream", false}, {"UDP stream", true}};
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TBoxSimSettings settings = TestSettings();
    settings.Faults.Stream = TStreamFault::FewPictures;
    TBoxSimulator box(settings);
    ASSERT_TRUE(box.Start()) << box.LastError();
    // Enough to hold every picture of the first five seconds after the first
    // one: a picture's data comes less than a second before its time.
    auto more = [](const std::string& Ts) {
      const std::vector<int64_t> pcrs = TsPcrs(Ts);
      return pcrs.size() < 2 || pcrs.back() - pcrs.front() < 7 * 90000;
    };
    std::string ts;
    if (c.Udp) {
      TUdpReceiver receiver;
      ASSERT_NE(receiver.Port(), 0);
      ASSERT_EQ(Get(box, UdpStart(receiver.Port())).Body, "ok");
      EXPECT_TRUE(receiver.ReadWhile([&] { return more(receiver.Received); }, 60000));
      ts = receiver.Received;
    } else {
      TRawConnection live("127.0.0.2", box.StreamPort());
      ASSERT_TRUE(live.Send("GET /0,0x68,0x64,0x65 HTTP/1.1\r\n\r\n"));
      ASSERT_TRUE(live.ReadUntil("\r\n\r\n"));
      const size_t head = live.Received.find("\r\n\r\n") + 4;
      live.ReadWhile([&] { return more(live.Received.substr(head)); }, 60000);
      ts = live.Received.substr(head);
    }
    ASSERT_FALSE(more(ts)) << "seven seconds of the stream";
    EXPECT_TRUE(Inspect(ts).Continuous);

    std::vector<int64_t> pictures;
    size_t audio = 0;
    for (const TPesStart& pes : PesStarts(ts)) {
      if (pes.Pid == 0x65) ++audio;
      if (pes.Pid != 0x64) continue;
      EXPECT_EQ(pes.Picture, 1) << "only intra pictures, PTS " << pes.Pts;
      pictures.push_back(pes.Pts);
    }
    ASSERT_FALSE(pictures.empty());
    const int64_t from = *std::min_element(pictures.begin(), pictures.end());
    const auto inFive = std::count_if(pictures.begin(), pictures.end(),
                                      [&](int64_t Pts) { return Pts < from + 5 * 90000; });
    EXPECT_GE(inFive, 2);
    EXPECT_LE(inFive, 8);
    EXPECT_GE(audio, 7u) << "the sound comes";
  }
}

// What follows the answer head of a stream connection.
std::string BodyOf(const std::string& Received) {
  const size_t end = Received.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : Received.substr(end + 4);
}

// The first PTS of a stream, and the highest; -1 without one.
int64_t FirstPts(const std::string& Ts) {
  for (const TPesStart& pes : PesStarts(Ts))
    if (pes.Pts >= 0) return pes.Pts;
  return -1;
}
int64_t HighestPts(const std::string& Ts) {
  int64_t highest = -1;
  for (const TPesStart& pes : PesStarts(Ts)) highest = std::max(highest, pes.Pts);
  return highest;
}

// Where the fixture's own time stamps begin.
int64_t FixtureFirstPts() {
  std::string error;
  auto fixture = TTsFixture::Load(LUMIVO_BOXSIM_FIXTURE_FOR_TESTS, error);
  if (!fixture) return -1;
  return FirstPts(std::string(reinterpret_cast<const char*>(fixture->Packet(0)),
                              fixture->PacketCount() * kTsPacket));
}

// A box that is killed and boots again on another channel: the streams that
// were open end, its UDP stream stops, and a stream opened afterwards belongs
// to a broadcast that starts anew, its time stamps back at the fixture's
// beginning. A position that is no channel changes nothing.
TEST(BoxSimStream, RestartStartsTheBroadcastAnew) {
  TBoxSimulator box(TestSettings(TFirmware::Neutrino));
  ASSERT_TRUE(box.Start()) << box.LastError();
  const int64_t origin = FixtureFirstPts();
  ASSERT_GE(origin, 0);
  TRawConnection live("127.0.0.2", box.StreamPort()), radio("127.0.0.2", box.AudioPort());
  ASSERT_TRUE(live.Send("GET /0,0x68,0x64,0x65 HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(radio.Send("GET /0x65 HTTP/1.1\r\n\r\n"));
  TUdpReceiver udp;
  ASSERT_EQ(Get(box, UdpStart(udp.Port())).Body, "ok");
  // The broadcast has run for three seconds.
  live.ReadWhile([&] { return HighestPts(BodyOf(live.Received)) < origin + 3 * 90000; }, 30000);
  const int64_t before = HighestPts(BodyOf(live.Received));
  ASSERT_GE(before, origin + 3 * 90000);
  radio.ReadUntilSize(radio.Received.size() + 1, 10000);
  ASSERT_FALSE(BodyOf(radio.Received).empty());
  ASSERT_TRUE(udp.Receive(10000));

  const int32_t channels = static_cast<int32_t>(box.Data().Channels.size());
  for (const int32_t bad : {-1, channels}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(box.Restart(bad));
    EXPECT_EQ(box.State().CurrentChannel, 0);
    EXPECT_TRUE(box.State().UdpStreaming);
    const size_t had = live.Received.size();
    live.ReadUntilSize(had + kPacket, 10000);
    EXPECT_GT(live.Received.size(), had) << "the stream goes on";
  }

  const int32_t show = channels - 1;
  const auto restarted = std::chrono::steady_clock::now();
  ASSERT_TRUE(box.Restart(show));
  for (TRawConnection* open : {&live, &radio}) {
    open->ReadUntilSize(std::string::npos, 10000);
    EXPECT_TRUE(open->Closed);
  }
  const TBoxState state = box.State();
  EXPECT_EQ(state.CurrentChannel, show);
  EXPECT_FALSE(state.UdpStreaming);
  // The sender has stopped when Restart returns: what it sent before is
  // queued here, nothing comes after it.
  while (udp.Receive(0)) {
  }
  EXPECT_FALSE(udp.Receive(300)) << "the UDP stream stopped";

  TRawConnection fresh("127.0.0.2", box.StreamPort());
  ASSERT_TRUE(fresh.Send("GET /0,0x68,0x64,0x65 HTTP/1.1\r\n\r\n"));
  fresh.ReadWhile([&] { return FirstPts(BodyOf(fresh.Received)) < 0; }, 10000);
  const double since =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - restarted).count();
  const int64_t first = FirstPts(BodyOf(fresh.Received));
  ASSERT_GE(first, 0);
  // The fixture's beginning, moved on by at most the time since the restart
  // (and less than a second for where the stream joined the file).
  EXPECT_LT(first, origin + static_cast<int64_t>((since + 1) * 90000))
      << "before the restart: " << before << ", " << since << " s since";
  EXPECT_GE(first, origin - 90000);
  EXPECT_TRUE(Inspect(BodyOf(fresh.Received)).Continuous);
}

// Neutrino HD's stream server serves the channel the box shows: a
// connection opened while it showed one transponder goes silent once its
// own remote control zaps it to another; a new connection, with the same
// PIDs, brings data.
TEST(BoxSimStream, AStreamOfTheShownChannelFollowsTheBoxsTransponder) {
  TBoxSimulator box(TestSettings(TFirmware::NeutrinoHD));
  ASSERT_TRUE(box.Start()) << box.LastError();
  TBoxFaults faults;
  faults.ShownChannelStream = true;
  box.SetFaults(faults);
  const auto& channels = box.Data().Channels;
  int32_t other = -1;
  for (size_t i = 1; i < channels.size() && other < 0; ++i)
    if (channels[i].TransportStreamId != channels[0].TransportStreamId)
      other = static_cast<int32_t>(i);
  ASSERT_GE(other, 0);
  ASSERT_TRUE(box.SetCurrentChannel(0));
  TRawConnection c("127.0.0.2", box.StreamPort());
  ASSERT_TRUE(c.Send("GET /0,0x68,0x64,0x65 HTTP/1.1\r\n\r\n"));
  c.ReadUntilSize(20 * kPacket, 10000);
  ASSERT_GE(c.Received.size(), 20 * kPacket);

  ASSERT_TRUE(box.SetCurrentChannel(other));
  c.ReadUntilSize(std::string::npos, 500);  // what was under way
  const size_t silent = c.Received.size();
  c.ReadUntilSize(std::string::npos, 1500);
  EXPECT_EQ(c.Received.size(), silent);
  EXPECT_FALSE(c.Closed);
  TStreamRead fresh = ReadStream("127.0.0.2", box.StreamPort(), "/0,0x68,0x64,0x65", 20 * kPacket);
  EXPECT_GE(fresh.Body.size(), 20 * kPacket) << "the channel the box shows now";
}

TEST(BoxSimStream, StopEndsOpenStreams) {
  TBoxSimulator box(TestSettings());
  ASSERT_TRUE(box.Start()) << box.LastError();
  TRawConnection c("127.0.0.2", box.StreamPort());
  ASSERT_TRUE(c.Send("GET /0,0x68,0x64,0x65 HTTP/1.1\r\n\r\n"));
  c.ReadUntilSize(20 * kPacket, 10000);
  ASSERT_FALSE(c.Closed);
  box.Stop();
  c.ReadUntilSize(std::string::npos, 10000);
  EXPECT_TRUE(c.Closed);
}

// The box sends its UDP stream only to loopback addresses; "udp_stream stop"
// and "killall udpstreamts" end it.
TEST(BoxSimStream, UdpStream) {
  TBoxSimulator box(TestSettings());
  ASSERT_TRUE(box.Start()) << box.LastError();
  int receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  getsockname(receiver, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string port = Decimal(ntohs(addr.sin_port));

  EXPECT_EQ(Get(box, "/control/exec?api%20udp_stream%20start%20192.0.2.1%20" + port +
                         "%200%200x0068%200x0064%200x0065")
                .Body,
            "error");
  EXPECT_FALSE(box.State().UdpStreaming);
  ASSERT_EQ(Get(box, "/control/exec?api%20udp_stream%20start%20127.0.0.1%20" + port +
                         "%200%200x0068%200x0064%200x0065%200x0066")
                .Body,
            "ok");
  TBoxState s = box.State();
  EXPECT_TRUE(s.UdpStreaming);
  EXPECT_EQ(s.UdpTarget, "127.0.0.1:" + port);
  EXPECT_EQ(s.UdpPids, (std::vector<uint16_t>{0x0000, 0x0064, 0x0065, 0x0066, 0x0068}));

  std::string datagrams;
  for (int i = 0; i < 20; ++i) {
    pollfd p{receiver, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    char buf[2048];
    ssize_t got = recv(receiver, buf, sizeof buf, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(7 * kPacket));
    datagrams.append(buf, static_cast<size_t>(got));
  }
  const TStreamCheck c = Inspect(datagrams);
  EXPECT_TRUE(c.Synced);
  EXPECT_TRUE(c.Continuous);

  EXPECT_EQ(Get(box, "/control/exec?api%20udp_stream%20stop").Body, "ok");
  EXPECT_FALSE(box.State().UdpStreaming);

  ASSERT_EQ(Get(box, "/control/exec?api%20udp_stream%20start%20127.0.0.1%20" + port +
                         "%200%200x0068%200x0064%200x0065")
                .Body,
            "ok");
  TRawConnection t("127.0.0.2", box.TelnetPort());
  ASSERT_TRUE(t.ReadUntil("login: "));
  ASSERT_TRUE(t.Send("root\rkillall udpstreamts\r"));
  ASSERT_TRUE(t.ReadUntil("# # "));
  EXPECT_FALSE(box.State().UdpStreaming);
  close(receiver);
}

// A Neutrino HD whose web server has no UDP stream answers its start and
// its stop with 404, and sends nothing.
TEST(BoxSimStream, UdpStreamMissing) {
  TBoxSimSettings settings = TestSettings(TFirmware::NeutrinoHD);
  settings.Variants.NoUdpStream = true;
  TBoxSimulator box(settings);
  ASSERT_TRUE(box.Start()) << box.LastError();
  for (const char* target : {"/control/exec?api%20udp_stream%20start%20127.0.0.1%2031339"
                             "%200%200x0068%200x0064%200x0065",
                             "/control/exec?api%20udp_stream%20stop"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(Get(box, target).Status, 404);
    EXPECT_FALSE(box.State().UdpStreaming);
  }
}

// The stream port the plug-ins name; a box address of its own keeps it free
// (this test takes one no other test uses).
TEST(BoxSimStream, DefaultPorts) {
  TBoxSimSettings settings;
  settings.Address = "127.0.0.201";
  TBoxSimulator box(settings);
  ASSERT_TRUE(box.Start()) << box.LastError();
  EXPECT_EQ(box.StreamPort(), 31339);
  EXPECT_EQ(box.AudioPort(), 31338);
  EXPECT_NE(box.WebPort(), 0);
  EXPECT_NE(box.TelnetPort(), 0);
  EXPECT_EQ(box.BaseURL(), "http://127.0.0.201:" + Decimal(box.WebPort()));
}

}  // namespace
