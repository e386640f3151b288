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

// One stage over Text into Out; false (Out untouched) when nothing matched,
// so that a stage with nothing to do costs no copy.
bool ScanStage(std::string_view Text, const TStage& Stage, std::string& Out) {
  std::string out;
  size_t copied = 0;
  size_t amp = Text.find('&');
  while (amp != std::string_view::npos) {
    size_t stop = amp + 1;
    while (stop < Text.size() && Text[stop] != '&' && Text[stop] != ';') ++stop;
    if (stop >= Text.size()) break;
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
  if (copied == 0) return false;
  out.append(Text, copied);
  Out = std::move(out);
  return true;
}

}  // namespace

std::string HtmlDecode(std::string_view Text) {
  static const std::vector<TStage> stages = BuildStages();
  std::string text;
  std::string_view current = Text;  // Text itself until a stage changes it
  for (const TStage& stage : stages) {
    if (current.find('&') == std::string_view::npos) break;
    std::string next;
    if (ScanStage(current, stage, next)) {
      text = std::move(next);
      current = text;
    }
  }
  return current.data() == Text.data() ? std::string(Text) : text;
}
