/*
 * FillModel builds 10 bouquets of 100 channels, each with 100 back-to-back programmes, into the
 * box while holding its model lock. Every name, ID and text comes from one default-seeded Rng, so
 * each run draws the same sequence and builds the same model. Programme texts come from Words,
 * which draws ranked entries from Vocabulary; that list is built once with its own seed of 7, so
 * it does not depend on how far FillModel's sequence has advanced. Num and Fixed write numbers
 * with std::to_chars, which ignores the locale.
 */
#pragma once
// What the model benchmarks share: a box of 1,000 channels with 100
// programmes each, filled the same way in every run (a fixed random
// sequence), and the number formatting of their reports.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Bouquet.h"
#include "Channel.h"
#include "ChannelProgram.h"
#include "Kelbo.h"

namespace bench {

constexpr int kBouquets = 10;
constexpr int kChannelsPerBouquet = 100;
constexpr int kProgramsPerChannel = 100;

// A linear congruential generator over 32 bits: the same seed gives the same sequence. operator()
// drops the low 8 bits, whose cycles are short, and reduces the remaining 24 bits modulo n, so n
// must be at least 1.
struct Rng {
  uint32_t state = 20240310u;
  Rng() = default;
  explicit Rng(uint32_t Seed) : state(Seed) {}
  uint32_t operator()(uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  }
};

// 24 bytes hold any int64_t, for example "-9223372036854775808" with its 20 characters; to_chars
// writes no terminator, so the string is built from buf up to the returned end.
inline std::string Num(int64_t v) {
  char buf[24];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// Precision is the number of digits after the point: Fixed(2.345, 1) gives "2.3".
inline std::string Fixed(double v, int precision) {
  char buf[64];
  return std::string(buf,
                     std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision).ptr);
}

// Each ID costs 16 draws from rng, so adding or removing an ID shifts every later value of the
// fill.
inline std::string HexId(Rng& rng) {
  static const char digits[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 16; ++i) id += digits[rng(16)];
  return id;
}

// Programme texts as boxes send them: German and English prose over a
// vocabulary of a few thousand words, the common ones far more frequent than
// the rare ones (a word's chance falls with its rank), titles from a small
// set. A vocabulary of a few dozen words would compress several times better
// than any real guide does.
inline const std::vector<std::string>& Vocabulary() {
  // The 35 common words come first and so get the lowest ranks, which Words draws most often. The
  // rest are 2 to 4 random syllables, and duplicates are kept. Words are capitalised one time in
  // four on average.
  static const std::vector<std::string> words = [] {
    static const std::string_view common[] = {
        "der", "die", "und", "in", "den", "von", "zu", "das", "mit", "sich", "des", "auf",
        "the", "of", "and", "to", "a", "in", "is", "for", "ist", "im", "dem", "nicht",
        "ein", "eine", "als", "auch", "es", "an", "er", "sie", "nach", "wird", "bei"};
    static const std::string_view syllables[] = {
        "ber", "lin", "ham", "burg", "kom", "mis", "sar", "er", "mitt", "lung", "ver", "schw",
        "un", "den", "ge", "schich", "te", "na", "tur", "tier", "wet", "ter", "sport", "fol",
        "ge", "staf", "fel", "re", "gie", "stra", "\xC3\x9F" "e", "de", "tec", "tive", "lon",
        "don", "af", "ter", "years", "news", "live", "from", "fa", "mi", "lie", "kin", "der",
        "haus", "gar", "ten", "k\xC3\xBC", "che", "rei", "se", "welt", "meer", "berg", "stadt",
        "land", "fluss", "zeit", "ge", "spr\xC3\xA4", "ch", "film", "do", "ku", "ma", "gazin"};
    Rng rng{7};
    std::vector<std::string> list(std::begin(common), std::end(common));
    while (list.size() < 6000) {
      std::string word;
      const int parts = 2 + static_cast<int>(rng(3));
      for (int i = 0; i < parts; ++i) word += syllables[rng(sizeof syllables / sizeof syllables[0])];
      if (rng(4) == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
      list.push_back(std::move(word));
    }
    return list;
  }();
  return words;
}

inline std::string Words(Rng& rng, int Count) {
  const auto& words = Vocabulary();
  std::string text;
  for (int i = 0; i < Count; ++i) {
    // There is no separator before the first word; after that, about one gap in twelve is ". ".
    if (i) text += rng(12) == 0 ? ". " : " ";
    // Rank about 1/x distributed: the exponential of a uniform number.
    const double u = rng(1 << 20) / double(1 << 20);
    // With u in [0, 1), exp(u·ln N) lies in [1, N), so rank lies in [0, N−1). For N = 6000 and u =
    // 0.5, exp gives about 77.5, and the rank is 76: half of all draws fall within the first 77
    // words. std::min guards the top end.
    const size_t rank = static_cast<size_t>(std::exp(u * std::log(double(words.size())))) - 1;
    text += words[std::min(rank, words.size() - 1)];
  }
  return text;
}

inline void FillModel(TKelbo& Box) {
  static const char* titles[] = {"Tagesschau", "Tatort", "Sportschau", "heute journal",
                                 "Terra X", "Die Sendung mit der Maus", "Lindenstra\xC3\x9F" "e",
                                 "Wetter vor acht", "Polizeiruf 110", "Kulturzeit"};
  Rng rng;
  Box.name = "Bench box";
  // The lock is held for the whole fill.
  auto lock = Box.LockModel();
  int global = 0;
  for (int b = 0; b < kBouquets; ++b) {
    auto bouquet = std::make_shared<TBouquet>();
    // Numbers below 10 get a leading "0" ("01. Bouquet 1" … "10. Bouquet 10"), so sorting the
    // names as text keeps the numeric order.
    bouquet->Data.Name = (b < 9 ? "0" : "") + Num(b + 1) + ". Bouquet " + Num(b + 1);
    bouquet->Data.BouquetIndex = b;
    for (int c = 0; c < kChannelsPerBouquet; ++c, ++global) {
      auto channel = std::make_shared<TChannel>();
      channel->ChannelIndex = c;
      channel->GlobalIndex = global;
      channel->BouquetIndex = b;
      channel->ChannelID = HexId(rng);
      channel->Name = (c < 9 ? "0" : "") + Num(c + 1) + ". Channel " + Num(global);
      // About four channels in five are TV.
      channel->IsTV = rng(5) ? 0xFF : 0;
      channel->LastEPGFetch = 45361.5;
      channel->StreamInfo.Resolution = "720x576";
      channel->StreamInfo.AudioNames = "deu,eng";
      channel->StreamInfo.AudioPIDs = "0x0100,0x0101";
      channel->StreamInfo.AudioPIDCount = 2;
      TDateTime start = 45361.25;
      for (int p = 0; p < kProgramsPerChannel; ++p) {
        auto prog = std::make_shared<TChannelProgram>();
        // Durations run from 15 to 120 minutes in steps of 15; dividing by 1440 turns minutes into
        // TDateTime days.
        const int minutes = 15 + static_cast<int>(rng(8)) * 15;
        prog->Index = p;
        prog->ChannelID = channel->ChannelID;
        prog->EventID = HexId(rng);
        prog->Start = start;
        prog->Stop = start + minutes / 1440.0;
        // The order of the rng calls fixes the whole model: reordering these fields changes every
        // later value.
        prog->StartText = "10.03.2024 19:" + Num(10 + rng(50));
        prog->StartTime = "19:" + Num(10 + rng(50));
        prog->DurationMin = Num(minutes);
        prog->DurationSec = Num(minutes * 60);
        prog->ElapsedMin = "0";
        prog->Title = titles[rng(10)];
        prog->Info1 = Words(rng, 4 + static_cast<int>(rng(6)));
        prog->Info2 = Words(rng, 20 + static_cast<int>(rng(60)));
        channel->Programs.push_back(std::move(prog));
        // Each programme starts at the previous one's Stop, so a channel's schedule has no gaps.
        start = channel->Programs.back()->Stop;
      }
      // The name is copied before channel is moved into Add, so the call never reads it through a
      // moved-from pointer, whatever the order in which the arguments are evaluated.
      std::string name = channel->Name;
      bouquet->Channels.Add(std::move(name), std::move(channel));
    }
    std::string name = bouquet->Data.Name;
    Box.Bouquets.Add(std::move(name), std::move(bouquet));
  }
}

}  // namespace bench
