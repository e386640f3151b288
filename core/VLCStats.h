#pragma once
// TVLCStats: the media statistics as libvlc fills them (the layout of
// libvlc_media_stats_t: fifteen 4-byte values, 60 bytes). The libvlc binding
// checks the layout against libvlc's own header; this file stays free of it.
// Copied whole (CopyStats), never field by field, so that a reader never
// sees a mix of two refreshes.

#include <cstddef>
#include <cstdint>
#include <cstring>

struct TVLCStats {
  // Input
  int32_t i_read_bytes = 0;  // wraps after 2 GiB: only the bitrates are shown
  float f_input_bitrate = 0;
  // Demux
  int32_t i_demux_read_bytes = 0;
  float f_demux_bitrate = 0;
  int32_t i_demux_corrupted = 0;
  int32_t i_demux_discontinuity = 0;
  // Decoders
  int32_t i_decoded_video = 0;
  int32_t i_decoded_audio = 0;
  // Video output
  int32_t i_displayed_pictures = 0;
  int32_t i_lost_pictures = 0;
  // Audio output
  int32_t i_played_abuffers = 0;
  int32_t i_lost_abuffers = 0;
  // Stream output
  int32_t i_sent_packets = 0;
  int32_t i_sent_bytes = 0;
  float f_send_bitrate = 0;
};

static_assert(sizeof(float) == 4);
static_assert(sizeof(TVLCStats) == 60);
static_assert(offsetof(TVLCStats, i_read_bytes) == 0);
static_assert(offsetof(TVLCStats, f_input_bitrate) == 4);
static_assert(offsetof(TVLCStats, i_demux_read_bytes) == 8);
static_assert(offsetof(TVLCStats, f_demux_bitrate) == 12);
static_assert(offsetof(TVLCStats, i_demux_corrupted) == 16);
static_assert(offsetof(TVLCStats, i_demux_discontinuity) == 20);
static_assert(offsetof(TVLCStats, i_decoded_video) == 24);
static_assert(offsetof(TVLCStats, i_decoded_audio) == 28);
static_assert(offsetof(TVLCStats, i_displayed_pictures) == 32);
static_assert(offsetof(TVLCStats, i_lost_pictures) == 36);
static_assert(offsetof(TVLCStats, i_played_abuffers) == 40);
static_assert(offsetof(TVLCStats, i_lost_abuffers) == 44);
static_assert(offsetof(TVLCStats, i_sent_packets) == 48);
static_assert(offsetof(TVLCStats, i_sent_bytes) == 52);
static_assert(offsetof(TVLCStats, f_send_bitrate) == 56);

inline void CopyStats(const TVLCStats& Source, TVLCStats& Target) {
  std::memcpy(&Target, &Source, sizeof(TVLCStats));
}
