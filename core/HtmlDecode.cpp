#include "HtmlDecode.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "TextHelpers.h"

// Running every pass as its own ReplaceAll over every EPG text is slow, so
// HtmlDecode merges the passes into a few left-to-right scans with the same
// result. This holds because every pattern is "&" + letters, digits or "#"
// + ";":
// - An occurrence of a pattern is always a whole token: an "&", then no "&"
//   up to the next ";". Tokens never overlap, so passes of different patterns
//   touch disjoint parts of the text.
// - A replacement that holds none of "&", ";", "#", letters or digits can
//   never complete a token for a later pass, so passes up to and including
//   one whose replacement could ("&amp;" giving "&") work as one scan. The
//   scan does not revisit its own output, just as ReplaceAll does not.
// A new stage starts after each such pass, which keeps the double decoding of
// "&amp;lt;". The tests compare this against the plain passes.

namespace {

struct TStage {
  std::unordered_map<std::string_view, std::string> Replacements;
  size_t LongestSearch = 0;  // longer tokens need no look-up
};

bool CanFormToken(std::string_view Replacement) {
  if (Replacement.empty()) return true;  // would join the text around it
  for (char c : Replacement) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (alnum || c == '&' || c == ';' || c == '#') return true;
  }
  return false;
}

std::vector<TStage> BuildStages() {
  std::vector<TStage> stages(1);
  for (const THtmlEntityPass& pass : HtmlEntityPasses()) {
    std::string replacement = Cp1252ToUtf8(pass.Code);
    const bool closes = CanFormToken(replacement);
    // emplace keeps the first of two equal patterns: the later pass would
    // find nothing left to replace.
    TStage& stage = stages.back();
    stage.Replacements.emplace(pass.Search, std::move(replacement));
    stage.LongestSearch = std::max(stage.LongestSearch, pass.Search.size());
    if (closes) stages.emplace_back();
  }
  if (stages.back().Replacements.empty()) stages.pop_back();
  return stages;
}

std::string ScanStage(std::string_view Text, const TStage& Stage) {
  std::string out;
  size_t copied = 0;
  size_t amp = Text.find('&');
  while (amp != std::string_view::npos) {
    const size_t stop = Text.find_first_of("&;", amp + 1);
    if (stop == std::string_view::npos) break;
    if (Text[stop] == '&') {  // no token starts at amp
      amp = stop;
      continue;
    }
    const std::string_view token = Text.substr(amp, stop + 1 - amp);
    const auto hit = token.size() <= Stage.LongestSearch ? Stage.Replacements.find(token)
                                                         : Stage.Replacements.end();
    if (hit != Stage.Replacements.end()) {
      if (out.empty()) out.reserve(Text.size());
      out.append(Text, copied, amp - copied);
      out += hit->second;
      copied = stop + 1;
    }
    amp = Text.find('&', stop + 1);
  }
  out.append(Text, copied);
  return out;
}

}  // namespace

std::string HtmlDecode(std::string_view Text) {
  static const std::vector<TStage> stages = BuildStages();
  std::string text(Text);
  for (const TStage& stage : stages) {
    if (text.find('&') == std::string::npos) break;
    text = ScanStage(text, stage);
  }
  return text;
}
