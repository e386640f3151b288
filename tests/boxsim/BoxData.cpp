/*
 * Builds the fixed channels, bouquets and guide events that a simulated box serves, together with
 * the id text each firmware uses for a channel. MakeBoxData turns the rows into TSimChannel values
 * and lays their events out around GuideTime. ChannelKey packs the transport stream, network and
 * service ids into one number; for NeutrinoHD it also adds a frequency and position word.
 * ChannelIdText prints that number in hex. FindChannel parses an id text and searches the channels
 * for it. SubChannels and CurrentEvent answer lookups on the built data.
 */
#include "BoxData.h"

#include <charconv>

namespace {

// Transponders: frequency (MHz), satellite position, transport stream, network.
struct TTransponder {
  // These ids are copied into every channel that refers to the transponder.
  int32_t FrequencyMHz, SatellitePosition;
  uint16_t TransportStreamId, OriginalNetworkId;
};
constexpr TTransponder kTpA{12187, 192, 0x0441, 0x0001};
constexpr TTransponder kTpB{11836, 192, 0x0011, 0x0085};
constexpr TTransponder kTpRadio{12265, 192, 0x1042, 0x0001};

// Every channel carries the same looped fixture, so the PIDs are those of the
// fixture: video 100, audio 101 (deu) and 102 (eng), PMT 104; teletext 103 is
// announced but not carried.
constexpr uint16_t kVideo = 100, kAudioDeu = 101, kAudioEng = 102, kTeletext = 103, kPmt = 104;

// Parent is the position of the main channel in kChannelRows, or -1 when there is none.
struct TChannelRow {
  const char* Name;
  uint16_t ServiceId;
  const TTransponder* Tp;
  uint8_t ServiceType;
  bool TwoAudio;
  bool Teletext;
  int32_t Parent;
};

// Positions matter: bouquets and option channels refer to them.
const TChannelRow kChannelRows[] = {
    {"Lumi Eins", 0x6dca, &kTpA, 0x01, true, true, -1},            // 0
    {"Lumi Zwei HD", 0x6dcb, &kTpA, 0x19, false, false, -1},       // 1
    {"Sport Süd", 0x0071, &kTpB, 0x01, true, true, -1},            // 2, has option channels
    {"Sport Süd Kamera 1", 0x0081, &kTpB, 0x01, false, false, 2},  // 3
    {"Sport Süd Kamera 2", 0x0082, &kTpB, 0x01, false, false, 2},  // 4
    {"Sport Süd Kamera 3", 0x0083, &kTpB, 0x01, false, false, 2},  // 5
    {"Kid's Corner", 0x0072, &kTpB, 0x01, false, true, -1},        // 6
    {"Kino Süd", 0x0073, &kTpB, 0x04, false, false, -1},           // 7, NVOD reference (TV)
    {"Nachrichten 24", 0x0074, &kTpB, 0x01, false, true, -1},      // 8
    {"Test Kanal", 0x0075, &kTpB, 0x01, false, false, -1},         // 9
    {"Radio Eins", 0x2f1c, &kTpRadio, 0x02, false, false, -1},     // 10
    {"Klassik Welle", 0x2f1d, &kTpRadio, 0x02, false, false, -1},  // 11
};

struct TBouquetRow {
  const char* Name;
  bool Hidden, Locked;
  std::vector<int32_t> Channels;
};

// Each bouquet lists its channels by their position in kChannelRows. One list holds a channel
// under a hidden name, and one list is empty.
const TBouquetRow kBouquetRows[] = {
    {"Favoriten", false, false, {0, 1, 2, 6, 7}},
    {"Versteckt", true, false, {9}},
    {"Nachrichten & Info", false, true, {8, 0}},
    {"Leer", false, false, {}},
    {"Radio", false, false, {10, 11}},
};

struct TEventRow {
  const char* Title;
  const char* Info1;
  const char* Info2;
};

// Guide texts, taken in turn. One title holds a vertical tab, as broadcast
// titles sometimes do; one event has no short information; one long text
// runs over two lines.
const TEventRow kEventRows[] = {
    {"Nachrichten", "Aktuelles vom Tage", "Meldungen aus aller Welt."},
    {"Wetter für Süddeutschland", "Wetterbericht", "Sonne, Wolken und Regen."},
    {"Kid's Club & Friends", "", "Zeichentrick für Kinder & Eltern."},
    {"Der große Film:\vEin Abend am See", "Spielfilm, D 2023",
     "Zwei Freunde fahren an den See.\nEin Abend verändert alles."},
    {"Sport am Abend", "Fußball, Tennis", "Berichte und Ergebnisse <live>."},
    {"Musik & Mehr", "Konzert", "Klassik und Pop."},
    {"Quiz \"Wer weiß es?\"", "Show", "Drei Kandidaten spielen um den Sieg."},
};

// Each channel gets one event per duration, seven in all, covering 360 minutes.
constexpr int32_t kDurationsMin[] = {30, 45, 60, 30, 90, 45, 60};

void AddEvents(TSimChannel& Channel, int32_t Position, int64_t GuideTime) {
  // Events start on a half hour, the first an hour before the guide time.
  int64_t start = GuideTime - GuideTime % 1800 - 3600;
  constexpr size_t kRows = sizeof(kEventRows) / sizeof(kEventRows[0]);
  uint16_t n = 0;
  for (int32_t minutes : kDurationsMin) {
    // The offset Position * 3 varies the titles between channels. Position 2 takes rows 6, 0, 1
    // and so on, wrapping at seven rows.
    const TEventRow& row = kEventRows[(static_cast<size_t>(Position) * 3 + n) % kRows];
    TSimEvent ev;
    // The service id goes in the upper bits and the event number, 1 to 7, in the low 16 bits. For
    // example, service 0x6dca gives 0x6dca0001 for its first event.
    ev.EventId = (static_cast<uint64_t>(Channel.ServiceId) << 16) | static_cast<uint64_t>(n + 1);
    ev.Start = start;
    ev.DurationSec = minutes * 60;
    ev.Title = row.Title;
    ev.Info1 = row.Info1;
    ev.Info2 = row.Info2;
    Channel.Events.push_back(std::move(ev));
    start += minutes * 60;
    ++n;
  }
}

// to_chars writes lowercase digits, and a 64-bit value needs at most 16 of them, so the buffer has
// room.
std::string Hex(uint64_t Value, int MinDigits) {
  char buf[17];
  auto res = std::to_chars(buf, buf + sizeof buf, Value, 16);
  std::string digits(buf, res.ptr);
  if (static_cast<int>(digits.size()) < MinDigits)
    digits.insert(0, static_cast<size_t>(MinDigits) - digits.size(), '0');
  return digits;
}

}  // namespace

