/*
 * Writes and reads one compression preset record: Index, then the texts in the single order
 * ForEachText gives, so writer and reader agree.
 */
#include "CompPresetStream.h"

#include "BinaryStream.h"

namespace {

// The stored texts in stream order.
template <typename Preset, typename Fn>
void ForEachText(Preset& P, Fn fn) {
  for (auto* text : {&P.name, &P.vcodec, &P.vbitrate, &P.vscale, &P.vwidth, &P.vheight, &P.vfps,
                     &P.acodec, &P.abitrate, &P.achannels})
    fn(*text);
}

}  // namespace

void WriteCompPreset(TByteWriter& W, const TCompPreset& Preset) {
  W.WriteInteger(Preset.Index);
  ForEachText(Preset, [&](const std::string& text) { W.WriteString(text); });
}

bool ReadCompPreset(TByteReader& R, TCompPreset& Preset) {
  if (R.AtEnd()) return false;
  // Reads into a copy so that a broken record leaves Preset untouched and the unstored fields
  // carry over.
  TCompPreset read = Preset;
  read.Index = R.ReadInteger();
  ForEachText(read, [&](std::string& text) { text = R.ReadString(); });
  if (!R.Ok()) return false;
  Preset = std::move(read);
  return true;
}
