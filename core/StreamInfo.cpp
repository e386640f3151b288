#include "StreamInfo.h"

#include "BinaryStream.h"

void TStreamInfo::AssignRec(const TStreamInfoRec& Rec) {
  using lumivo_abi::ShortStringText;
  Resolution = ShortStringText(Rec.Resolution);
  AspectRatio = ShortStringText(Rec.AspectRatio);
  Bitrate = ShortStringText(Rec.Bitrate);
  Framerate = ShortStringText(Rec.Framerate);
  AudioMode = ShortStringText(Rec.AudioMode);
  VideoPID = ShortStringText(Rec.VideoPID);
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
  if (R.AtEnd()) return false;
  TStreamInfo read = *this;
  read.ReadFields(R);
  if (!R.Ok()) return false;
  *this = std::move(read);
  return true;
}
