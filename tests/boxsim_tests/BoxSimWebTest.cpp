// The web interface of the simulated box over real loopback HTTP: the
// answers byte for byte, the lists as the plug-ins read them, the firmware
// variants and what the box records.

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "TestBox.h"

namespace {

// One request to the box and the answer it must give; Body is compared only when Status is 200.
struct TStep {
  const char* Name;
  const char* Target;
  int Status;
  std::string Body;
};

// A whole decimal or hexadecimal number; -1 when Text is none.
int64_t Number(const std::string& Text, int Base = 10) {
  // Starts at -1 so that a failed parse keeps that value.
  int64_t value = -1;
  auto res = std::from_chars(Text.data(), Text.data() + Text.size(), value, Base);
  // Succeeds only when every character was consumed. For example, "0441" in base 10 gives 441,
  // "2f1c" in base 10 stops at 'f' and gives -1, and an empty Text gives -1.
  return res.ec == std::errc() && res.ptr == Text.data() + Text.size() ? value : -1;
}

// Runs the steps in order against one box, so each step sees the state the earlier ones left, such
// as a zap followed by a read of the current channel. A failed ASSERT here ends only the remaining
// steps, not the calling test.
void RunSteps(const TBoxSimulator& Box, const std::vector<TStep>& Steps) {
  for (const TStep& s : Steps) {
    SCOPED_TRACE(s.Name);
    TReply r = Get(Box, s.Target);
    ASSERT_TRUE(r.Reached);
    EXPECT_EQ(r.Status, s.Status);
    // Bodies of non-200 answers, such as the 404s, are not compared.
    if (s.Status == 200) {
      EXPECT_EQ(r.Body, s.Body);
    }
  }
}

// The option channels of 1100850071 as Neutrino prints them, with 10-digit ids and a UTF-8 "ü".
const std::string kSportOptionsNeutrino =
    "1100850081 Sport Süd Kamera 1\n"
    "1100850082 Sport Süd Kamera 2\n"
    "1100850083 Sport Süd Kamera 3\n";

// The step order matters: SPTS reads 1 only after it is set, and the option list is filled only
// after the zap to 1100850071.
TEST(BoxSimWeb, NeutrinoConversation) {
  TBoxSimulator box(TestSettings(TFirmware::Neutrino));
  ASSERT_TRUE(box.Start()) << box.LastError();
  RunSteps(
      box,
      {
          {"mode", "/control/getmode", 200, "tv\r\n"},
          {"record mode", "/control/setmode?status", 200, "off"},
          {"SPTS off", "/control/system?getAViAExtPlayBack", 200, "0\n"},
          {"SPTS on", "/control/system?setAViAExtPlayBack=spts", 200, "ok"},
          {"SPTS reads on", "/control/system?getAViAExtPlayBack", 200, "1\n"},
          {"settings lines", "/control/info?settings", 200,
           "Boxtype Kelbo\nvideooutput RGB\nvideoformat 16:9\n"},
          {"stream information", "/control/info?streaminfo", 200,
           "720\n576\n4500000\n16:9\n25\nstereo\r\n"},
          {"current channel", "/control/zapto", 200, "44100016dca\n"},
          {"PIDs", "/control/zapto?getallpids", 200,
           "00100 vpid\n00101 deu\n00102 eng\n00103 vtxt\n00104 pmt\n"},
          {"no option channels", "/control/zapto?getallsubchannels", 200, ""},
          {"zap with a leading zero", "/control/zapto?01100850071", 200, "ok"},
          {"zapped, printed without leading zeros", "/control/zapto", 200, "1100850071\n"},
          {"option channels", "/control/zapto?getallsubchannels", 200, kSportOptionsNeutrino},
          {"zap to an unknown id", "/control/zapto?123456789", 200, "error"},
          {"zap to a radio channel", "/control/zapto?104200012f1c", 200, "ok"},
          {"radio mode", "/control/getmode", 200, "radio\r\n"},
          {"radio PIDs", "/control/zapto?getallpids", 200, "00000 vpid\n00101 deu\n00104 pmt\n"},
          {"mode tv", "/control/setmode?tv", 200, "ok"},
          {"unknown mode", "/control/setmode?cinema", 200, "error"},
          {"message", "/control/message?nmsg=Lumivo%20is%20active!", 200, "ok"},
          {"lock", "/control/rc?lock", 200, "ok"},
          {"key", "/control/rcem?KEY_OK", 200, "ok"},
          {"unknown key", "/control/rcem?KEY_NONSENSE", 200, "error"},
          {"standby", "/control/standby?on", 200, "ok"},
          {"standby state", "/control/standby", 200, "on\n"},
          {"shutdown", "/control/shutdown", 200, "ok"},
          {"reboot", "/control/reboot", 200, "ok"},
          {"UDP stop", "/control/exec?api%20udp_stream%20stop", 200, "ok"},
          {"unknown exec", "/control/exec?rm%20-rf", 200, "error"},
          {"unknown argument", "/control/info?nonsense", 200, "error"},
          {"unknown function", "/control/nonsense", 404, ""},
          {"no such file", "/tmp/a.bmp", 404, ""},
      });
  // The end state follows the steps. Mode is "tv" because setmode?tv came after the radio zap and
  // "cinema" changed nothing. Channel 10 with id 104200012f1c is the last successful zap. Shutdown
  // and reboot each ran once.
  const TBoxState s = box.State();
  EXPECT_EQ(s.Mode, "tv");
  EXPECT_TRUE(s.Spts);
  EXPECT_TRUE(s.RcLocked);
  EXPECT_TRUE(s.Standby);
  EXPECT_EQ(s.Shutdowns, 1);
  EXPECT_EQ(s.Reboots, 1);
  EXPECT_EQ(s.CurrentChannel, 10);
  EXPECT_EQ(s.CurrentChannelId, "104200012f1c");
  // Zaps records every target as sent, including the leading zero and the refused unknown id.
  EXPECT_EQ(s.Zaps, (std::vector<std::string>{"01100850071", "123456789", "104200012f1c"}));
  // The message is stored with %20 decoded to spaces.
  EXPECT_EQ(s.Messages, std::vector<std::string>{"Lumivo is active!"});
  // Keys records the refused key as well.
  EXPECT_EQ(s.Keys, (std::vector<std::string>{"KEY_OK", "KEY_NONSENSE"}));
  // Requests holds the targets percent-decoded, so the exec call is found with real spaces.
  const std::vector<std::string> requests = box.Requests();
  ASSERT_FALSE(requests.empty());
  // The box was fresh, so the first recorded request is the first step.
  EXPECT_EQ(requests.front(), "/control/getmode");
  EXPECT_NE(std::find(requests.begin(), requests.end(), "/control/exec?api udp_stream stop"),
            requests.end());
  // ClearRecords empties both the request log and the zap record.
  box.ClearRecords();
  EXPECT_TRUE(box.Requests().empty());
  EXPECT_TRUE(box.State().Zaps.empty());
}

// Neutrino HD ids are 16 hex digits. A zap in upper case is accepted and printed back in lower
// case, while a Neutrino-style id is refused.
TEST(BoxSimWeb, NeutrinoHDConversation) {
  TBoxSimulator box(TestSettings(TFirmware::NeutrinoHD));
  ASSERT_TRUE(box.Start()) << box.LastError();
  RunSteps(box, {
                    {"settings refused", "/control/info?settings", 200, "error"},
                    {"stream information", "/control/info?streaminfo", 200,
                     "720x576\r\n16:9\r\n25fps\r\nMPEG stereo (48000)\r\n"},
                    {"current channel", "/control/zapto", 200, "bf2c044100016dca\n"},
                    {"PIDs without pcr", "/control/zapto?getallpids", 200,
                     "00100 vpid\n00101 deu\n00102 eng\n00103 vtxt\n00104 pmt\n"},
                    {"zap, upper case", "/control/zapto?B9B0001100850071", 200, "ok"},
                    {"zapped", "/control/zapto", 200, "b9b0001100850071\n"},
                    {"option channels", "/control/zapto?getallsubchannels", 200,
                     "b9b0001100850081 Sport Süd Kamera 1\n"
                     "b9b0001100850082 Sport Süd Kamera 2\n"
                     "b9b0001100850083 Sport Süd Kamera 3\n"},
                    {"a Neutrino id is no HD id", "/control/zapto?1100850071", 200, "error"},
                    {"old key names", "/control/rcem?KEY_HOME", 200, "ok"},
                });
}

// With ClockOffset -3600, rawtime must be the host's Unix seconds minus an hour, followed by one
// LF.
TEST(BoxSimWeb, BoxClockIsUnixSecondsWithItsOffset) {
  TBoxSimSettings settings = TestSettings();
  settings.ClockOffset = -3600;
  TBoxSimulator box(settings);
  ASSERT_TRUE(box.Start()) << box.LastError();
  const int64_t pc = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  TReply r = Get(box, "/control/gettime?rawtime");
  ASSERT_EQ(r.Status, 200);
  ASSERT_FALSE(r.Body.empty());
  EXPECT_EQ(r.Body.back(), '\n');
  int64_t seconds = 0;
  // Parses everything but the trailing LF. The next line requires that the digits fill it
  // completely.
  auto res = std::from_chars(r.Body.data(), r.Body.data() + r.Body.size() - 1, seconds);
  ASSERT_EQ(res.ptr, r.Body.data() + r.Body.size() - 1);
  // A 60 s tolerance covers the time between reading the host clock and the box's answer.
  EXPECT_NEAR(static_cast<double>(seconds), static_cast<double>(pc - 3600), 60.0);
}

// For each firmware and list, checks the UTF-8 XML header, that every line ends in LF, that every
// line holds at most one element, and that the listed lines appear somewhere.
TEST(BoxSimWeb, ChannelListsOneElementALine) {
  struct TCase {
    const char* Name;
    TFirmware Firmware;
    bool NameLast;
    const char* Target;
    std::vector<std::string> Lines;
  };
  const TCase kCases[] = {
      {"Neutrino bouquets",
       TFirmware::Neutrino,
       false,
       "/control/getbouquetsxml",
       {"\t<Bouquet type=\"0\" bqID=\"1\" name=\"Favoriten\" hidden=\"0\" locked=\"0\">",
        "\t\t<channel serviceID=\"6dca\" name=\"Lumi Eins\" tsid=\"0441\" onid=\"0001\"/>",
        "\t\t<channel serviceID=\"0072\" name=\"Kid&apos;s Corner\" tsid=\"0011\" onid=\"0085\"/>",
        "\t<Bouquet type=\"0\" bqID=\"2\" name=\"Versteckt\" hidden=\"1\" locked=\"0\">",
        "\t<Bouquet type=\"0\" bqID=\"3\" name=\"Nachrichten &amp; Info\" hidden=\"0\" "
        "locked=\"1\">"}},
      {"Neutrino services",
       TFirmware::Neutrino,
       false,
       "/control/getservicesxml",
       {"\t\t<transponder id=\"0011\" onid=\"0085\" frequency=\"11836000\" inversion=\"2\" "
        "symbol_rate=\"27500000\" fec_inner=\"3\" polarization=\"0\">",
        "\t\t\t<channel service_id=\"0071\" name=\"Sport Süd\" service_type=\"01\"/>",
        "\t\t\t<channel service_id=\"0073\" name=\"Kino Süd\" service_type=\"04\"/>",
        "\t\t\t<channel service_id=\"2f1c\" name=\"Radio Eins\" service_type=\"02\"/>"}},
      {"Neutrino HD bouquets",
       TFirmware::NeutrinoHD,
       false,
       "/control/getbouquetsxml",
       {"\t<Bouquet name=\"Favoriten\" hidden=\"0\" locked=\"0\">",
        "\t\t<S i=\"6dca\" n=\"Lumi Eins\" t=\"0441\" on=\"0001\" s=\"192\" frq=\"12187\"/>"}},
      {"Neutrino HD bouquets, late 2014",
       TFirmware::NeutrinoHD,
       true,
       "/control/getbouquetsxml",
       {"\t<Bouquet name=\"Favoriten\">", "\t<Bouquet name=\"Versteckt\" hidden=\"1\">",
        "\t<Bouquet name=\"Nachrichten &amp; Info\" locked=\"1\">",
        "\t\t<S i=\"6dca\" t=\"0441\" on=\"0001\" s=\"192\" frq=\"12187\" n=\"Lumi Eins\"/>",
        "\t\t<S i=\"0072\" t=\"0011\" on=\"0085\" s=\"192\" frq=\"11836\" n=\"Kid&apos;s "
        "Corner\"/>"}},
      {"Neutrino HD services",
       TFirmware::NeutrinoHD,
       false,
       "/control/getservicesxml",
       {"\t\t<TS id=\"0441\" on=\"0001\" frq=\"12187000\" inv=\"2\" sr=\"27500000\" fec=\"3\" "
        "pol=\"0\">",
        "\t\t\t<S i=\"6dcb\" n=\"Lumi Zwei HD\" v=\"64\" a=\"65\" p=\"64\" pmt=\"68\" tx=\"0\" "
        "t=\"25\" vt=\"0\"/>",
        "\t\t\t<S i=\"2f1d\" n=\"Klassik Welle\" v=\"0\" a=\"66\" p=\"0\" pmt=\"68\" tx=\"0\" "
        "t=\"2\" vt=\"0\"/>"}},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TBoxSimSettings settings = TestSettings(c.Firmware);
    // Only the "late 2014" case sets this; there the n attribute comes after frq instead of after
    // i.
    settings.Variants.BouquetsNameLast = c.NameLast;
    TBoxSimulator box(settings);
    ASSERT_TRUE(box.Start()) << box.LastError();
    TReply r = Get(box, c.Target);
    ASSERT_EQ(r.Status, 200);
    // rfind with position 0 finds only a match at the start, so this is a starts-with check.
    EXPECT_EQ(r.Body.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    std::vector<std::string> lines;
    // Each pass takes the text up to the next LF and jumps past it. A body whose last line lacks
    // an LF fails the assert, and an empty body yields no lines.
    for (size_t at = 0, end; at < r.Body.size(); at = end + 1) {
      end = r.Body.find('\n', at);
      ASSERT_NE(end, std::string::npos) << "last line without LF";
      lines.push_back(r.Body.substr(at, end - at));
    }
    for (const std::string& line : lines) {
      // One element a line: no second tag starts on it.
      const size_t first = line.find('<');
      // On a line without '<', first is npos and first + 1 wraps to 0. The search then finds
      // nothing, so lines without tags pass.
      EXPECT_EQ(line.find('<', first + 1), std::string::npos) << line;
    }
    // Only presence is checked; order and neighbouring lines are not.
    for (const std::string& expected : c.Lines)
      EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  }
}

// Reads the bouquet and service lists as the plug-ins do (patterns and id
// rules of the plug-ins) and checks that every id they derive zaps, and that
// the service type they find marks exactly the radio channels.
TEST(BoxSimWeb, ListsAgreeWithTheIdsTheBoxPrints) {
  for (TFirmware firmware : {TFirmware::Neutrino, TFirmware::NeutrinoHD}) {
    const bool hd = firmware == TFirmware::NeutrinoHD;
    SCOPED_TRACE(hd ? "Neutrino HD" : "Neutrino");
    TBoxSimulator box(TestSettings(firmware));
    ASSERT_TRUE(box.Start()) << box.LastError();
    const std::string bouquets = Get(box, "/control/getbouquetsxml").Body;
    const std::string services = Get(box, "/control/getservicesxml").Body;
    // The captures are id, name, transport stream, original network, and, for HD, position and
    // frequency. The lazy groups keep each capture within one attribute.
    const std::regex channel(
        hd ? R"re(<S i="(.*?)" n="(.*?)" t="(.*?)" on="(.*?)" s="(.*?)" frq="(.*?)".*/>)re"
           : R"re(<channel serviceID="(.*?)" name="(.*?)" tsid="(.*?)" onid="(.*?)")re");
    int checked = 0;
    for (std::sregex_iterator it(bouquets.begin(), bouquets.end(), channel), end; it != end; ++it) {
      const std::smatch& m = *it;
      std::string id;
      if (hd) {
        // The HD id is hex(frq*4 + s) followed by t, on and i. For example, 12187*4 + 192 = 48940
        // = bf2c, which gives bf2c044100016dca, the id the box prints as current.
        const int64_t position = Number(m[6]) * 4 + Number(m[5]);
        // Eight chars hold any 32-bit value in hex, which is enough for frequency*4 plus the
        // position.
        char buf[8];
        auto res = std::to_chars(buf, buf + sizeof buf, position, 16);
        id = std::string(buf, res.ptr) + m[3].str() + m[4].str() + m[1].str();
      } else {
        // The Neutrino id drops one leading zero of tsid. "0441" gives 441+0001+6dca =
        // 44100016dca, while "0011" gives 01100850072, which keeps a zero the box tolerates.
        std::string tsid = m[3];
        if (!tsid.empty() && tsid[0] == '0') tsid.erase(0, 1);
        id = tsid + m[4].str() + m[1].str();
      }
      SCOPED_TRACE(id);
      TReply zap = Get(box, "/control/zapto?" + id);
      EXPECT_EQ(zap.Body, "ok");
      const std::string printed = Get(box, "/control/zapto").Body;
      // The printed id minus its LF must occur inside the derived id. This covers Neutrino
      // printing 1100850072 for the zap target 01100850072.
      EXPECT_NE(id.find(printed.substr(0, printed.size() - 1)), std::string::npos) << printed;
      // The service entry of the channel, and its type.
      const std::regex entry(hd ? "<S i=\"" + m[1].str() + "\" n=\"(.*?)\" t=\"(.*?)\""
                                : "<channel service_id=\"" + m[1].str() +
                                      "\" name=\"(.*?)\" service_type=\"(.*?)\"");
      std::smatch e;
      ASSERT_TRUE(std::regex_search(services, e, entry));
      // The service type is decimal in the HD list ("25", "2") and hex in the Neutrino list ("01",
      // "04", "02").
      const int64_t type = Number(e[2].str(), hd ? 10 : 16);
      EXPECT_GT(type, 0);
      // A type of exactly 2 must coincide with the box reporting radio mode after the zap.
      EXPECT_EQ(type == 2, Get(box, "/control/getmode").Body == "radio\r\n");
      ++checked;
    }
    // Guards against a pattern that silently matches too few channels.
    EXPECT_GE(checked, 10);
  }
}

TEST(BoxSimWeb, GuideXmlAndCurrentEvents) {
  // Runs once with description before info1/info2 and once with it after, matching the variant
  // setting.
  for (bool infoFirst : {false, true}) {
    SCOPED_TRACE(infoFirst ? "info before description" : "description first");
    TBoxSimSettings settings = TestSettings(TFirmware::NeutrinoHD);
    settings.Variants.EpgInfoBeforeDescription = infoFirst;
    TBoxSimulator box(settings);
    ASSERT_TRUE(box.Start()) << box.LastError();
    const std::string xml =
        Get(box, "/control/epg?xml=true&channelid=bf2c044100016dca&details=true").Body;
    EXPECT_NE(xml.find("<channel_id>bf2c044100016dca</channel_id>"), std::string::npos);
    // The guide pattern of the plug-ins ([\s\S] for their DotAll), with the
    // description before or after the two infos.
    const std::string head =
        R"(<prog>[\s\S]*?<eventid>(.*?)</eventid>[\s\S]*?<start_sec>(.*?)</start_sec>)"
        R"([\s\S]*?<stop_sec>(.*?)</stop_sec>[\s\S]*?<duration_min>(.*?)</duration_min>)";
    const std::string description =
        R"([\s\S]*?<description><!\[CDATA\[([\s\S]*?)\]\]></description>)";
    const std::string infos = R"([\s\S]*?<info1><!\[CDATA\[([\s\S]*?)\]\]></info1>)"
                              R"([\s\S]*?<info2><!\[CDATA\[([\s\S]*?)\]\]></info2>)";
    // The pattern is built to match the order the variant produces. Groups 2 to 4 are start, stop
    // and duration in both orders, since head comes first.
    const std::regex prog(head + (infoFirst ? infos + description : description + infos) +
                          R"([\s\S]*?</prog>)");
    int events = 0;
    int64_t lastStop = 0;
    // Events must be back to back, each starting at the previous stop. Their duration_min must
    // equal (stop-start)/60, rounded down by integer division.
    for (std::sregex_iterator it(xml.begin(), xml.end(), prog), end; it != end; ++it, ++events) {
      const int64_t start = Number((*it)[2]), stop = Number((*it)[3]);
      EXPECT_GT(start, 0);
      EXPECT_EQ((stop - start) / 60, Number((*it)[4]));
      if (events > 0) {
        EXPECT_EQ(start, lastStop);
      }
      lastStop = stop;
    }
    // The guide of this channel holds exactly seven events.
    EXPECT_EQ(events, 7);
    EXPECT_NE(xml.find("\v"), std::string::npos);  // the title with a vertical tab is there
    // Channel id 0 names no channel, so its guide holds no event.
    TReply unknown = Get(box, "/control/epg?xml=true&channelid=0&details=true");
    EXPECT_EQ(unknown.Body.find("<prog>"), std::string::npos);
    // Current events: id, start, duration, event id, title.
    const std::string ext = Get(box, "/control/epg?ext").Body;
    // One line per channel: hex id, start, duration, event id and a non-empty title.
    const std::regex line(R"(([0-9a-f]+) (\d+) (\d+) (\d+) ([^\n]+)\n)");
    int lines = 0;
    // The loop body is empty; it only counts matches.
    for (std::sregex_iterator it(ext.begin(), ext.end(), line), end; it != end; ++it, ++lines) {
    }
    // The count must equal the channel count in the box's data.
    EXPECT_EQ(lines, static_cast<int>(box.Data().Channels.size()));
    // The first line belongs to the channel the box starts on.
    EXPECT_EQ(ext.rfind("bf2c044100016dca ", 0), 0u);
  }
}

// Each case starts a fresh box with one set of variants. Old and new key names exclude each other,
// and PidsWithPcr appends a pcr line that reuses the video PID 00100.
TEST(BoxSimWeb, FirmwareVariants) {
  struct TCase {
    const char* Name;
    TFirmware Firmware;
    TBoxVariants Variants;
    std::vector<TStep> Steps;
  };
  TBoxVariants newKeys;
  newKeys.NewKeyNames = true;
  TBoxVariants pcr;
  pcr.PidsWithPcr = true;
  const TCase kCases[] = {
      {"old key names",
       TFirmware::NeutrinoHD,
       {},
       {{"home", "/control/rcem?KEY_HOME", 200, "ok"},
        {"setup", "/control/rcem?KEY_SETUP", 200, "ok"},
        {"exit", "/control/rcem?KEY_EXIT", 200, "error"},
        {"menu", "/control/rcem?KEY_MENU", 200, "error"}}},
      {"new key names",
       TFirmware::NeutrinoHD,
       newKeys,
       {{"home", "/control/rcem?KEY_HOME", 200, "error"},
        {"setup", "/control/rcem?KEY_SETUP", 200, "error"},
        {"exit", "/control/rcem?KEY_EXIT", 200, "ok"},
        {"menu", "/control/rcem?KEY_MENU", 200, "ok"}}},
      {"PID list with pcr",
       TFirmware::NeutrinoHD,
       pcr,
       {{"pids", "/control/zapto?getallpids", 200,
         "00100 vpid\n00101 deu\n00102 eng\n00103 vtxt\n00104 pmt\n00100 pcr\n"}}},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TBoxSimSettings settings = TestSettings(c.Firmware);
    // Replaces the whole variant set; {} leaves every variant at its default.
    settings.Variants = c.Variants;
    TBoxSimulator box(settings);
    ASSERT_TRUE(box.Start()) << box.LastError();
    RunSteps(box, c.Steps);
  }
}

// With Latin1Texts, the header, the bytes and the Content-Type all say ISO-8859-1.
TEST(BoxSimWeb, OldNeutrinoSendsLatin1) {
  TBoxSimSettings settings = TestSettings(TFirmware::Neutrino);
  settings.Variants.Latin1Texts = true;
  TBoxSimulator box(settings);
  ASSERT_TRUE(box.Start()) << box.LastError();
  TReply list = Get(box, "/control/getbouquetsxml");
  EXPECT_EQ(list.Body.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", 0), 0u);
  // "\374" is the Latin-1 byte of "ü".
  EXPECT_NE(list.Body.find("name=\"Sport S\374d\""), std::string::npos);
  // 0xC3 is the first byte of "ü" in UTF-8, so finding none shows that no UTF-8 "ü" was sent.
  EXPECT_EQ(list.Body.find('\xC3'), std::string::npos);
  EXPECT_NE(list.ContentType.find("ISO-8859-1"), std::string::npos);
  // Zaps to the channel that has option channels so that the list below is filled.
  ASSERT_EQ(Get(box, "/control/zapto?1100850071").Body, "ok");
  // Thirty bytes are exactly the first line: 10 id digits, a space, "Sport S", one Latin-1 byte,
  // "d Kamera 1" and LF.
  EXPECT_EQ(Get(box, "/control/zapto?getallsubchannels").Body.substr(0, 30),
            "1100850081 Sport S\374d Kamera 1\n");
}

TEST(BoxSimWeb, OptionChannelsByEmulatedKeys) {
  struct TCase {
    const char* Name;
    std::vector<const char*> Keys;
    // The id the box gives as CurrentChannel, not the hex service id.
    int32_t Channel;  // current channel afterwards
  };
  const TCase kCases[] = {
      {"digit", {"KEY_HELP", "KEY_YELLOW", "KEY_1"}, 4},
      {"cursor up from the end",
       {"KEY_HELP", "KEY_YELLOW", "KEY_YELLOW", "KEY_YELLOW", "KEY_UP", "KEY_UP", "KEY_UP",
        "KEY_OK"},
       3},
      {"digit beyond the list", {"KEY_HELP", "KEY_YELLOW", "KEY_7"}, 2},
      {"menu not open", {"KEY_YELLOW", "KEY_2"}, 2},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TBoxSimulator box(TestSettings());
    ASSERT_TRUE(box.Start()) << box.LastError();
    // Every case starts on channel 2, whose option channels the keys move through.
    ASSERT_TRUE(box.SetCurrentChannel(2));
    for (const char* key : c.Keys)
      EXPECT_EQ(Get(box, std::string("/control/rcem?") + key).Body, "ok");
    EXPECT_EQ(box.State().CurrentChannel, c.Channel);
  }
}

}  // namespace
