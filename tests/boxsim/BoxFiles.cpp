/*
 * Renders the simulated programme of TBoxData as the text answers of the box's web interface, in
 * the Neutrino or Neutrino HD dialect and with the release differences of TBoxVariants. Helpers in
 * the anonymous namespace format numbers (Dec, DecU, Hex), XML attributes and CDATA sections, and
 * group channels into transponders; the public functions build each answer as one string from
 * them. Every function only reads what it is given and keeps no state, so calls may come in any
 * order. XmlHead only names the encoding that Latin1Texts selects; converting the text itself is
 * left to Latin1Text.
 */
#include "BoxFiles.h"

#include <charconv>
#include <utility>
#include <vector>

namespace {

// Signed decimal via std::to_chars; zeros pad a non-negative value up to MinDigits, so Dec(7, 2)
// gives "07", while a negative value is never padded. 24 bytes hold any int64_t.
std::string Dec(int64_t Value, int MinDigits = 1) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, Value);
  std::string out(buf, res.ptr);
  if (Value >= 0 && static_cast<int>(out.size()) < MinDigits)
    out.insert(0, static_cast<size_t>(MinDigits) - out.size(), '0');
  return out;
}

// Unsigned counterpart, for event ids that may lie beyond the int64_t range; no padding.
std::string DecU(uint64_t Value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, res.ptr);
}

// Lower-case hexadecimal, zero-padded to MinDigits: Hex(0x2B, 4) gives "002b". 17 bytes hold the
// 16 digits of any uint64_t.
std::string Hex(uint64_t Value, int MinDigits = 1) {
  char buf[17];
  auto res = std::to_chars(buf, buf + sizeof buf, Value, 16);
  std::string out(buf, res.ptr);
  if (static_cast<int>(out.size()) < MinDigits)
    out.insert(0, static_cast<size_t>(MinDigits) - out.size(), '0');
  return out;
}

// Starts with a blank so attributes can be chained directly: Attr("n", "A&B") gives '
// n="A&amp;B"'.
std::string Attr(std::string_view Name, std::string_view Value) {
  std::string out = " ";
  out += Name;
  out += "=\"";
  out += XmlEscape(Value);
  out += '"';
  return out;
}

