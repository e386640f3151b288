#pragma once
// What the model benchmarks share: a box of 1,000 channels with 100
// programmes each, filled the same way in every run (a fixed random
// sequence), and the number formatting of their reports.

#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Bouquet.h"
#include "Channel.h"
#include "ChannelProgram.h"
#include "Kelbo.h"

namespace bench {

constexpr int kBouquets = 10;
constexpr int kChannelsPerBouquet = 100;
constexpr int kProgramsPerChannel = 100;

struct Rng {
  uint32_t state = 20240310u;
  uint32_t operator()(uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  }
};

inline std::string Num(int64_t v) {
  char buf[24];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

inline std::string Fixed(double v, int precision) {
  char buf[64];
  return std::string(buf,
                     std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision).ptr);
}

inline std::string HexId(Rng& rng) {
  static const char digits[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 16; ++i) id += digits[rng(16)];
  return id;
}

// Programme texts as boxes send them: a few hundred words of German and
// English, titles from a small set.
inline std::string Words(Rng& rng, int Count) {
  static const std::string_view words[] = {
      "Kommissarin", "ermittelt", "im",    "Fall",     "eines", "verschwundenen", "Kindes",
      "in",          "der",       "Stadt", "Die",      "Spur",  "f\xC3\xBChrt",   "nach",
      "Hamburg",     "wo",        "ein",   "alter",    "Freund", "wartet",        "Natur",
      "und",         "Tiere",     "Wetter", "Sport",   "Folge", "Staffel",        "Regie",
      "mit",         "Stra\xC3\x9F" "e",   "the",      "detective", "returns",    "to",
      "London",      "after",     "years", "abroad",   "news",  "live",           "from"};
  std::string text;
  for (int i = 0; i < Count; ++i) {
    if (i) text += rng(12) == 0 ? ". " : " ";
    text += words[rng(sizeof words / sizeof words[0])];
  }
  return text;
}

inline void FillModel(TKelbo& Box) {
  static const char* titles[] = {"Tagesschau", "Tatort", "Sportschau", "heute journal",
                                 "Terra X", "Die Sendung mit der Maus", "Lindenstra\xC3\x9F" "e",
                                 "Wetter vor acht", "Polizeiruf 110", "Kulturzeit"};
  Rng rng;
  Box.name = "Bench box";
  auto lock = Box.LockModel();
  int global = 0;
  for (int b = 0; b < kBouquets; ++b) {
    auto bouquet = std::make_shared<TBouquet>();
    bouquet->Data.Name = (b < 9 ? "0" : "") + Num(b + 1) + ". Bouquet " + Num(b + 1);
    bouquet->Data.BouquetIndex = b;
    for (int c = 0; c < kChannelsPerBouquet; ++c, ++global) {
      auto channel = std::make_shared<TChannel>();
      channel->ChannelIndex = c;
      channel->GlobalIndex = global;
      channel->BouquetIndex = b;
      channel->ChannelID = HexId(rng);
      channel->Name = (c < 9 ? "0" : "") + Num(c + 1) + ". Channel " + Num(global);
      channel->IsTV = rng(5) ? 0xFF : 0;
      channel->LastEPGFetch = 45361.5;
      channel->StreamInfo.Resolution = "720x576";
      channel->StreamInfo.AudioNames = "deu,eng";
      channel->StreamInfo.AudioPIDs = "0x0100,0x0101";
      channel->StreamInfo.AudioPIDCount = 2;
      TDateTime start = 45361.25;
      for (int p = 0; p < kProgramsPerChannel; ++p) {
        auto prog = std::make_shared<TChannelProgram>();
        const int minutes = 15 + static_cast<int>(rng(8)) * 15;
        prog->Index = p;
        prog->ChannelID = channel->ChannelID;
        prog->EventID = HexId(rng);
        prog->Start = start;
        prog->Stop = start + minutes / 1440.0;
        prog->StartText = "10.03.2024 19:" + Num(10 + rng(50));
        prog->StartTime = "19:" + Num(10 + rng(50));
        prog->DurationMin = Num(minutes);
        prog->DurationSec = Num(minutes * 60);
        prog->ElapsedMin = "0";
        prog->Title = titles[rng(10)];
        prog->Info1 = Words(rng, 4 + static_cast<int>(rng(6)));
        prog->Info2 = Words(rng, 20 + static_cast<int>(rng(60)));
        channel->Programs.push_back(std::move(prog));
        start = channel->Programs.back()->Stop;
      }
      std::string name = channel->Name;
      bouquet->Channels.Add(std::move(name), std::move(channel));
    }
    std::string name = bouquet->Data.Name;
    Box.Bouquets.Add(std::move(name), std::move(bouquet));
  }
}

}  // namespace bench
