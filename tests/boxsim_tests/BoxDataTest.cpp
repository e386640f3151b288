// The box's programme and the texts made from it: channel ids in both
// firmware forms, the id lookup, the guide, and the text conversions.

#include <gtest/gtest.h>

#include <set>

#include "BoxData.h"
#include "BoxFiles.h"

namespace {

constexpr int64_t kGuideTime = 1700000000;  // 2023-11-14 22:13:20 UTC

// Each case checks both directions: ChannelIdText turns the channel at index Channel into Id, and
// FindChannel maps Id back to that same index. Uniqueness is then checked by collecting every
// channel's id in a set, whose size must equal the channel count.
TEST(BoxSimData, ChannelIdTexts) {
  const TBoxData data = MakeBoxData(kGuideTime);
  struct TCase {
    const char* Name;
    TFirmware Firmware;
    int32_t Channel;
    const char* Id;
  };
  const TCase kCases[] = {
      {"Neutrino, no leading zeros", TFirmware::Neutrino, 2, "1100850071"},
      {"Neutrino", TFirmware::Neutrino, 0, "44100016dca"},
      {"Neutrino, radio", TFirmware::Neutrino, 10, "104200012f1c"},
      {"HD: 12187 * 4 + 192 = 0xbf2c", TFirmware::NeutrinoHD, 0, "bf2c044100016dca"},
      {"HD, 16 digits", TFirmware::NeutrinoHD, 2, "b9b0001100850071"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ChannelIdText(data.Channels[static_cast<size_t>(c.Channel)], c.Firmware), c.Id);
    EXPECT_EQ(FindChannel(data, c.Firmware, c.Id), c.Channel);
  }
  // Ids are unique per firmware.
  for (TFirmware f : {TFirmware::Neutrino, TFirmware::NeutrinoHD}) {
    std::set<std::string> ids;
    for (const TSimChannel& ch : data.Channels) ids.insert(ChannelIdText(ch, f));
    EXPECT_EQ(ids.size(), data.Channels.size());
  }
}

// Leading zeros are accepted for Neutrino and upper-case hex for NeutrinoHD. An id in one
// firmware's form is not found under the other. Empty, "0", a trailing space, a sign, an extra
// digit or a non-hex word all give -1.
TEST(BoxSimData, FindChannel) {
  const TBoxData data = MakeBoxData(kGuideTime);
  struct TCase {
    const char* Id;
    TFirmware Firmware;
    int32_t Channel;
  };
  const TCase kCases[] = {
      {"01100850071", TFirmware::Neutrino, 2},
      {"0001100850071", TFirmware::Neutrino, 2},
      {"1100850071", TFirmware::NeutrinoHD, -1},
      {"BF2C044100016DCA", TFirmware::NeutrinoHD, 0},
      {"", TFirmware::Neutrino, -1},
      {"0", TFirmware::Neutrino, -1},
      {"1100850071 ", TFirmware::Neutrino, -1},
      {"-1100850071", TFirmware::Neutrino, -1},
      {"bf2c044100016dca0", TFirmware::NeutrinoHD, -1},
      {"getallpids", TFirmware::Neutrino, -1},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Id);
    EXPECT_EQ(FindChannel(data, c.Firmware, c.Id), c.Channel);
  }
}

TEST(BoxSimData, GuideCoversTheGuideTimeWithoutGaps) {
  const TBoxData data = MakeBoxData(kGuideTime);
  std::set<uint64_t> eventIds;
  for (const TSimChannel& ch : data.Channels) {
    SCOPED_TRACE(ch.Name);
    ASSERT_NE(CurrentEvent(ch, kGuideTime), nullptr);
    // The first event must start at least 1800 s before kGuideTime (kGuideTime - 3600 + 1800 =
    // kGuideTime - 1800), so the guide reaches back half an hour.
    EXPECT_LE(ch.Events.front().Start, kGuideTime - 3600 + 1800);
    for (size_t i = 1; i < ch.Events.size(); ++i)
      EXPECT_EQ(ch.Events[i].Start, ch.Events[i - 1].Start + ch.Events[i - 1].DurationSec);
    for (const TSimEvent& ev : ch.Events) eventIds.insert(ev.EventId);
  }
  // The id set matches the total event count only if no event id repeats, within a channel or
  // across channels.
  size_t events = 0;
  for (const TSimChannel& ch : data.Channels) events += ch.Events.size();
  EXPECT_EQ(eventIds.size(), events);
  // A day before the guide time, channel 0 has no running event, so the guide does not cover all
  // time.
  EXPECT_EQ(CurrentEvent(data.Channels[0], kGuideTime - 86400), nullptr);
}

TEST(BoxSimData, OptionChannels) {
  const TBoxData data = MakeBoxData(kGuideTime);
  // Channel 2 has option channels 3 to 5; a channel with none and the out-of-range index -1 both
  // give an empty list.
  EXPECT_EQ(SubChannels(data, 2), (std::vector<int32_t>{3, 4, 5}));
  EXPECT_TRUE(SubChannels(data, 0).empty());
  EXPECT_TRUE(SubChannels(data, -1).empty());
  // Option channels are in no bouquet.
  for (const TSimBouquet& b : data.Bouquets)
    for (int32_t ch : b.Channels) EXPECT_LT(data.Channels[static_cast<size_t>(ch)].Parent, 0);
}

TEST(BoxSimData, TextConversions) {
  struct TCase {
    const char* Name;
    std::string Utf8, Latin1, Xml;
  };
  const TCase kCases[] = {
      {"plain", "Lumi Eins", "Lumi Eins", "Lumi Eins"},
      {"umlaut", "Süd", "S\374d", "Süd"},  // "\374": "ü" in Latin-1
      {"entities", "Kid's <A&B> \"x\"", "Kid's <A&B> \"x\"",
       "Kid&apos;s &lt;A&amp;B&gt; &quot;x&quot;"},
      {"beyond Latin-1", "\xE2\x82\xAC 5", "? 5", "\xE2\x82\xAC 5"},
      {"broken sequence", "a\xC3", "a?", "a\xC3"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    // Latin1Text turns characters beyond Latin-1 and broken UTF-8 into '?'. XmlEscape replaces the
    // five XML specials and leaves every other byte, even a broken sequence, unchanged.
    EXPECT_EQ(Latin1Text(c.Utf8), c.Latin1);
    EXPECT_EQ(XmlEscape(c.Utf8), c.Xml);
  }
}

TEST(BoxSimData, ClockAndDateTexts) {
  struct TCase {
    int64_t Seconds;
    const char* Clock;
    const char* Date;
  };
  const TCase kCases[] = {
      {0, "00:00", "01.01.1970"},
      {kGuideTime, "22:13", "14.11.2023"},
      {951782400, "00:00", "29.02.2000"},
      {-1, "23:59", "31.12.1969"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Date);
    EXPECT_EQ(ClockText(c.Seconds), c.Clock);
    EXPECT_EQ(DateText(c.Seconds), c.Date);
  }
}

}  // namespace