// Only the declared encoding changes with Latin1Texts; the text itself is converted elsewhere.
std::string XmlHead(const TBoxVariants& Variants) {
  return Variants.Latin1Texts ? "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                              : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

std::string CData(std::string_view Text) {
  // "]]>" would end the section early: split it over two sections.
  std::string out = "<![CDATA[";
  size_t from = 0;
  for (size_t at = Text.find("]]>"); at != std::string_view::npos; at = Text.find("]]>", from)) {
    // The cut falls after the two brackets: "a]]>b" becomes <![CDATA[a]]]]><![CDATA[>b]]>, the
    // first section ending in "]]" and the ">" opening the next, so no section holds the
    // terminator.
    out.append(Text.substr(from, at + 2 - from));
    out += "]]><![CDATA[";
    from = at + 2;
  }
  out.append(Text.substr(from));
  out += "]]>";
  return out;
}

// Channels grouped by transport stream, in order of first appearance.
std::vector<std::vector<int32_t>> Transponders(const TBoxData& Data) {
  // Each channel is compared with the first member of every group so far, on both transport stream
  // id and original network id; a channel with a known pair joins that group, keeping channel
  // order inside it. That first member later supplies the transponder's frequency in ServicesXml.
  std::vector<std::vector<int32_t>> groups;
  for (size_t i = 0; i < Data.Channels.size(); ++i) {
    const TSimChannel& ch = Data.Channels[i];
    bool placed = false;
    for (auto& group : groups) {
      const TSimChannel& first = Data.Channels[static_cast<size_t>(group.front())];
      if (first.TransportStreamId == ch.TransportStreamId &&
          first.OriginalNetworkId == ch.OriginalNetworkId) {
        group.push_back(static_cast<int32_t>(i));
        placed = true;
        break;
      }
    }
    if (!placed) groups.push_back({static_cast<int32_t>(i)});
  }
  return groups;
}

// Number is the 1-based position given by BouquetsXml and becomes bqID; hidden and locked are
// always written as 0 or 1, and each channel is named by service, stream and network id in four
// hex digits.
void AppendNeutrinoBouquet(std::string& Out, const TBoxData& Data, const TSimBouquet& B,
                           size_t Number) {
  Out += "\t<Bouquet type=\"0\" bqID=\"" + Dec(static_cast<int64_t>(Number)) + "\"" +
         Attr("name", B.Name) + Attr("hidden", B.Hidden ? "1" : "0") +
         Attr("locked", B.Locked ? "1" : "0") + ">\n";
  for (int32_t pos : B.Channels) {
    const TSimChannel& ch = Data.Channels[static_cast<size_t>(pos)];
    Out += "\t\t<channel" + Attr("serviceID", Hex(ch.ServiceId, 4)) + Attr("name", ch.Name) +
           Attr("tsid", Hex(ch.TransportStreamId, 4)) + Attr("onid", Hex(ch.OriginalNetworkId, 4)) +
           "/>\n";
  }
  Out += "\t</Bouquet>\n";
}

// NameLast selects the later Neutrino HD layout: flags only when set and n after the ids;
// otherwise both flags as 0 or 1 and n right after i. Position and frequency stay decimal, e.g.
// s="192" frq="11836".
void AppendHDBouquet(std::string& Out, const TBoxData& Data, const TSimBouquet& B, bool NameLast) {
  Out += "\t<Bouquet" + Attr("name", B.Name);
  if (NameLast) {
    if (B.Hidden) Out += Attr("hidden", "1");
    if (B.Locked) Out += Attr("locked", "1");
  } else {
    Out += Attr("hidden", B.Hidden ? "1" : "0") + Attr("locked", B.Locked ? "1" : "0");
  }
  Out += ">\n";
  for (int32_t pos : B.Channels) {
    const TSimChannel& ch = Data.Channels[static_cast<size_t>(pos)];
    std::string ids = Attr("t", Hex(ch.TransportStreamId, 4)) +
                      Attr("on", Hex(ch.OriginalNetworkId, 4)) +
                      Attr("s", Dec(ch.SatellitePosition)) + Attr("frq", Dec(ch.FrequencyMHz));
    Out += "\t\t<S" + Attr("i", Hex(ch.ServiceId, 4));
    Out += NameLast ? ids + Attr("n", ch.Name) : Attr("n", ch.Name) + ids;
    Out += "/>\n";
  }
  Out += "\t</Bouquet>\n";
}

}  // namespace

