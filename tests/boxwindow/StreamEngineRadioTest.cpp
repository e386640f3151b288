// Radio from a Neutrino box: the box sends it on its radio port as plain
// MPEG audio PES, not as a transport stream, and libvlc numbers that audio
// stream 0. The re-stream and the recordings of such a channel must carry
// the audio on a PID of its own (PID 0 is the PAT's, where no player looks
// for audio) and it must decode. The real plug-in, libvlc (dummy outputs)
// and the simulated box's radio port (StreamEngineFixture.h sets them up).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Bouquet.h"
#include "LibVLC.h"
#include "LibVLCFixture.h"
#include "SettingsItems.h"
#include "ReadStream.h"
#include "StreamEngineFixture.h"

namespace stream_test {
namespace {

using testsupport::ReadStream;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr size_t kPacket = 188;

std::string ReadFile(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

uint16_t Pid13(const uint8_t* P) { return static_cast<uint16_t>(((P[0] & 0x1F) << 8) | P[1]); }

// The one program of a transport stream as its PAT and PMT give it, and
// the packets seen per PID.
struct TTsProgram {
  bool Synced = false;
  uint16_t PmtPid = 0x1FFF;             // none found
  std::map<uint16_t, uint8_t> Streams;  // elementary PID -> stream type
  std::map<uint16_t, size_t> Packets;   // PID -> packets
};

// The PSI section that starts in the packet P (pointer field followed);
// null when the packet starts none with a section syntax.
const uint8_t* SectionIn(const uint8_t* P, uint8_t TableId, size_t& Length) {
  if ((P[1] & 0x40) == 0 || (P[3] & 0x10) == 0) return nullptr;
  size_t at = 4;
  if ((P[3] & 0x20) != 0) at += 1 + P[4];
  if (at >= kPacket) return nullptr;
  at += 1 + P[at];
  if (at + 3 > kPacket) return nullptr;
  const uint8_t* s = P + at;
  // A PES packet that happens to sit on the PID starts 00 00 01: no section
  // syntax bit.
  if (s[0] != TableId || (s[1] & 0x80) == 0) return nullptr;
  Length = 3 + (static_cast<size_t>(s[1] & 0x0F) << 8 | s[2]);
  if (at + Length > kPacket || Length < 12) return nullptr;
  return s;
}

TTsProgram ReadProgram(const std::string& Data) {
  TTsProgram program;
  const auto* bytes = reinterpret_cast<const uint8_t*>(Data.data());
  size_t start = 0;
  while (start < kPacket && start + 3 * kPacket < Data.size() &&
         !(bytes[start] == 0x47 && bytes[start + kPacket] == 0x47 &&
           bytes[start + 2 * kPacket] == 0x47))
    ++start;
  if (start == kPacket || start + 3 * kPacket >= Data.size()) return program;
  program.Synced = true;
  for (size_t at = start; at + kPacket <= Data.size(); at += kPacket) {
    const uint8_t* p = bytes + at;
    if (p[0] != 0x47) {
      program.Synced = false;
      break;
    }
    const uint16_t pid = Pid13(p + 1);
    ++program.Packets[pid];
    size_t length = 0;
    if (pid == 0) {
      if (const uint8_t* s = SectionIn(p, 0x00, length))
        for (size_t i = 8; i + 4 <= length - 4; i += 4)
          if ((s[i] << 8 | s[i + 1]) != 0) program.PmtPid = Pid13(s + i + 2);
    } else if (pid == program.PmtPid) {
      if (const uint8_t* s = SectionIn(p, 0x02, length)) {
        program.Streams.clear();
        size_t i = 12 + (static_cast<size_t>(s[10] & 0x0F) << 8 | s[11]);
        while (i + 5 <= length - 4) {
          program.Streams[Pid13(s + i + 1)] = s[i];
          i += 5 + (static_cast<size_t>(s[i + 3] & 0x0F) << 8 | s[i + 4]);
        }
      }
    }
  }
  return program;
}

// The stream carries one MPEG audio stream, on a PID that is neither the
// PAT's, a reserved one, the PMT's nor the null PID, and its packets are
// there.
void ExpectAudioOnAPidOfItsOwn(const std::string& Data) {
  const TTsProgram program = ReadProgram(Data);
  ASSERT_TRUE(program.Synced) << Data.size() << " bytes";
  ASSERT_NE(program.PmtPid, 0x1FFF) << "no PAT";
  ASSERT_EQ(program.Streams.size(), 1u) << "one audio stream in the PMT";
  const auto [pid, type] = *program.Streams.begin();
  EXPECT_TRUE(type == 0x03 || type == 0x04) << "MPEG audio, not type " << int(type);
  EXPECT_GE(pid, 0x10) << "PID " << pid;
  EXPECT_NE(pid, program.PmtPid);
  EXPECT_NE(pid, 0x1FFF);
  const auto packets = program.Packets.find(pid);
  EXPECT_TRUE(packets != program.Packets.end() && packets->second >= 20)
      << "the audio's packets are on PID " << pid;
}

bool DecodesAudio(TLibVLC& Player, int Ms = 20000) {
  return WaitFor(
      [&] {
        TVLCStats s;
        Player.GetStats(s);
        return s.i_decoded_audio > 0;
      },
      Ms);
}

}  // namespace

class StreamEngineRadioTest : public StreamEngineTest {};

// The simulated radio is what the fault needs: no transport stream, and
// libvlc's stream of it has the id 0 that a muxer keeping ids would make
// PID 0.
TEST_F(StreamEngineRadioTest, BoxRadioIsPlainPesThatLibvlcNumbersZero) {
  ASSERT_NO_FATAL_FAILURE(TuneRadio());
  auto direct = vlctest::MakeVLC("direct");
  ASSERT_TRUE(direct);
  ASSERT_TRUE(direct->PlayMedia(Box->LiveURL, {":network-caching=300"}));
  EXPECT_TRUE(DecodesAudio(*direct));
  EXPECT_EQ(direct->GetAudioTrack(), 0);
  direct->StopAndRelease();
}

TEST_F(StreamEngineRadioTest, RadioIsReStreamedOnAPidOfItsOwnAndHeard) {
  ASSERT_TRUE(MakeInstances());
  ASSERT_NO_FATAL_FAILURE(TuneRadio());
  Window->PlayStream();

  EXPECT_EQ(Vlc().VlcBase->MRL(), Box->LiveURL);
  EXPECT_EQ(Vlc().MRLBase, ":sout=#http{mux=ts,dst=127.0.0.1:" + Opt->internal_port + "}");
  EXPECT_EQ(Vlc().VlcPlay->MRL(), LocalStream());
  EXPECT_TRUE(DecodesAudio(*Vlc().VlcPlay)) << "the picture instance hears the radio";
  EXPECT_NO_FATAL_FAILURE(ExpectAudioOnAPidOfItsOwn(ReadStream(InternalPort, 300 * kPacket)));
  Window->StopStream();
}

// What the window asks of vlc_play's sound, passed on to libvlc.
struct SoundCalls {
  static inline decltype(&libvlc_audio_set_volume) RealVolume = nullptr;
  static inline decltype(&libvlc_audio_set_mute) RealMute = nullptr;
  static inline int Volume = -1, Mute = -1;
  static int SetVolume(libvlc_media_player_t* Player, int Value) {
    Volume = Value;
    return RealVolume(Player, Value);
  }
  static void SetMute(libvlc_media_player_t* Player, int Value) {
    Mute = Value;
    RealMute(Player, Value);
  }
};

// Every play makes a new libvlc player: it takes the window's volume and
// mute state instead of libvlc's loud, unmuted start.
TEST_F(StreamEngineRadioTest, ANewPlayerTakesTheWindowsVolumeAndMute) {
  ASSERT_TRUE(MakeInstances());
  ASSERT_NO_FATAL_FAILURE(TuneRadio());
  Window->SetVolume(20);
  Window->SetMute(true);
  TLibVLCApi& api = TLibVLCTestAccess::Api(*Vlc().VlcPlay);
  SoundCalls::RealVolume = api.libvlc_audio_set_volume;
  SoundCalls::RealMute = api.libvlc_audio_set_mute;
  api.libvlc_audio_set_volume = SoundCalls::SetVolume;
  api.libvlc_audio_set_mute = SoundCalls::SetMute;
  Window->PlayStream();
  EXPECT_TRUE(Window->IsPlaying());
  EXPECT_EQ(SoundCalls::Volume, VolumeForBar(20));
  EXPECT_EQ(SoundCalls::Mute, 1);
  EXPECT_TRUE(DecodesAudio(*Vlc().VlcPlay));
  Window->StopStream();
  api.libvlc_audio_set_volume = SoundCalls::RealVolume;
  api.libvlc_audio_set_mute = SoundCalls::RealMute;
}

// A radio recording reads the local re-stream (vlc_record) as a plain dump
// or through the record chain; the record chain also straight from the
// box's PES. Each file has its audio on a PID of its own and plays.
TEST_F(StreamEngineRadioTest, RadioRecordingHasItsAudioOnAPidOfItsOwn) {
  ASSERT_TRUE(MakeInstances());
  ASSERT_NO_FATAL_FAILURE(TuneRadio());
  Window->PlayStream();
  ASSERT_TRUE(DecodesAudio(*Vlc().VlcPlay));

  TCompPreset preset;
  preset.name = "radio";
  preset.acodec = "MPEG Audio";
  preset.abitrate = "128";
  preset.achannels = "2";
  preset.mux_radio = "MPEG-TS";
  TRecPreset rec;
  rec.name = "rec";
  rec.path = (Folder / "rec").string();
  fs::create_directories(rec.path);
  struct Case {
    const char* name;
    bool fromBox;  // else the local re-stream
    bool dump;     // else the record chain
  } const kCases[] = {
      {"dump of the re-stream", false, true},
      {"record chain from the re-stream", false, false},
      {"record chain from the box", true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    rec.filesyntax = c.name;
    const fs::path file = fs::path(rec.path) / (ReplaceAll(c.name, " ", "_") + ".ts");
    std::vector<std::string> options(30);
    if (c.dump) {
      options[0] = ":demux=dump";
      options[1] = ":demuxdump-file=" + file.string();
    } else {
      auto lock = Box->LockModel();
      ASSERT_TRUE(
          Vlc().BuildRecordChain(*Box->CurrentChannel(), &preset, rec, nullptr, options[0]));
      EXPECT_EQ(options[0], ":sout=#transcode{acodec=mpga,ab=128,channels=2}:file{mux=ts,dst=\"" +
                                file.string() + "\"}");
    }
    options[2] = ":network-caching=300";
    options[3] = ":no-sout-ts-es-id-pid";
    auto recorder = vlctest::MakeVLC("vlc_record");
    ASSERT_TRUE(recorder);
    ASSERT_TRUE(recorder->PlayMedia(c.fromBox ? Box->LiveURL : LocalStream(), options));
    EXPECT_TRUE(WaitFor(
        [&] {
          std::error_code ec;
          return fs::file_size(file, ec) >= 200 * kPacket && !ec;
        },
        20000));
    recorder->StopAndRelease();

    EXPECT_NO_FATAL_FAILURE(ExpectAudioOnAPidOfItsOwn(ReadFile(file)));
    auto player = vlctest::MakeVLC("check");
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->PlayMedia(file.string(), {}));
    EXPECT_TRUE(DecodesAudio(*player));
    player->StopAndRelease();
  }
  Window->StopStream();
}

}  // namespace stream_test
