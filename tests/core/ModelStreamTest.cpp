// The records of the model's binary format, pinned byte for byte, and the
// readers' handling of broken input.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "BinaryStream.h"
#include "Bouquet.h"
#include "CompPresetStream.h"
#include "Compression.h"
#include "Kelbo.h"
#include "ModelTestUtil.h"

using namespace model_test;

namespace {

// Serializes any model object through its own WriteToStream and returns the bytes it produced.
template <typename T>
std::string Written(const T& Object) {
  TByteWriter w;
  Object.WriteToStream(w);
  return w.Take();
}

}  // namespace

TEST(ModelStream, ProgrammeRecord) {
  TChannelProgram p;
  p.Index = 2;
  p.ChannelID = "c1";
  p.EventID = "e9";
  p.Start = 1.5;
  p.Stop = 2.0;
  p.StartText = "s";
  p.StartTime = "t";
  p.DurationSec = "60";
  p.ElapsedSec = "";
  p.DurationMin = "1";
  p.ElapsedMin = "0";
  p.Title = "T";
  p.Info1 = "i";
  p.Info2 = "";
  p.HasTimer = true;
  p.StartSec = "999";  // not stored
  // The expected bytes fix the order of every field, with no tag between them. Any field added,
  // dropped or moved in WriteToStream changes these bytes, and StartSec has no place among them.
  EXPECT_EQ(Hex(Written(p)),
            "02 00 00 00 "                      // Index
            "02 00 00 00 63 31 "                // ChannelID
            "02 00 00 00 65 39 "                // EventID
            "00 00 00 00 00 00 F8 3F "          // Start
            "00 00 00 00 00 00 00 40 "          // Stop
            "01 00 00 00 73 "                   // StartText
            "01 00 00 00 74 "                   // StartTime
            "02 00 00 00 36 30 "                // DurationSec
            "00 00 00 00 "                      // ElapsedSec
            "01 00 00 00 31 "                   // DurationMin
            "01 00 00 00 30 "                   // ElapsedMin
            "01 00 00 00 54 "                   // Title
            "01 00 00 00 69 "                   // Info1
            "00 00 00 00 "                      // Info2: none
            "01 00 00 00");                     // HasTimer
}

TEST(ModelStream, StreamInfoRecord) {
  TStreamInfo s;
  s.Resolution = "r";
  s.VideoWidth = "w";
  s.VideoHeight = "h";
  s.AspectRatio = "a";
  s.Bitrate = "b";
  s.Framerate = "f";
  s.AudioMode = "m";
  s.VideoPID = "v";
  s.PMTPID = "p";
  s.AudioPIDs = "A";
  s.AudioNames = "N";
  s.AudioPIDCount = 3;
  s.ListAllAudioTracks = false;  // not stored
  s.SelectedAudioTrack = 5;      // not stored
  EXPECT_EQ(Hex(Written(s)),
            "01 00 00 00 72 01 00 00 00 77 01 00 00 00 68 "              // r w h
            "01 00 00 00 61 01 00 00 00 62 01 00 00 00 66 "              // a b f
            "01 00 00 00 6D 01 00 00 00 76 01 00 00 00 70 "              // m v p
            "01 00 00 00 41 01 00 00 00 4E 03 00 00 00");                // A N count
}

