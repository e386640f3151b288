// The stream-output chains built from presets, pinned to exact texts.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Channel.h"
#include "SettingsItems.h"
#include "VLC.h"

namespace {

// Builds a TV or radio channel whose name carries a number prefix, with a programme title and a
// source width; the width defaults to 720 so TV rows can scale it, and rows pass an empty or
// non-numeric width to reach the fallbacks.
std::unique_ptr<TChannel> MakeChannel(bool TV, std::string VideoWidth = "720") {
  auto c = std::make_unique<TChannel>();
  c->Name = TV ? "01. Das Erste" : "07. Radio: Bayern 3";
  c->IsTV = TV ? lumivo_abi::kTrue : lumivo_abi::kFalse;
  c->StreamInfo.VideoWidth = std::move(VideoWidth);
  c->CurrentProgram.Title = "Tagesschau";
  return c;
}

// The second default preset of a new settings file.
TCompPreset H264Preset() {
  TCompPreset p;
  p.name = "H264_500_0.45_64_2";
  p.vcodec = "H-264";
  p.vbitrate = "500";
  // The scale and frame rate use a decimal comma, as the settings hold them; the expected chains
  // show a point, as fps=0.00 from "0,00".
  p.vscale = "0,45";
  p.vwidth = "0";
  p.vheight = "0";
  p.vfps = "0,00";
  p.acodec = "MP3";
  p.abitrate = "64";
  p.achannels = "2";
  p.aallchannels = true;
  p.mux_tv = "MKV";
  p.mux_radio = "MP3";
  return p;
}

// H264Preset with both codec names empty and a zero scale; BuildTranscode yields no transcode part
// for it.
TCompPreset RawPreset() {
  TCompPreset p = H264Preset();
  p.name = "no compression";
  p.vcodec = p.acodec = "";
  p.vscale = "0,00";
  p.mux_tv = "MPEG-TS";
  return p;
}

// Compares every field one by one so the test can tell whether BuildTranscode wrote to the preset
// it was given.
bool SamePreset(const TCompPreset& a, const TCompPreset& b) {
  return a.name == b.name && a.vcodec == b.vcodec && a.vbitrate == b.vbitrate &&
         a.vscale == b.vscale && a.vwidth == b.vwidth && a.vheight == b.vheight &&
         a.vfps == b.vfps && a.acodec == b.acodec && a.abitrate == b.abitrate &&
         a.achannels == b.achannels && a.aallchannels == b.aallchannels && a.mux_tv == b.mux_tv &&
         a.mux_radio == b.mux_radio;
}

// A fixed moment, so the time that %T puts into a recording's file name is the same on every run.
const TDateTime kNow = EncodeDateTime(2024, 3, 9, 20, 15, 7);

}  // namespace

