/*
 * Tests building a recording's info file as a list of lines. AppendCompressionBlock describes the
 * channel and the transcoding preset, and AppendProgramBlock gives a programme's title, texts and
 * start within the recording. AppendStoppLines and AppendDurationLines add the closing lines, and
 * InfoSpanText formats the spans they show. SaveInfoFile then writes the lines whole, with CR LF
 * after each, and reports failure through its result rather than by throwing.
 */
#include "RecordInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Channel.h"
#include "ChannelProgram.h"
#include "SettingsItems.h"
#include "TempFolder.h"

namespace {

using Lines = std::vector<std::string>;

// A TDateTime span counts days, so one second is 1/86400 of a day.
constexpr double kSecond = 1.0 / 86400;

// The stream size is text, 720x576 unless given otherwise, so cases can pass empty or non-numeric
// sizes.
std::shared_ptr<TChannel> MakeChannel(bool Tv, std::string Width = "720",
                                      std::string Height = "576") {
  auto channel = std::make_shared<TChannel>();
  channel->Name = Tv ? "Das Erste" : "Radio Eins";
  channel->IsTV = Tv ? lumivo_abi::kTrue : lumivo_abi::kFalse;
  channel->StreamInfo.VideoWidth = std::move(Width);
  channel->StreamInfo.VideoHeight = std::move(Height);
  return channel;
}

// The scale uses a decimal comma, "0,5". The fixed 640x480 size is used unless the width is "0" or
// the height is empty.
TCompPreset TranscodingPreset() {
  TCompPreset p;
  p.name = "DivX";
  p.vcodec = "MPEG-4";
  p.vbitrate = "800";
  p.vscale = "0,5";
  p.vwidth = "640";
  p.vheight = "480";
  p.acodec = "MP3";
  p.abitrate = "128";
  p.achannels = "2";
  p.mux_tv = "AVI";
  p.mux_radio = "MP3";
  return p;
}

TChannelProgram MakeProgram(std::string Title, std::string Info1, std::string Info2) {
  TChannelProgram program;
  program.Title = std::move(Title);
  program.Info1 = std::move(Info1);
  program.Info2 = std::move(Info2);
  return program;
}

// The file's bytes for Expected, one CR LF after each line.
std::string WithCrLf(const Lines& Expected) {
  std::string out;
  for (const auto& line : Expected) out += line + "\r\n";
  return out;
}

}  // namespace

TEST(RecordInfoTest, SpanText) {
  struct Case {
    const char* name;
    TDateTime span;
    const char* expected;
  };
  const Case kCases[] = {
      {"zero", 0, "00:00:00"},
      {"hours minutes seconds", (3600 + 2 * 60 + 3) * kSecond, "01:02:03"},
      {"last second of a day", 86399 * kSecond, "23:59:59"},
      {"a day and an hour wraps", 1 + 3600 * kSecond, "01:00:00"},
      {"exactly a day wraps", 1, "00:00:00"},
      {"rounds to the millisecond, then cuts", 59.9996 * kSecond, "00:01:00"},
      {"cuts a part second", 59.4 * kSecond, "00:00:59"},
      {"negative", -5 * kSecond, "00:00:00"},
      {"no number", std::numeric_limits<double>::quiet_NaN(), "00:00:00"},
      {"endless", std::numeric_limits<double>::infinity(), "00:00:00"},
  };
  // Only the time-of-day part of the span is shown, so a day and an hour shows 01:00:00. 59.9996
  // seconds round to 60.000 and show as a full minute, while 59.4 seconds are cut to 59. Negative,
  // NaN and infinite spans give zeros.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InfoSpanText(c.span), c.expected);
  }
}