TEST(ModelStream, ChannelRecord) {
  TChannel c;
  c.IsTV = 0xFF;
  c.EPGCurrent = true;
  c.BouquetIndex = 1;
  c.ChannelIndex = 2;
  c.GlobalIndex = 3;
  c.SubChannelIndex = 4;
  c.Name = "n";
  c.ChannelID = "i";
  c.LastEPGFetch = 0;
  c.IsSubChannel = true;
  c.ProgramIndex = 9;                 // not stored
  c.CurrentProgram.Title = "current";  // not stored
  EXPECT_EQ(Hex(Written(c)),
            "01 00 00 00 01 00 00 00 "               // IsTV, EPGCurrent
            "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 "  // indexes
            "01 00 00 00 6E 01 00 00 00 69 "          // Name, ChannelID
            "00 00 00 00 "                            // SubChannelList
            "00 00 00 00 00 00 00 00 "                // LastEPGFetch
            "00 00 00 00 "                            // no programmes
            "01 00 00 00 "                            // IsSubChannel
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST(ModelStream, BouquetRecord) {
  TBouquet b;
  b.Data.Name = "01. B";
  b.Data.BouquetIndex = 0;
  b.LastChannelIndex = 5;
  b.Flag = false;
  EXPECT_EQ(Hex(Written(b)),
            "05 00 00 00 30 31 2E 20 42 00 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00");
}

TEST(ModelStream, BoxRecordWithoutBouquetsIsACountAndTheName) {
  TKelbo box;
  box.name = "Box";
  EXPECT_EQ(Hex(Record(box)), "00 00 00 00 03 00 00 00 42 6F 78");
}

TEST(ModelStream, CompressionPresetRecord) {
  TCompPreset p;
  p.Index = 3;
  p.name = "n";
  p.vcodec = "vc";
  p.vbitrate = "";
  p.vscale = "0,45";
  p.vwidth = "w";
  p.vheight = "h";
  p.vfps = "f";
  p.acodec = "ac";
  p.abitrate = "b";
  p.achannels = "2";
  p.aallchannels = false;  // not stored
  p.mux_tv = "ts";         // not stored
  TByteWriter w;
  WriteCompPreset(w, p);
  EXPECT_EQ(Hex(w.Bytes()),
            "03 00 00 00 "                                         // Index
            "01 00 00 00 6E 02 00 00 00 76 63 00 00 00 00 "        // name vcodec vbitrate
            "04 00 00 00 30 2C 34 35 01 00 00 00 77 "              // vscale vwidth
            "01 00 00 00 68 01 00 00 00 66 02 00 00 00 61 63 "     // vheight vfps acodec
            "01 00 00 00 62 01 00 00 00 32");                      // abitrate achannels

  // Reading into a preset sets only the stored fields, so mux_tv and aallchannels keep the values
  // the target had.
  TCompPreset target;
  target.mux_tv = "mine";
  target.aallchannels = true;
  TByteReader r(w.Bytes());
  ASSERT_TRUE(ReadCompPreset(r, target));
  EXPECT_EQ(target.Index, 3);
  EXPECT_EQ(target.vscale, "0,45");
  EXPECT_EQ(target.achannels, "2");
  EXPECT_EQ(target.mux_tv, "mine");
  EXPECT_TRUE(target.aallchannels);

  // This input is one byte short of a full preset. The read fails, and the target keeps every
  // field, even name, which comes before the cut, so a failing read leaves the target as it was.
  const std::string cut = w.Bytes().substr(0, w.Size() - 1);
  TByteReader broken(cut);
  TCompPreset untouched;
  untouched.name = "keep";
  EXPECT_FALSE(ReadCompPreset(broken, untouched));
  EXPECT_EQ(untouched.name, "keep");
  EXPECT_EQ(untouched.vcodec, "");
}

TEST(ModelStream, NestedRecordsFollowEachOtherWithoutTags) {
  TBouquet b;
  b.Data.Name = "B";
  auto c = MakeChannel("n", "i");
  c->Programs = {MakeProgram("T", 1.5, 2.0)};
  AddChannel(b, c);
  const std::string bytes = Written(b);
  const std::string channel = Written(*c);
  // The bouquet's bytes are its own fields, sized here for the one-letter name, followed by the
  // channel record exactly as Written gives it alone. Records nest by plain concatenation, and the
  // programme record sits inside the channel's in the same way.
  EXPECT_EQ(bytes.size(), 4 + 1 + 4 + 4 + 4 + 4 + channel.size());
  EXPECT_EQ(bytes.substr(bytes.size() - channel.size()), channel);
  EXPECT_NE(channel.find(Written(*c->Programs[0])), std::string::npos);
}

TEST(ModelStream, ReadingBackIsIdentical) {
  TKelbo box;
  FillBox(box, "Living room", "A");
  const std::string bytes = Record(box);
  TKelbo copy;
  TByteReader r(bytes);
  // A box that is written and read back consumes every byte and writes the same bytes again, so
  // reader and writer agree field for field.
  ASSERT_TRUE(copy.ReadFromStream(r));
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(copy.name, "Living room");
  EXPECT_EQ(Record(copy), bytes);
  auto tv = copy.GetBouquet(0)->GetChannel(0);
  EXPECT_EQ(tv->IsTV, 0xFF) << "read back in the plug-in records' form";
  EXPECT_EQ(copy.Bouquets.Text(1), "02. Empty A");
  EXPECT_EQ(copy.GetBouquet(0)->Channels.Text(1), "02. Radio: Sub A");
  EXPECT_EQ(tv->Programs[0]->StartSec, "") << "StartSec is not stored";
  // The UTF-8 text in Info2 survives the round trip byte for byte.
  EXPECT_EQ(tv->Programs[0]->Info2, "Die Nachrichten des Tages, \xC3\xBC" "berall. A");
}

TEST(ModelStream, ReadingIntoAnObjectKeepsWhatIsNotStored) {
  TChannel source;
  source.Name = "src";
  source.Programs = {MakeProgram("new", 3, 4)};
  const std::string bytes = Written(source);

  TChannel target;
  target.CurrentProgram.Title = "now";
  target.NextProgram.Title = "next";
  target.ProgramIndex = 4;
  target.StreamInfo.SelectedAudioTrack = 2;
  target.StreamInfo.ListAllAudioTracks = false;
  target.Programs = {MakeProgram("old1", 1, 2), MakeProgram("old2", 2, 3)};
  TByteReader r(bytes);
  // A read replaces every stored field, including the whole Programs list, where two old entries
  // become one. Fields with no place in the record keep the target's values.
  ASSERT_TRUE(target.ReadFromStream(r));
  EXPECT_EQ(target.Name, "src");
  ASSERT_EQ(target.Programs.size(), 1u);
  EXPECT_EQ(target.Programs[0]->Title, "new");
  EXPECT_EQ(target.CurrentProgram.Title, "now");
  EXPECT_EQ(target.NextProgram.Title, "next");
  EXPECT_EQ(target.ProgramIndex, 4);
  EXPECT_EQ(target.StreamInfo.SelectedAudioTrack, 2);
  EXPECT_FALSE(target.StreamInfo.ListAllAudioTracks);

  TChannelProgram p;
  p.StartSec = "1700000000";
  const std::string programme = Written(*source.Programs[0]);
  TByteReader pr(programme);
  ASSERT_TRUE(p.ReadFromStream(pr));
  EXPECT_EQ(p.Title, "new");
  // StartSec is not stored, so it keeps its earlier value through a programme read.
  EXPECT_EQ(p.StartSec, "1700000000");
}

TEST(ModelStream, AnEmptyStreamChangesNothing) {
  TKelbo box;
  FillBox(box, "Box", "A");
  const std::string before = Record(box);
  TByteReader r("");
  // An empty stream fails at the first field and leaves the filled box byte for byte as it was.
  EXPECT_FALSE(box.ReadFromStream(r));
  EXPECT_EQ(Record(box), before);
  TChannelProgram p;
  TByteReader pr("");
  EXPECT_FALSE(p.ReadFromStream(pr));
  // A default programme's Title is "..." here, and the failed read leaves it unchanged.
  EXPECT_EQ(p.Title, "...");
}

// Untrusted bytes, as a cache file or an /object answer may bring them:
// every case fails and leaves the box exactly as it was.
TEST(ModelStream, BrokenRecordsLeaveTheBoxUnchanged) {
  // A good record of another box, used as the base for the cut prefixes and for the changed
  // length.
  TKelbo source;
  FillBox(source, "Source", "S");
  const std::string good = Record(source);

  // Collects whatever Fill writes into one byte string.
  auto build = [](const std::function<void(TByteWriter&)>& Fill) {
    TByteWriter w;
    Fill(w);
    return w.Take();
  };
  // One bouquet holding one channel whose body is given.
  auto oneChannel = [&](const std::function<void(TByteWriter&)>& Channel) {
    // Writes a record with one bouquet, up to a channel count of 1, followed by the given channel
    // body.
    return build([&](TByteWriter& w) {
      w.WriteInteger(1);
      w.WriteShortString("01. B");
      w.WriteInteger(0);
      w.WriteInteger(0);
      w.WriteBoolean(false);
      w.WriteInteger(1);
      Channel(w);
      // Plenty of bytes behind: the failure must come from the field itself.
      w.WriteRaw(std::string(4096, '\0'));
    });
  };
  // Writes a channel's fields up to LastEPGFetch, so the next integer is read as the programme
  // count.
  auto channelHead = [](TByteWriter& w) {
    w.WriteBoolean(true);
    w.WriteBoolean(true);
    for (int i = 0; i < 4; ++i) w.WriteInteger(0);
    w.WriteShortString("n");
    w.WriteShortString("i");
    w.WriteString("");
    w.WriteDateTime(0);
  };

  // A copy of the good record in which only the first bouquet name's length is changed; everything
  // after it stays as it was.
  std::string shortLength = good;
  // The first bouquet name's length field: 4 bytes into the record.
  shortLength[4] = '\x00';
  shortLength[5] = '\x01';  // 256

  struct Case {
    std::string name;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"negative bouquet count", build([](TByteWriter& w) {
         // Counts of -1 and 0x7FFFFFFF, followed by a little data, must fail on the count itself.
         w.WriteInteger(-1);
         w.WriteString("x");
       })},
      {"huge bouquet count", build([](TByteWriter& w) {
         w.WriteInteger(0x7FFFFFFF);
         w.WriteString("x");
       })},
      {"short string length 256", shortLength},
      {"negative programme count", oneChannel([&](TByteWriter& w) {
         channelHead(w);
         w.WriteInteger(-5);
       })},
      {"huge programme count", oneChannel([&](TByteWriter& w) {
         channelHead(w);
         w.WriteInteger(0x7FFFFFFF);
       })},
      {"huge text length", oneChannel([&](TByteWriter& w) {
         w.WriteBoolean(true);
         w.WriteBoolean(true);
         for (int i = 0; i < 4; ++i) w.WriteInteger(0);
         w.WriteShortString("n");
         w.WriteShortString("i");
         w.WriteInteger(0x7FFFFFF0);  // SubChannelList
       })},
      {"negative text length", oneChannel([&](TByteWriter& w) {
         w.WriteBoolean(true);
         w.WriteBoolean(true);
         for (int i = 0; i < 4; ++i) w.WriteInteger(0);
         w.WriteInteger(-1);  // Name
       })},
      {"NaN date-time", oneChannel([&](TByteWriter& w) {
         w.WriteBoolean(true);
         w.WriteBoolean(true);
         for (int i = 0; i < 4; ++i) w.WriteInteger(0);
         w.WriteShortString("n");
         w.WriteShortString("i");
         w.WriteString("");
         // The date field gets raw bytes that the case name calls NaN, and the read must fail on
         // them.
         w.WriteRaw(Bytes("01 00 00 00 00 00 F8 7F"));
       })},
  };
  // Every prefix of a good record: the stream may end anywhere.
  for (size_t n = 1; n < good.size(); n += (n < 64 ? 1 : 37))
    cases.push_back({"cut after " + std::to_string(n) + " bytes", good.substr(0, n)});

  TKelbo box;
  FillBox(box, "Mine", "M");
  // Kept to check that a failing read replaces no bouquet object, not just that the bytes match.
  const auto bouquetBefore = box.GetBouquet(0);
  const std::string before = Record(box);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TByteReader r(c.bytes);
    // Each broken record must fail and leave the name, the bouquet objects and every byte of the
    // box's record as they were.
    EXPECT_FALSE(box.ReadFromStream(r));
    EXPECT_EQ(box.name, "Mine");
    EXPECT_EQ(box.GetBouquet(0), bouquetBefore) << "the same objects, not copies";
    EXPECT_EQ(Record(box), before);
  }
}