// Width examples from the rows: a non-zero scale multiplies the source width and the result is
// even, as if the product were halved, rounded to nearest with ties to even and doubled: 720 x
// 0.45 = 324; 720 x 0.33 = 237.6, half 118.8, so 238; 474 x 0.5 = 237, half 118.5, so 118 and 236;
// 704 x 0.45 = 316.8, so 316. A zero scale, or a source width that is empty or not a number, keeps
// the preset's width.
TEST(VLCChainTest, TranscodePartFromPresets) {
  struct Case {
    const char* name;
    bool tv;
    std::string videoWidth;
    std::function<void(TCompPreset&)> change;  // on H264Preset
    std::string expected;
  } const kCases[] = {
      {"TV: width from scale (720 x 0.45)", true, "720", nullptr,
       "transcode{vcodec=h264,vb=500,fps=0.00,width=324,height=0,acodec=mp3,ab=64,channels=2}:"},
      {"radio: audio only", false, "", nullptr, "transcode{acodec=mp3,ab=64,channels=2}:"},
      {"radio ignores a video width", false, "720", nullptr,
       "transcode{acodec=mp3,ab=64,channels=2}:"},
      {"TV without audio codec keeps an empty acodec", true, "720",
       [](TCompPreset& p) { p.acodec = ""; },
       "transcode{vcodec=h264,vb=500,fps=0.00,width=324,height=0,acodec=,ab=64,channels=2}:"},
      {"radio with only a video codec: none", false, "", [](TCompPreset& p) { p.acodec = ""; }, ""},
      {"TV with only an audio codec: none", true, "720", [](TCompPreset& p) { p.vcodec = ""; }, ""},
      {"raw preset", true, "720", [](TCompPreset& p) { p = RawPreset(); }, ""},
      {"scale 0,00 keeps the preset's width", true, "720",
       [](TCompPreset& p) { p.vscale = "0,00", p.vwidth = "640", p.vheight = "360"; },
       "transcode{vcodec=h264,vb=500,fps=0.00,width=640,height=360,acodec=mp3,ab=64,channels=2}:"},
      {"scale written with a point", true, "720", [](TCompPreset& p) { p.vscale = "0.5"; },
       "transcode{vcodec=h264,vb=500,fps=0.00,width=360,height=0,acodec=mp3,ab=64,channels=2}:"},
      {"odd product rounds to the even width (237.6)", true, "720",
       [](TCompPreset& p) { p.vscale = "0,33"; },
       "transcode{vcodec=h264,vb=500,fps=0.00,width=238,height=0,acodec=mp3,ab=64,channels=2}:"},
      {"half way between two even widths (237) goes to the even half", true, "474",
       [](TCompPreset& p) { p.vscale = "0,5"; },
       "transcode{vcodec=h264,vb=500,fps=0.00,width=236,height=0,acodec=mp3,ab=64,channels=2}:"},
      {"unknown source width: the preset's width", true, "",
       [](TCompPreset& p) { p.vwidth = "480"; },
       "transcode{vcodec=h264,vb=500,fps=0.00,width=480,height=0,acodec=mp3,ab=64,channels=2}:"},
      {"source width not a number: the preset's width", true, "720i", nullptr,
       "transcode{vcodec=h264,vb=500,fps=0.00,width=0,height=0,acodec=mp3,ab=64,channels=2}:"},
      {"frame rate with a comma", true, "720", [](TCompPreset& p) { p.vfps = "29,97"; },
       "transcode{vcodec=h264,vb=500,fps=29.97,width=324,height=0,acodec=mp3,ab=64,channels=2}:"},
      {"numbers written again: blanks, zeros, empty", true, "720",
       [](TCompPreset& p) { p.vbitrate = " 0500 ", p.abitrate = "", p.vfps = ""; },
       "transcode{vcodec=h264,vb=500,fps=0,width=324,height=0,acodec=mp3,ab=0,channels=2}:"},
      {"AAC and DIVX 3", true, "704",
       [](TCompPreset& p) { p.vcodec = "DIVX 3", p.acodec = "MPEG 4 Audio (AAC)"; },
       "transcode{vcodec=DIV3,vb=500,fps=0.00,width=316,height=0,acodec=mp4a,ab=64,channels=2}:"},
      // A name that is not in the table never reaches the chain.
      {"unknown video codec", true, "720",
       [](TCompPreset& p) { p.vcodec = "H-264}:file{dst=/tmp/x}"; },
       "transcode{vcodec=,vb=500,fps=0.00,width=324,height=0,acodec=mp3,ab=64,channels=2}:"},
      {"unknown audio codec on radio", false, "",
       [](TCompPreset& p) { p.acodec = "mp3,dst=/tmp/x"; }, "transcode{acodec=,ab=64,channels=2}:"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto channel = MakeChannel(c.tv, c.videoWidth);
    TCompPreset preset = H264Preset();
    if (c.change) c.change(preset);
    // A copy taken before the build, compared afterwards to show that BuildTranscode only reads
    // the preset.
    const TCompPreset before = preset;
    // Seeded with a text every row expects to be overwritten, even the rows whose result is empty.
    std::string part = "old";
    ASSERT_TRUE(TVLC::BuildTranscode(*channel, &preset, part));
    EXPECT_EQ(part, c.expected);
    EXPECT_TRUE(SamePreset(preset, before)) << "the preset was changed";
  }
  std::string part = "old";
  // With no preset the build still succeeds and empties the part, so the chain gets no transcode
  // step.
  EXPECT_TRUE(TVLC::BuildTranscode(*MakeChannel(true), nullptr, part));
  EXPECT_EQ(part, "");
}

// Fields of a preset that another instance may have sent: anything that is
// not a number is refused, and nothing is built.
TEST(VLCChainTest, PresetFieldsThatAreNotNumbersAreRefused) {
  struct Case {
    const char* name;
    bool tv;
    std::function<void(TCompPreset&)> change;
  } const kCases[] = {
      {"bitrate with a chain", true, [](TCompPreset& p) { p.vbitrate = "500}:std{dst=/x}"; }},
      {"audio bitrate on radio", false, [](TCompPreset& p) { p.abitrate = "64,dst=x"; }},
      {"channels", true, [](TCompPreset& p) { p.achannels = "2}"; }},
      {"negative height", true, [](TCompPreset& p) { p.vheight = "-1"; }},
      {"width", true, [](TCompPreset& p) { p.vwidth = "0x100"; }},
      {"huge number", true, [](TCompPreset& p) { p.vbitrate = "99999999999999999999"; }},
      {"fps with a quote", true, [](TCompPreset& p) { p.vfps = "25\""; }},
      {"fps with two separators", true, [](TCompPreset& p) { p.vfps = "2,5.0"; }},
      {"fps exponent", true, [](TCompPreset& p) { p.vfps = "1e3"; }},
      {"scale sign", true, [](TCompPreset& p) { p.vscale = "-0,5"; }},
      {"scale word", true, [](TCompPreset& p) { p.vscale = "nan"; }},
      {"scale far too big", true, [](TCompPreset& p) { p.vscale = "1000"; }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TCompPreset preset = H264Preset();
    c.change(preset);
    std::string part = "old";
    // Each refused field makes BuildTranscode return false and leaves the output as it was, so a
    // caller keeps its previous text.
    EXPECT_FALSE(TVLC::BuildTranscode(*MakeChannel(c.tv), &preset, part));
    EXPECT_EQ(part, "old");

    // The refusal must also reach BuildProvideChain: neither the output argument nor the stored
    // MRLProvide changes.
    TVLC vlc;
    vlc.MRLProvide = "previous";
    std::string chain = "old";
    EXPECT_FALSE(vlc.BuildProvideChain(*MakeChannel(c.tv), &preset, "127.0.0.1", "31330", chain));
    EXPECT_EQ(chain, "old");
    EXPECT_EQ(vlc.MRLProvide, "previous");
  }
}

// The TV mux keeps the stream's own PIDs through es-id-pid, while radio lets the muxer number
// them; blanks around the port are trimmed, ports 0 and 65536 are refused, and a host with a
// comma, brace, blank or unclosed bracket is refused rather than written into dst.
TEST(VLCChainTest, HttpOutputKeepsTheTVPidsAndTakesOnlyAHostAndAPort) {
  struct Case {
    const char* host;
    const char* port;
    bool tv;
    const char* expected;  // null: refused
  } const kCases[] = {
      {"127.0.0.1", "31339", true, "http{mux=ts{es-id-pid},dst=127.0.0.1:31339}"},
      {"box-1.local", " 8080 ", true, "http{mux=ts{es-id-pid},dst=box-1.local:8080}"},
      {"[::1]", "80", true, "http{mux=ts{es-id-pid},dst=[::1]:80}"},
      // Radio may come as plain PES, whose stream has no PID to keep.
      {"127.0.0.1", "31339", false, "http{mux=ts,dst=127.0.0.1:31339}"},
      {"", "80", true, nullptr},
      {"127.0.0.1,dst=10.0.0.1", "80", true, nullptr},
      {"127.0.0.1}:file{dst=/tmp/x", "80", false, nullptr},
      {"a b", "80", true, nullptr},
      {"[::1", "80", true, nullptr},
      {"127.0.0.1", "0", true, nullptr},
      {"127.0.0.1", "65536", false, nullptr},
      {"127.0.0.1", "80}", true, nullptr},
      {"127.0.0.1", "", true, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.host) + " / " + c.port + (c.tv ? " / TV" : " / radio"));
    std::string part = "old";
    EXPECT_EQ(TVLC::BuildHttpOutput(c.host, c.port, c.tv, part), c.expected != nullptr);
    // On refusal the part keeps its old text; on success it is replaced as a whole.
    EXPECT_EQ(part, c.expected ? c.expected : "old");
  }
}

// Each container name maps to a mux and an extension, such as MP3 to the raw mux with .mp3 and
// OGG/OGM to .ogm; an unknown or empty name falls back to TS with PID keeping and .ts.
TEST(VLCChainTest, FileOutputNamesMuxAndExtensionOfEachContainer) {
  struct Case {
    const char* container;
    const char* expected;
  } const kCases[] = {
      {"MPEG-TS", R"(file{mux=ts{es-id-pid},dst="/rec/Das_Erste_Tagesschau.ts"})"},
      {"MPEG-PS", R"(file{mux=ps,dst="/rec/Das_Erste_Tagesschau.ps"})"},
      {"MPEG1", R"(file{mux=mpeg1,dst="/rec/Das_Erste_Tagesschau.mpeg1"})"},
      {"ASF/WMV", R"(file{mux=asf,dst="/rec/Das_Erste_Tagesschau.asf"})"},
      {"WEBM", R"(file{mux=webm,dst="/rec/Das_Erste_Tagesschau.webm"})"},
      {"MJPEG", R"(file{mux=mpjpeg,dst="/rec/Das_Erste_Tagesschau.mjpeg"})"},
      {"MKV", R"(file{mux=mkv,dst="/rec/Das_Erste_Tagesschau.mkv"})"},
      {"OGG/OGM", R"(file{mux=ogg,dst="/rec/Das_Erste_Tagesschau.ogm"})"},
      {"WAV", R"(file{mux=wav,dst="/rec/Das_Erste_Tagesschau.wav"})"},
      {"MP3", R"(file{mux=raw,dst="/rec/Das_Erste_Tagesschau.mp3"})"},
      {"MP4/MOV", R"(file{mux=mp4,dst="/rec/Das_Erste_Tagesschau.mp4"})"},
      {"FLV", R"(file{mux=flv,dst="/rec/Das_Erste_Tagesschau.flv"})"},
      {"AVI", R"(file{mux=avi,dst="/rec/Das_Erste_Tagesschau.avi"})"},
      {"unknown", R"(file{mux=ts{es-id-pid},dst="/rec/Das_Erste_Tagesschau.ts"})"},
      {"", R"(file{mux=ts{es-id-pid},dst="/rec/Das_Erste_Tagesschau.ts"})"},
  };
  TRecPreset rec;
  rec.path = "/rec";
  // In the expected path, %C and %P bring in the channel name and programme title with blanks
  // turned into underscores, joined by the syntax's own underscore.
  rec.filesyntax = "%C_%P";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.container);
    TCompPreset preset = H264Preset();
    preset.mux_tv = c.container;
    std::string part;
    ASSERT_TRUE(TVLC::BuildFileOutput(*MakeChannel(true), &preset, rec, nullptr, kNow, part));
    EXPECT_EQ(part, c.expected);
  }
}

