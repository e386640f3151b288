#pragma once
// The recording's info file (".nfo" beside the recording): the lines of
// TRecording::Playlist, each tag a line of its own with its value on the
// next; a line " " holds a single blank. Built block by block while the
// recording runs and written whole each time. Qt-free.

#include <string>
#include <vector>

#include "DateTime.h"

class TChannel;
class TChannelProgram;
struct TCompPreset;

// "hh:nn:ss" of a span of days; hours wrap at a day. Rounded to the
// millisecond, then cut to the second. A span that is negative or no number
// gives "00:00:00".
std::string InfoSpanText(TDateTime Span);

// The compression block at the head of the file: "[Compression]", then the
// preset's lines for Channel's kind when the preset transcodes it (a video
// codec for TV, an audio codec for radio), else "No Compression (Raw
// Format)" and an empty line. A null preset counts as one that does not
// transcode. A TV preset whose vwidth or vheight is "0" (or empty: the
// source's size) gives "VScale: " and the channel's stream size times
// vscale ("0,5" and "0.5" alike, read without the locale), rounded to the
// nearest whole number, a half to the even one; a vscale that is no number
// leaves the stream size unscaled, and a stream size the box gave as no
// number shows as 0.
void AppendCompressionBlock(std::vector<std::string>& Lines, const TChannel& Channel,
                            const TCompPreset* Preset);

// The closing lines of the previous programme, before the second and every
// later programme block: "[Stopp] ", Elapsed, " ", "[Duration] ", Duration,
// " ", " ".
void AppendStoppLines(std::vector<std::string>& Lines, TDateTime Elapsed, TDateTime Duration);

// A programme block: "[Title]", TimerName or else the programme's title,
// " ", "[Info]", Info1, " ", Info2, " ", "[Start] ", Elapsed, " ".
void AppendProgramBlock(std::vector<std::string>& Lines, const std::string& TimerName,
                        const TChannelProgram& Program, TDateTime Elapsed);

// The end of the recording: "[Duration] ", Duration, " ", " ".
void AppendDurationLines(std::vector<std::string>& Lines, TDateTime Duration);

// Writes the lines as UTF-8, each ended by CR LF (a line break inside a
// line, as a long description may hold, becomes CR LF too), to Path + ".tmp"
// and then renames it to Path, so a reader finds the old or the new file
// whole. False when it cannot (nothing is left behind then); never throws.
bool SaveInfoFile(const std::string& Path, const std::vector<std::string>& Lines);