TEST(RecordInfoTest, CompressionBlock) {
  const TCompPreset full = TranscodingPreset();
  // Copies the full preset and applies one change to the copy.
  auto with = [&](auto Change) {
    TCompPreset p = full;
    Change(p);
    return p;
  };
  // A width of "0" or an empty height makes the block show the scale and a size taken from the
  // stream.
  const TCompPreset scaleByWidth = with([](TCompPreset& p) { p.vwidth = "0"; });
  const TCompPreset scaleByHeight = with([](TCompPreset& p) { p.vheight = ""; });
  const TCompPreset scaleDot = with([](TCompPreset& p) { p.vwidth = "0"; p.vscale = "0.3"; });
  const TCompPreset scaleUp = with([](TCompPreset& p) { p.vwidth = "0"; p.vscale = "1,5"; });
  const TCompPreset scaleText = with([](TCompPreset& p) { p.vwidth = "0"; p.vscale = "half"; });
  // 10^20 is no int64_t: a scale with more than 18 decimals is no number.
  const TCompPreset scaleTiny =
      with([](TCompPreset& p) { p.vwidth = "0"; p.vscale = "0,00000000000000000005"; });
  // Exactly 18 decimals are still read, which gives a scale so small that the size rounds to 0x0.
  const TCompPreset scale18 =
      with([](TCompPreset& p) { p.vwidth = "0"; p.vscale = "0,000000000000000001"; });
  const TCompPreset noVideo = with([](TCompPreset& p) { p.vcodec.clear(); });
  const TCompPreset noAudio = with([](TCompPreset& p) { p.acodec.clear(); });
  const Lines tvHead = {"[Compression]", "Mux: AVI", "VCodec: MPEG-4", "VBitrate: 800"};
  // The TV tail ends in a line of one space, while the raw block ends in an empty line.
  const Lines tvTail = {"ACodec: MP3", "ABitrate: 128", "AChannels: 2", " "};
  auto tv = [&](Lines Resolution) {
    Lines out = tvHead;
    out.insert(out.end(), Resolution.begin(), Resolution.end());
    out.insert(out.end(), tvTail.begin(), tvTail.end());
    return out;
  };
  const Lines raw = {"[Compression]", "No Compression (Raw Format)", ""};

  struct Case {
    const char* name;
    std::shared_ptr<TChannel> channel;
    const TCompPreset* preset;
    Lines expected;
  };
  // At a scale of 0,5, 720x576 gives 360x288. Halves go to the even number: 721 and 579 give 360.5
  // and 289.5, so 360x290; at 0.3, 5 and 15 give 1.5 and 4.5, so 2x4; at 1,5, 721 and 3 give
  // 1081.5 and 4.5, so 1082x4. A preset without the codec the channel needs, or no preset at all,
  // gives the raw block. Radio shows only the audio lines and the radio mux.
  const Case kCases[] = {
      {"TV with its own size", MakeChannel(true), &full, tv({"VResolution: 640x480"})},
      {"TV scaled, width 0", MakeChannel(true), &scaleByWidth,
       tv({"VScale: 0,5", "VResolution: 360x288"})},
      {"TV scaled, height empty", MakeChannel(true), &scaleByHeight,
       tv({"VScale: 0,5", "VResolution: 360x288"})},
      {"halves round to the even number", MakeChannel(true, "721", "579"), &scaleByWidth,
       tv({"VScale: 0,5", "VResolution: 360x290"})},
      {"decimal scale read exactly", MakeChannel(true, "5", "15"), &scaleDot,
       tv({"VScale: 0.3", "VResolution: 2x4"})},
      {"scaled up", MakeChannel(true, "721", "3"), &scaleUp,
       tv({"VScale: 1,5", "VResolution: 1082x4"})},
      {"scale no number keeps the stream size", MakeChannel(true), &scaleText,
       tv({"VScale: half", "VResolution: 720x576"})},
      {"more than 18 decimals keeps the stream size", MakeChannel(true), &scaleTiny,
       tv({"VScale: 0,00000000000000000005", "VResolution: 720x576"})},
      {"18 decimals are read", MakeChannel(true), &scale18,
       tv({"VScale: 0,000000000000000001", "VResolution: 0x0"})},
      {"stream size unknown", MakeChannel(true, "", "n/a"), &scaleByWidth,
       tv({"VScale: 0,5", "VResolution: 0x0"})},
      {"TV preset without video codec", MakeChannel(true), &noVideo, raw},
      {"TV without preset", MakeChannel(true), nullptr, raw},
      {"radio", MakeChannel(false), &full,
       {"[Compression]", "Mux: MP3", "ACodec: MP3", "ABitrate: 128", "AChannels: 2", " "}},
      {"radio preset without audio codec", MakeChannel(false), &noAudio, raw},
      {"radio without preset", MakeChannel(false), nullptr, raw},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Lines lines;
    // The preset pointer may be null.
    AppendCompressionBlock(lines, *c.channel, c.preset);
    EXPECT_EQ(lines, c.expected);
  }
}