// Radio takes the preset's mux_radio instead of mux_tv, and without a preset both kinds record as
// TS; a trailing slash on the folder is not doubled, a quote or backslash in the folder is escaped
// with a backslash inside the quoted dst, and an empty folder is refused.
TEST(VLCChainTest, FileOutputPathAndRadioContainer) {
  struct Case {
    const char* name;
    bool tv;
    bool withPreset;
    const char* folder;
    const char* expected;             // null: refused
    const char* mux_radio = nullptr;  // null: the preset's ("MP3")
  } const kCases[] = {
      {"radio takes mux_radio", false, true, "/rec/",
       R"(file{mux=raw,dst="/rec/24.03.09-20.15.07_Radio_Bayern_3.mp3"})"},
      {"no preset: TS", true, false, "/rec",
       R"(file{mux=ts{es-id-pid},dst="/rec/24.03.09-20.15.07__Das_Erste.ts"})"},
      {"radio, no preset: TS numbering its own PIDs", false, false, "/rec",
       R"(file{mux=ts,dst="/rec/24.03.09-20.15.07_Radio_Bayern_3.ts"})"},
      {"radio in MPEG-TS", false, true, "/rec",
       R"(file{mux=ts,dst="/rec/24.03.09-20.15.07_Radio_Bayern_3.ts"})", "MPEG-TS"},
      {"quote and backslash of the folder escaped", true, false, R"(/home/a"b\c)",
       R"(file{mux=ts{es-id-pid},dst="/home/a\"b\\c/24.03.09-20.15.07__Das_Erste.ts"})"},
      {"no folder", true, true, "", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TRecPreset rec;
    rec.name = "rec";
    rec.path = c.folder;
    // %T brings in the time from kNow, so every expected name starts with the same stamp.
    rec.filesyntax = "%T_%C";
    TCompPreset preset = H264Preset();
    if (c.mux_radio) preset.mux_radio = c.mux_radio;
    std::string part = "old";
    EXPECT_EQ(TVLC::BuildFileOutput(*MakeChannel(c.tv), c.withPreset ? &preset : nullptr, rec,
                                    nullptr, kNow, part),
              c.expected != nullptr);
    EXPECT_EQ(part, c.expected ? c.expected : "old");
  }
}

