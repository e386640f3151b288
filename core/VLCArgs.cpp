#include "VLCArgs.h"

#include <algorithm>

#include "VideoOutput.h"

void TVLCArgs::Clear() {
  for (std::string& slot : FSlots) slot.clear();
}

bool TVLCArgs::Add(std::string_view Text) {
  if (Text.empty()) return true;
  auto free =
      std::find_if(FSlots.begin(), FSlots.end(), [](const std::string& s) { return s.empty(); });
  if (free == FSlots.end()) return false;
  *free = std::string(Text);
  return true;
}

size_t TVLCArgs::Count() const {
  return static_cast<size_t>(
      std::count_if(FSlots.begin(), FSlots.end(), [](const std::string& s) { return !s.empty(); }));
}

std::vector<std::string> TVLCArgs::ForInstance(TVLCInstanceKind Kind, std::string_view Output) {
  const bool picture = Kind != TVLCInstanceKind::Restream;
  TVLCArgs args;
  if (picture) {
    args.Add("--snapshot-prefix=lumivo_");
    args.Add("--snapshot-sequential");
  }
  // "--high-priority" and "--no-high-priority" exist only on Windows; on
  // Linux libvlc_new refuses them, so vlc_high_prio has nothing to say.
  // libvlc 3.0's stream output holds a new stream back for 1.5 s before it
  // muxes; 300 ms is what a zap can afford. Less is slower, not faster: the
  // muxer then often starts before the box's first key frame, with the sound
  // alone, and vlc_play, already reading, takes up the picture only when a
  // later programme table adds it (every wait at 0, median of 40 zaps: 150 ms
  // of muxer caching brought the first picture 140 ms later than 300 did).
  args.Add("--sout-mux-caching=300");
  // Its transport stream muxer writes in slices of 200 ms, a constant rate
  // within each, so a slice leaves only when it is complete: every re-stream
  // hop lags by a slice. Slices of 80 ms (no shorter than its PCR interval,
  // 70 ms) take about 60 ms off a zap through vlc_base and vlc_play.
  args.Add("--sout-ts-shaping=80");
  // The muxer also stamps every picture 400 ms after its clock reference,
  // room for a decoder's buffer; but the player behind the hop has a cache
  // of its own (cache_http_stream), and the first picture of a zap stood
  // frozen for the whole lead before it moved. The muxer sends any packet
  // that falls behind its slot by two thirds of the lead at once, so a lead
  // of 50 ms still keeps each picture's decoding time ahead of its packets;
  // it takes about 350 ms off the moving picture.
  args.Add("--sout-ts-dts-delay=50");
  if (picture) {
    // What libvlc 3.0 no longer takes from the media.
    args.Add("--no-video-title-show");
  }
  switch (Kind) {
    case TVLCInstanceKind::Restream:
      args.Add("--vout=dummy");
      args.Add("--aout=dummy");
      break;
    case TVLCInstanceKind::PictureInWindow:
      for (const std::string& arg : VideoOutputArgs(Output)) args.Add(arg);
      break;
    case TVLCInstanceKind::SoundOnly:
      // Decoded all the same, so the statistics still count the picture.
      args.Add("--vout=dummy");
      break;
  }
  return args.Slots();
}
