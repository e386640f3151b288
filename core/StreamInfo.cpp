/*
 * Converts a channel's stream information between three forms: the plug-in record of short strings
 * (AssignRec, ToRec), the byte stream of the cache (WriteToStream, ReadFields, ReadFromStream),
 * and audio PIDs looked up by track position in the comma-separated AudioPIDs. WriteToStream and
 * ReadFields must keep the same field order. ReadFromStream reads into a copy and takes it over
 * only when the reader reports no error.
 */
#include "StreamInfo.h"

#include <charconv>

#include "BinaryStream.h"
#include "TextHelpers.h"

namespace {

// A PID: 1 to 8191, hexadecimal after "0x" or "0X", else decimal; -1 for
// anything else.
int PidNumber(std::string_view Text) {
  int base = 10;
  if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
    Text.remove_prefix(2);
    base = 16;
  }
  int value = 0;
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), value, base);
  // The whole text must be the number: "12a", " 12" or "+12" give -1. A negative number such as
  // "-5" parses but fails the range test. Example: "0x01b8" is read in base 16 as 440.
  if (ec != std::errc() || end != Text.data() + Text.size() || Text.empty()) return -1;
  return value >= 1 && value <= 0x1FFF ? value : -1;
}

}  // namespace

int TStreamInfo::AudioPidAt(int Position) const {
  if (Position < 0) return -1;
  // GetField is given Position + 1, so track 0 reads the first field.
  return PidNumber(TrimWhite(GetField(AudioPIDs, ",", Position + 1)));
}

std::string TStreamInfo::AudioPidTextAt(int Position) const {
  // The text is returned only when AudioPidAt accepts it, so the two always agree on which tracks
  // have a PID.
  if (AudioPidAt(Position) < 0) return {};
  return TrimWhite(GetField(AudioPIDs, ",", Position + 1));
}

void TStreamInfo::AssignRec(const TStreamInfoRec& Rec) {
  using lumivo_abi::ShortStringText;
  Resolution = ShortStringText(Rec.Resolution);
  AspectRatio = ShortStringText(Rec.AspectRatio);
  Bitrate = ShortStringText(Rec.Bitrate);
  Framerate = ShortStringText(Rec.Framerate);
  AudioMode = ShortStringText(Rec.AudioMode);
  VideoPID = ShortStringText(Rec.VideoPID);
  // The count is copied as it stands and is not checked against the fields of AudioPIDs.
  AudioPIDCount = Rec.AudioPIDCount;
  AudioPIDs = ShortStringText(Rec.AudioPIDs);
  AudioNames = ShortStringText(Rec.AudioNames);
  PMTPID = ShortStringText(Rec.PMTPID);
}

TStreamInfoRec TStreamInfo::ToRec() const {
  using lumivo_abi::SetShortString;
  TStreamInfoRec rec{};
  SetShortString(rec.Resolution, Resolution);
  SetShortString(rec.AspectRatio, AspectRatio);
  SetShortString(rec.Bitrate, Bitrate);
  SetShortString(rec.Framerate, Framerate);
  SetShortString(rec.AudioMode, AudioMode);
  SetShortString(rec.VideoPID, VideoPID);
  rec.AudioPIDCount = AudioPIDCount;
  SetShortString(rec.AudioPIDs, AudioPIDs);
  SetShortString(rec.AudioNames, AudioNames);
  SetShortString(rec.PMTPID, PMTPID);
  return rec;
}

void TStreamInfo::WriteToStream(TByteWriter& W) const {
  W.WriteShortString(Resolution);
  // VideoWidth and VideoHeight are not in the plug-in record and go as WriteString, not short
  // strings; ReadFields reads them the same way at the same place.
  W.WriteString(VideoWidth);
  W.WriteString(VideoHeight);
  W.WriteShortString(AspectRatio);
  W.WriteShortString(Bitrate);
  W.WriteShortString(Framerate);
  W.WriteShortString(AudioMode);
  W.WriteShortString(VideoPID);
  W.WriteShortString(PMTPID);
  W.WriteShortString(AudioPIDs);
  W.WriteShortString(AudioNames);
  W.WriteInteger(AudioPIDCount);
}

void TStreamInfo::ReadFields(TByteReader& R) {
  Resolution = R.ReadShortString();
  VideoWidth = R.ReadString();
  VideoHeight = R.ReadString();
  AspectRatio = R.ReadShortString();
  Bitrate = R.ReadShortString();
  Framerate = R.ReadShortString();
  AudioMode = R.ReadShortString();
  VideoPID = R.ReadShortString();
  PMTPID = R.ReadShortString();
  AudioPIDs = R.ReadShortString();
  AudioNames = R.ReadShortString();
  AudioPIDCount = R.ReadInteger();
}

bool TStreamInfo::ReadFromStream(TByteReader& R) {
  // An empty stream fails before anything is read.
  if (R.AtEnd()) return false;
  // Reading into a copy leaves *this unchanged on a broken record and carries over the fields the
  // stream does not hold.
  TStreamInfo read = *this;
  read.ReadFields(R);
  if (!R.Ok()) return false;
  *this = std::move(read);
  return true;
}