// Each builder stores its result in the matching MRL field as well as in the output argument, and
// every full chain is ":sout=#" followed by the optional transcode part and the output element.
TEST(VLCChainTest, TheFiveChainsAndTheirFields) {
  TVLC vlc;
  vlc.vlcip = "127.0.0.9";
  auto tv = MakeChannel(true);
  TCompPreset preset = H264Preset();
  const std::string transcode =
      "transcode{vcodec=h264,vb=500,fps=0.00,width=324,height=0,acodec=mp3,ab=64,channels=2}:";
  std::string chain;

  // The offset is added to the port: 31339 plus 2 gives 31341 in the destination.
  ASSERT_TRUE(vlc.BuildBaseChain(2, "127.0.0.1", "31339", true, chain));
  EXPECT_EQ(chain, ":sout=#http{mux=ts{es-id-pid},dst=127.0.0.1:31341}");
  EXPECT_EQ(vlc.MRLBase, chain);
  ASSERT_TRUE(vlc.BuildBaseChain(2, "127.0.0.1", "31339", false, chain));
  EXPECT_EQ(chain, ":sout=#http{mux=ts,dst=127.0.0.1:31341}");
  EXPECT_EQ(vlc.MRLBase, chain);

  ASSERT_TRUE(vlc.BuildProvideChain(*tv, &preset, "127.0.0.1", "31330", chain));
  EXPECT_EQ(chain, ":sout=#" + transcode + "http{mux=ts{es-id-pid},dst=127.0.0.1:31330}");
  EXPECT_EQ(vlc.MRLProvide, chain);

  ASSERT_TRUE(vlc.BuildProvideChain(*tv, nullptr, "127.0.0.1", "31330", chain));
  EXPECT_EQ(chain, ":sout=#http{mux=ts{es-id-pid},dst=127.0.0.1:31330}");

  TRecPreset rec;
  rec.path = "/rec";
  rec.filesyntax = "%C_%P";
  ASSERT_TRUE(vlc.BuildRecordChain(*tv, &preset, rec, nullptr, chain));
  EXPECT_EQ(chain, ":sout=#" + transcode + R"(file{mux=mkv,dst="/rec/Das_Erste_Tagesschau.mkv"})");
  EXPECT_EQ(vlc.MRLRecord, chain);

  // The custom text follows the prefix as given; with a null preset no transcode part comes before
  // it.
  ASSERT_TRUE(vlc.BuildCustomChain(*tv, nullptr, "http{mux=ts,dst=192.168.0.1:222}", chain));
  EXPECT_EQ(chain, ":sout=#http{mux=ts,dst=192.168.0.1:222}");
  EXPECT_EQ(vlc.MRLCustom, chain);

  // The online chain sends to vlcip, not to a host argument, and the preset's aallchannels adds "
  // :sout-all" after the chain; clearing it in the next step drops that option.
  ASSERT_TRUE(vlc.BuildOnlineChain(*tv, &preset, "31328", chain));
  EXPECT_EQ(chain, ":sout=#" + transcode + "http{mux=ts{es-id-pid},dst=127.0.0.9:31328} :sout-all");
  EXPECT_EQ(vlc.MRLOnline, chain);
  preset.aallchannels = false;
  ASSERT_TRUE(vlc.BuildOnlineChain(*tv, &preset, "31328", chain));
  EXPECT_EQ(chain, ":sout=#" + transcode + "http{mux=ts{es-id-pid},dst=127.0.0.9:31328}");
  ASSERT_TRUE(vlc.BuildOnlineChain(*tv, nullptr, "31328", chain));
  EXPECT_EQ(chain, ":sout=#http{mux=ts{es-id-pid},dst=127.0.0.9:31328}");

  // Radio: the TS muxer numbers the streams itself.
  auto radio = MakeChannel(false);
  const std::string audio = "transcode{acodec=mp3,ab=64,channels=2}:";
  ASSERT_TRUE(vlc.BuildProvideChain(*radio, &preset, "127.0.0.1", "31330", chain));
  EXPECT_EQ(chain, ":sout=#" + audio + "http{mux=ts,dst=127.0.0.1:31330}");
  ASSERT_TRUE(vlc.BuildOnlineChain(*radio, nullptr, "31328", chain));
  EXPECT_EQ(chain, ":sout=#http{mux=ts,dst=127.0.0.9:31328}");
  // With MPEG-TS as the radio container, the record chain uses the TS mux without PID keeping.
  preset.mux_radio = "MPEG-TS";
  ASSERT_TRUE(vlc.BuildRecordChain(*radio, &preset, rec, nullptr, chain));
  EXPECT_EQ(chain, ":sout=#" + audio + R"(file{mux=ts,dst="/rec/Radio_Bayern_3_Tagesschau.ts"})");
}

