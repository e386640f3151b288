/*
 * Constant tables of video codecs, audio codecs and containers, each pairing a display name with a
 * short identifier: a codec fourcc, or a container's mux name and file extension. Every lookup, in
 * either direction, is one linear walk through Find over a table. It matches exactly and returns
 * the first hit, or an empty view when nothing matches.
 */
#include "CodecTables.h"

namespace {

constexpr TCodecRow kVideoCodecs[] = {
    {"MPEG-1", "mp1v"}, {"MPEG-2", "mp2v"}, {"MPEG-4", "mp4v"}, {"DIVX 1", "DIV1"},
    {"DIVX 2", "DIV2"}, {"DIVX 3", "DIV3"}, {"H-263", "H263"},  {"H-264", "h264"},
    {"VP8", "VP80"},    {"WMV1", "WMV1"},   {"WMV2", "WMV2"},   {"M-JPEG", "MJPG"},
    {"Theora", "theo"}, {"Dirac", "drac"},
};

constexpr TCodecRow kAudioCodecs[] = {
    {"MPEG Audio", "mpga"},
    {"MP3", "mp3"},
    {"MPEG 4 Audio (AAC)", "mp4a"},  // libvlc's fourcc of MPEG-4 audio: the AAC encoder
    {"A52/AC-3", "a52"},
    {"Vorbis", "vorb"},
    {"Flac", "flac"},
    {"Speex", "spx"},
    {"WAV", "s16l"},
    {"WMA2", "wma2"},
};

// Mux names need not match extensions. MP3 uses the mux "raw" with ".mp3", so
// ContainerExtension("MP3") gives ".mp3" and ContainerName("raw") gives "MP3".
constexpr TContainerRow kContainers[] = {
    {"MPEG-TS", "ts", ".ts"},   {"MPEG-PS", "ps", ".ps"},   {"MPEG1", "mpeg1", ".mpeg1"},
    {"ASF/WMV", "asf", ".asf"}, {"WEBM", "webm", ".webm"},  {"MJPEG", "mpjpeg", ".mjpeg"},
    {"MKV", "mkv", ".mkv"},     {"OGG/OGM", "ogg", ".ogm"}, {"WAV", "wav", ".wav"},
    {"MP3", "raw", ".mp3"},     {"MP4/MOV", "mp4", ".mp4"}, {"FLV", "flv", ".flv"},
    {"AVI", "avi", ".avi"},
};

// One walk for every lookup: the first row whose Key field equals Key.
template <typename Row, typename Key, typename Value>
std::string_view Find(std::span<const Row> Rows, std::string_view Wanted, Key KeyOf,
                      Value ValueOf) {
  // An empty key finds nothing at once, whatever the table holds.
  if (Wanted.empty()) return {};
  // Matching is exact and case-sensitive: "h264" finds H-264, but "H264" finds nothing.
  for (const Row& r : Rows)
    if (KeyOf(r) == Wanted) return ValueOf(r);
  return {};
}

// Generic, so one extractor serves both row types; the other three fit one table type each.
constexpr auto kName = [](const auto& r) { return r.Name; };
constexpr auto kId = [](const TCodecRow& r) { return r.Id; };
constexpr auto kMux = [](const TContainerRow& r) { return r.Mux; };
constexpr auto kExt = [](const TContainerRow& r) { return r.Ext; };

}  // namespace

std::span<const TCodecRow> VideoCodecs() { return kVideoCodecs; }
std::span<const TCodecRow> AudioCodecs() { return kAudioCodecs; }
std::span<const TContainerRow> ContainerFormats() { return kContainers; }

std::string_view VideoCodecId(std::string_view Name) {
  return Find(VideoCodecs(), Name, kName, kId);
}
std::string_view AudioCodecId(std::string_view Name) {
  return Find(AudioCodecs(), Name, kName, kId);
}
std::string_view ContainerExtension(std::string_view Name) {
  return Find(ContainerFormats(), Name, kName, kExt);
}
std::string_view ContainerMux(std::string_view Name) {
  return Find(ContainerFormats(), Name, kName, kMux);
}

std::string_view VideoCodecName(std::string_view Id) { return Find(VideoCodecs(), Id, kId, kName); }
std::string_view AudioCodecName(std::string_view Id) { return Find(AudioCodecs(), Id, kId, kName); }
std::string_view ContainerName(std::string_view Mux) {
  return Find(ContainerFormats(), Mux, kMux, kName);
}