// The whole file of a timer recording one EPG event: the compression block,
// the event's block under the timer's name and the closing lines.
TEST(RecordInfoTest, FileOfATimerWithAnEvent) {
  TempFolder folder;
  const TCompPreset preset = TranscodingPreset();
  const TChannelProgram program = MakeProgram("Tagesschau", "Nachrichten", "Mit Wetter");
  Lines playlist;
  AppendCompressionBlock(playlist, *MakeChannel(true), &preset);
  // A start 125 seconds into the recording is shown as 00:02:05.
  AppendProgramBlock(playlist, "Abendnachrichten", program, 125 * kSecond);
  // The recording is 15 minutes 4 seconds long.
  AppendDurationLines(playlist, (15 * 60 + 4) * kSecond);
  const std::string path = folder.File("Tagesschau.nfo");
  ASSERT_TRUE(SaveInfoFile(path, playlist));

  const Lines expected = {"[Compression]", "Mux: AVI", "VCodec: MPEG-4", "VBitrate: 800",
                          "VResolution: 640x480", "ACodec: MP3", "ABitrate: 128",
                          "AChannels: 2", " ",
                          "[Title]", "Abendnachrichten", " ",
                          "[Info]", "Nachrichten", " ", "Mit Wetter", " ",
                          "[Start] ", "00:02:05", " ",
                          "[Duration] ", "00:15:04", " ", " "};
  // The event block uses the timer's name as its title, and Info1 and Info2 are each followed by a
  // line of one space.
  EXPECT_EQ(ReadFile(path), WithCrLf(expected));
}

// A timer without an event over two programmes: the second block starts
// with the closing lines of the first; without a timer name the titles.
TEST(RecordInfoTest, FileOfATimerWithoutAnEvent) {
  TempFolder folder;
  Lines playlist;
  AppendCompressionBlock(playlist, *MakeChannel(false), nullptr);
  // With no timer name the programme's own title is used, and empty Info texts still get their
  // lines.
  AppendProgramBlock(playlist, "", MakeProgram("Morgenmagazin", "", ""), 0);
  // The first programme's stop at 40 minutes and its duration of 40:01 close its block before the
  // next one begins.
  AppendStoppLines(playlist, (40 * 60) * kSecond, (40 * 60 + 1) * kSecond);
  AppendProgramBlock(playlist, "", MakeProgram("Börse", "Kurse", "Märkte am Mittag"),
                     (40 * 60) * kSecond);
  AppendDurationLines(playlist, (3600 + 5) * kSecond);
  const std::string path = folder.File("Morgen.nfo");
  ASSERT_TRUE(SaveInfoFile(path, playlist));

  const Lines expected = {"[Compression]", "No Compression (Raw Format)", "",
                          "[Title]", "Morgenmagazin", " ",
                          "[Info]", "", " ", "", " ",
                          "[Start] ", "00:00:00", " ",
                          "[Stopp] ", "00:40:00", " ", "[Duration] ", "00:40:01", " ", " ",
                          "[Title]", "Börse", " ",
                          "[Info]", "Kurse", " ", "Märkte am Mittag", " ",
                          "[Start] ", "00:40:00", " ",
                          "[Duration] ", "01:00:05", " ", " "};
  EXPECT_EQ(ReadFile(path), WithCrLf(expected));
}

TEST(RecordInfoTest, SaveWritesWholeFilesWithCrLf) {
  TempFolder folder;
  const std::string path = folder.File("rec.nfo");
  // A long description with line breaks of its own keeps CR LF throughout.
  ASSERT_TRUE(SaveInfoFile(path, {"[Info]", "one\ntwo\r\nthree\rfour", "", "Grüße"}));
  // Each LF, CR LF or CR inside a line becomes CR LF, the empty entry gives a bare CR LF, and the
  // non-ASCII text is written unchanged as UTF-8.
  EXPECT_EQ(ReadFile(path), "[Info]\r\none\r\ntwo\r\nthree\r\nfour\r\n\r\nGr\xC3\xBC\xC3\x9F" "e\r\n");

  // Written again whole: a shorter text leaves nothing of the longer one.
  ASSERT_TRUE(SaveInfoFile(path, {"[Compression]"}));
  EXPECT_EQ(ReadFile(path), "[Compression]\r\n");
  // An empty list still writes a file, an empty one.
  ASSERT_TRUE(SaveInfoFile(path, {}));
  EXPECT_EQ(ReadFile(path), "");

  // Nothing but the file itself is left in the folder.
  int entries = 0;
  // Counting the folder's entries shows that no temporary or extra file stays next to the saved
  // one.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Path))
    ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(RecordInfoTest, SaveFailsWithoutThrowing) {
  TempFolder folder;
  // A folder standing in the way of the file name makes the save fail.
  std::filesystem::create_directory(folder.Path / "taken.nfo");
  struct Case {
    const char* name;
    std::string path;
  };
  const Case kCases[] = {
      {"folder missing", folder.File("missing/rec.nfo")},
      {"a folder has the name", folder.File("taken.nfo")},
      {"no name", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(SaveInfoFile(c.path, {"[Compression]"}));
  }
  // A failed save creates no missing folders, leaves no taken.nfo.tmp behind, and keeps the folder
  // that was in the way.
  EXPECT_FALSE(std::filesystem::exists(folder.Path / "missing"));
  EXPECT_FALSE(std::filesystem::exists(folder.Path / "taken.nfo.tmp"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path / "taken.nfo"));
}