// A failed build must touch neither the output nor the stored MRL, so MRLBase keeps the chain from
// the first call.
TEST(VLCChainTest, AFailedBuildKeepsTheLastChain) {
  TVLC vlc;
  std::string chain;
  ASSERT_TRUE(vlc.BuildBaseChain(0, "127.0.0.1", "31339", true, chain));
  struct Case {
    const char* name;
    int offset;
    const char* host;
    const char* port;
  } const kCases[] = {
      {"port not a number", 0, "127.0.0.1", "313x"},
      {"port past 65535 with the offset", 5, "127.0.0.1", "65533"},
      {"host with a chain", 0, "127.0.0.1}:file{dst=/x}", "31339"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string out = "old";
    // The offset row fails because 65533 plus 5 is 65538, past the highest port 65535.
    EXPECT_FALSE(vlc.BuildBaseChain(c.offset, c.host, c.port, true, out));
    EXPECT_EQ(out, "old");
    EXPECT_EQ(vlc.MRLBase, ":sout=#http{mux=ts{es-id-pid},dst=127.0.0.1:31339}");
  }
  // The remote VLC's address is a setting of the box: not yet set, no chain.
  std::string out = "old";
  // vlcip was never set on this TVLC, so the online chain is refused.
  EXPECT_FALSE(vlc.BuildOnlineChain(*MakeChannel(true), nullptr, "31328", out));
  EXPECT_EQ(out, "old");
}

// JoinOptions takes only the first count entries, drops the empty ones and ends each kept one with
// a comma; a count past the size, such as 30 for six entries, acts as the whole list, and a count
// covering only empty slots gives an empty text.
TEST(VLCChainTest, JoinOptionsSkipsEmptySlots) {
  const std::vector<std::string> list = {"", "", ":sout-all", "", ":http-reconnect", ":x"};
  EXPECT_EQ(TVLC::JoinOptions(list, 6), ":sout-all,:http-reconnect,:x,");
  EXPECT_EQ(TVLC::JoinOptions(list, 5), ":sout-all,:http-reconnect,");
  EXPECT_EQ(TVLC::JoinOptions(list, 2), "");
  EXPECT_EQ(TVLC::JoinOptions(list, 0), "");
  EXPECT_EQ(TVLC::JoinOptions(list, 30), ":sout-all,:http-reconnect,:x,");
}

// The programme vlc_play is told of the re-stream: only a PID and a fourcc
// get in, so nothing from the stream can add a stream or an option of its
// own to libvlc's list (",", "=" and ":" separate it).
TEST(VLCChainTest, ReStreamProgramTakesOnlyAPidAndAFourcc) {
  // The rows accept PIDs such as 2, 100 and 8190 and refuse 1, 32, 0x1FFF, 0x2000 and -1; a fourcc
  // of three or five characters, or one holding a comma, equals sign, colon or blank, is refused.
  // An accepted pair gives ":ts-extra-pmt=32:1=PID:video=FOURCC", and any refusal gives an empty
  // option.
  struct {
    int id;
    const char* codec;
    const char* option;
  } const kCases[] = {
      {100, "mpgv", ":ts-extra-pmt=32:1=100:video=mpgv"},
      {8190, "h264", ":ts-extra-pmt=32:1=8190:video=h264"},
      {0x1FFF, "h264", ""},  // the null packets'
      {32, "mpgv", ""},      // the programme's own
      {2, "hevc", ":ts-extra-pmt=32:1=2:video=hevc"},
      {1, "mpgv", ""},
      {0x2000, "mpgv", ""},
      {-1, "mpgv", ""},
      {100, "mpg", ""},
      {100, "mpgv2", ""},
      {100, "", ""},
      {100, "a,10", ""},
      {100, "v=:1", ""},
      {100, "mp v", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.codec);
    EXPECT_EQ(TVLC::ReStreamProgram(c.id, c.codec), c.option);
  }
}
