/*
 * Tests of the codec and container tables: each key is non-empty and unique, each name maps to its
 * id, mux and extension and back again, and a lookup accepts only a whole, exactly cased name from
 * its own table, giving empty otherwise.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CodecTables.h"

namespace {

// Collects each row's key in a set; an empty key, or one already in the set, fails with the label
// given.
template <typename Rows, typename Key>
void ExpectUnique(const Rows& rows, Key key, const char* what) {
  std::set<std::string_view> seen;
  for (const auto& r : rows) {
    EXPECT_FALSE(key(r).empty()) << what;
    EXPECT_TRUE(seen.insert(key(r)).second) << what << " twice: " << key(r);
  }
}

}  // namespace

TEST(CodecTablesTest, NamesAndIdentifiersAreUniqueAndRoundTrip) {
  // Generic, since both codec tables and the container table each have a Name but are of different
  // row types.
  const auto name = [](const auto& r) { return r.Name; };
  const auto id = [](const TCodecRow& r) { return r.Id; };
  ExpectUnique(VideoCodecs(), name, "video codec name");
  ExpectUnique(VideoCodecs(), id, "video codec id");
  ExpectUnique(AudioCodecs(), name, "audio codec name");
  ExpectUnique(AudioCodecs(), id, "audio codec id");
  ExpectUnique(ContainerFormats(), name, "container name");
  ExpectUnique(
      ContainerFormats(), [](const TContainerRow& r) { return r.Mux; }, "mux");
  ExpectUnique(
      ContainerFormats(), [](const TContainerRow& r) { return r.Ext; }, "extension");

  for (const auto& r : VideoCodecs()) {
    EXPECT_EQ(VideoCodecId(r.Name), r.Id);
    EXPECT_EQ(VideoCodecName(r.Id), r.Name);
  }
  for (const auto& r : AudioCodecs()) {
    EXPECT_EQ(AudioCodecId(r.Name), r.Id);
    EXPECT_EQ(AudioCodecName(r.Id), r.Name);
  }
  for (const auto& r : ContainerFormats()) {
    EXPECT_EQ(ContainerMux(r.Name), r.Mux);
    EXPECT_EQ(ContainerName(r.Mux), r.Name);
    EXPECT_EQ(r.Ext.front(), '.') << r.Name;
  }
}

// VP8 gives VP80, so ids differ from names; h-264, H-26 and "MP3 " show that a different case, a
// prefix and a trailing blank all miss.
TEST(CodecTablesTest, LookupsMatchWholeNamesOfTheirOwnTableOnly) {
  struct Case {
    const char* name;
    std::string_view got, expected;
  } const kCases[] = {
      {"video id", VideoCodecId("WMV1"), "WMV1"},
      {"video id keeps its case", VideoCodecId("VP8"), "VP80"},
      {"AAC", AudioCodecId("MPEG 4 Audio (AAC)"), "mp4a"},
      {"extension, not mux", ContainerExtension("MP3"), ".mp3"},
      {"mux of MP3", ContainerMux("MP3"), "raw"},
      {"OGG extension", ContainerExtension("OGG/OGM"), ".ogm"},
      {"audio name asked of video table", VideoCodecId("MPEG Audio"), ""},
      {"other case", VideoCodecId("h-264"), ""},
      {"prefix", VideoCodecId("H-26"), ""},
      {"trailing blank", AudioCodecId("MP3 "), ""},
      {"empty", ContainerExtension(""), ""},
      {"id is not a name", VideoCodecId("h264"), ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.expected);
  }
}