// Escapes byte by byte, so UTF-8 multi-byte sequences pass through unchanged.
std::string XmlEscape(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (char c : Text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Latin1Text(std::string_view Utf8) {
  std::string out;
  out.reserve(Utf8.size());
  // Walks lead bytes: ASCII is copied, a lead byte's high bits give the length (110xxxxx two,
  // 1110xxxx three, 11110xxx four), and a stray continuation byte gets length 0.
  for (size_t i = 0; i < Utf8.size();) {
    auto b = static_cast<unsigned char>(Utf8[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    // A sequence cut off by the end of the text, or missing a 10xxxxxx continuation, yields one
    // "?" and resumes at the next byte, so each bad byte costs one "?".
    bool whole = len != 0 && i + len <= Utf8.size();
    for (size_t k = 1; whole && k < len; ++k)
      whole = (static_cast<unsigned char>(Utf8[i + k]) & 0xC0) == 0x80;
    if (!whole) {
      out += '?';
      ++i;
      continue;
    }
    if (len == 2) {
      // Only two-byte sequences can reach Latin-1: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, "é";
      // three- and four-byte ones lie beyond U+00FF and become a single "?" each.
      unsigned cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(Utf8[i + 1]) & 0x3Fu);
      out += cp <= 0xFF ? static_cast<char>(cp) : '?';
    } else {
      out += '?';
    }
    i += len;
  }
  return out;
}

std::string BouquetsXml(const TBoxData& Data, TFirmware Firmware, const TBoxVariants& Variants) {
  std::string out = XmlHead(Variants) + "<zapit>\n";
  for (size_t i = 0; i < Data.Bouquets.size(); ++i) {
    if (Firmware == TFirmware::Neutrino)
      AppendNeutrinoBouquet(out, Data, Data.Bouquets[i], i + 1);
    else
      AppendHDBouquet(out, Data, Data.Bouquets[i], Variants.BouquetsNameLast);
  }
  out += "</zapit>\n";
  return out;
}

std::string ServicesXml(const TBoxData& Data, TFirmware Firmware, const TBoxVariants& Variants) {
  const bool hd = Firmware == TFirmware::NeutrinoHD;
  // Every channel goes under one fixed satellite entry at 19.2E; only the HD form carries api="3"
  // and the position attribute.
  std::string out = XmlHead(Variants) + (hd ? "<zapit api=\"3\">\n" : "<zapit>\n");
  out += hd ? "\t<sat name=\"Sat 19.2E\" position=\"192\" diseqc=\"-1\" uncommitted=\"-1\">\n"
            : "\t<sat name=\"Sat 19.2E\" diseqc=\"0\">\n";
  for (const auto& group : Transponders(Data)) {
    const TSimChannel& tp = Data.Channels[static_cast<size_t>(group.front())];
    // Frequency goes out in kHz: 11836 MHz gives "11836000". Symbol rate, FEC, inversion and
    // polarisation are the same fixed values for every transponder.
    std::string kHz = Dec(static_cast<int64_t>(tp.FrequencyMHz) * 1000);
    if (hd)
      out += "\t\t<TS" + Attr("id", Hex(tp.TransportStreamId, 4)) +
             Attr("on", Hex(tp.OriginalNetworkId, 4)) + Attr("frq", kHz) +
             " inv=\"2\" sr=\"27500000\" fec=\"3\" pol=\"0\">\n";
    else
      out += "\t\t<transponder" + Attr("id", Hex(tp.TransportStreamId, 4)) +
             Attr("onid", Hex(tp.OriginalNetworkId, 4)) + Attr("frequency", kHz) +
             " inversion=\"2\" symbol_rate=\"27500000\" fec_inner=\"3\" polarization=\"0\">\n";
    for (int32_t pos : group) {
      const TSimChannel& ch = Data.Channels[static_cast<size_t>(pos)];
      if (hd) {
        // A channel without audio tracks writes a="0"; v and p both carry the video PID, which is
        // 0 on radio channels. The service type is decimal here (0x19 gives "25") but two hex
        // digits in the Neutrino form ("19").
        uint16_t audio = ch.Audio.empty() ? 0 : ch.Audio.front().Pid;
        out += "\t\t\t<S" + Attr("i", Hex(ch.ServiceId, 4)) + Attr("n", ch.Name) +
               Attr("v", Hex(ch.VideoPid)) + Attr("a", Hex(audio)) + Attr("p", Hex(ch.VideoPid)) +
               Attr("pmt", Hex(ch.PmtPid)) + Attr("tx", Hex(ch.TeletextPid)) +
               Attr("t", Dec(ch.ServiceType)) + Attr("vt", "0") + "/>\n";
      } else {
        out += "\t\t\t<channel" + Attr("service_id", Hex(ch.ServiceId, 4)) + Attr("name", ch.Name) +
               Attr("service_type", Hex(ch.ServiceType, 2)) + "/>\n";
      }
    }
    out += hd ? "\t\t</TS>\n" : "\t\t</transponder>\n";
  }
  out += "\t</sat>\n</zapit>\n";
  return out;
}

std::string EpgXml(const TBoxData& Data, int32_t Channel, TFirmware Firmware,
                   const TBoxVariants& Variants) {
  std::string out = XmlHead(Variants) + "<epglist>\n";
  // An out-of-range Channel, -1 included, still gives a well-formed empty list with head and
  // closing tag.
  if (Channel < 0 || static_cast<size_t>(Channel) >= Data.Channels.size())
    return out + "</epglist>\n";
  const TSimChannel& ch = Data.Channels[static_cast<size_t>(Channel)];
  out += "\t<channel_id>" + ChannelIdText(ch, Firmware) + "</channel_id>\n";
  out += "\t<channel_name>" + CData(ch.Name) + "</channel_name>\n";
  for (const TSimEvent& ev : ch.Events) {
    // Stop is derived, not stored; duration_min truncates, so 5400 s gives 90 and 89 s gives 1.
    const int64_t stop = ev.Start + ev.DurationSec;
    const std::string infos = "\t\t<info1>" + CData(ev.Info1) + "</info1>\n" + "\t\t<info2>" +
                              CData(ev.Info2) + "</info2>\n";
    const std::string description = "\t\t<description>" + CData(ev.Title) + "</description>\n";
    out += "\t<prog>\n";
    out += "\t\t<eventid>" + DecU(ev.EventId) + "</eventid>\n";
    out += "\t\t<eventid_hex>" + Hex(ev.EventId) + "</eventid_hex>\n";
    out += "\t\t<start_sec>" + Dec(ev.Start) + "</start_sec>\n";
    out += "\t\t<start_t>" + ClockText(ev.Start) + "</start_t>\n";
    out += "\t\t<date>" + DateText(ev.Start) + "</date>\n";
    out += "\t\t<stop_sec>" + Dec(stop) + "</stop_sec>\n";
    out += "\t\t<stop_t>" + ClockText(stop) + "</stop_t>\n";
    out += "\t\t<duration_min>" + Dec(ev.DurationSec / 60) + "</duration_min>\n";
    // Both blocks are built first, so each variant is a single concatenation in its own order.
    out += Variants.EpgInfoBeforeDescription ? infos + description : description + infos;
    out += "\t</prog>\n";
  }
  out += "</epglist>\n";
  return out;
}

std::string EpgCurrentLines(const TBoxData& Data, TFirmware Firmware, int64_t Now) {
  std::string out;
  for (const TSimChannel& ch : Data.Channels) {
    // Channels with no event running at Now are left out, so there can be fewer lines than
    // channels; titles go out as they are, without escaping.
    const TSimEvent* ev = CurrentEvent(ch, Now);
    if (ev == nullptr) continue;
    out += ChannelIdText(ch, Firmware) + " " + Dec(ev->Start) + " " + Dec(ev->DurationSec) + " " +
           DecU(ev->EventId) + " " + ev->Title + "\n";
  }
  return out;
}

std::string PidLines(const TSimChannel& Channel, const TBoxVariants& Variants) {
  auto line = [](uint16_t Pid, std::string_view Name) {
    // Zero-padded to five digits: PID 255 gives "00255 vpid".
    return Dec(Pid, 5) + " " + std::string(Name) + "\n";
  };
  // The vpid line is always written, as "00000 vpid" on radio channels; teletext only when its PID
  // is non-zero, and the pcr line repeats the video PID.
  std::string out = line(Channel.VideoPid, "vpid");
  for (const TSimAudio& a : Channel.Audio) out += line(a.Pid, a.Name);
  if (Channel.TeletextPid != 0) out += line(Channel.TeletextPid, "vtxt");
  out += line(Channel.PmtPid, "pmt");
  if (Variants.PidsWithPcr) out += line(Channel.VideoPid, "pcr");
  return out;
}

std::string SubChannelLines(const TBoxData& Data, int32_t Channel, TFirmware Firmware) {
  std::string out;
  // Order and membership come from SubChannels; a channel with no option channels gives an empty
  // text.
  for (int32_t pos : SubChannels(Data, Channel)) {
    const TSimChannel& ch = Data.Channels[static_cast<size_t>(pos)];
    out += ChannelIdText(ch, Firmware) + " " + ch.Name + "\n";
  }
  return out;
}

std::string StreamInfoText(TFirmware Firmware) {
  // Fixed texts: the reported picture and sound do not depend on any channel.
  if (Firmware == TFirmware::NeutrinoHD)
    return "720x576\r\n16:9\r\n25fps\r\nMPEG stereo (48000)\r\n";
  return "720\n576\n4500000\n16:9\n25\nstereo\r\n";
}

std::string ClockText(int64_t UnixSeconds) {
  // Seconds within the UTC day, moved into 0..86399 for times before 1970: -60 gives 86340,
  // "23:59"; 3661 gives "01:01".
  int64_t s = UnixSeconds % 86400;
  if (s < 0) s += 86400;
  return Dec(s / 3600, 2) + ":" + Dec(s / 60 % 60, 2);
}

std::string DateText(int64_t UnixSeconds) {
  // Days to civil date (proleptic Gregorian), after H. Hinnant's algorithm.
  int64_t days = UnixSeconds / 86400 - (UnixSeconds % 86400 < 0 ? 1 : 0);
  // Counts days from 0000-03-01 so the leap day ends each computed year; an era is a 400-year
  // cycle of 146097 days.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  // Trace for 0: days 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, giving d 1, m 1, y 1970
  // and "01.01.1970".
  return Dec(d, 2) + "." + Dec(m, 2) + "." + Dec(y, 4);
}
