// HtmlDecode over EPG-like texts against the plain definition: every pass of
// HtmlEntityPasses as one ReplaceAll over the whole text. Both must give the
// same bytes; the figure that matters is the time ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "HtmlDecode.h"
#include "TextHelpers.h"

namespace {

// The passes run in the order HtmlEntityPasses gives them, and each is a full ReplaceAll over the
// whole text. The text is taken by value, so the caller's copy is left unchanged.
std::string Baseline(std::string text) {
  for (const THtmlEntityPass& pass : HtmlEntityPasses())
    text = ReplaceAll(text, pass.Search, Cp1252ToUtf8(pass.Code));
  return text;
}

// This is the same generator as in the model benchmarks, with its own fixed seed, so every run
// decodes the same texts.
struct Rng {
  uint32_t state = 20240611u;
  uint32_t operator()(uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  }
};

// Programme descriptions as boxes send them: mostly plain UTF-8 text, some
// with escaped markup, umlauts by name, quotes and dashes.
std::vector<std::string> MakeTexts(size_t TotalBytes) {
  const std::vector<std::string_view> words = {
      "Kommissarin", "ermittelt", "im", "Fall", "eines", "verschwundenen", "Kindes", "in",
      "der", "Vorstadt", "Die", "Spur", "f\xC3\xBChrt", "nach", "Hamburg", "wo", "ein",
      "alter", "Bekannter", "wartet", "Dokumentation", "\xC3\xBC" "ber", "Natur", "und",
      "Tiere", "Nachrichten", "Wetter", "Sport", "Folge", "Staffel", "Spielfilm",
      "Kom\xC3\xB6" "die", "Regie", "mit", "Stra\xC3\xDF" "e", "the", "detective", "returns",
      "to", "London", "after", "years", "abroad", "news", "weather", "live", "from",
  };
  const std::vector<std::string_view> entities = {
      "&amp;", "&quot;", "&auml;", "&ouml;", "&uuml;", "&szlig;", "&eacute;", "&lt;br&gt;",
      "&amp;lt;br&amp;gt;", "&nbsp;", "&ndash;", "&#8211;", "&#39;", "&hellip;", "&Uuml;",
      "&#228;", "&euro;", "&copy;",
  };
  const std::vector<std::string_view> heads = {
      "Tatort: ", "Krimi, D 2023. ", "Serie, Folge 12: ", "Doku (2021). ", "Film, USA 1998. ",
  };
  Rng rng;
  std::vector<std::string> texts;
  size_t total = 0;
  // Texts are added until the total reaches TotalBytes, so the last one can overshoot it.
  while (total < TotalBytes) {
    // About 30% of texts may hold entities, and within those about 8% of tokens are entities: an
    // 80-token text carries about 6.
    const bool withEntities = rng(100) < 30;
    std::string text(heads[rng(static_cast<uint32_t>(heads.size()))]);
    // Each text has 20 to 79 tokens after its head.
    const uint32_t count = 20 + rng(60);
    for (uint32_t i = 0; i < count; ++i) {
      if (withEntities && rng(100) < 8) {
        text += entities[rng(static_cast<uint32_t>(entities.size()))];
      } else {
        text += words[rng(static_cast<uint32_t>(words.size()))];
      }
      text += rng(10) == 0 ? ". " : " ";
    }
    total += text.size();
    texts.push_back(std::move(text));
  }
  return texts;
}

// Taking the fastest round keeps scheduler noise out of the figure. DoNotOptimize stops the
// compiler from dropping decodes whose results are never used.
template <typename Fn>
double BestSeconds(const std::vector<std::string>& Texts, int Rounds, Fn Decode) {
  double best = 1e300;
  for (int r = 0; r < Rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& text : Texts) {
      std::string out = Decode(text);
      benchmark::DoNotOptimize(out);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

std::string Fixed(double Value, int Precision) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, Precision);
  return std::string(buf, res.ptr);
}

std::string Count(size_t Value) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, res.ptr);
}

}  // namespace

int main() {
  const std::vector<std::string> texts = MakeTexts(400 * 1024);
  size_t bytes = 0, withAmp = 0;
  for (const std::string& t : texts) {
    bytes += t.size();
    if (t.find('&') != std::string::npos) ++withAmp;
  }

  // Every text is checked before any timing: a single mismatch prints that text and returns 1,
  // with no figures at all.
  for (const std::string& t : texts) {
    if (HtmlDecode(t) != Baseline(t)) {
      std::cerr << "htmldecode: result differs from the plain passes for: " << t << '\n';
      return 1;
    }
  }

  // Each side reports the best of its own rounds: 50 for HtmlDecode, 3 for the baseline.
  const double ours = BestSeconds(texts, 50, [](const std::string& t) { return HtmlDecode(t); });
  const double base = BestSeconds(texts, 3, [](const std::string& t) { return Baseline(t); });
  // MB here means 2^20 bytes.
  const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);

  std::cout << "htmldecode: " << Count(texts.size()) << " texts, "
            << Count(bytes) << " bytes, " << Count(withAmp)
            << " with \"&\", " << Count(HtmlEntityPasses().size()) << " passes\n";
  std::cout << "htmldecode ours:     " << Fixed(mb / ours, 1) << " MB/s (" << Fixed(ours * 1e3, 3)
            << " ms)\n";
  std::cout << "htmldecode baseline: " << Fixed(mb / base, 1) << " MB/s (" << Fixed(base * 1e3, 3)
            << " ms)\n";
  // Both times cover the same bytes, so a ratio below 1 means HtmlDecode is faster; 0.5 means
  // twice as fast.
  std::cout << "ratio htmldecode: " << Fixed(ours / base, 4) << " (target <= 0.5)\n";
  return 0;
}