// The /object path: decompress, then read. Broken or oversized answers are
// refused before anything is read.
TEST(ModelStream, BrokenObjectAnswersLeaveTheBoxUnchanged) {
  TKelbo source;
  FillBox(source, "Server", "S");
  const std::string record = Record(source);
  // The bomb is the good record followed by 8 MiB of zeros. It compresses small but decompresses
  // past the 1 MiB limit used below.
  const std::string body = CompressStream(record);
  const std::string bomb = CompressStream(record + std::string(size_t{8} << 20, '\0'));

  struct Case {
    const char* name;
    std::string body;
  } const cases[] = {
      {"not zlib", "<html>401 Unauthorized</html>"},
      {"cut short", body.substr(0, body.size() - 10)},
      {"bomb", bomb},
      {"compressed broken record", CompressStream(record.substr(0, record.size() - 1))},
  };
  TKelbo box;
  FillBox(box, "Mine", "M");
  const std::string before = Record(box);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string plain;
    // A body that does not decompress within 1 MiB is never read, and a body that does decompress
    // must then fail to read. Either way, the box's bytes stay as they were.
    if (DecompressStream(c.body, plain, size_t{1} << 20)) {
      TByteReader r(plain);
      EXPECT_FALSE(box.ReadFromStream(r));
    }
    EXPECT_EQ(Record(box), before);
  }

  std::string plain;
  // After all the failures, the good body still decompresses and reads, leaving the box equal to
  // the source's record.
  ASSERT_TRUE(DecompressStream(body, plain, size_t{1} << 20));
  TByteReader r(plain);
  ASSERT_TRUE(box.ReadFromStream(r));
  EXPECT_EQ(Record(box), record);
}