TBoxData MakeBoxData(int64_t GuideTime) {
  TBoxData data;
  int32_t position = 0;
  for (const TChannelRow& row : kChannelRows) {
    TSimChannel ch;
    ch.Name = row.Name;
    ch.ServiceId = row.ServiceId;
    ch.TransportStreamId = row.Tp->TransportStreamId;
    ch.OriginalNetworkId = row.Tp->OriginalNetworkId;
    ch.FrequencyMHz = row.Tp->FrequencyMHz;
    ch.SatellitePosition = row.Tp->SatellitePosition;
    ch.ServiceType = row.ServiceType;
    ch.PmtPid = kPmt;
    ch.Parent = row.Parent;
    if (ch.IsRadio()) {
      // The two radio channels carry one fixture tone each.
      ch.VideoPid = 0;
      // Radio Eins at position 10 gets PID 101, and Klassik Welle at position 11 gets PID 102.
      // Both are labelled "deu".
      ch.Audio = {{position % 2 == 0 ? kAudioDeu : kAudioEng, "deu"}};
      ch.TeletextPid = 0;
    } else {
      ch.VideoPid = kVideo;
      ch.Audio = {{kAudioDeu, "deu"}};
      if (row.TwoAudio) ch.Audio.push_back({kAudioEng, "eng"});
      ch.TeletextPid = row.Teletext ? kTeletext : 0;
    }
    AddEvents(ch, position, GuideTime);
    data.Channels.push_back(std::move(ch));
    ++position;
  }
  for (const TBouquetRow& row : kBouquetRows)
    data.Bouquets.push_back({row.Name, row.Hidden, row.Locked, row.Channels});
  return data;
}

uint64_t ChannelKey(const TSimChannel& Channel, TFirmware Firmware) {
  // For example, Lumi Eins gives 0x0441 << 32 | 0x0001 << 16 | 0x6dca, which is 0x44100016dca.
  uint64_t key = (static_cast<uint64_t>(Channel.TransportStreamId) << 32) |
                 (static_cast<uint64_t>(Channel.OriginalNetworkId) << 16) | Channel.ServiceId;
  if (Firmware == TFirmware::NeutrinoHD) {
    uint64_t position = static_cast<uint64_t>(Channel.FrequencyMHz) * 4 +
                        static_cast<uint64_t>(Channel.SatellitePosition);
    // For Lumi Eins, 12187 * 4 + 192 = 48940, which is 0xbf2c. Only the low 16 bits are used,
    // placed in the top 16 bits of the key.
    key |= (position & 0xFFFF) << 48;
  }
  return key;
}

std::string ChannelIdText(const TSimChannel& Channel, TFirmware Firmware) {
  // Neutrino ids are printed without padding. NeutrinoHD ids are always padded to 16 digits.
  return Hex(ChannelKey(Channel, Firmware), Firmware == TFirmware::NeutrinoHD ? 16 : 1);
}

int32_t FindChannel(const TBoxData& Data, TFirmware Firmware, std::string_view Id) {
  while (Id.size() > 1 && Id.front() == '0') Id.remove_prefix(1);
  if (Id.empty() || Id.size() > 16) return -1;
  uint64_t key = 0;
  auto res = std::from_chars(Id.data(), Id.data() + Id.size(), key, 16);
  // Any character that is not a hex digit, including a "0x" prefix, makes the id unknown.
  if (res.ec != std::errc() || res.ptr != Id.data() + Id.size()) return -1;
  // The search is linear, and the first channel with an equal key wins.
  for (size_t i = 0; i < Data.Channels.size(); ++i)
    if (ChannelKey(Data.Channels[i], Firmware) == key) return static_cast<int32_t>(i);
  return -1;
}

std::vector<int32_t> SubChannels(const TBoxData& Data, int32_t Channel) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < Data.Channels.size(); ++i)
    if (Data.Channels[i].Parent == Channel && Channel >= 0) out.push_back(static_cast<int32_t>(i));
  return out;
}

const TSimEvent* CurrentEvent(const TSimChannel& Channel, int64_t Now) {
  for (const TSimEvent& ev : Channel.Events)
    if (ev.Start <= Now && Now < ev.Start + ev.DurationSec) return &ev;
  return nullptr;
}
